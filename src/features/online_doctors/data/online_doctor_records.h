#pragma once

// The online doctor's consultation profile and the types that travel inside or beside it. Every
// screen that shows or edits a profile reads it through these readers, so an absent key always
// means the same thing: 0 years, no photo, offline, the stream "homeopathy" in the editor.

#include "core/json/json_util.h"

#include <QList>
#include <QString>

#include <optional>

// A doctor's medical system, stored under "medical_system" (some readers also look at "stream").
enum class DoctorStream { homeopathy, allopathy, ayurveda };

namespace DoctorStreams {
QString value(DoctorStream stream);
// "Homeopathy", "Allopathy", "Ayurveda": the profiles editor's labels.
QString label(DoctorStream stream);
// The stream of a stored value compared exactly; nothing for any other text ("all" included,
// which only ever filters the directory).
std::optional<DoctorStream> fromValue(const QString& value);
}  // namespace DoctorStreams

// The state of a doctor's engagement offer under "offer_status".
enum class DoctorOfferStatus { pending, accepted, rejected };

namespace DoctorOfferStatuses {
QString value(DoctorOfferStatus status);
// Compared exactly, without a default: "Accepted" or an absent value is no status.
std::optional<DoctorOfferStatus> fromValue(const QString& value);
}  // namespace DoctorOfferStatuses

// One availability window. An end earlier than the start runs past midnight into the next day.
struct DoctorShift {
    QString start;
    QString end;

    static DoctorShift fromJson(const Json& map);
    // Writers send only "start" and "end", whatever else the server kept on the window.
    Json toJson() const;
    // "00:00" to "24:00" or to "23:59"; false for a window whose texts cannot be read.
    bool isRoundTheClock() const;
    bool runsPastMidnight() const;
};

// The map under "available_timings".
struct DoctorAvailability {
    QList<DoctorShift> slots;
    int slotDurationMinutes = 30;
    std::optional<QString> format;   // "12h", sent only by the first-time setup
    std::optional<bool> is24x7;      // sent only by the first-time setup

    // Accepts the map or the map as JSON text; anything else is an empty availability.
    static DoctorAvailability fromJson(const Json& value);
    // "slots" and "slot_duration_minutes", then "format" and "is_24x7" when they are set.
    Json toJson() const;
    bool isRoundTheClock() const;
};

struct OnlineDoctorProfile {
    QString id;
    QString userId;
    QString name;
    QString qualification;
    qint64 experienceYears = 0;
    double consultationFee = 0.0;
    QString medicalSystem;   // as stored; empty when absent
    QString stream;          // as stored; empty when absent
    std::optional<QString> medicalRegistrationNumber;
    std::optional<QString> registrationCouncil;
    std::optional<QString> registrationState;
    QString languages;
    QString specializations;
    QString conditions;
    DoctorAvailability availableTimings;
    bool onlineEnabled = false;
    QString photoUrl;
    QString verificationStatus;
    QString offerStatus;     // as stored; compare through offer()
    QString offerToken;
    QString bankAccountNumber;
    QString bankAccountHolderName;
    QString bankIfscCode;
    QString bankUpiId;
    bool firstTimeSetupRequired = false;

    static OnlineDoctorProfile fromJson(const Json& map);

    bool hasPhoto() const { return !photoUrl.isEmpty(); }
    bool isVerified() const { return verificationStatus == QLatin1String("approved"); }
    std::optional<DoctorOfferStatus> offer() const { return DoctorOfferStatuses::fromValue(offerStatus); }
    // The editor's stream: "medical_system", else "stream" when that key is absent, else the
    // default of a new profile, "homeopathy".
    DoctorStream editorStream() const;
};
