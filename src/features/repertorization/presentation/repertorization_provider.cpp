/*
 * Keeps the state of browsing and searching a repertory, of one case's rubric tray, and of the
 * ranking and AI results made from that tray, and notifies listeners as it changes. Requests run
 * as coroutines on the repository, and a reply is applied only if the counters noted before the
 * wait still match. generation_ moves at reset(), while the loads and searches also have sequence
 * counters that let a newer request displace an older one. Replies about the tray or its analysis
 * must also belong to the case still held. Revision counters mark changes to the tray, the browse
 * rows and the search results.
 */
#include "features/repertorization/presentation/repertorization_provider.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "features/repertorization/data/repertorization_repository.h"

#include <QPointer>

namespace {

QString failureText(const std::exception_ptr& error) { return errorText(error); }

// A reply that came through is taken and clears the last error; a failure becomes the error shown.
template <typename T, typename Take>
void settle(Outcome<T>& outcome, std::optional<QString>& error, Take take) {
    if (outcome.ok()) {
        // take may decline the value, as drillInto does with an empty child list; the request
        // still counts as a success and the error is cleared.
        take(std::move(*outcome.value));
        error.reset();
    } else {
        error = failureText(outcome.error);
    }
}

}  // namespace

RepertorizationProvider::RepertorizationProvider(RepertorizationRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

const QStringList& RepertorizationProvider::builtInChapters() {
    static const QStringList chapters = {
        "MIND",          "VERTIGO",   "HEAD",    "EYE",     "VISION",         "EAR",         "HEARING",
        "NOSE",          "FACE",      "MOUTH",   "TEETH",   "THROAT",         "EXTERNAL THROAT",
        "STOMACH",       "ABDOMEN",   "RECTUM",  "STOOL",   "BLADDER",        "KIDNEYS",     "PROSTATE GLAND",
        "URETHRA",       "URINE",     "GENITALIA MALE",     "GENITALIA FEMALE",              "LARYNX AND TRACHEA",
        "RESPIRATION",   "COUGH",     "EXPECTORATION",      "CHEST",          "BACK",        "EXTREMITIES",
        "SLEEP",         "DREAMS",    "CHILL",   "FEVER",   "PERSPIRATION",   "SKIN",        "GENERALITIES"};
    return chapters;
}

// Returns copies in level order. The indexes point into currentItems_, so they hold only because
// setCurrentItems ends with refilter; replacing the items by another route would leave them
// pointing at wrong or absent rows.
std::vector<RepertoryRubric> RepertorizationProvider::filteredItems() const {
    if (filterText_.trimmed().isEmpty()) return currentItems_;
    std::vector<RepertoryRubric> items;
    items.reserve(filteredIndexes_.size());
    for (int index : filteredIndexes_) items.push_back(currentItems_[static_cast<std::size_t>(index)]);
    return items;
}

// ---- Authors and chapters ----

QCoro::Task<void> RepertorizationProvider::loadAuthors(QString clinicId) {
    // The provider can be destroyed while the request waits. The guard must therefore be tested
    // before any member is read, and || stops at !self, so the counters after it are not touched
    // on a dead object. The other coroutines here keep the same order.
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    const quint64 seq = ++authorsSeq_;
    notifyListeners();
    auto outcome = co_await attempt(repository_.listAuthors(clinicId));
    if (!self || generation != generation_ || seq != authorsSeq_) co_return;
    // The authors request fails silently: the list, the choice and the error text stay.
    if (outcome.ok()) {
        authors_ = std::move(*outcome.value);
        // A choice already made survives a reload of the list; the default only fills an empty
        // one, and an author list without a default leaves it empty.
        if (!selectedAuthor_) {
            if (const auto index = RepertoryRecords::defaultAuthorIndex(authors_)) selectedAuthor_ = authors_[*index];
        }
        error_.reset();
    }
    notifyListeners();
}

QCoro::Task<void> RepertorizationProvider::loadChapters(QString clinicId) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    const quint64 seq = ++chaptersSeq_;
    notifyListeners();
    auto outcome = co_await attempt(repository_.listChapters(clinicId, authorParameter()));
    if (!self || generation != generation_ || seq != chaptersSeq_) co_return;
    if (outcome.ok()) {
        // An empty reply counts as success but still gives the built-in chapters, so the picker
        // has entries either way. A failure falls back to the same list and also sets the error.
        chapters_ = outcome.value->isEmpty() ? builtInChapters() : std::move(*outcome.value);
        error_.reset();
    } else {
        chapters_ = builtInChapters();
        error_ = failureText(outcome.error);
    }
    notifyListeners();
}

// Drops what was browsed and searched under the previous author, then loads the new author's
// chapters. The case tray and its results are not touched.
QCoro::Task<void> RepertorizationProvider::selectAuthor(QString clinicId, RepertoryAuthor author) {
    selectedAuthor_ = std::move(author);
    selectedChapter_.reset();
    setCurrentItems({});
    searchResults_.clear();
    ++searchRevision_;
    breadcrumbs_.clear();
    // Levels and searches still running were asked for the previous author.
    ++browseSeq_;
    ++searchSeq_;
    // The flags are cleared by hand because a reply with an outdated sequence number returns
    // before it reaches the line that would clear them; without this the spinners would stay on.
    isBrowseLoading_ = false;
    isSearching_ = false;
    levelError_.reset();
    searchError_.reset();
    notifyListeners();
    co_await loadChapters(clinicId);
}

// ---- The case tray ----

void RepertorizationProvider::setTray(std::vector<SelectedRubric> tray) {
    selectedRubrics_ = std::move(tray);
    trayIds_.clear();
    for (const SelectedRubric& entry : selectedRubrics_) trayIds_.insert(entry.rubric.id);
    ++trayRevision_;
}

// Switches the held case and empties what belonged to the old one. For the case already held it
// does nothing, so a reload keeps the present tray visible until the reply arrives.
void RepertorizationProvider::prepareForCase(const QString& caseId) {
    if (holdsCase(caseId)) return;
    setTray({});
    repertorizationResult_.reset();
    aiResult_.reset();
    showingAi_ = false;
    expandedRemedy_.reset();
    caseId_ = caseId;
    // Work still running belongs to the previous case.
    ++traySeq_;
    ++rankingSeq_;
    ++aiSeq_;
    isRepertorizing_ = false;
    isAiLoading_ = false;
    notifyListeners();
}

QCoro::Task<void> RepertorizationProvider::loadSelectedRubrics(QString clinicId, QString caseId) {
    // Must come before the request: the check after the wait compares against the held case, which
    // this call sets. It may also advance traySeq_, so the sequence number is taken after it.
    prepareForCase(caseId);
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    const quint64 seq = ++traySeq_;
    auto outcome = co_await attempt(repository_.listCaseRubrics(clinicId, caseId));
    if (!self || generation != generation_ || seq != traySeq_ || !holdsCase(caseId)) co_return;
    if (outcome.ok()) {
        std::vector<SelectedRubric> tray;
        tray.reserve(outcome.value->size());
        for (Json& row : *outcome.value) {
            SelectedRubric entry;
            entry.rubric = RepertoryRubric::fromJson(json::mapAt(row, "rubric"));
            // A row without a weight gets 2, the same weight attach gives a newly added rubric.
            entry.doctorWeight = static_cast<int>(json::integer(row, "doctor_weight", 2));
            tray.push_back(std::move(entry));
        }
        setTray(std::move(tray));
        error_.reset();
    } else {
        error_ = failureText(outcome.error);
    }
    notifyListeners();
}

// Discards results that no longer fit the tray. It is called after an attach, detach or weight
// change has succeeded, so a failed change leaves the ranking and AI opinions standing. It does
// not notify; the callers do so afterwards.
void RepertorizationProvider::invalidateCaseAnalysis() {
    aiResult_.reset();
    repertorizationResult_.reset();
    showingAi_ = false;
    expandedRemedy_.reset();
    // A ranking or analysis still running was asked for the tray as it was.
    if (isRepertorizing_) {
        ++rankingSeq_;
        isRepertorizing_ = false;
    }
    if (isAiLoading_) {
        ++aiSeq_;
        isAiLoading_ = false;
    }
}

// Adds the rubric to the tray only once the repository has accepted it. There is no sequence
// number here, unlike in the loads: two rubrics added in quick succession are separate changes,
// and the second must not cancel the first.
QCoro::Task<void> RepertorizationProvider::attach(QString clinicId, QString caseId, RepertoryRubric rubric) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    if (!rubric.hasId()) {
        error_ = QStringLiteral("This rubric has no id and cannot be added.");
        notifyListeners();
        co_return;
    }
    auto outcome = co_await attempt(repository_.attachRubric(clinicId, caseId, rubric.id));
    if (!self || generation != generation_ || !holdsCase(caseId)) co_return;
    if (outcome.ok()) {
        // Checked after the wait, since the same rubric may have entered the tray meanwhile, for
        // example through a second click; it is then not listed twice.
        if (!isSelected(rubric.id)) {
            std::vector<SelectedRubric> tray = selectedRubrics_;
            tray.push_back(SelectedRubric{std::move(rubric), 2});
            setTray(std::move(tray));
        }
        invalidateCaseAnalysis();
    } else {
        error_ = failureText(outcome.error);
    }
    notifyListeners();
}

QCoro::Task<void> RepertorizationProvider::detach(QString clinicId, QString caseId, QString rubricId) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    auto outcome = co_await attempt(repository_.detachRubric(clinicId, caseId, rubricId));
    if (!self || generation != generation_ || !holdsCase(caseId)) co_return;
    if (outcome.ok()) {
        // The new tray is filtered from the entries held now, not from those at the time of the
        // call, so rubrics added during the wait are kept.
        std::vector<SelectedRubric> tray;
        tray.reserve(selectedRubrics_.size());
        for (const SelectedRubric& entry : selectedRubrics_) {
            if (entry.rubric.id != rubricId) tray.push_back(entry);
        }
        setTray(std::move(tray));
        invalidateCaseAnalysis();
    } else {
        error_ = failureText(outcome.error);
    }
    notifyListeners();
}

QCoro::Task<void> RepertorizationProvider::updateWeight(QString clinicId, QString caseId, QString rubricId, int weight) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    auto outcome = co_await attempt(repository_.updateRubricWeight(clinicId, caseId, rubricId, weight));
    if (!self || generation != generation_ || !holdsCase(caseId)) co_return;
    if (outcome.ok()) {
        for (SelectedRubric& entry : selectedRubrics_) {
            if (entry.rubric.id == rubricId) {
                entry.doctorWeight = weight;
                // The weight is changed in place and the ids stay the same, so setTray is not
                // needed; the revision must still move for the change to be noticed.
                ++trayRevision_;
                break;
            }
        }
        invalidateCaseAnalysis();
    } else {
        error_ = failureText(outcome.error);
    }
    notifyListeners();
}

// ---- Ranking and AI ----

QCoro::Task<void> RepertorizationProvider::repertorize(QString clinicId, QString caseId) {
    prepareForCase(caseId);
    // An empty tray sends no request: the old ranking is cleared and the view is switched away
    // from the AI result.
    if (selectedRubrics_.empty()) {
        repertorizationResult_.reset();
        showingAi_ = false;
        notifyListeners();
        co_return;
    }
    // The member pointers tell loadResult which request to send and which counter, loading flag
    // and result to use. The last value becomes showingAi_, so false brings the ranking to the
    // front.
    co_await loadResult(std::move(clinicId), std::move(caseId), ResultLoad{&RepertorizationRepository::repertorize,
                                                                           &RepertorizationProvider::rankingSeq_,
                                                                           &RepertorizationProvider::isRepertorizing_,
                                                                           &RepertorizationProvider::repertorizationResult_,
                                                                           false});
}

QCoro::Task<void> RepertorizationProvider::runAiAnalysis(QString clinicId, QString caseId) {
    prepareForCase(caseId);
    co_await loadResult(std::move(clinicId), std::move(caseId), ResultLoad{&RepertorizationRepository::aiAnalysis,
                                                                           &RepertorizationProvider::aiSeq_,
                                                                           &RepertorizationProvider::isAiLoading_,
                                                                           &RepertorizationProvider::aiResult_,
                                                                           true});
}

// The ranking and the AI analysis load alike: the old result goes at once, a newer request of the
// same kind wins, and a reply for a case or session no longer shown changes nothing but the spinner.
QCoro::Task<void> RepertorizationProvider::loadResult(QString clinicId, QString caseId, ResultLoad load) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    // Ranking and AI analysis count separately, so starting one does not cancel the other; only
    // showingAi_ follows the request started last.
    const quint64 seq = ++(this->*load.seq);
    this->*load.loading = true;
    (this->*load.result).reset();
    showingAi_ = load.showsAi;
    expandedRemedy_.reset();
    notifyListeners();
    auto outcome = co_await attempt((repository_.*load.fetch)(clinicId, caseId));
    if (!self || seq != this->*load.seq) co_return;
    this->*load.loading = false;
    if (generation == generation_ && holdsCase(caseId)) {
        // On failure the result stays empty, as it was cleared before the request, and the error
        // is set instead.
        settle(outcome, error_, [&](Json result) { this->*load.result = std::move(result); });
    }
    notifyListeners();
}

// Returns to the AI result already held without a new request; with none held, the view stays as
// it is.
void RepertorizationProvider::showExistingAi() {
    if (!aiResult_) return;
    showingAi_ = true;
    notifyListeners();
}

// A remedy's name may stand directly in the entry as remedy_name or inside its remedy object as
// name. The direct one wins, and with neither there is no key.
std::optional<QString> RepertorizationProvider::remedyKey(const Json& entry) {
    if (auto name = json::optStr(entry, "remedy_name")) return name;
    return json::optStr(json::mapAt(entry, "remedy"), "name");
}

void RepertorizationProvider::toggleRemedyExpand(const Json& entry) {
    // Entries are compared by key, not by their whole content, so an entry for the same remedy
    // closes the open one even if its other fields differ. Opening another remedy replaces the one
    // open.
    if (expandedRemedy_ && remedyKey(*expandedRemedy_) == remedyKey(entry)) {
        expandedRemedy_.reset();
    } else {
        expandedRemedy_ = entry;
    }
    notifyListeners();
}

// ---- Browsing ----

namespace {

// Appends text lower-cased. Repertory texts are nearly all ASCII, which is lowered here in one
// pass; anything else goes through QString's full case mapping, as before.
void appendFolded(QString& out, const QString& text) {
    const qsizetype start = out.size();
    out.append(text);
    // The pointer is taken after the append, which may move the buffer. For the same reason the
    // loop returns as soon as the slow path below has appended again.
    QChar* folded = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = folded[i].unicode();
        if (c >= 0x80) {
            // Removes the whole text, including letters already lowered, and starts over with the
            // full mapping. The rows before start are untouched.
            out.truncate(start);
            out.append(text.toLower());
            return;
        }
        if (c >= u'A' && c <= u'Z') folded[i] = QChar(static_cast<char16_t>(c + (u'a' - u'A')));
    }
}

}  // namespace

void RepertorizationProvider::setCurrentItems(std::vector<RepertoryRubric> items) {
    currentItems_.swap(items);
    // One buffer for the whole level: a large chapter would otherwise cost an allocation per
    // row, and as many frees when the level goes.
    qsizetype total = 0;
    for (const RepertoryRubric& rubric : currentItems_) total += rubric.fullText.size();
    foldedTexts_.clear();
    foldedTexts_.reserve(total);
    // Row i runs from foldedStarts_[i] to foldedStarts_[i + 1], so one more start than rows is
    // stored. Texts folding to 4 and 6 characters give 0, 4, 10, and the second row is the 6
    // characters from 4.
    foldedStarts_.clear();
    foldedStarts_.reserve(currentItems_.size() + 1);
    for (const RepertoryRubric& rubric : currentItems_) {
        // The start is read from the buffer, not summed from fullText sizes, because full
        // lower-casing can change a text's length.
        foldedStarts_.push_back(foldedTexts_.size());
        appendFolded(foldedTexts_, rubric.fullText);
    }
    foldedStarts_.push_back(foldedTexts_.size());
    refilter();
}

// Recomputes which rows of the level match the filter and moves the browse revision. Must run
// after any change to currentItems_ or to the trimmed filter text.
void RepertorizationProvider::refilter() {
    filteredIndexes_.clear();
    const QString needle = filterText_.trimmed().toLower();
    const int count = static_cast<int>(currentItems_.size());
    filteredIndexes_.reserve(static_cast<std::size_t>(count));
    if (needle.isEmpty()) {
        for (int i = 0; i < count; ++i) filteredIndexes_.push_back(i);
    } else {
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            // Searching row by row within its own slice keeps a needle from matching across the
            // end of one text and the start of the next.
            const QStringView folded = QStringView(foldedTexts_).sliced(foldedStarts_[at], foldedStarts_[at + 1] - foldedStarts_[at]);
            if (folded.contains(needle)) filteredIndexes_.push_back(i);
        }
    }
    ++browseRevision_;
}

void RepertorizationProvider::setFilterText(const QString& text) {
    // Only the trimmed text decides the match: going from "pain" to "pain " stores the new text
    // and notifies, but keeps the indexes and the browse revision.
    const bool sameFilter = filterText_.trimmed() == text.trimmed();
    filterText_ = text;
    if (!sameFilter) refilter();
    notifyListeners();
}

// Opens a browse request and returns its sequence number, which the caller compares after the
// wait. The old rows stay, unfiltered, until the reply replaces them; the caller must notify.
quint64 RepertorizationProvider::startBrowse() {
    // A new level shows whole: the filter of the one left does not carry over.
    if (!filterText_.isEmpty()) {
        filterText_.clear();
        refilter();
    }
    isBrowseLoading_ = true;
    return ++browseSeq_;
}

QCoro::Task<void> RepertorizationProvider::selectChapter(QString clinicId, QString chapter) {
    const quint64 generation = generation_;
    const quint64 seq = startBrowse();
    selectedChapter_ = chapter;
    // An entry without a rubric id stands for the chapter's root level; navigateBack passes that
    // missing id on to loadLevel, which then asks for the roots.
    breadcrumbs_ = {BreadcrumbEntry{chapter, std::nullopt}};
    notifyListeners();
    co_await loadLevel(clinicId, seq, generation, std::nullopt);
}

// Loads the level of the last path entry: the chapter's roots, or a rubric's children.
QCoro::Task<void> RepertorizationProvider::loadLevel(QString clinicId, quint64 seq, quint64 generation,
                                                     std::optional<QString> rubricId) {
    QPointer<RepertorizationProvider> self(this);
    Outcome<std::vector<RepertoryRubric>> outcome;
    if (rubricId) {
        outcome = co_await attempt(repository_.getRubricChildren(clinicId, *rubricId));
    } else {
        outcome = co_await attempt(repository_.getRootRubricsForChapter(clinicId, selectedChapter_.value_or(QString()), authorParameter()));
    }
    // Only the sequence is tested here. After a reset the number can still match, and the reply
    // must then switch off the loading flag although the generation check below discards its rows.
    if (!self || seq != browseSeq_) co_return;
    isBrowseLoading_ = false;
    if (generation == generation_) {
        // levelError_ tells of the shown level alone, while error_ is shared with the other
        // requests and may be cleared or overwritten by them.
        if (outcome.ok()) levelError_.reset();
        else levelError_ = failureText(outcome.error);
        settle(outcome, error_, [&](std::vector<RepertoryRubric> items) { setCurrentItems(std::move(items)); });
    }
    notifyListeners();
}

// Opens a rubric's children. The path grows only when they have arrived, so path and rows change
// together, and a failure or a childless rubric leaves both as they were.
QCoro::Task<void> RepertorizationProvider::drillInto(QString clinicId, RepertoryRubric rubric) {
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    const quint64 seq = startBrowse();
    notifyListeners();
    auto outcome = co_await attempt(repository_.getRubricChildren(clinicId, rubric.id));
    if (!self || seq != browseSeq_) co_return;
    isBrowseLoading_ = false;
    if (generation == generation_) {
        // A failure sets only error_, not levelError_, since the level on screen is still a valid
        // one.
        if (outcome.ok()) levelError_.reset();
        settle(outcome, error_, [&](std::vector<RepertoryRubric> children) {
            // A rubric without children leaves the current level as it is.
            if (children.empty()) return;
            breadcrumbs_.push_back(BreadcrumbEntry{rubric.fullText, rubric.id});
            setCurrentItems(std::move(children));
        });
    }
    notifyListeners();
}

// Cuts the path back to the entry at index and loads its level again. With three entries, index 0
// leaves the chapter alone and loads its roots; index 2 reloads the current level. An index
// outside the path is ignored.
QCoro::Task<void> RepertorizationProvider::navigateBack(QString clinicId, int index) {
    if (index < 0 || index >= static_cast<int>(breadcrumbs_.size())) co_return;
    const quint64 generation = generation_;
    const quint64 seq = startBrowse();
    breadcrumbs_.resize(static_cast<std::size_t>(index) + 1);
    notifyListeners();
    co_await loadLevel(clinicId, seq, generation, breadcrumbs_.back().rubricId);
}

// ---- Searching ----

QCoro::Task<void> RepertorizationProvider::search(QString clinicId, QString query) {
    const QString trimmed = query.trimmed();
    // A newer search, or none, supersedes whatever is still running.
    const quint64 seq = ++searchSeq_;
    if (trimmed.isEmpty()) {
        searchResults_.clear();
        searchError_.reset();
        ++searchRevision_;
        isSearching_ = false;
        notifyListeners();
        co_return;
    }
    QPointer<RepertorizationProvider> self(this);
    const quint64 generation = generation_;
    isSearching_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.searchRubrics(clinicId, trimmed, authorParameter()));
    if (!self || seq != searchSeq_) co_return;
    isSearching_ = false;
    if (generation == generation_) {
        if (outcome.ok()) searchError_.reset();
        else searchError_ = failureText(outcome.error);
        // Results are replaced only on success; while a search runs, or after it fails, the
        // previous ones stay with their revision.
        settle(outcome, error_, [&](std::vector<RepertoryRubric> results) {
            searchResults_ = std::move(results);
            ++searchRevision_;
        });
    }
    notifyListeners();
}

// ---- Sign-out ----

void RepertorizationProvider::reset() {
    // Outdates the data of requests still running. The sequence counters are left alone, so
    // browse, search, ranking and AI replies can still match theirs and switch off their loading
    // flags.
    ++generation_;
    setTray({});
    chapters_.clear();
    setCurrentItems({});
    breadcrumbs_.clear();
    searchResults_.clear();
    ++searchRevision_;
    repertorizationResult_.reset();
    aiResult_.reset();
    expandedRemedy_.reset();
    selectedChapter_.reset();
    error_.reset();
    levelError_.reset();
    searchError_.reset();
    // With no case held, the next prepareForCase takes its full path, even for the case that was
    // open before.
    caseId_.reset();
    showingAi_ = false;
    filterText_.clear();
    refilter();
    notifyListeners();
}
