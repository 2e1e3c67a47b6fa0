// The diet page's milestones, rewards and analytics: the parts of its state that the Steps &
// rewards and Insights tabs show. The server decides streaks, rewards and every figure.

#include "features/diet/presentation/diet_tracker_state.h"

#include "core/app/async.h"
#include "core/api/api_errors.h"
#include "core/platform/platform_services.h"
#include "core/services/journal_save_queue.h"
#include "features/diet/data/journal_day.h"
#include "features/diet/data/meal_photo.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

const QString kBadgesFailed = QStringLiteral("Achievements could not be refreshed. Your saved journal is safe.");
const QString kClaimFailed = QStringLiteral("Could not confirm the reward. Refresh and try again; rewards are credited only once.");

}  // namespace

// Saves, photos and refreshes all start this load, so several can overlap. The sequence number
// lets only the newest one finish: with loads 4 and 5 running, the reply to 4 is dropped whenever
// it arrives, and the loading flag stays set for 5 to clear.
QCoro::Task<void> DietTrackerState::loadBadges() {
    // The state may be destroyed while the coroutine waits. This pointer lives in the coroutine
    // and turns null then, so it has to be tested after each wait before a member is touched.
    QPointer<DietTrackerState> self(this);
    const quint64 sequence = ++badgesSequence_;
    badgesLoading_ = true;
    badgesError_.reset();
    notifyListeners();
    auto outcome = co_await attempt(repository_.milestones());
    if (!self || sequence != badgesSequence_) co_return;
    // The tests run from left to right, so the reply is looked into only when there is one and it
    // is an object.
    const bool readable = outcome.ok() && outcome.value->is_object() && json::at(*outcome.value, "badges").is_array();
    if (readable) {
        // The badges and the streak are taken from the same reply and so agree with each other.
        // After a failure all three keep their earlier values beside the error text.
        milestones_ = *outcome.value;
        badges_ = json::listOfMapsAt(milestones_, "badges");
        currentStreakDays_ = int(json::integer(milestones_, "current_streak_days", 0));
    } else {
        badgesError_ = kBadgesFailed;
    }
    badgesLoading_ = false;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::claimAchievements() {
    // One claim runs at a time, and only in the patient's own journal: with a family member
    // selected nothing is sent.
    if (claiming_ || selectedMemberId_) co_return;
    QPointer<DietTrackerState> self(this);
    claiming_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.claimMilestones());
    if (!self) co_return;
    const bool readable = outcome.ok() && outcome.value->is_object() && json::at(*outcome.value, "badges").is_array();
    if (readable) {
        // Only the badge list is renewed here. The streak and the stored milestones stay as the
        // last loadBadges left them.
        badges_ = json::listOfMapsAt(*outcome.value, "badges");
        // A reply without the figure counts as 0 coins and gives the "already up to date" text, so
        // the badges alone decide whether the claim was readable.
        const qint64 coins = json::integer(*outcome.value, "coins_awarded", 0);
        Q_EMIT notice(coins < 1 ? QStringLiteral("Your completed rewards are already up to date.")
                                : QStringLiteral("%1 CareCoins added to your wallet.").arg(coins));
    } else {
        Q_EMIT notice(kClaimFailed);
    }
    claiming_ = false;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::checkActiveStoryShares() {
    QPointer<DietTrackerState> self(this);
    auto outcome = co_await attempt(repository_.activeStoryShares());
    if (!self || !outcome.ok()) co_return;
    storyShares_ = *outcome.value;
    const Json& shares = json::at(storyShares_, "active_shares");
    if (!shares.is_array()) co_return;
    // The first share that is being tracked is taken and the rest are passed over, since the state
    // has room for one badge and one countdown.
    for (const Json& share : shares) {
        if (json::str(share, "status") != QLatin1String("tracking")) continue;
        storyShareBadge_ = json::str(share, "badge_id");
        storyShareRemainingSeconds_ = int(json::integer(share, "remaining_seconds", 0));
        notifyListeners();
        break;
    }
}

void DietTrackerState::updateStepsFromTracker(qint64 steps) {
    if (!showsStepTracker()) return;
    // Kept for the day, so a count that came while the day was loading still applies to it.
    const QString day = journal::dayIso(selectedDay_);
    // Within one day the count only grows: after 4000, a report of 4200 is kept and one of 3900 is
    // ignored. For another day any count is taken, even a lower one.
    if (phoneStepsDay_ != day || steps > phoneSteps_) {
        phoneStepsDay_ = day;
        phoneSteps_ = steps;
    }
    applyPhoneSteps();
}

void DietTrackerState::applyPhoneSteps() {
    // A phone that counts fewer steps than the day holds (another device, a reinstall, a computer
    // without a step sensor reporting 0) never lowers them: the next save would erase the rest.
    if (!showsStepTracker() || phoneStepsDay_ != journal::dayIso(selectedDay_) || phoneSteps_ <= day_.stepsCount) return;
    // This raises the day in memory and starts no write. The count goes out with the next save of
    // the day.
    day_.stepsCount = phoneSteps_;
    notifyListeners();
}

QCoro::Task<void> DietTrackerState::loadAnalyticsReport() {
    co_await loadAnalyticsReport(analyticsPeriod_);
}

// The period is taken by value because a reference could dangle once the coroutine waits, for
// instance when chooseAnalyticsPeriod has already returned.
QCoro::Task<void> DietTrackerState::loadAnalyticsReport(QString period) {
    QPointer<DietTrackerState> self(this);
    // Set before the request, so hasAnalyticsReport turns false at once for a new period and the
    // old figures are not shown under the new heading.
    analyticsPeriod_ = period;
    const quint64 sequence = ++analyticsSequence_;
    const Member member = selectedMemberId_;
    analyticsLoading_ = true;
    analyticsError_.reset();
    notifyListeners();
    auto outcome = co_await attempt(repository_.analyticsReport(period, member));
    // A superseded load leaves without clearing the loading flag, which by then belongs to the
    // newer load.
    if (!self || sequence != analyticsSequence_) co_return;
    analyticsLoading_ = false;
    if (member != selectedMemberId_) {
        // The member changed meanwhile; the load that change started brings the report.
        notifyListeners();
        co_return;
    }
    if (outcome.ok() && outcome.value->is_object()) {
        analyticsReport_ = *outcome.value;
        // The report is stored with the member and period it was asked for. hasAnalyticsReport
        // compares these with the current choice.
        analyticsReportMember_ = member;
        analyticsReportPeriod_ = period;
    } else {
        // There is no error object when a reply did arrive but was not an object, so that case
        // gets the general unreadable text.
        analyticsError_ = outcome.error ? errorText(outcome.error) : QString::fromLatin1(FormatError::kUnreadableReplyText);
    }
    notifyListeners();
}

bool DietTrackerState::hasAnalyticsReport() const {
    // After a switch the old report stays in memory but no longer counts. Switching back before
    // another report has replaced it makes it count again at once, while the reload runs.
    return analyticsReport_.is_object() && analyticsReportMember_ == selectedMemberId_ && analyticsReportPeriod_ == analyticsPeriod_;
}

const Json& DietTrackerState::analyticsReport() const {
    // The function returns a reference, so the empty report has to outlive the call.
    static const Json kNone = Json::object();
    return hasAnalyticsReport() ? analyticsReport_ : kNone;
}

std::optional<QString> DietTrackerState::analyticsFailure() const {
    // A failed reload of the same report keeps it on show; any other failure is said in place.
    if (!analyticsError_ || hasAnalyticsReport()) return std::nullopt;
    return analyticsError_;
}

void DietTrackerState::chooseAnalyticsPeriod(const QString& period) {
    fireAndForget(loadAnalyticsReport(period));
}

// True means the day is on show or its load has started. The day already selected gives true
// without a reload, whereas selectDay would answer false for it.
bool DietTrackerState::openHistoryDay(const QString& logDate) {
    const QDate day = QDate::fromString(logDate.trimmed(), Qt::ISODate);
    if (!day.isValid()) return false;
    if (day == selectedDay_) return true;
    return selectDay(day);
}

QCoro::Task<void> DietTrackerState::loadSmartJournalStatus() {
    QPointer<DietTrackerState> self(this);
    notifyListeners();
    // The day is the one on show, while the hour, 0 to 23, is taken from this computer's local
    // time.
    auto outcome = co_await attempt(
        repository_.smartJournalStatus(journal::dayIso(selectedDay_), clock_.nowUtc().toLocalTime().time().hour()));
    if (!self) co_return;
    if (outcome.ok() && outcome.value->is_object()) {
        smartJournalStatus_ = *outcome.value;
        // Cleared only once a readable reply is in. A failed load therefore keeps the photos
        // already on show, including one logMealPhoto has just put there.
        mealPhotosBySlot_.clear();
        const Json& bySlot = json::at(smartJournalStatus_, "meals_by_slot");
        if (bySlot.is_object()) {
            for (auto it = bySlot.begin(); it != bySlot.end(); ++it) {
                // A slot without a picture gets no entry, so a lookup in the map also tells
                // whether the slot has a photo.
                if (!it.value().is_object() || !json::has(it.value(), "image_url")) continue;
                mealPhotosBySlot_.insert(json::toQString(it.key()), json::str(it.value(), "image_url"));
            }
        }
    }
    notifyListeners();
}

// The steps run in order: local check, upload, journal entry, refreshes, food log. The result is
// false up to the point where the journal has taken the entry and true after it, so a failing
// refresh or food log does not make the photo count as failed.
QCoro::Task<bool> DietTrackerState::logMealPhoto(QString slotKey, QByteArray bytes, QString typedDescription) {
    QPointer<DietTrackerState> self(this);
    const QString failed = QStringLiteral("Error uploading meal photo: ");
    // Checked before anything is sent, so a refused picture costs no request.
    if (const std::optional<QString> why = meal_photo::refusal(bytes)) {
        Q_EMIT notice(failed + *why, true);
        co_return false;
    }
    const QString url = meal_photo::dataUrl(bytes);
    const QString description = meal_photo::description(typedDescription, slotKey);
    const QString label = meal_photo::label(slotKey);
    // The photo belongs to the day and journal it was started for, wherever the user is when the
    // server answers.
    const QDate photoDay = selectedDay_;
    const QString day = journal::dayIso(photoDay);
    const Member member = selectedMemberId_;
    auto logged = co_await attempt(repository_.logMealPhoto(meal_photo::logMealBody(slotKey, url, description, day)));
    if (!self) co_return false;
    if (!logged.ok()) {
        Q_EMIT notice(failed + errorText(logged.error), true);
        co_return false;
    }
    const QDateTime now = clock_.nowUtc().toLocalTime();
    const QString timeOfDay = QLocale().toString(now.time(), QStringLiteral("h:mm AP"));
    Json entry;
    // Building the entry from the reply can throw. Caught here, it becomes a notice like the other
    // failures instead of staying inside the task.
    try {
        entry = meal_photo::journalEntry(*logged.value, slotKey, description, url, now, timeOfDay);
    } catch (...) {
        Q_EMIT notice(failed + errorText(std::current_exception()), true);
        co_return false;
    }
    // All three must hold before the entry may go into the day in memory. Had the user moved to
    // another day or member, addItem would put the photo into the wrong journal.
    if (member == selectedMemberId_ && photoDay == selectedDay_ && canChangeJournal()) {
        mealPhotosBySlot_.insert(slotKey, url);
        addItem(std::move(entry));
    } else {
        const std::optional<QString> notAdded = co_await appendToStoredDay(photoDay, member, std::move(entry));
        if (!self) co_return false;
        if (notAdded) {
            Q_EMIT notice(failed + *notAdded, true);
            co_return false;
        }
    }
    // These are awaited one after the other, not merely started, because the closing notice quotes
    // the streak that loadBadges sets.
    co_await loadSmartJournalStatus();
    if (!self) co_return true;
    co_await loadBadges();
    if (!self) co_return true;
    // A failure here is passed over without a notice: the journal already has the entry, and this
    // call only tells whether a reward was granted.
    auto food = co_await attempt(repository_.foodLog(meal_photo::foodLogBody(slotKey, description, url, day)));
    if (!self) co_return true;
    if (food.ok() && food.value->is_object() && json::isTrue(*food.value, "reward_granted")) Q_EMIT rewardGranted();
    Q_EMIT notice(QStringLiteral("Photo for %1 saved to your journal. 📸 (Streak Day %2/30)").arg(label).arg(currentStreakDays_));
    co_return true;
}

namespace {

// With a read error nothing was written and the snapshot is of no use. With a write error the
// snapshot holds the whole day including the new entry, ready to be kept for a retry.
struct StoredDayAppend {
    Json snapshot;
    std::exception_ptr readError;
    std::exception_ptr writeError;
};

// One queued job, so the day is read after every earlier write of it has reached the server and
// written before any later one: nothing written meanwhile is lost under the photo's entry.
QCoro::Task<StoredDayAppend> appendToDayJob(DietRepository repository, QDate day, std::optional<QString> member, Json entry,
                                            std::optional<Json> keptSnapshot) {
    // The job works on its own copies and touches no state object, since it may run long after it
    // was queued and after the page has gone.
    StoredDayAppend out;
    if (keptSnapshot) {
        // The day's newest state is the write that failed, not the server's copy.
        out.snapshot = std::move(*keptSnapshot);
    } else {
        auto read = co_await attempt(repository.dailyLog(journal::dayIso(day), member));
        try {
            // Rethrowing puts a failed request and an unreadable day on the same path, which ends
            // before any write. Writing without a good read would replace the stored day with the
            // photo alone.
            if (!read.ok()) std::rethrow_exception(read.error);
            out.snapshot = journal::snapshot(day, member, journal::readDay(*read.value));
        } catch (...) {
            out.readError = std::current_exception();
            co_return out;
        }
    }
    // A day without a list of items gets an empty one, so the append below has an array to work
    // on.
    if (!out.snapshot["items"].is_array()) out.snapshot["items"] = Json::array();
    out.snapshot["items"].push_back(std::move(entry));
    auto written = co_await attempt(repository.saveDailyLog(out.snapshot));
    out.writeError = written.error;
    co_return out;
}

}  // namespace

// Returns a text only when the day could not be read. A failed write returns nothing, because the
// entry is then kept in failedSaves_ and the retry will send it.
QCoro::Task<std::optional<QString>> DietTrackerState::appendToStoredDay(QDate day, Member member, Json entry) {
    QPointer<DietTrackerState> self(this);
    // The same filled entry goes into the job and into the day on show, so both carry one id and
    // the test for duplicates further down can match them.
    const Json filled = journal::filledIn(std::move(entry));
    // An empty day is enough here, as only the key is wanted. It has to equal the key
    // writeDailySnapshot uses for this day and member.
    const QString key = journal::snapshotKey(journal::snapshot(day, member, JournalDay{}));
    std::optional<Json> kept;
    for (const auto& [keptKey, snapshot] : failedSaves_) {
        if (keptKey == key) kept = snapshot;
    }
    QCoro::Task<StoredDayAppend> job = saveQueue_->enqueue<StoredDayAppend>(
        [repository = repository_, day, member, filled, kept]() { return appendToDayJob(repository, day, member, filled, kept); });
    notifyListeners();
    StoredDayAppend result = co_await std::move(job);
    if (!self) co_return std::nullopt;
    if (result.readError) {
        notifyListeners();
        co_return errorText(result.readError);
    }
    // The result replaces any earlier failed write of the day: it is either on the server now or
    // goes back into the list with the photo added. This keeps one snapshot per key.
    auto old = std::find_if(failedSaves_.begin(), failedSaves_.end(), [&key](const auto& e) { return e.first == key; });
    if (old != failedSaves_.end()) failedSaves_.erase(old);
    if (result.writeError) {
        failedSaves_.emplace_back(key, std::move(result.snapshot));
    } else {
        fireAndForget(loadBadges());
    }
    // The user may have come back to that day meanwhile: what is on show then gets the entry too.
    if (member == selectedMemberId_ && day == selectedDay_) {
        const QString id = json::str(filled, "id");
        // Compared by id, because a reload of the day may already have brought the entry and a
        // second copy must not be added.
        const bool shown = std::any_of(day_.items.begin(), day_.items.end(), [&id](const Json& e) { return json::str(e, "id") == id; });
        if (!shown && canChangeJournal()) {
            day_.items.push_back(filled);
            ++itemsRevision_;
            // The small lambda turns the bool task into a void one for fireAndForget. The save
            // sends the whole day on show, now with the entry in it.
            fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(saveCurrentDailyLog()));
        } else if (!shown && dayLoading_) {
            // That load may have read the day before the entry was written.
            startDayLoad();
        }
    }
    notifyListeners();
    co_return std::nullopt;
}
