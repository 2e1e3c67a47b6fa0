/*
 * Moves one member's cycle between the server, the tab's inputs and back. setMember clears
 * everything and starts load, which passes a usable reply to applyRecord; that fills the inputs,
 * with the selected day's log laid over the general symptoms. Setters change an input and notify,
 * and a save packs the inputs into one body, sends it and loads again, so the screen ends up with
 * the server's figures. The coroutines share loaded_, saving_ and loadSequence_, and after each
 * wait they check that this object and the member are still the ones they started with.
 */
#include "features/diet/presentation/menstrual_tracker_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "features/diet/data/menstrual_cycle.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString kSavedMessage = QStringLiteral("Menstrual cycle & period log saved successfully! 🌸");
const QString kCorrectedMessage = QStringLiteral("Cycle date corrected and recalculations updated! 🌸");

// Starts from an explicit array, so an empty list is sent as [] and not as null.
Json textArray(const QStringList& items) {
    Json out = Json::array();
    for (const QString& item : items) out.push_back(json::toStd(item));
    return out;
}

// No member is written as an explicit null, so the key is present in every body.
Json memberValue(const MenstrualTrackerState::Member& member) {
    return member ? Json(json::toStd(*member)) : Json(nullptr);
}

}  // namespace

// The clock is kept by reference and must outlive this object. resetInputs supplies the starting
// texts and moods, which have no defaults in the class.
MenstrualTrackerState::MenstrualTrackerState(MenstrualRepository repository, const Clock& clock, QObject* parent)
    : Observable(parent), repository_(std::move(repository)), clock_(clock) {
    resetInputs();
}

// Every "today" in this class and in the past period dialog comes from the injected clock, not
// from QDate::currentDate, so they agree on the day.
QDate MenstrualTrackerState::today() const {
    return clock_.todayIst();
}

// These values match the fallbacks in applyRecord (28, 5, "Medium", "None", "Calm", "Regular");
// change both together, or a record with gaps will show something other than a fresh form.
void MenstrualTrackerState::resetInputs() {
    lastPeriodDate_.reset();
    cycleLengthDays_ = 28;
    periodDurationDays_ = 5;
    flow_ = QStringLiteral("Medium");
    cramps_ = QStringLiteral("None");
    moodState_ = QStringLiteral("Calm");
    moods_ = QStringList{QString::fromUtf8(menstrual::kDefaultMood)};
    symptoms_.clear();
    selectedDay_ = 1;
    dailyLogs_ = Json::object();
    notes_.clear();
    regularity_ = QStringLiteral("Regular");
    skipped_ = false;
    early_ = false;
    // A pick waiting for a save belongs to the member being left and must not be saved under the
    // next one.
    pendingPick_.reset();
}

// The same member is skipped only once their record is in, so calling this again after a failed
// first load tries anew. member_ must change before load starts, because load copies it to
// recognise its own reply. Listeners are notified in between and draw the cleared state at once.
void MenstrualTrackerState::setMember(const Member& member) {
    if (member == member_ && loaded_) return;
    member_ = member;
    // Nothing of the previous person stays: not their record, their inputs or their notes.
    record_ = Json();
    loaded_ = false;
    loadError_.reset();
    // A member counts as eligible until a record says otherwise.
    eligible_ = true;
    resetInputs();
    notifyListeners();
    fireAndForget(load());
}

bool MenstrualTrackerState::showsCycleView() const {
    return menstrual::showsCycleView(record_, lastPeriodDate_);
}

QCoro::Task<void> MenstrualTrackerState::load() {
    QPointer<MenstrualTrackerState> self(this);
    // Each load takes the next number and only the latest may write. If loads 4 and 5 overlap,
    // reply 4 finds loadSequence_ at 5 and is dropped whichever arrives first. It also leaves
    // loading_ alone, since load 5 is the one that will clear it.
    const quint64 sequence = ++loadSequence_;
    const Member member = member_;
    loading_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.record(member));
    if (!self || sequence != loadSequence_ || member != member_) co_return;
    loading_ = false;
    // A request that succeeds but brings null, a list or plain text counts as a failed load,
    // because applyRecord needs an object.
    if (outcome.ok() && outcome.value->is_object()) {
        applyRecord(*outcome.value);
        loaded_ = true;
        loadError_.reset();
    } else if (!loaded_) {
        // Only a person with no record on screen is told; a failed reload keeps what is shown.
        loadError_ = outcome.error ? errorText(outcome.error)
                                   : QStringLiteral("Exception: The server's reply could not be read.");
    }
    notifyListeners();
}

// Overwrites the inputs with the reply, including edits not yet saved. notes_ and selectedDay_ are
// left alone, so a reload keeps the typed notes and the chosen day.
void MenstrualTrackerState::applyRecord(const Json& reply) {
    const Json cycle = json::mapAt(reply, "cycle");
    const Json symptoms = json::mapAt(reply, "current_symptoms");
    eligible_ = menstrual::isEligible(reply);
    record_ = reply;
    lastPeriodDate_ = menstrual::parseDate(json::at(cycle, "last_period_date"));
    cycleLengthDays_ = int(json::integer(cycle, "cycle_length_days", 28));
    periodDurationDays_ = int(json::integer(cycle, "period_duration_days", 5));
    regularity_ = json::str(reply, "cycle_regularity", QStringLiteral("Regular"));
    skipped_ = json::isTrue(reply, "is_skipped");
    early_ = json::isTrue(reply, "is_early");
    const Json& logs = json::at(reply, "daily_logs");
    // Anything but an object becomes an empty one, so the lookup by day can rely on the type.
    dailyLogs_ = logs.is_object() ? logs : Json::object();

    flow_ = json::str(symptoms, "flow", QStringLiteral("Medium"));
    cramps_ = json::str(symptoms, "cramps", QStringLiteral("None"));
    moodState_ = json::str(symptoms, "mood", QStringLiteral("Calm"));
    QStringList moods{moodState_};
    QStringList symptomList;
    const Json& listed = json::at(symptoms, "symptoms_list");
    if (listed.is_array()) symptomList = json::textList(listed);

    // Must follow the assignments above: it reads dailyLogs_ and replaces flow_, cramps_ and
    // moodState_ where the day has its own. Moods and symptoms pass through locals, so the default
    // mood is filled in only after the day's log has had its say.
    applySelectedDayLog(moods, symptomList);
    moods_ = moods.isEmpty() ? QStringList{QString::fromUtf8(menstrual::kDefaultMood)} : moods;
    symptoms_ = symptomList;
}

// What the selected period day logged, where it logged it, stands over the cycle's current symptoms.
void MenstrualTrackerState::applySelectedDayLog(QStringList& moods, QStringList& symptoms) {
    // The logs are keyed by the day number as text, so day 3 is looked up as "3". A day without an
    // entry changes nothing.
    const std::string key = std::to_string(selectedDay_);
    if (!dailyLogs_.contains(key)) return;
    const Json entry = json::mapOrEmpty(dailyLogs_[key]);
    // Each field is taken separately: an entry that holds only a flow replaces the flow and leaves
    // cramps, moods and symptoms standing.
    if (json::has(entry, "flow")) flow_ = json::str(entry, "flow");
    if (json::has(entry, "cramps")) cramps_ = json::str(entry, "cramps");
    if (json::has(entry, "mood")) {
        moodState_ = json::str(entry, "mood");
        moods = menstrual::splitMoods(moodState_);
    }
    // An empty array is a real answer and clears the symptoms; a missing or malformed one leaves
    // them.
    if (json::at(entry, "symptoms").is_array()) symptoms = json::textList(json::at(entry, "symptoms"));
}

// Takes the number as given; the limits of 18 and 60 are applied by stepCycleLength alone.
void MenstrualTrackerState::setCycleLengthDays(int days) {
    cycleLengthDays_ = days;
    notifyListeners();
}

void MenstrualTrackerState::setPeriodDurationDays(int days) {
    periodDurationDays_ = days;
    notifyListeners();
}

// Only the sign of delta counts, so +5 at 28 gives 29. The limit is checked in the direction of
// the step: a loaded value of 65 cannot go up but can come down to 64. A refused step sends no
// notification.
void MenstrualTrackerState::stepCycleLength(int delta) {
    if ((delta > 0 && cycleLengthDays_ >= 60) || (delta < 0 && cycleLengthDays_ <= 18) || delta == 0) return;
    cycleLengthDays_ += delta > 0 ? 1 : -1;
    notifyListeners();
}

// Works like stepCycleLength with limits of 2 and 10: at 10 a step up is ignored, while a step
// down gives 9.
void MenstrualTrackerState::stepPeriodDuration(int delta) {
    if ((delta > 0 && periodDurationDays_ >= 10) || (delta < 0 && periodDurationDays_ <= 2) || delta == 0) return;
    periodDurationDays_ += delta > 0 ? 1 : -1;
    notifyListeners();
}

void MenstrualTrackerState::setFlowIntensity(const QString& flow) {
    flow_ = flow;
    notifyListeners();
}

void MenstrualTrackerState::setCrampsLevel(const QString& cramps) {
    cramps_ = cramps;
    notifyListeners();
}

// removeOne reports whether the symptom was there, so one call both tests and removes; a new
// symptom goes to the end of the list.
void MenstrualTrackerState::toggleSymptom(const QString& symptom) {
    if (!symptoms_.removeOne(symptom)) symptoms_.append(symptom);
    notifyListeners();
}

void MenstrualTrackerState::setSymptoms(const QStringList& symptoms) {
    symptoms_ = symptoms;
    notifyListeners();
}

// Keeps the list and its text form in step: two moods A and B give the text "A, B".
void MenstrualTrackerState::setMoods(const QStringList& moods) {
    moods_ = moods.isEmpty() ? QStringList{QString::fromUtf8(menstrual::kDefaultMood)} : moods;
    moodState_ = moods_.join(QStringLiteral(", "));
    notifyListeners();
}

// Matches on the word, with its capital, anywhere in the text. A raised flag comes down through
// resetInputs, markPeriodReceivedToday or a loaded record; toggleSkippedMonth flips skipped_
// alone.
void MenstrualTrackerState::setRegularity(const QString& regularity) {
    regularity_ = regularity;
    if (regularity.contains(QLatin1String("Skipped"))) skipped_ = true;
    if (regularity.contains(QLatin1String("Early"))) early_ = true;
    notifyListeners();
}

void MenstrualTrackerState::selectPeriodDay(int day) {
    // Out of range days are pulled in: 0 becomes 1 and 9 becomes 5.
    selectedDay_ = std::clamp(day, 1, 5);
    // Works directly on the members, so a day without a log goes on showing the values that were
    // there before.
    applySelectedDayLog(moods_, symptoms_);
    notifyListeners();
}

// Reads the inputs without changing them. A start date that was never set goes out as today, and a
// day number in the options takes precedence over the selected day.
Json MenstrualTrackerState::cycleSaveBody(const SaveOptions& options) const {
    Json body = Json::object();
    body["family_member_id"] = memberValue(member_);
    body["last_period_start_date"] = json::toStd(menstrual::isoDate(lastPeriodDate_.value_or(today())));
    body["old_period_start_date"] =
        options.oldStartDate ? Json(json::toStd(menstrual::isoDate(*options.oldStartDate))) : Json(nullptr);
    body["is_date_correction"] = options.isDateCorrection;
    body["log_day_number"] = options.logDayNumber.value_or(selectedDay_);
    body["cycle_length_days"] = cycleLengthDays_;
    body["period_duration_days"] = periodDurationDays_;
    body["cycle_regularity"] = json::toStd(regularity_);
    body["is_skipped"] = skipped_;
    body["is_early"] = early_;
    body["flow_intensity"] = json::toStd(flow_);
    body["cramps_pain_level"] = json::toStd(cramps_);
    // The list is the source while it has entries; a day log can leave it empty, and then the
    // stored text is sent.
    body["mood_state"] = json::toStd(moods_.isEmpty() ? moodState_ : moods_.join(QStringLiteral(", ")));
    body["symptoms"] = textArray(symptoms_);
    body["notes"] = json::toStd(notes_.trimmed());
    return body;
}

// Built from its arguments alone, so none of the tab's current inputs can slip into an earlier
// period. The form asks for neither mood nor symptoms, so these go as "Calm" and an empty list.
Json MenstrualTrackerState::pastPeriodBody(const Member& member, const PastPeriod& period) {
    Json body = Json::object();
    body["family_member_id"] = memberValue(member);
    body["last_period_start_date"] = json::toStd(menstrual::isoDate(period.startDate));
    body["cycle_length_days"] = period.cycleLengthDays;
    body["period_duration_days"] = period.periodDurationDays;
    body["flow_intensity"] = json::toStd(period.flow);
    body["cramps_pain_level"] = json::toStd(period.cramps);
    body["mood_state"] = "Calm";
    body["symptoms"] = Json::array();
    body["notes"] = json::toStd(period.notes.trimmed());
    return body;
}

QCoro::Task<void> MenstrualTrackerState::save() {
    co_await save(SaveOptions{});
}

QCoro::Task<void> MenstrualTrackerState::save(SaveOptions options) {
    // Leaves without a message; callers that change inputs first should ask canSave beforehand.
    if (saving_ || !loaded_) co_return;
    QPointer<MenstrualTrackerState> self(this);
    // Stored as well as sent, so the tab shows the same date that cycleSaveBody puts in the
    // request.
    if (!lastPeriodDate_) lastPeriodDate_ = today();
    saving_ = true;
    notifyListeners();
    const Member member = member_;
    // The body is built before the wait, so edits made while the request runs are not part of it.
    auto outcome = co_await attempt(repository_.saveCycle(cycleSaveBody(options)));
    if (!self) co_return;
    if (member != member_) {
        // The person changed while the save ran: its reply belongs to someone no longer shown.
        saving_ = false;
        notifyListeners();
        co_return;
    }
    // The inputs stay as the user left them, ready for another try. saving_ is cleared before the
    // message goes out, so a listener already finds saving possible again.
    if (!outcome.ok()) {
        saving_ = false;
        notifyListeners();
        Q_EMIT message(QStringLiteral("Could not save cycle parameters: ") + errorText(outcome.error), true);
    } else if (outcome.value->is_object()) {
        Json reply = *outcome.value;
        // Both marks are set on a copy of the reply before the reload, so record_ says there is
        // data even if that reload fails.
        reply["has_logged_before"] = true;
        reply["has_data"] = true;
        record_ = reply;
        const Json& logs = json::at(reply, "daily_logs");
        if (logs.is_object()) dailyLogs_ = logs;
        notifyListeners();
        // saving_ stays true through the reload. Otherwise a second save could start from inputs
        // that the arriving record is about to overwrite.
        co_await load();
        if (!self) co_return;
        saving_ = false;
        notifyListeners();
        // The caller's own text comes first, then the correction text, then the general one.
        Q_EMIT message(!options.successMessage.isEmpty() ? options.successMessage
                       : options.isDateCorrection       ? kCorrectedMessage
                                                        : kSavedMessage,
                       false);
    } else {
        saving_ = false;
        notifyListeners();
    }
    if (pendingPick_) {
        const PendingPick pick = *pendingPick_;
        // Emptied before the wait: applyPickedStartDate runs save again, which ends at this same
        // check and would otherwise find the same pick and repeat it without end.
        pendingPick_.reset();
        co_await applyPickedStartDate(pick.date, pick.isCorrection);
    }
}

QCoro::Task<void> MenstrualTrackerState::applyPickedStartDate(QDate date, bool isCorrection) {
    if (!date.isValid()) co_return;
    // There is room for one waiting pick, so of two made during the same save the later one
    // counts.
    if (saving_) {
        // Saved as soon as the running save ends, never dropped.
        pendingPick_ = PendingPick{date, isCorrection};
        co_return;
    }
    // Taken before the new date replaces it. Correcting 3 May to 1 May sends 1 May as
    // last_period_start_date and 3 May as old_period_start_date; with no earlier date the old one
    // is null.
    const std::optional<QDate> old = lastPeriodDate_;
    lastPeriodDate_ = date;
    notifyListeners();
    SaveOptions options;
    options.isDateCorrection = isCorrection;
    options.oldStartDate = old;
    options.successMessage = isCorrection ? QStringLiteral("Period date successfully corrected to ") +
                                                menstrual::formatDate(date, today()) + QStringLiteral("! 🌸")
                                          : QStringLiteral("Period start date set! 🌸");
    co_await save(options);
}

QCoro::Task<void> MenstrualTrackerState::markPeriodReceivedToday() {
    // Checked before any input is touched, because save would silently drop the request and leave
    // the tab showing changes that were never sent.
    if (!canSave()) co_return;
    lastPeriodDate_ = today();
    selectedDay_ = 1;
    early_ = false;
    skipped_ = false;
    regularity_ = QStringLiteral("Regular");
    flow_ = QStringLiteral("Medium");
    notifyListeners();
    SaveOptions options;
    // Files the log under day 1. Cramps, moods, symptoms and notes go along as they currently
    // stand.
    options.logDayNumber = 1;
    options.successMessage =
        QStringLiteral("🩸 Period marked as started today! 5-Day period logging is now active. Take care 🌸");
    co_await save(options);
}

// The flag flips only when a save can follow. Raising it also sets the regularity text, so both
// reach the server in the same body.
QCoro::Task<void> MenstrualTrackerState::toggleSkippedMonth() {
    if (!canSave()) co_return;
    skipped_ = !skipped_;
    if (skipped_) regularity_ = QStringLiteral("Skipped Month (PCOS / Stress)");
    notifyListeners();
    co_await save();
}

// Does not look at saving_, so it can run beside a cycle save. The member is noted at the start,
// so the entry goes to the person shown when the button was pressed; the result tells the dialog
// whether it may close.
QCoro::Task<bool> MenstrualTrackerState::logPastPeriod(PastPeriod period) {
    QPointer<MenstrualTrackerState> self(this);
    const Member member = member_;
    auto outcome = co_await attempt(repository_.logPastPeriod(pastPeriodBody(member, period)));
    if (!self) co_return false;
    if (!outcome.ok()) {
        Q_EMIT message(QStringLiteral("Error: ") + errorText(outcome.error), true);
        co_return false;
    }
    Q_EMIT message(QStringLiteral("Past cycle log saved successfully! 🌸"), false);
    // The dialog closes at once; the reload shows the logged period when it arrives.
    if (member == member_) fireAndForget(load());
    co_return true;
}
