#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/diet/data/menstrual_repository.h"

#include <QCoroTask>
#include <QDate>
#include <QStringList>

#include <optional>

class Clock;

// The cycle of the person the diet page shows (the patient or one family member): the server's
// record and the inputs the tab edits until a save sends them all. The server computes the cycle;
// this object only carries what it says and what the user sets.
//
// Loads are tagged with their member and a sequence number, so a reply for another member or an
// older load is dropped. A change of member clears the record and every input, and saving waits
// until that member's record has loaded, so nobody's values are ever saved under someone else.
class MenstrualTrackerState : public Observable {
    Q_OBJECT
public:
    using Member = std::optional<QString>;

    MenstrualTrackerState(MenstrualRepository repository, const Clock& clock, QObject* parent = nullptr);

    // ---- whose cycle
    const Member& member() const { return member_; }
    // Resets the inputs and the record and loads the new member's record.
    void setMember(const Member& member);

    // ---- the record
    QCoro::Task<void> load();
    const Json& record() const { return record_; }
    bool isEligible() const { return eligible_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    // The shown member's record has arrived at least once.
    bool hasRecord() const { return loaded_; }
    // Why the latest load failed, while no record of this member is shown.
    const std::optional<QString>& loadError() const { return loadError_; }
    // A save is possible: this member's record is in and no save runs.
    bool canSave() const { return loaded_ && !saving_; }
    bool showsCycleView() const;

    // ---- inputs
    const std::optional<QDate>& lastPeriodDate() const { return lastPeriodDate_; }
    int cycleLengthDays() const { return cycleLengthDays_; }
    int periodDurationDays() const { return periodDurationDays_; }
    const QString& flowIntensity() const { return flow_; }
    const QString& crampsLevel() const { return cramps_; }
    const QString& moodState() const { return moodState_; }
    const QStringList& selectedMoods() const { return moods_; }
    const QStringList& selectedSymptoms() const { return symptoms_; }
    int selectedPeriodDay() const { return selectedDay_; }
    const Json& periodDailyLogs() const { return dailyLogs_; }
    const QString& notes() const { return notes_; }
    const QString& cycleRegularity() const { return regularity_; }
    bool isSkipped() const { return skipped_; }
    bool isEarly() const { return early_; }

    void setCycleLengthDays(int days);
    void setPeriodDurationDays(int days);
    // The steppers: cycle length 18 to 60, period duration 2 to 10.
    void stepCycleLength(int delta);
    void stepPeriodDuration(int delta);
    void setFlowIntensity(const QString& flow);
    void setCrampsLevel(const QString& cramps);
    void toggleSymptom(const QString& symptom);
    void setSymptoms(const QStringList& symptoms);
    // The mood dialog's "Done": nothing ticked keeps one mood, "Calm & Balanced".
    void setMoods(const QStringList& moods);
    // The notes field; no notification, so typing is never interrupted.
    void setNotes(const QString& notes) { notes_ = notes; }
    // Regularity; "Skipped …" and "Early …" raise their flags, nothing ever lowers them here.
    void setRegularity(const QString& regularity);
    // Selects a period day and, when it has a stored log, takes that day's values.
    void selectPeriodDay(int day);

    // ---- saves
    struct SaveOptions {
        bool isDateCorrection = false;
        // The start date that a pick replaced; none sends null.
        std::optional<QDate> oldStartDate;
        std::optional<int> logDayNumber;
        QString successMessage;
    };
    // The cycle save: every input in one body. Dropped while another save runs or before the
    // member's record has loaded.
    QCoro::Task<void> save(SaveOptions options);
    QCoro::Task<void> save();
    // The date chosen in the start-date picker, saved at once; a pick that lands while a save
    // runs is saved when that save ends.
    QCoro::Task<void> applyPickedStartDate(QDate date, bool isCorrection);
    QCoro::Task<void> markPeriodReceivedToday();
    QCoro::Task<void> toggleSkippedMonth();

    struct PastPeriod {
        QDate startDate;
        int cycleLengthDays = 28;
        int periodDurationDays = 5;
        QString flow = QStringLiteral("Medium");
        QString cramps = QStringLiteral("Mild");
        QString notes;
    };
    // Logs one earlier period; true when the server took it (the record is then reloaded).
    QCoro::Task<bool> logPastPeriod(PastPeriod period);

    // The body of a cycle save as it would go now.
    Json cycleSaveBody(const SaveOptions& options) const;
    static Json pastPeriodBody(const Member& member, const PastPeriod& period);

    QDate today() const;

Q_SIGNALS:
    // A floating message for the page: in the tracker's accent, or red for a failure.
    void message(const QString& text, bool failure);

private:
    void resetInputs();
    void applyRecord(const Json& reply);
    void applySelectedDayLog(QStringList& moods, QStringList& symptoms);

    MenstrualRepository repository_;
    const Clock& clock_;

    Member member_;
    quint64 loadSequence_ = 0;
    Json record_;
    bool eligible_ = true;
    bool loading_ = false;
    bool saving_ = false;
    bool loaded_ = false;
    std::optional<QString> loadError_;

    std::optional<QDate> lastPeriodDate_;
    int cycleLengthDays_ = 28;
    int periodDurationDays_ = 5;
    QString flow_;
    QString cramps_;
    QString moodState_;
    QStringList moods_;
    QStringList symptoms_;
    int selectedDay_ = 1;
    Json dailyLogs_ = Json::object();
    QString notes_;
    QString regularity_;
    bool skipped_ = false;
    bool early_ = false;

    struct PendingPick {
        QDate date;
        bool isCorrection = false;
    };
    std::optional<PendingPick> pendingPick_;
};
