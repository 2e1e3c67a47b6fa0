#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/diet/data/diet_repository.h"
#include "features/diet/data/journal_day.h"
#include "features/diet/data/menstrual_repository.h"
#include "features/patient_portal/family_member_model.h"

#include <QCoroTask>
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class Clock;
class JournalSaveQueue;
class MenstrualTrackerState;

// The one state of the diet page, shared by all its tabs: whose journal is shown, which day, the
// profile and plan gates, and the journal day with its whole-day writes. Every load and write
// checks that the state still exists after each wait; replies of superseded loads are dropped.
class DietTrackerState : public Observable {
    Q_OBJECT
public:
    using Member = std::optional<QString>;

    static constexpr int kDefaultWaterGoalMl = 3000;
    static constexpr int kDefaultStepsGoal = 10000;
    static constexpr qint64 kDefaultCalorieTarget = 1850;
    static constexpr const char* kDayLoadErrorText = "Could not load this day. Reload before making changes.";
    static constexpr const char* kSaveErrorText =
        "Some journal changes have not saved. Retry before leaving the tracker.";

    DietTrackerState(DietRepository repository, MenstrualRepository menstrualRepository, const Clock& clock,
                     QObject* parent = nullptr);
    ~DietTrackerState() override;

    // The start-up: the streak reset, the family list and the loads after it, the next-day menu.
    void start();

    // ---- the page's gates
    // The page shows only its progress while true: a day load runs, or no profile reply has
    // ended yet (so the questionnaire never flashes up before the server said it is needed).
    bool isLoading() const { return dayLoading_ || !profileKnown_; }
    bool isDayLoading() const { return dayLoading_; }
    bool intakeCompleted() const { return intakeCompleted_; }
    // The failed profile load's reason: the page shows it with a retry instead of the
    // questionnaire, whose save would write its defaults over the stored profile.
    const std::optional<QString>& profileError() const { return profileError_; }
    const Json& dietProfile() const { return dietProfile_; }
    // The Settings pill: the questionnaire replaces the tabs until it is saved.
    void showQuestionnaire();

    // ---- members
    const std::vector<FamilyMemberModel>& familyMembers() const { return familyMembers_; }
    const Member& selectedMemberId() const { return selectedMemberId_; }
    void selectMember(const Member& member);

    // ---- plan and goals
    const Json& dietPlan() const { return dietPlan_; }
    std::optional<qint64> targetCalories() const;
    int waterGoalMl() const { return waterGoalMl_; }
    int stepsGoal() const { return stepsGoal_; }
    // The goals dialog: a field that is not a whole number keeps its value; water and steps are
    // brought into range; the calorie target lands in the plan, when there is one.
    void saveGoals(const QString& calories, const QString& waterMl, const QString& steps);

    // ---- days
    QDate journalToday() const;
    QDate earliestDay() const { return journalToday().addDays(-journal::kDaysBack); }
    QDate selectedDay() const { return selectedDay_; }
    bool isShowingToday() const { return selectedDay_ == journalToday(); }
    // Moves by whole calendar days; nothing beyond the journal day or more than a year back.
    bool changeDate(int days);
    // A day from the calendar or the "Today" button; loads it when it is another day.
    bool selectDay(const QDate& day);
    QCoro::Task<void> loadDay(QDate day);
    QCoro::Task<void> refresh();

    // ---- the shown day
    const JournalDay& day() const { return day_; }
    journal::Totals totals() const { return journal::totals(day_.items); }
    const std::optional<QString>& dayLoadError() const { return dayLoadError_; }
    // Changes are refused while the day failed to load or a day load runs, so no write ever
    // mixes the entries of one day or member with another.
    bool canChangeJournal() const { return !dayLoadError_ && !dayLoading_; }
    // Bumped each time a day's reply is applied (the notes field takes the new text then) and
    // each time the entries change.
    int dayRevision() const { return dayRevision_; }
    int itemsRevision() const { return itemsRevision_; }

    bool isSaving() const;
    bool hasFailedSaves() const { return !failedSaves_.empty(); }
    std::optional<QString> saveError() const;
    enum class SaveStatus { saving, unsaved, saved };
    SaveStatus saveStatus() const;
    // Kept failed writes in the order they were stored, for tests and the retry.
    std::vector<Json> failedSnapshots() const;

    // The food logger's entry, filled in and appended, then written. Returns the entry as
    // stored, or none when the journal refuses changes.
    std::optional<Json> addItem(Json entry);

    struct Removal {
        Json entry;
        QString day;
        Member member;
    };
    std::optional<Removal> removeItem(int index);
    // Puts the entry back last, only on the same day and member and while changes are allowed.
    bool undoRemoval(const Removal& removal);
    bool addWater(int amountMl);
    void setNotes(const QString& notes) { day_.notes = notes; }
    // "Save note": true when the write succeeded.
    QCoro::Task<bool> saveNote();
    QCoro::Task<void> retryFailedSaves();

    // ---- what the other tabs will read (kept as the server sent it)
    int currentStreakDays() const { return currentStreakDays_; }
    bool isMenstrualEligible() const { return menstrualEligible_; }
    // The cycle tracker of the member on show.
    MenstrualTrackerState& menstrual() const { return *menstrual_; }
    const Json& milestones() const { return milestones_; }

    // ---- tomorrow's menu (the signed-in account's, whoever's journal is shown)
    const Json& nextDayMenu() const { return nextDayMenu_; }
    bool alreadyGeneratedToday() const { return alreadyGeneratedToday_; }
    const Json& profileSummary() const { return profileSummary_; }
    bool isMenuLoading() const { return menuLoads_ > 0; }
    int activeMealOption(const QString& slotKey) const { return activeMealOptions_.value(slotKey, 1); }
    // Switches a slot between its two options on the device; nothing is sent.
    int swapMealOption(const QString& slotKey);
    int dietStreamIndex() const { return dietStreamIndex_; }
    void setDietStreamIndex(int index);
    // What the coach hands back: a generated menu, or the menu after a swap inside the sheet.
    void setNextDayMenu(const Json& menu, bool alreadyGeneratedToday);
    // Bumped at every change that the meal plan tab shows.
    int menuRevision() const { return menuRevision_; }
    const QString& nextDayPreference() const { return nextDayPreferenceText_; }
    const QString& nextDayCuisine() const { return nextDayCuisine_; }
    const QStringList& nonVegDays() const { return nonVegDays_; }

    // ---- steps and rewards (the milestones are the signed-in patient's own)
    const std::vector<Json>& badges() const { return badges_; }
    bool isLoadingBadges() const { return badgesLoading_; }
    bool isClaimingRewards() const { return claiming_; }
    const std::optional<QString>& badgesError() const { return badgesError_; }
    // Rewards are claimed for the patient's own journal, one claim at a time, and not after a
    // failed load (the milestones on show may be stale).
    bool canClaim() const { return !claiming_ && !selectedMemberId_ && !badgesError_; }
    QCoro::Task<void> claimAchievements();
    // The phone's step counter shows only for the patient's own journal on the journal's today.
    bool showsStepTracker() const { return !selectedMemberId_ && isShowingToday(); }
    // The step counter's report: the day's count rises to it, never falls (the next journal save
    // sends it).
    void updateStepsFromTracker(qint64 steps);
    const std::optional<QString>& activeStoryBadge() const { return storyShareBadge_; }

    // ---- meal photos (the patient's own journal on the journal's today)
    const QMap<QString, QString>& mealPhotosBySlot() const { return mealPhotosBySlot_; }
    // Sends the photo for the slot to the smart journal, adds its estimate to the journal of the
    // day and member on show when it started (also when the user has moved on since), saves that
    // day, refreshes the photos and milestones and records the food log; true when the meal was
    // added. The outcome is told through notice, a granted reward through rewardGranted.
    QCoro::Task<bool> logMealPhoto(QString slotKey, QByteArray bytes, QString typedDescription);

    // ---- insights
    const QString& analyticsPeriod() const { return analyticsPeriod_; }
    // The report of the member and period on show; an empty object while there is none (another
    // member's or period's report is never shown under this heading).
    const Json& analyticsReport() const;
    bool hasAnalyticsReport() const;
    bool isLoadingAnalytics() const { return analyticsLoading_; }
    // Why the report of the member and period on show could not be loaded; none while it shows.
    std::optional<QString> analyticsFailure() const;
    // A period button: that period's report for the selected journal.
    void chooseAnalyticsPeriod(const QString& period);
    // "Open Day" of a logged day: false when its date cannot be read or lies outside the journal.
    bool openHistoryDay(const QString& logDate);
    const Json& dietPlanForInsights() const { return dietPlan_; }

    // ---- the loads, by their names in the page
    QCoro::Task<void> loadFamilyAndInitialData();
    QCoro::Task<void> loadComprehensiveProfile();
    QCoro::Task<void> fetchPlan();
    QCoro::Task<void> loadAnalyticsReport();
    QCoro::Task<void> loadAnalyticsReport(QString period);
    QCoro::Task<void> loadMenstrualData();
    QCoro::Task<void> loadSmartJournalStatus();
    QCoro::Task<void> loadBadges();
    QCoro::Task<void> checkActiveStoryShares();
    QCoro::Task<void> loadNextDayMenu();
    QCoro::Task<void> loadNextDayPreference();

Q_SIGNALS:
    // A floating message for the page (the rewards' outcome).
    void notice(const QString& text, bool failure = false);
    // The server granted the 30-day meal-journal reward for a photo: the page celebrates it.
    void rewardGranted();

private:
    void startDayLoad();
    QCoro::Task<bool> saveCurrentDailyLog();
    QCoro::Task<bool> writeDailySnapshot(Json snapshot);
    // Adds an entry to a day that is not the one on show, through the save queue; the reason
    // when the day could not be read (nothing was added).
    QCoro::Task<std::optional<QString>> appendToStoredDay(QDate day, Member member, Json entry);
    void applyPhoneSteps();

    DietRepository repository_;
    const Clock& clock_;
    JournalSaveQueue* saveQueue_ = nullptr;

    bool profileKnown_ = false;
    bool intakeCompleted_ = false;
    std::optional<QString> profileError_;
    Json dietProfile_;
    quint64 profileSequence_ = 0;

    std::vector<FamilyMemberModel> familyMembers_;
    Member selectedMemberId_;

    Json dietPlan_;
    // Whose plan dietPlan_ is; a reply for an earlier member is dropped.
    Member planMember_;
    quint64 planSequence_ = 0;
    quint64 planApplied_ = 0;
    int planDayNumber_ = 0;

    int waterGoalMl_ = kDefaultWaterGoalMl;
    int stepsGoal_ = kDefaultStepsGoal;

    QDate selectedDay_;
    quint64 dayLoadSequence_ = 0;
    bool dayLoading_ = false;
    std::optional<QString> dayLoadError_;
    JournalDay day_;
    int dayRevision_ = 0;
    int itemsRevision_ = 0;
    std::vector<std::pair<QString, Json>> failedSaves_;

    int currentStreakDays_ = 0;
    bool menstrualEligible_ = true;
    MenstrualTrackerState* menstrual_ = nullptr;
    Json milestones_;
    QString analyticsPeriod_ = QStringLiteral("7d");
    Json analyticsReport_;
    Member analyticsReportMember_;
    QString analyticsReportPeriod_;
    std::optional<QString> analyticsError_;
    QString phoneStepsDay_;
    qint64 phoneSteps_ = 0;
    std::vector<Json> badges_;
    bool badgesLoading_ = false;
    bool claiming_ = false;
    std::optional<QString> badgesError_;
    quint64 badgesSequence_ = 0;
    bool analyticsLoading_ = false;
    quint64 analyticsSequence_ = 0;
    std::optional<QString> storyShareBadge_;
    QMap<QString, QString> mealPhotosBySlot_;
    int storyShareRemainingSeconds_ = 0;
    Json smartJournalStatus_;
    Json storyShares_;
    Json nextDayMenu_;
    bool alreadyGeneratedToday_ = false;
    Json profileSummary_;
    int menuLoads_ = 0;
    quint64 menuSequence_ = 0;
    quint64 menuApplied_ = 0;
    QMap<QString, int> activeMealOptions_{{"breakfast", 1}, {"lunch", 1}, {"evening_snack", 1}, {"dinner", 1}};
    int dietStreamIndex_ = 0;
    int menuRevision_ = 0;
    QString nextDayPreferenceText_;
    QString nextDayCuisine_;
    QStringList nonVegDays_;
};
