#pragma once

#include "core/app/load_order.h"
#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"
#include "features/student/data/student_practice_repository.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class ServiceRegistry;

// Everything the student screen shows and does: the five loads and their silent refresh every
// 20 seconds, the day's case with its chat, the solved-case history, the guidance request and the
// graded prescription. Screens draw it and call it; it tells them through changed() and the
// message signals.
class StudentPracticeState : public Observable {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 20000;
    static constexpr int kLabTab = 2;
    static constexpr int kSummaryTab = 5;

    explicit StudentPracticeState(ServiceRegistry& services, QObject* parent = nullptr);
    ~StudentPracticeState() override;

    // The refresh timer, the first load and the stored tray; once, when the screen opens.
    void start();

    StudentPracticeRepository& repository() { return repository_; }
    ServiceRegistry& services() { return services_; }

    bool loading() const { return loading_; }
    const std::optional<Json>& dailyCase() const { return dailyCase_; }
    // The case, or an empty object before the first load: every reader then gives its default.
    const Json& caseOrEmpty() const;
    const std::vector<Json>& chat() const { return chat_; }
    const std::vector<Json>& history() const { return history_; }
    const Json& referralInfo() const { return referralInfo_; }
    const Json& summary() const { return summary_; }
    // Whether the summary of the load on show could not be read (its empty object is no summary).
    bool summaryFailed() const { return summaryFailed_; }
    const QString& summaryPeriod() const { return summaryPeriod_; }
    void setSummaryPeriod(const QString& period);
    const Json& conversionStatus() const { return conversionStatus_; }
    int streak() const;

    bool inConsultation() const { return inConsultation_; }
    void setInConsultation(bool open);
    int aiSubTab() const { return aiSubTab_; }
    void setAiSubTab(int tab);
    bool askingPatient() const { return askingPatient_; }
    bool historyLoading() const { return historyLoading_; }
    bool caseHeaderExpanded() const { return caseHeaderExpanded_; }
    void toggleCaseHeader();

    // The question field, the remedy, potency and rationale of the prescription dialog: kept while
    // the screen lives, whatever the dialogs do.
    const QString& question() const { return question_; }
    // `redraw` for a question put there by the screen (a chip, the guidance), not typed.
    void setQuestion(const QString& text, bool redraw = false);
    QString remedy;
    QString rationale;
    QString potency = QStringLiteral("30C");

    // The conversion form, kept while the screen lives.
    QString regNumber, regCouncil, regState, qualification = QStringLiteral("BHMS"), college;
    int casesCompleted() const;
    // Sends the conversion request behind the progress page.
    QCoro::Task<void> convertAccount();
    // Deletes the account; true when the server deleted it (the caller then signs out).
    QCoro::Task<bool> deleteStudentAccount();

    // The rubric tray of the lab, in the order the rubrics were added, with their weights (1 to
    // 3) and the last ranking; the submission sends and empties it.
    const std::vector<Json>& rubricsTray() const { return rubricsTray_; }
    void setRubricsTray(std::vector<Json> tray);
    const std::map<QString, int>& rubricWeights() const { return rubricWeights_; }
    int weightOf(const QString& rubricId) const;
    const std::vector<Json>& repResults() const { return repResults_; }
    bool calculating() const { return calculating_; }
    bool inTray(const QString& rubricId) const;
    void toggleSelectRubric(const Json& row);
    void toggleSelectRubric(const RepertoryRubric& row);
    void setRubricWeight(const QString& rubricId, int weight);
    void clearTray();
    QCoro::Task<void> calculateRepertorization();
    // The rationale that adopting a ranked remedy writes into the prescription.
    static QString adoptedRationale(const Json& result);
    // The preference keys of the signed-in student's tray.
    static QString trayRowsKey(const QString& userId);
    static QString trayWeightsKey(const QString& userId);
    void loadPersistedRubricsTray();
    void persistRubricsTray();
    void clearPersistedRubricsTray();

    // The lab's authors and chapters.
    struct Crumb {
        QString label;
        std::optional<QString> id;  // none for the chapter root
    };
    const std::vector<RepertoryAuthor>& repAuthors() const { return repAuthors_; }
    const std::optional<RepertoryAuthor>& selectedRepAuthor() const { return selectedRepAuthor_; }
    bool authorPromptShown() const { return authorPromptShown_; }
    void markAuthorPromptShown() { authorPromptShown_ = true; }
    const QStringList& repChapters() const { return repChapters_; }
    bool chaptersLoading() const { return chaptersLoading_; }
    // The chapter open in Browse: the chosen one, else the first, else "MIND".
    QString currentChapter() const;
    int labSubTab() const { return labSubTab_; }
    void setLabSubTab(int tab);
    const std::vector<RepertoryRubric>& repItems() const { return repItems_; }
    const std::vector<Crumb>& repBreadcrumbs() const { return repBreadcrumbs_; }
    bool browseLoading() const { return browseLoading_; }
    const QString& filterText() const { return filterText_; }
    void setFilterText(const QString& text);
    // Indexes into repItems() of the rows that pass the filter.
    const std::vector<int>& filteredIndexes() const { return filteredIndexes_; }
    const QString& searchText() const { return searchText_; }
    // A typed change of the search field: schedules the search 350 ms after the last change.
    void searchTyped(const QString& text);
    void clearSearch();
    const std::vector<RepertoryRubric>& searchResults() const { return searchResults_; }
    bool searching() const { return searching_; }
    // Revisions that tell the lists whether to refill or only repaint.
    quint64 browseRevision() const { return browseRevision_; }
    quint64 searchRevision() const { return searchRevision_; }
    quint64 trayRevision() const { return trayRevision_; }

    QCoro::Task<void> loadRepAuthors();
    // After a load, an open chapter that the new list still holds stays open with its path and
    // filter; otherwise the first chapter opens.
    QCoro::Task<void> loadRepChapters(bool keepOpenChapter = false);
    QCoro::Task<void> selectAuthorAndReload(RepertoryAuthor author);
    QCoro::Task<void> selectRepChapter(QString chapter);
    QCoro::Task<void> drillIntoRubric(RepertoryRubric row);
    QCoro::Task<void> navigateRepBreadcrumb(int index);
    QCoro::Task<void> searchRepRubrics(std::optional<QString> text = std::nullopt);

    static constexpr int kSearchDebounceMs = 350;

    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> loadHistory(bool silent = false);
    // Sends the question held by question(); refusals and failures go to notice().
    QCoro::Task<void> askPatient();
    // Sends the prescription with the tray; the evaluation goes to evaluated().
    QCoro::Task<void> submitPrescription(QString remedyText, QString rationaleText);
    // The silent refresh's tick (nothing while a consultation is open).
    void refreshTick();
    // A settled change of the main tab.
    void tabSettled(int index);
    // "Start Next Case": the consultation view and a fresh load.
    void startNextCase();
    // Marks the screen closed: later replies are dropped.
    void close();
    bool isClosed() const { return closed_; }
    // Tells the student something; an error whose text mentions a cancellation is not shown.
    void snack(const QString& text, bool error = false);

Q_SIGNALS:
    // A plain message (error false) or an error for the "Notice" alert.
    void notice(const QString& text, bool error);
    // The question was taken into the chat: the field empties.
    void questionTaken();
    void evaluated(int score, const QString& feedback);
    // The lab's author sheet should open once (the first visit of the lab).
    void authorPromptRequested();
    // A ranked remedy was adopted: the prescription dialog opens with it.
    void adoptRequested();
    // A small alert with a title and a Close button.
    void alert(const QString& title, const QString& text);
    void scrollChatToEnd();

private:

    ServiceRegistry& services_;
    StudentPracticeRepository repository_;
    QTimer* refreshTimer_ = nullptr;
    LoadOrder loadOrder_;
    LoadOrder historyOrder_;
    bool loading_ = true;
    bool closed_ = false;
    std::optional<Json> dailyCase_;
    std::vector<Json> chat_;
    std::vector<Json> history_;
    Json referralInfo_ = Json::object();
    Json summary_ = Json::object();
    bool summaryFailed_ = false;
    QString summaryPeriod_ = QStringLiteral("today");
    Json conversionStatus_ = Json::object();
    bool inConsultation_ = false;
    int aiSubTab_ = 0;
    bool askingPatient_ = false;
    bool historyLoading_ = false;
    bool caseHeaderExpanded_ = false;
    QString question_;
    std::vector<Json> rubricsTray_;
    std::map<QString, int> rubricWeights_;
    std::vector<Json> repResults_;
    bool calculating_ = false;
    LoadOrder calculateOrder_;
    QString trayOwner_;

    void refilter();
    void touchBrowse() { ++browseRevision_; }
    std::optional<QString> authorParameter() const;

    std::vector<RepertoryAuthor> repAuthors_;
    std::optional<RepertoryAuthor> selectedRepAuthor_;
    bool authorPromptShown_ = false;
    QStringList repChapters_;
    std::optional<QString> selectedRepChapter_;
    bool chaptersLoading_ = false;
    int labSubTab_ = 0;
    std::vector<RepertoryRubric> repItems_;
    std::vector<Crumb> repBreadcrumbs_;
    std::vector<int> filteredIndexes_;
    bool browseLoading_ = false;
    QString filterText_;
    LoadOrder browseOrder_;
    LoadOrder chaptersOrder_;
    QString searchText_;
    std::vector<RepertoryRubric> searchResults_;
    bool searching_ = false;
    LoadOrder searchOrder_;
    QTimer* searchDebounce_ = nullptr;
    quint64 browseRevision_ = 0;
    quint64 searchRevision_ = 0;
    quint64 trayRevision_ = 0;
};
