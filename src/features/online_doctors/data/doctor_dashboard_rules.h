#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <optional>
#include <vector>

// What the online doctor's dashboard derives from its profile and consultations, kept apart
// from the widgets so that each rule is checked on its own.
namespace doctor_dashboard {

// "medical_system" trimmed and lower-cased; "allopathy" when absent or empty.
QString stream(const Json& profile);
bool verified(const Json& profile);
int paidToday(const std::vector<Json>& today);
// An answered or absent offer shows nothing; the status is compared exactly.
bool showsOfferBanner(const Json& profile);

// The actions a consultation card offers.
struct CardActions {
    bool join = false;          // "Join now" present
    bool joinEnabled = false;
    bool waitNote = false;      // "Join opens 5 minutes before the scheduled time."
    bool caseTaking = false;    // "Start case taking" present
    bool caseTakingEnabled = false;
    bool prescription = false;
    bool complete = false;
};
CardActions cardActions(const Json& appointment, const QString& stream);

// The clinic a consultation belongs to: the entry's, else the profile's; empty when neither.
QString clinicOf(const Json& appointment, const Json& profile);

struct TimeRange {
    QString start;
    QString end;
    bool operator==(const TimeRange&) const = default;
};
std::vector<TimeRange> currentRanges(const Json& profile);
bool validTime(const QString& text);
int minutes(const QString& text);
constexpr int kMaxRanges = 4;
// The rows checked in order: the body to send, or the first row's error text.
struct RangesCheck {
    std::optional<Json> body;
    QString error;
};
RangesCheck availabilityBody(const std::vector<TimeRange>& rows);

struct PayoutForm {
    QString account;
    QString confirm;
    QString holder;
    QString ifsc;
    QString upi;
};
struct BodyCheck {
    std::optional<Json> body;
    QString error;
};
BodyCheck payoutBody(const PayoutForm& form);
QString payoutSummary(const Json& profile);

struct SettingsForm {
    QString name;
    QString fee;
    QString specializations;
    QString conditions;
    QString languages;
    bool onlineEnabled = false;
};
BodyCheck settingsBody(const SettingsForm& form);
// The fee as the settings form shows it: the number as it prints.
QString feeText(const Json& profile);

QString photoContentType(const QString& fileName);

inline constexpr const char* kBadTimeText = "Enter valid start/end times such as 10:00 and 13:00.";
inline constexpr const char* kSameTimeText = "Start and end time cannot be identical.";
inline constexpr const char* kBadFeeText = "Please enter a valid consultation fee.";

}  // namespace doctor_dashboard
