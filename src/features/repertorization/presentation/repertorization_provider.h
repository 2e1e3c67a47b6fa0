#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class RepertorizationRepository;

// One rubric of the case's tray with the doctor's weight, 1 to 3.
struct SelectedRubric {
    RepertoryRubric rubric;
    int doctorWeight = 2;
};

// One step of the browse path: the chapter's root level first (no rubric id), then each opened
// rubric.
struct BreadcrumbEntry {
    QString fullText;
    std::optional<QString> rubricId;
    bool operator==(const BreadcrumbEntry&) const = default;
};

// The state of the repertorization workspace, shared by every repertorization panel. The tray,
// the ranking and the AI analysis belong to one case at a time; the authors, the browse path and
// the search results are shared by all panels.
//
// Replies are applied only while they still belong: a reply for a case that is no longer the
// current one is dropped, only the latest request of each kind (browse level, search, chapters,
// tray load, ranking, AI) counts, and reset() drops every reply of a request sent before it. A
// loading flag is cleared by the reply of the latest request of its kind, so no wait is left
// showing. Every failure but that of the authors request is kept as the error text; nothing is
// thrown to callers.
class RepertorizationProvider : public Observable {
    Q_OBJECT
public:
    explicit RepertorizationProvider(RepertorizationRepository& repository, QObject* parent = nullptr);

    RepertorizationRepository& repository() { return repository_; }

    // The chapters used when the server gives none or fails.
    static const QStringList& builtInChapters();

    const std::vector<SelectedRubric>& selectedRubrics() const { return selectedRubrics_; }
    const std::optional<Json>& repertorizationResult() const { return repertorizationResult_; }
    const std::optional<Json>& aiResult() const { return aiResult_; }
    bool showingAi() const { return showingAi_; }
    const std::optional<Json>& expandedRemedy() const { return expandedRemedy_; }
    bool isRepertorizing() const { return isRepertorizing_; }
    bool isAiLoading() const { return isAiLoading_; }
    const std::vector<RepertoryAuthor>& authors() const { return authors_; }
    const std::optional<RepertoryAuthor>& selectedAuthor() const { return selectedAuthor_; }
    const QStringList& chapters() const { return chapters_; }
    const std::optional<QString>& selectedChapter() const { return selectedChapter_; }
    const std::vector<RepertoryRubric>& currentItems() const { return currentItems_; }
    bool isBrowseLoading() const { return isBrowseLoading_; }
    const QString& filterText() const { return filterText_; }
    const std::vector<BreadcrumbEntry>& breadcrumbs() const { return breadcrumbs_; }
    const std::vector<RepertoryRubric>& searchResults() const { return searchResults_; }
    bool isSearching() const { return isSearching_; }
    const std::optional<QString>& error() const { return error_; }
    // Why the latest load of the browsed level, or the latest search, failed; none after its next
    // success. The panel shows it in place of the list, which may be another level's or empty.
    const std::optional<QString>& levelError() const { return levelError_; }
    const std::optional<QString>& searchError() const { return searchError_; }
    const std::optional<QString>& caseId() const { return caseId_; }

    // The rubrics of the current level that pass the filter, as indexes into currentItems().
    const std::vector<int>& filteredIndexes() const { return filteredIndexes_; }
    // The same rubrics as a list.
    std::vector<RepertoryRubric> filteredItems() const;
    // Bumped whenever the listed level (or its filter) or the search results change, so views
    // refill only then.
    quint64 browseRevision() const { return browseRevision_; }
    quint64 searchRevision() const { return searchRevision_; }
    // Bumped whenever the tray changes.
    quint64 trayRevision() const { return trayRevision_; }

    // Authors and chapters.
    QCoro::Task<void> loadAuthors(QString clinicId);
    QCoro::Task<void> loadChapters(QString clinicId);
    QCoro::Task<void> selectAuthor(QString clinicId, RepertoryAuthor author);

    // The case tray.
    void prepareForCase(const QString& caseId);
    QCoro::Task<void> loadSelectedRubrics(QString clinicId, QString caseId);
    bool isSelected(const QString& rubricId) const { return trayIds_.contains(rubricId); }
    QCoro::Task<void> attach(QString clinicId, QString caseId, RepertoryRubric rubric);
    QCoro::Task<void> detach(QString clinicId, QString caseId, QString rubricId);
    QCoro::Task<void> updateWeight(QString clinicId, QString caseId, QString rubricId, int weight);
    // Drops the ranking and the AI analysis; does not notify.
    void invalidateCaseAnalysis();

    // Ranking and AI.
    QCoro::Task<void> repertorize(QString clinicId, QString caseId);
    QCoro::Task<void> runAiAnalysis(QString clinicId, QString caseId);
    void showExistingAi();
    // Opens the card of entry, or closes it when it is the open one.
    void toggleRemedyExpand(const Json& entry);
    // The key that tells ranked entries apart: "remedy_name", else the name of "remedy".
    static std::optional<QString> remedyKey(const Json& entry);

    // Browsing.
    QCoro::Task<void> selectChapter(QString clinicId, QString chapter);
    QCoro::Task<void> drillInto(QString clinicId, RepertoryRubric rubric);
    QCoro::Task<void> navigateBack(QString clinicId, int index);
    void setFilterText(const QString& text);

    // Searching.
    QCoro::Task<void> search(QString clinicId, QString query);

    // Clears the workspace of the session that ended, except the authors and the chosen author.
    void reset();

private:
    std::optional<QString> authorParameter() const { return RepertoryRecords::authorParameter(selectedAuthor_); }
    bool holdsCase(const QString& caseId) const { return caseId_ && *caseId_ == caseId; }
    void setTray(std::vector<SelectedRubric> tray);
    void setCurrentItems(std::vector<RepertoryRubric> items);
    void refilter();
    // Starts loading another level of the browse: clears the filter, shows the spinner and returns
    // the number that the level's reply must still carry to count.
    quint64 startBrowse();
    QCoro::Task<void> loadLevel(QString clinicId, quint64 browse, quint64 generation, std::optional<QString> rubricId);
    // Which request, counter, spinner and result one kind of case analysis uses.
    struct ResultLoad {
        QCoro::Task<Json> (RepertorizationRepository::*fetch)(QString, QString);
        quint64 RepertorizationProvider::*seq;
        bool RepertorizationProvider::*loading;
        std::optional<Json> RepertorizationProvider::*result;
        bool showsAi;
    };
    QCoro::Task<void> loadResult(QString clinicId, QString caseId, ResultLoad load);

    RepertorizationRepository& repository_;

    std::vector<SelectedRubric> selectedRubrics_;
    std::optional<Json> repertorizationResult_;
    std::optional<Json> aiResult_;
    bool showingAi_ = false;
    std::optional<Json> expandedRemedy_;
    bool isRepertorizing_ = false;
    bool isAiLoading_ = false;
    std::vector<RepertoryAuthor> authors_;
    std::optional<RepertoryAuthor> selectedAuthor_;
    QStringList chapters_;
    std::optional<QString> selectedChapter_;
    std::vector<RepertoryRubric> currentItems_;
    bool isBrowseLoading_ = false;
    QString filterText_;
    std::vector<BreadcrumbEntry> breadcrumbs_;
    std::vector<RepertoryRubric> searchResults_;
    bool isSearching_ = false;
    std::optional<QString> error_;
    std::optional<QString> levelError_;
    std::optional<QString> searchError_;
    std::optional<QString> caseId_;

    QSet<QString> trayIds_;
    // The full texts of currentItems_ lower-cased once per level, end to end in one buffer; row i
    // is foldedStarts_[i] up to foldedStarts_[i + 1].
    QString foldedTexts_;
    std::vector<qsizetype> foldedStarts_;
    std::vector<int> filteredIndexes_;
    quint64 browseRevision_ = 0;
    quint64 searchRevision_ = 0;
    quint64 trayRevision_ = 0;

    // reset() starts a new generation; replies of an older one are dropped.
    quint64 generation_ = 0;
    // The latest request of each kind.
    quint64 authorsSeq_ = 0;
    quint64 chaptersSeq_ = 0;
    quint64 traySeq_ = 0;
    quint64 rankingSeq_ = 0;
    quint64 aiSeq_ = 0;
    quint64 browseSeq_ = 0;
    quint64 searchSeq_ = 0;
};
