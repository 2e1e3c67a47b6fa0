#pragma once

#include "core/json/json_util.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The rules of the patient portal that need no screen: which consultations are paid and which
// are over, the referral code and invitation, the WhatsApp links and the profile that is saved.
namespace PortalRecords {

// Paid: "payment_status" is "paid", or "paid" is true, or "status" is "confirmed",
// "in_progress" or "waiting" (texts compared in lower case).
bool isPaid(const Json& appointment);

// Over: a closing status, a failed payment, a finished online session, the server's
// "is_past_scheduled", an earlier day, or today more than 30 minutes after its time. Days and
// times are the platform's (UTC+05:30), so the rule reads nowUtc at UTC+05:30 whatever the
// computer's own time zone is.
bool isPast(const Json& appointment, const QDateTime& nowUtc);

// Upcoming: paid and not over.
inline bool isUpcoming(const Json& appointment, const QDateTime& nowUtc) {
    return isPaid(appointment) && !isPast(appointment, nowUtc);
}

// The code shown by the referral page and card: the server's, else the account's, else one
// made from the account's phone number or id, else "VL88219". "..." counts as no code.
QString referralCode(const Json& info, const Json& user);

// The invitation shared on WhatsApp: the server's "share_message" when it has one, else the
// page's or the card's own words around the code.
QString pageShareMessage(const Json& info, const QString& code);
QString cardShareMessage(const Json& info, const QString& code);
// The web site's page for patients, named in the built invitations.
QString patientPageUrl();

struct WhatsAppLinks {
    QUrl app;  // whatsapp://send?text=…
    QUrl web;  // the configured web address + "/send?text=…"
};
WhatsAppLinks whatsAppLinks(const QString& message);
inline constexpr const char* kWhatsAppScheme = "whatsapp";

// A typed value as the platform stores it: trimmed, or null when nothing is left.
Json textOrNull(const QString& text);

// The profile's text fields, in the order they are loaded.
struct ProfileFields {
    QString fullName, phone, gender, emergencyContact, preferredLanguage;
    QString height, weight, bloodGroup, diabetes, bloodPressure, cholesterol, thyroid;

    static ProfileFields fromProfile(const Json& profile);
    bool operator==(const ProfileFields&) const = default;
};

// The PUT "/online/patient/profile" body: identity and contact texts trimmed (empty ones too),
// "address" and "date_of_birth" as they were loaded (null without them), and the seven vitals
// trimmed or null when empty.
Json profileSaveBody(const Json& loadedProfile, const ProfileFields& fields);

}  // namespace PortalRecords
