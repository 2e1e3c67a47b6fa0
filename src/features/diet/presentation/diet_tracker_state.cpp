/*
 * Keeps the diet page's data and is the link between its widgets and the repository. The selected
 * day and member decide what is on show, and a load compares its turn or member after waiting
 * where a late reply could overwrite newer data. Journal edits change the day in memory first and
 * are then queued as snapshots of the whole day, with failed ones kept per day and member for a
 * retry. Listeners are told before and after most waits, so the widgets can follow both progress
 * and result. start has to be called once to begin the first loads.
 */
#include "features/diet/presentation/diet_tracker_state.h"

#include "features/diet/presentation/menstrual_tracker_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/services/journal_save_queue.h"

#include <algorithm>

namespace {

// Surrounding spaces are allowed, so " 2500 " gives 2500. Empty text, "12.5" and "2,500" give
// nothing, which lets saveGoals fall back on the value it has.
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

DietTrackerState::DietTrackerState(DietRepository repository, MenstrualRepository menstrualRepository, const Clock& clock,
                                   QObject* parent)
    : Observable(parent), repository_(std::move(repository)), clock_(clock), saveQueue_(new JournalSaveQueue(this)) {
    selectedDay_ = journalToday();
    // The save status is worked out from the queue's count, so a change of that count has to reach
    // the listeners as well.
    connect(saveQueue_, &JournalSaveQueue::pendingChanged, this, &DietTrackerState::notifyListeners);
    menstrual_ = new MenstrualTrackerState(std::move(menstrualRepository), clock, this);
    // Of the cycle state's changes only a switch of eligibility is passed on. The stored copy is
    // there for this comparison and spares the whole page an update at each change in the cycle
    // tab.
    connect(menstrual_, &Observable::changed, this, [this] {
        if (menstrual_->isEligible() != menstrualEligible_) {
            menstrualEligible_ = menstrual_->isEligible();
            notifyListeners();
        }
    });
}

DietTrackerState::~DietTrackerState() = default;

// The loads run side by side. The menu is asked for here and again once the family request has
// ended, which is why loadNextDayMenu has to cope with overlapping replies.
void DietTrackerState::start() {
    currentStreakDays_ = 0;
    notifyListeners();
    fireAndForget(loadFamilyAndInitialData());
    fireAndForget(loadNextDayPreference());
    fireAndForget(loadNextDayMenu());
}

QDate DietTrackerState::journalToday() const { return clock_.todayIst(); }

void DietTrackerState::showQuestionnaire() {
    intakeCompleted_ = false;
    notifyListeners();
}

// ---- loads

QCoro::Task<void> DietTrackerState::loadFamilyAndInitialData() {
    QPointer<DietTrackerState> self(this);
    // Set ahead of startDayLoad, so the day already counts as loading during the family request
    // and not just after it.
    dayLoading_ = true;
    notifyListeners();
    auto family = co_await attempt(repository_.familyMembers());
    if (!self) co_return;
    if (family.ok() && family.value->is_array()) {
        const Json& list = *family.value;
        // The list is taken whole or not at all: one entry that is not an object leaves the
        // earlier members in place. The loads below start in either case.
        const bool readable = std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_object(); });
        if (readable) {
            std::vector<FamilyMemberModel> members;
            for (const Json& entry : list) members.push_back(FamilyMemberModel::fromJson(entry));
            familyMembers_ = std::move(members);
            notifyListeners();
        }
    }
    // Started together; each one handles its own failure.
    fireAndForget(loadComprehensiveProfile());
    fireAndForget(fetchPlan());
    startDayLoad();
    fireAndForget(loadAnalyticsReport());
    fireAndForget(loadMenstrualData());
    fireAndForget(loadSmartJournalStatus());
    fireAndForget(loadBadges());
    fireAndForget(checkActiveStoryShares());
    fireAndForget(loadNextDayMenu());
}

QCoro::Task<void> DietTrackerState::loadComprehensiveProfile() {
    QPointer<DietTrackerState> self(this);
    // Retry and the initial loads may overlap. Only the newest turn may settle the profile, so an
    // older reply returns without marking it as known.
    const quint64 turn = ++profileSequence_;
    // Until the reply is in, the page shows its progress rather than a questionnaire or tabs
    // that the reply may take back.
    profileError_.reset();
    profileKnown_ = false;
    notifyListeners();
    auto outcome = co_await attempt(repository_.dietProfile());
    if (!self || turn != self->profileSequence_) co_return;
    profileKnown_ = true;
    if (outcome.ok() && outcome.value->is_object()) {
        const Json& reply = *outcome.value;
        intakeCompleted_ = json::isTrue(reply, "intake_completed");
        const Json& profile = json::at(reply, "profile");
        // A reply without a readable profile gives a null value, so a profile from an earlier
        // reply does not linger.
        dietProfile_ = profile.is_object() ? profile : Json();
        profileError_.reset();
    } else if (!intakeCompleted_) {
        // Reached only while the intake is not completed. After a completed one a failed reload
        // sets no error, and the page stays with its tabs.
        profileError_ = outcome.error ? errorText(outcome.error) : QString::fromLatin1(FormatError::kUnreadableReplyText);
    }
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::fetchPlan() {
    QPointer<DietTrackerState> self(this);
    const Member member = selectedMemberId_;
    // The turn is compared with the last plan applied and not with the last one asked for. If load
    // 4 fails, the reply to load 3 may still be used; once 4 has been applied, a late 3 is
    // dropped.
    const quint64 turn = ++planSequence_;
    auto outcome = co_await attempt(repository_.dietPlan(member, planDayNumber_));
    if (!self) co_return;
    // One person's calorie target never shows under another.
    if (member != selectedMemberId_ || turn < planApplied_) co_return;
    if (outcome.ok() && outcome.value->is_object()) {
        planApplied_ = turn;
        dietPlan_ = *outcome.value;
        planMember_ = member;
        notifyListeners();
    } else if (planMember_ != member && !dietPlan_.is_null()) {
        // After a failure the plan on hand is dropped if it belongs to someone else. A plan of the
        // same member stays in use.
        dietPlan_ = Json();
        notifyListeners();
    }
}

void DietTrackerState::startDayLoad() { fireAndForget(loadDay(selectedDay_)); }

QCoro::Task<void> DietTrackerState::loadDay(QDate day) {
    QPointer<DietTrackerState> self(this);
    // Each day load takes a new turn, and a reply with an older one is ignored. Stepping quickly
    // through three days therefore shows only the last of them.
    const quint64 turn = ++dayLoadSequence_;
    dayLoading_ = true;
    dayLoadError_.reset();
    notifyListeners();
    auto outcome = co_await attempt(repository_.dailyLog(journal::dayIso(day), selectedMemberId_));
    if (!self || turn != self->dayLoadSequence_) co_return;
    // A failed request and a reply that readDay rejects end in the same fixed text. The day is
    // assigned after the reading has succeeded, so it is not left half filled.
    try {
        if (!outcome.ok()) std::rethrow_exception(outcome.error);
        day_ = journal::readDay(*outcome.value);
        // A load renews the whole day, so both revisions go up. Adding or removing an item raises
        // only the items' revision.
        ++dayRevision_;
        ++itemsRevision_;
        // Applies a phone count that came in while this day was loading; the day just read would
        // otherwise hide it.
        applyPhoneSteps();
    } catch (...) {
        dayLoadError_ = QString::fromLatin1(kDayLoadErrorText);
    }
    dayLoading_ = false;
    notifyListeners();
}

// Runs in sequence, so the task ends when both are done. The state may go away during the first
// wait, hence the test in between.
QCoro::Task<void> DietTrackerState::refresh() {
    QPointer<DietTrackerState> self(this);
    co_await loadDay(selectedDay_);
    if (!self) co_return;
    co_await loadBadges();
}

QCoro::Task<void> DietTrackerState::loadMenstrualData() {
    // The cycle tracker keeps its own record per member; it drops what belongs to anyone else.
    menstrual_->setMember(selectedMemberId_);
    co_return;
}

QCoro::Task<void> DietTrackerState::loadNextDayMenu() {
    QPointer<DietTrackerState> self(this);
    const quint64 turn = ++menuSequence_;
    // A count and not a flag: with two loads running, the first reply brings it from 2 to 1 and
    // the menu still counts as loading.
    ++menuLoads_;
    notifyListeners();
    auto outcome = co_await attempt(repository_.nextDayMenu());
    if (!self) co_return;
    // Lowered before the reply is judged, so failed and outdated replies are counted off too.
    --menuLoads_;
    // Two loads may overlap at start; a reply never replaces one from a load started after it.
    if (outcome.ok() && outcome.value->is_object() && turn > menuApplied_) {
        menuApplied_ = turn;
        const Json& reply = *outcome.value;
        const Json& menu = json::at(reply, "menu");
        nextDayMenu_ = menu.is_object() ? menu : Json();
        alreadyGeneratedToday_ = json::isTrue(reply, "already_generated_today");
        const Json& summary = json::at(reply, "profile_summary");
        profileSummary_ = summary.is_object() ? summary : Json();
        ++menuRevision_;
    }
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::loadNextDayPreference() {
    QPointer<DietTrackerState> self(this);
    auto outcome = co_await attempt(repository_.nextDayPreference());
    if (!self) co_return;
    if (!outcome.ok() || !outcome.value->is_object()) co_return;
    const Json& reply = *outcome.value;
    // The text changes only if the reply has the key; a reply without it leaves what is there.
    if (json::has(reply, "next_day_preference")) nextDayPreferenceText_ = json::str(reply, "next_day_preference");
    const QString cuisine = json::str(reply, "next_day_cuisine");
    // An empty cuisine falls back on the one in the stored profile, as that profile stands at this
    // moment.
    nextDayCuisine_ = !cuisine.isEmpty() ? cuisine : json::str(dietProfile_, "cuisine_preference");
    if (json::at(reply, "non_veg_days").is_array()) nonVegDays_ = json::textList(json::at(reply, "non_veg_days"));
}

int DietTrackerState::swapMealOption(const QString& slotKey) {
    // Switches between the two options: 2 becomes 1, and any other value becomes 2. The new option
    // is returned, so the caller need not ask for it.
    const int now = activeMealOption(slotKey) == 2 ? 1 : 2;
    activeMealOptions_[slotKey] = now;
    ++menuRevision_;
    notifyListeners();
    return now;
}

void DietTrackerState::setDietStreamIndex(int index) {
    if (index == dietStreamIndex_) return;
    dietStreamIndex_ = index;
    ++menuRevision_;
    notifyListeners();
}

void DietTrackerState::setNextDayMenu(const Json& menu, bool alreadyGeneratedToday) {
    // Anything that is not an object is stored as null, as in loadNextDayMenu, so readers have one
    // form of "no menu" to handle.
    nextDayMenu_ = menu.is_object() ? menu : Json();
    alreadyGeneratedToday_ = alreadyGeneratedToday;
    ++menuRevision_;
    notifyListeners();
}

// ---- members, plan, goals

void DietTrackerState::selectMember(const Member& member) {
    if (member == selectedMemberId_) return;
    // Set before the listeners are told and the loads start, because they all read it. From here
    // on hasAnalyticsReport already rejects the previous person's report.
    selectedMemberId_ = member;
    notifyListeners();
    fireAndForget(fetchPlan());
    startDayLoad();
    fireAndForget(loadAnalyticsReport());
    // Badges, the menu and the diet profile are requested without a member, so a switch does not
    // load them again.
    fireAndForget(loadMenstrualData());
}

std::optional<qint64> DietTrackerState::targetCalories() const {
    if (!dietPlan_.is_object()) return std::nullopt;
    return json::optInteger(dietPlan_, "target_calories_int");
}

// Text that is not a whole number keeps the present goal. Water is held to 500 to 8000, so "100"
// becomes 500, and steps to 1000 to 50000, so "70000" becomes 50000. The calorie value has no such
// limits and is stored only if there is a plan to hold it. No request is made, so the goals live
// in memory.
void DietTrackerState::saveGoals(const QString& calories, const QString& waterMl, const QString& steps) {
    const qint64 calorieStart = targetCalories().value_or(kDefaultCalorieTarget);
    const qint64 calorieValue = wholeNumber(calories).value_or(int(calorieStart));
    if (dietPlan_.is_object()) dietPlan_["target_calories_int"] = calorieValue;
    waterGoalMl_ = std::clamp(wholeNumber(waterMl).value_or(waterGoalMl_), 500, 8000);
    stepsGoal_ = std::clamp(wholeNumber(steps).value_or(stepsGoal_), 1000, 50000);
    notifyListeners();
}

// ---- days

bool DietTrackerState::changeDate(int days) {
    // Calendar days of the journal, not 24-hour steps: a daylight-saving change on this computer
    // never skips or repeats a day.
    const QDate candidate = selectedDay_.addDays(days);
    // Both ends are included: today and the earliest day can be chosen. A refused step changes
    // nothing and starts no load.
    if (candidate > journalToday() || candidate < earliestDay()) return false;
    selectedDay_ = candidate;
    notifyListeners();
    startDayLoad();
    return true;
}

bool DietTrackerState::selectDay(const QDate& day) {
    // Also false for the day already on show, so true means that a load has started.
    if (!day.isValid() || day == selectedDay_ || day > journalToday() || day < earliestDay()) return false;
    selectedDay_ = day;
    notifyListeners();
    startDayLoad();
    return true;
}

// ---- journal changes and writes

bool DietTrackerState::isSaving() const { return saveQueue_->pendingCount() > 0; }

std::optional<QString> DietTrackerState::saveError() const {
    if (failedSaves_.empty()) return std::nullopt;
    return QString::fromLatin1(kSaveErrorText);
}

// A running write comes before a failed one, so a retry reads as saving and turns to unsaved only
// if it fails again.
DietTrackerState::SaveStatus DietTrackerState::saveStatus() const {
    if (isSaving()) return SaveStatus::saving;
    if (!failedSaves_.empty()) return SaveStatus::unsaved;
    return SaveStatus::saved;
}

std::vector<Json> DietTrackerState::failedSnapshots() const {
    std::vector<Json> out;
    for (const auto& [key, snapshot] : failedSaves_) out.push_back(snapshot);
    return out;
}

// The entry appears at once and the write follows. The filled entry is returned, and nothing at
// all if the journal cannot be changed now.
std::optional<Json> DietTrackerState::addItem(Json entry) {
    if (!canChangeJournal()) return std::nullopt;
    Json filled = journal::filledIn(std::move(entry));
    day_.items.push_back(filled);
    ++itemsRevision_;
    notifyListeners();
    // The task runs up to its first wait during this call, so the snapshot is taken with the new
    // entry and before the user can change the day.
    fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(saveCurrentDailyLog()));
    return filled;
}

std::optional<DietTrackerState::Removal> DietTrackerState::removeItem(int index) {
    if (!canChangeJournal() || index < 0 || index >= int(day_.items.size())) return std::nullopt;
    // The entry is copied before it is erased. Its day and member go with it, so undoRemoval can
    // refuse once another journal is on show.
    Removal removal{day_.items.at(std::size_t(index)), journal::dayIso(selectedDay_), selectedMemberId_};
    day_.items.erase(day_.items.begin() + index);
    ++itemsRevision_;
    notifyListeners();
    fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(saveCurrentDailyLog()));
    return removal;
}

bool DietTrackerState::undoRemoval(const Removal& removal) {
    if (!canChangeJournal() || removal.day != journal::dayIso(selectedDay_) || removal.member != selectedMemberId_)
        return false;
    // The entry comes back at the end of the list and not at its old index.
    day_.items.push_back(removal.entry);
    ++itemsRevision_;
    notifyListeners();
    fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(saveCurrentDailyLog()));
    return true;
}

bool DietTrackerState::addWater(int amountMl) {
    if (!canChangeJournal()) return false;
    // Negative amounts take water away but never below 0: 200 with -500 gives 0. The upper end is
    // the journal's own limit.
    day_.waterMl = std::clamp<qint64>(day_.waterMl + amountMl, 0, journal::kMaxWaterMl);
    notifyListeners();
    fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(saveCurrentDailyLog()));
    return true;
}

QCoro::Task<bool> DietTrackerState::saveNote() { co_return co_await saveCurrentDailyLog(); }

QCoro::Task<bool> DietTrackerState::saveCurrentDailyLog() {
    if (!canChangeJournal()) co_return false;
    // The snapshot fixes day, member and contents before the wait. A switch to another day
    // afterwards does not change where this write goes.
    co_return co_await writeDailySnapshot(journal::snapshot(selectedDay_, selectedMemberId_, day_));
}

QCoro::Task<bool> DietTrackerState::writeDailySnapshot(Json snapshot) {
    QPointer<DietTrackerState> self(this);
    // Names the day and member this snapshot belongs to, so that its outcome can be matched with
    // an earlier failed write.
    const QString key = journal::snapshotKey(snapshot);
    // The job owns a copy of the repository, so a write still queued when the page goes away
    // never reaches into the page.
    QCoro::Task<Json> write = saveQueue_->enqueue<Json>(
        [repository = repository_, snapshot]() mutable { return repository.saveDailyLog(snapshot); });
    notifyListeners();  // the queue counts the write from here: the status says it is saving
    auto outcome = co_await attempt(std::move(write));
    if (!self) co_return false;
    auto kept = std::find_if(failedSaves_.begin(), failedSaves_.end(), [&key](const auto& e) { return e.first == key; });
    // Whatever the outcome, this snapshot is newer than the kept one and replaces it. Success
    // leaves no entry for the key and failure leaves one, so a retry cannot bring back an older
    // day.
    if (kept != failedSaves_.end()) failedSaves_.erase(kept);
    if (!outcome.ok()) failedSaves_.emplace_back(key, std::move(snapshot));
    notifyListeners();
    // The server works out streaks and rewards, so a stored change has to be followed by a fresh
    // look at them.
    if (outcome.ok()) fireAndForget(loadBadges());
    co_return outcome.ok();
}

QCoro::Task<void> DietTrackerState::retryFailedSaves() {
    QPointer<DietTrackerState> self(this);
    // A copy, because writeDailySnapshot removes and adds entries in failedSaves_ while this loop
    // is running.
    const std::vector<Json> snapshots = failedSnapshots();
    for (const Json& snapshot : snapshots) {
        // One write is finished before the next begins. A snapshot that fails again is put back by
        // the write itself, so the loop does not look at the result.
        co_await writeDailySnapshot(snapshot);
        if (!self) co_return;
    }
}
