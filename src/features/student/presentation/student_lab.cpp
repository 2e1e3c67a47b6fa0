// The repertory lab of the student screen's state: authors and chapters, browse and search, and
// the weighted rubric tray kept in the preference store with the server's ranking.

#include "features/student/presentation/student_practice_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/auth/presentation/auth_provider.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace {

// Builds the row that the tray keeps and stores as JSON. Empty texts leave their key out, while
// the id and both counts are written whatever they hold, so a count of 0 still appears as 0.
Json rubricJson(const RepertoryRubric& r) {
    Json row = Json::object();
    row["id"] = json::toStd(r.id);
    if (!r.name.isEmpty()) row["name"] = json::toStd(r.name);
    if (!r.fullText.isEmpty()) row["full_text"] = json::toStd(r.fullText);
    if (!r.path.isEmpty()) row["path"] = json::toStd(r.path);
    if (!r.chapter.isEmpty()) row["chapter"] = json::toStd(r.chapter);
    row["child_count"] = r.childCount;
    row["remedy_count"] = r.remedyCount;
    if (!r.sourceRepertory.isEmpty()) row["source_repertory"] = json::toStd(r.sourceRepertory);
    return row;
}

// A row without an "id" key yields an empty string, which toggleSelectRubric() ignores and
// loadPersistedRubricsTray() skips.
QString idOf(const Json& row) { return json::has(row, "id") ? json::text(json::at(row, "id")) : QString(); }

// The full text wins over the name, and the fixed word stands in when both are empty, so a crumb
// is never blank.
QString crumbLabel(const RepertoryRubric& r) {
    if (!r.fullText.isEmpty()) return r.fullText;
    if (!r.name.isEmpty()) return r.name;
    return QStringLiteral("Rubric");
}

}  // namespace

// ---- The tray ----

int StudentPracticeState::weightOf(const QString& rubricId) const {
    // Looks up with find() rather than operator[], so asking about an unknown rubric adds no entry
    // to the weights that get stored. The fallback 2 is the same weight toggleSelectRubric() gives
    // a new rubric.
    const auto it = rubricWeights_.find(rubricId);
    return it == rubricWeights_.end() ? 2 : it->second;
}

// The empty id is refused up front because idOf() also returns an empty string for a row without
// an id, and the two would otherwise match.
bool StudentPracticeState::inTray(const QString& rubricId) const {
    if (rubricId.isEmpty()) return false;
    for (const Json& r : rubricsTray_)
        if (idOf(r) == rubricId) return true;
    return false;
}

void StudentPracticeState::toggleSelectRubric(const RepertoryRubric& row) { toggleSelectRubric(rubricJson(row)); }

// The id alone decides between adding and removing; differences in the other fields don't matter.
// Row and weight come and go together, so a rubric raised to 3, ticked off and ticked again
// returns with weight 2.
void StudentPracticeState::toggleSelectRubric(const Json& row) {
    const QString id = idOf(row);
    if (id.isEmpty()) return;
    if (inTray(id)) {
        // The id was copied out above, so the comparison holds even if the caller's row refers to
        // an element of the tray being erased.
        std::erase_if(rubricsTray_, [&](const Json& r) { return idOf(r) == id; });
        rubricWeights_.erase(id);
    } else {
        rubricsTray_.push_back(row);
        rubricWeights_[id] = 2;
    }
    // The revision goes up before the listeners run, so a listener that compares it with the
    // number it last saw finds the change.
    ++trayRevision_;
    notifyListeners();
    persistRubricsTray();
}

void StudentPracticeState::setRubricWeight(const QString& rubricId, int weight) {
    // Weights stay within 1 to 3: a 0 is stored as 1 and a 5 as 3.
    rubricWeights_[rubricId] = std::clamp(weight, 1, 3);
    ++trayRevision_;
    notifyListeners();
    persistRubricsTray();
}

// The ranking goes too, since it was worked out from the rubrics being dropped. The stored keys
// are removed instead of being overwritten with empty lists.
void StudentPracticeState::clearTray() {
    rubricsTray_.clear();
    rubricWeights_.clear();
    repResults_.clear();
    ++trayRevision_;
    notifyListeners();
    clearPersistedRubricsTray();
}

// The user id ends each key, which keeps the trays of several students apart in one store.
QString StudentPracticeState::trayRowsKey(const QString& userId) { return QStringLiteral("student_totality_rubrics/") + userId; }
QString StudentPracticeState::trayWeightsKey(const QString& userId) { return QStringLiteral("student_totality_weights/") + userId; }

// Writes under trayOwner_, the id noted when the tray was loaded, and not under whoever is signed
// in at the moment of the call. Until a load has found an owner, changes stay in memory. Rows and
// weights are each written whole, as JSON text.
void StudentPracticeState::persistRubricsTray() {
    if (trayOwner_.isEmpty()) return;
    Json rows = Json::array();
    for (const Json& r : rubricsTray_) rows.push_back(r);
    Json weights = Json::object();
    for (const auto& [id, w] : rubricWeights_) weights[json::toStd(id)] = w;
    auto settings = services_.get<PreferenceStore>().open();
    settings->setValue(trayRowsKey(trayOwner_), QString::fromUtf8(json::dump(rows)));
    settings->setValue(trayWeightsKey(trayOwner_), QString::fromUtf8(json::dump(weights)));
    // Writes the values out now instead of leaving them to a later automatic flush.
    settings->sync();
}

// Removes the two keys of the tray's owner only. The next load then finds no rows text and stops
// early.
void StudentPracticeState::clearPersistedRubricsTray() {
    if (trayOwner_.isEmpty()) return;
    auto settings = services_.get<PreferenceStore>().open();
    settings->remove(trayRowsKey(trayOwner_));
    settings->remove(trayWeightsKey(trayOwner_));
    settings->sync();
}

// Rows and weights are gathered in local variables and moved into the members at the very end, so
// each early return leaves the tray in memory as it was. The owner is set first, so later changes
// can be stored even when nothing was there to read.
void StudentPracticeState::loadPersistedRubricsTray() {
    // The tray belongs to the student signed in now; another student's stays where it is.
    trayOwner_ = json::str(services_.get<AuthProvider>().user(), "id");
    if (trayOwner_.isEmpty()) return;
    auto settings = services_.get<PreferenceStore>().open();
    const QString rowsText = settings->value(trayRowsKey(trayOwner_)).toString();
    if (rowsText.isEmpty()) return;
    const std::optional<Json> rows = json::parse(rowsText.toUtf8());
    if (!rows || !rows->is_array()) return;
    std::vector<Json> tray;
    for (const Json& r : *rows) {
        // One element that is no object rejects the whole stored list, whereas an object without
        // an id is merely skipped below.
        if (!r.is_object()) return;
        // Keeps ids unique, which inTray() and the removal by id build on. The first row of an id
        // wins: stored ids A, B, A give a tray of A, B.
        if (idOf(r).isEmpty() || std::any_of(tray.begin(), tray.end(), [&](const Json& t) { return idOf(t) == idOf(r); })) continue;
        tray.push_back(r);
    }
    std::map<QString, int> weights;
    const QString weightsText = settings->value(trayWeightsKey(trayOwner_)).toString();
    if (!weightsText.isEmpty()) {
        const std::optional<Json> w = json::parse(weightsText.toUtf8());
        if (!w) return;  // a weights text that is no JSON leaves the whole tray unread
        if (w->is_object()) {
            for (auto it = w->begin(); it != w->end(); ++it) {
                // A single weight that is no number gives up the whole load, rows included,
                // because nothing has been moved into the members yet.
                if (!it.value().is_number()) return;
                const double v = it.value().get<double>();
                // A weight outside the three the tray offers reads as the default.
                const int whole = static_cast<int>(v);
                // The fraction is cut off before the range check: 2.9 becomes 2 and 3.5 becomes 3,
                // while 0 and 7 fall outside the range and become 2.
                weights[json::toQString(it.key())] = (whole >= 1 && whole <= 3) ? whole : 2;
            }
        }
    }
    rubricsTray_ = std::move(tray);
    rubricWeights_ = std::move(weights);
    ++trayRevision_;
    notifyListeners();
}

// Turns one ranked remedy into the rationale text. The first bullet is part of the opening string
// and join() adds the others: rubrics A and B with a count of 2 and a score of 7 end in "(2
// rubrics covered, score 7):", then "- A" and "- B" on lines of their own.
QString StudentPracticeState::adoptedRationale(const Json& result) {
    const QStringList matched = json::textList(json::at(result, "matched_rubrics"));
    // "score" is preferred, then "total_score", then 0. Because the last branch is a temporary,
    // the whole expression yields a temporary, which the const reference keeps alive until the
    // function returns.
    const Json& score = json::has(result, "score") ? json::at(result, "score") : json::has(result, "total_score") ? json::at(result, "total_score") : Json(0);
    return QStringLiteral("Prescribed based on repertorization totality (%1 rubrics covered, score %2):\n- ")
               .arg(json::integer(result, "rubric_count", 0))
               .arg(json::text(score)) +
           matched.join(QStringLiteral("\n- "));
}

QCoro::Task<void> StudentPracticeState::calculateRepertorization() {
    if (rubricsTray_.empty()) {
        snack(QStringLiteral("Please select at least 1 rubric to repertorize!"), true);
        co_return;
    }
    // The object can be deleted while the coroutine waits; the pointer then reads null. After each
    // wait it must be tested before closed_, which is itself a member.
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = calculateOrder_.begin();
    calculating_ = true;
    notifyListeners();
    QStringList ids;
    for (const Json& r : rubricsTray_) ids << idOf(r);
    Outcome<std::vector<Json>> reply = co_await attempt(repository_.calculate(ids, rubricWeights_));
    if (!self || closed_) co_return;
    // Only the latest calculation's ranking stands: an earlier one ranked another tray.
    if (calculateOrder_.isLatest(turn)) {
        // A failed calculation leaves the earlier ranking in place and only reports the error; an
        // empty ranking counts as a success and replaces it.
        if (reply.value) {
            repResults_ = std::move(*reply.value);
            if (repResults_.empty()) snack(QStringLiteral("No remedies found matching the selected rubrics totality."));
        } else {
            snack(errorText(reply.error), true);
        }
        // Cleared by the latest turn only, so an older reply doesn't end the progress display of a
        // calculation still under way.
        calculating_ = false;
    }
    notifyListeners();
}

// ---- Authors and chapters ----

std::optional<QString> StudentPracticeState::authorParameter() const { return RepertoryRecords::authorParameter(selectedRepAuthor_); }

// Falls back from the chosen chapter to the first one loaded, and to a fixed name while no
// chapters are known, so a request for chapter roots has a name to send.
QString StudentPracticeState::currentChapter() const {
    if (selectedRepChapter_) return *selectedRepChapter_;
    if (!repChapters_.isEmpty()) return repChapters_.first();
    return QStringLiteral("MIND");
}

void StudentPracticeState::setLabSubTab(int tab) {
    if (labSubTab_ == tab) return;
    labSubTab_ = tab;
    notifyListeners();
}

// A failed or empty reply is passed over without a notice and keeps the authors already held.
QCoro::Task<void> StudentPracticeState::loadRepAuthors() {
    QPointer<StudentPracticeState> self(this);
    notifyListeners();
    Outcome<std::vector<RepertoryAuthor>> reply = co_await attempt(repository_.repertoryAuthors());
    if (!self || closed_) co_return;
    if (reply.value && !reply.value->empty()) {
        repAuthors_ = std::move(*reply.value);
        // A default is picked only while no author is selected, so the reloads that follow each
        // applied load() don't undo the student's choice.
        if (!selectedRepAuthor_) {
            if (const auto i = RepertoryRecords::defaultAuthorIndex(repAuthors_)) selectedRepAuthor_ = repAuthors_[*i];
        }
    }
    notifyListeners();
}

// Fetches the chapters of the selected author and, unless the open one may stay, opens the first.
// A failed request keeps the old chapters and says nothing.
QCoro::Task<void> StudentPracticeState::loadRepChapters(bool keepOpenChapter) {
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = chaptersOrder_.begin();
    // A refresh that finds the open chapter still there leaves the student where they are.
    const bool quiet = keepOpenChapter && selectedRepChapter_;
    if (!quiet) {
        chaptersLoading_ = true;
        notifyListeners();
    }
    Outcome<Json> reply = co_await attempt(repository_.repertoryChapters(authorParameter()));
    if (!self || closed_) co_return;
    // A superseded reply leaves chaptersLoading_ set; the newer load clears it at its own end.
    if (!chaptersOrder_.isLatest(turn)) co_return;
    std::optional<QString> open;
    if (reply.value) {
        QStringList names;
        if (reply.value->is_array())
            for (const Json& n : *reply.value) names << json::toQString(n.get<std::string>());
        repChapters_ = names;
        // With no chapters there is nothing to browse, so chapter, rows and crumbs are emptied
        // together, and refilter() drops the indexes that pointed into the old rows.
        if (names.isEmpty()) {
            selectedRepChapter_.reset();
            repItems_.clear();
            repBreadcrumbs_.clear();
            refilter();
        } else if (!(quiet && names.contains(*selectedRepChapter_))) {
            // Reached by a load that isn't quiet, or when the open chapter is missing from the new
            // list: with "Mind" open and a reply of "Head", "Eye", the lab moves to "Head".
            open = names.first();
        }
    }
    if (open) {
        selectedRepChapter_ = *open;
        co_await selectRepChapter(*open);
        if (!self || closed_) co_return;
    }
    // Tests the flag and not "quiet": a quiet load that overtook a visible one must also take down
    // the progress the other put up. The turn is checked again because a newer load may have begun
    // while the chapter was opening.
    if (chaptersLoading_ && chaptersOrder_.isLatest(turn)) chaptersLoading_ = false;
    notifyListeners();
}

// Everything that belonged to the previous author is emptied before the first wait, so its rows
// aren't shown under the new name. The author must be set first, since authorParameter() reads it
// for the requests that follow.
QCoro::Task<void> StudentPracticeState::selectAuthorAndReload(RepertoryAuthor author) {
    QPointer<StudentPracticeState> self(this);
    selectedRepAuthor_ = std::move(author);
    selectedRepChapter_.reset();
    repItems_.clear();
    repBreadcrumbs_.clear();
    searchResults_.clear();
    ++searchRevision_;
    refilter();
    notifyListeners();
    co_await loadRepChapters(false);
    if (!self || closed_) co_return;
    // Search results depend on the author as well, so a text still in the search field is looked
    // up again.
    if (!searchText_.trimmed().isEmpty()) co_await searchRepRubrics();
}

// ---- Browse ----

void StudentPracticeState::refilter() {
    // The indexes are positions in repItems_, so each replacement of those rows must be followed
    // by this call before listeners read them. Rows "Anger", "Fear", "Anger at night" with the
    // filter " ANGER " give 0 and 2; a blank filter lets every row through.
    filteredIndexes_.clear();
    const QString needle = filterText_.trimmed().toLower();
    for (int i = 0; i < static_cast<int>(repItems_.size()); ++i) {
        const RepertoryRubric& r = repItems_[static_cast<size_t>(i)];
        // Matches against the full text and turns to the name only when that is empty.
        const QString& title = r.fullText.isEmpty() ? r.name : r.fullText;
        if (needle.isEmpty() || title.toLower().contains(needle)) filteredIndexes_.push_back(i);
    }
    touchBrowse();
}

void StudentPracticeState::setFilterText(const QString& text) {
    if (filterText_ == text) return;
    filterText_ = text;
    refilter();
    notifyListeners();
}

QCoro::Task<void> StudentPracticeState::selectRepChapter(QString chapter) {
    QPointer<StudentPracticeState> self(this);
    // Opening a chapter, drilling down and going back share this one order, so whichever was asked
    // for last decides the rows, whatever sequence the replies arrive in.
    const quint64 turn = browseOrder_.begin();
    selectedRepChapter_ = chapter;
    // The root crumb carries no id, and navigateRepBreadcrumb() uses that to tell a chapter's root
    // from a rubric.
    repBreadcrumbs_ = {Crumb{chapter, std::nullopt}};
    browseLoading_ = true;
    repItems_.clear();
    // The filter was typed for the rows just dropped; left in place it could hide the new
    // chapter's rows.
    filterText_.clear();
    refilter();
    notifyListeners();
    Outcome<std::vector<RepertoryRubric>> reply = co_await attempt(repository_.chapterRoots(chapter, authorParameter()));
    if (!self || closed_) co_return;
    // A later chapter or level has been asked for: this reply answers a question no longer shown.
    if (!browseOrder_.isLatest(turn)) co_return;
    // On failure the list stays empty, as the old rows were cleared before the request.
    if (reply.value) repItems_ = std::move(*reply.value);
    else snack(QStringLiteral("Failed to load rubrics for %1: %2").arg(chapter, errorText(reply.error)), true);
    refilter();
    browseLoading_ = false;
    notifyListeners();
}

QCoro::Task<void> StudentPracticeState::drillIntoRubric(RepertoryRubric row) {
    if (!row.hasId()) co_return;
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = browseOrder_.begin();
    browseLoading_ = true;
    notifyListeners();
    Outcome<std::vector<RepertoryRubric>> reply = co_await attempt(repository_.rubricChildren(row.id));
    if (!self || closed_) co_return;
    if (!browseOrder_.isLatest(turn)) co_return;
    // The crumb is added only once children have arrived. A rubric without any, or a failed
    // request, leaves trail and rows at the present level.
    if (reply.value && !reply.value->empty()) {
        repBreadcrumbs_.push_back(Crumb{crumbLabel(row), row.id});
        repItems_ = std::move(*reply.value);
        refilter();
    } else if (reply.value) {
        snack(QStringLiteral("No further sub-rubrics under this item."));
    } else {
        snack(QStringLiteral("Could not load sub-rubrics: ") + errorText(reply.error), true);
    }
    browseLoading_ = false;
    notifyListeners();
}

QCoro::Task<void> StudentPracticeState::navigateRepBreadcrumb(int index) {
    // Also covers an empty trail, where no index is valid, so back() below has an element to
    // return.
    if (index < 0 || index >= static_cast<int>(repBreadcrumbs_.size())) co_return;
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = browseOrder_.begin();
    // Keeps the crumbs up to and including the chosen one: of three, index 0 leaves one and index
    // 2 leaves all.
    repBreadcrumbs_.resize(static_cast<size_t>(index) + 1);
    browseLoading_ = true;
    notifyListeners();
    const Crumb last = repBreadcrumbs_.back();
    Outcome<std::vector<RepertoryRubric>> reply =
        co_await attempt(last.id ? repository_.rubricChildren(*last.id) : repository_.chapterRoots(currentChapter(), authorParameter()));
    if (!self || closed_) co_return;
    if (!browseOrder_.isLatest(turn)) co_return;
    if (reply.value) {
        repItems_ = std::move(*reply.value);
        refilter();
    } else {
        snack(errorText(reply.error), true);
    }
    browseLoading_ = false;
    notifyListeners();
}

// ---- Search ----

void StudentPracticeState::searchTyped(const QString& text) {
    searchText_ = text;
    // Each keystroke cancels the search still waiting, so only a pause in typing sends a request.
    if (searchDebounce_) searchDebounce_->stop();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        searchResults_.clear();
        ++searchRevision_;
        notifyListeners();
        return;
    }
    // One character starts no search and leaves the earlier results standing; only an empty text
    // clears them.
    if (trimmed.size() < 2) return;
    if (!searchDebounce_) {
        searchDebounce_ = new QTimer(this);
        searchDebounce_->setSingleShot(true);
        // Passes no text, so the search reads searchText_ as it stands when the timer fires.
        connect(searchDebounce_, &QTimer::timeout, this, [this] {
            if (!closed_) fireAndForget(searchRepRubrics());
        });
    }
    searchDebounce_->setInterval(services_.get<TimerIntervals>().scaledMs(kSearchDebounceMs));
    searchDebounce_->start();
}

void StudentPracticeState::clearSearch() {
    if (searchDebounce_) searchDebounce_->stop();
    searchText_.clear();
    searchResults_.clear();
    ++searchRevision_;
    notifyListeners();
}

// Given a text, it searches at once and adopts it as the current search text; without one, as from
// the timer or a change of author, it uses what was last typed. The two-character minimum of
// searchTyped() doesn't apply here.
QCoro::Task<void> StudentPracticeState::searchRepRubrics(std::optional<QString> text) {
    const QString query = (text ? *text : searchText_).trimmed();
    if (query.isEmpty()) co_return;
    if (text) {
        // Stops a search still waiting from typing, which would otherwise follow this one with a
        // second request.
        if (searchDebounce_) searchDebounce_->stop();
        searchText_ = *text;
    }
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = searchOrder_.begin();
    searching_ = true;
    notifyListeners();
    Outcome<std::vector<RepertoryRubric>> reply = co_await attempt(repository_.searchRubrics(query, authorParameter()));
    if (!self || closed_) co_return;
    // The results answer the latest text only.
    if (!searchOrder_.isLatest(turn)) co_return;
    if (reply.value) {
        searchResults_ = std::move(*reply.value);
        ++searchRevision_;
    } else {
        // The earlier results stay in view when a search fails.
        snack(QStringLiteral("Search failed: ") + errorText(reply.error), true);
    }
    searching_ = false;
    notifyListeners();
}
