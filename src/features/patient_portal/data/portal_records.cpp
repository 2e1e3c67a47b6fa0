/*
 * Applies the portal's rules to raw JSON records: whether an appointment is paid or past, which
 * referral code and share text to use, and what a profile save sends. The functions keep no state
 * and work from their arguments, apart from the addresses taken from AppConfig. Referral codes and
 * share messages prefer what the server supplied and fall back to values built here.
 */
#include "features/patient_portal/data/portal_records.h"

#include "core/config/app_config.h"

#include <QStringList>
#include <QTime>

namespace PortalRecords {

namespace {

QString lowerText(const Json& map, const char* key) { return json::str(map, key).trimmed().toLower(); }

// The text of the first key that holds one after trimming.
QString firstText(const Json& map, const char* first, const char* second) {
    const QString a = json::str(map, first).trimmed();
    return a.isEmpty() ? json::str(map, second).trimmed() : a;
}

// A piece that is not wholly a number counts as 0, so "ab:15" is read as 00:15 and not rejected.
int leadingInt(const QString& piece) {
    bool ok = false;
    const int value = piece.toInt(&ok);
    return ok ? value : 0;
}

// The moment "hour:minute" of day, or nothing when the time text holds no such moment.
std::optional<QDateTime> momentOf(const QDate& day, const QString& time) {
    // Only the part before the first space is split, so "02:30 PM" gives "02" and "30"; the marker
    // is looked up in the full text below.
    const QStringList pieces = time.section(QLatin1Char(' '), 0, 0).split(QLatin1Char(':'));
    if (pieces.size() < 2) return std::nullopt;
    int hour = leadingInt(pieces.at(0));
    const int minute = leadingInt(pieces.at(1));
    const QString lower = time.toLower();
    // Converts to 24 hours: "02:30 PM" becomes 14:30, "12:15 PM" stays 12:15 and "12:15 AM"
    // becomes 00:15.
    if (lower.contains(QLatin1String("pm")) && hour < 12) hour += 12;
    if (lower.contains(QLatin1String("am")) && hour == 12) hour = 0;
    const QTime clock(hour, minute);
    if (!clock.isValid()) return std::nullopt;
    return QDateTime(day, clock, Qt::UTC);
}

bool usableCode(const QString& code) { return !code.isEmpty() && code != QLatin1String("..."); }

// Tries the phone first, then the id, then a fixed code. The phone "+91 98765 43210" keeps its
// last six digits and gives "VL543210"; a phone text under four characters is passed over, and an
// id "3f2a-91bc" gives "VL3F2A91".
QString derivedCode(const Json& user) {
    if (user.is_object()) {
        if (json::has(user, "phone_number")) {
            const QString phone = json::str(user, "phone_number");
            if (phone.size() >= 4) {
                QString digits;
                for (const QChar c : phone) {
                    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
                }
                if (digits.size() >= 6) digits = digits.right(6);
                return QStringLiteral("VL") + digits;
            }
        }
        if (json::has(user, "id")) {
            QString id = json::str(user, "id");
            id.remove(QLatin1Char('-'));
            return QStringLiteral("VL") + id.left(6).toUpper();
        }
    }
    return QStringLiteral("VL88219");
}

std::optional<QString> serverMessage(const Json& info) {
    if (!json::has(info, "share_message")) return std::nullopt;
    return json::str(info, "share_message");
}

}  // namespace

Json textOrNull(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json() : Json(json::toStd(trimmed));
}

// Any one sign is enough: a paid payment status, a true "paid" flag, or a status of confirmed,
// in_progress or waiting, whatever the letter case.
bool isPaid(const Json& appointment) {
    const QString status = lowerText(appointment, "status");
    return lowerText(appointment, "payment_status") == QLatin1String("paid") || json::isTrue(appointment, "paid") ||
           status == QLatin1String("confirmed") || status == QLatin1String("in_progress") ||
           status == QLatin1String("waiting");
}

// Recorded outcomes are checked before the clock, so a cancelled appointment is past even when its
// date lies ahead. Without a date, or with today's date and no readable time, it is not past.
bool isPast(const Json& appointment, const QDateTime& nowUtc) {
    const QString status = lowerText(appointment, "status");
    if (status == QLatin1String("completed") || status == QLatin1String("cancelled") ||
        status == QLatin1String("payment_failed"))
        return true;
    if (lowerText(appointment, "payment_status") == QLatin1String("failed")) return true;
    if (lowerText(appointment, "online_status") == QLatin1String("completed")) return true;
    if (json::isTrue(appointment, "is_past_scheduled")) return true;

    const QString day = firstText(appointment, "date", "appointment_date");
    const QString time = firstText(appointment, "time", "appointment_time");
    if (day.isEmpty()) return false;
    // The platform's wall clock, kept in a UTC-labelled value so no local zone takes part.
    const QDateTime platformNow = QDateTime(nowUtc.toUTC().addSecs(5 * 3600 + 30 * 60).date(),
                                            nowUtc.toUTC().addSecs(5 * 3600 + 30 * 60).time(), Qt::UTC);
    // Dates in this form sort as text in calendar order, which lets the next line compare strings.
    // The day is the platform's: at 19:00 UTC it is already 00:30 tomorrow there.
    const QString today = platformNow.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (day < today) return true;
    if (day != today || time.isEmpty()) return false;
    const std::optional<QDateTime> moment = momentOf(platformNow.date(), time);
    if (!moment) return false;
    // An appointment stays current for 30 minutes after its start: one at 14:30 is still current
    // at exactly 15:00 and past after that.
    return platformNow > moment->addSecs(30 * 60);
}

// A code that is empty or just "..." counts as missing, so the search moves on from info to user
// and then to the derived code.
QString referralCode(const Json& info, const Json& user) {
    if (json::has(info, "referral_code")) {
        const QString code = json::str(info, "referral_code");
        if (usableCode(code)) return code;
    }
    if (json::has(user, "referral_code")) {
        const QString code = json::str(user, "referral_code");
        if (usableCode(code)) return code;
    }
    return derivedCode(user);
}

QString patientPageUrl() { return AppConfig::websiteUrl() + QStringLiteral("/patient"); }

QString pageShareMessage(const Json& info, const QString& code) {
    // The server's message replaces the whole text, so code is not added to it.
    if (auto message = serverMessage(info)) return *message;
    return QStringLiteral("Consult verified doctors online on Velmora! Sign up with my referral code ") + code +
           QStringLiteral(" to get 30 free coins instantly on joining: ") + patientPageUrl();
}

QString cardShareMessage(const Json& info, const QString& code) {
    if (auto message = serverMessage(info)) return *message;
    return QStringLiteral("Consult verified doctors online on Velmora! Use my invite code ") + code +
           QStringLiteral(" to earn 50 Coins: ") + patientPageUrl();
}

WhatsAppLinks whatsAppLinks(const QString& message) {
    // Encoding first keeps characters such as "&" or "#" from ending the text parameter early. The
    // URLs are then built from encoded bytes, so the percent signs are not escaped again.
    const QByteArray encoded = QUrl::toPercentEncoding(message);
    const QByteArray web = AppConfig::withoutTrailingSlashes(AppConfig::whatsAppShareUrl()).toUtf8();
    return {QUrl::fromEncoded(QByteArrayLiteral("whatsapp://send?text=") + encoded, QUrl::StrictMode),
            QUrl::fromEncoded(web + QByteArrayLiteral("/send?text=") + encoded, QUrl::StrictMode)};
}

// The values are matched by position, so their order must follow the order of the fields in
// ProfileFields.
ProfileFields ProfileFields::fromProfile(const Json& p) {
    return {json::str(p, "full_name"),      json::str(p, "phone"),         json::str(p, "gender"),
            json::str(p, "emergency_contact"), json::str(p, "preferred_language"), json::str(p, "height"),
            json::str(p, "weight"),         json::str(p, "blood_group"),   json::str(p, "diabetes"),
            json::str(p, "blood_pressure"), json::str(p, "cholesterol"),   json::str(p, "thyroid")};
}

Json profileSaveBody(const Json& loaded, const ProfileFields& f) {
    // The address and the birth date are not among the form's fields; they are sent back as
    // loaded, or as null when absent.
    const auto kept = [&loaded](const char* key) {
        return loaded.is_object() && loaded.contains(key) ? loaded.at(key) : Json();
    };
    Json body = Json::object();
    body["full_name"] = json::toStd(f.fullName.trimmed());
    body["phone"] = json::toStd(f.phone.trimmed());
    body["address"] = kept("address");
    body["gender"] = json::toStd(f.gender.trimmed());
    body["emergency_contact"] = json::toStd(f.emergencyContact.trimmed());
    body["preferred_language"] = json::toStd(f.preferredLanguage.trimmed());
    body["date_of_birth"] = kept("date_of_birth");
    // From here on a blank field is sent as null, whereas the name, phone and other texts above go
    // out as empty strings.
    body["height"] = textOrNull(f.height);
    body["weight"] = textOrNull(f.weight);
    body["blood_group"] = textOrNull(f.bloodGroup);
    body["diabetes"] = textOrNull(f.diabetes);
    body["blood_pressure"] = textOrNull(f.bloodPressure);
    body["cholesterol"] = textOrNull(f.cholesterol);
    body["thyroid"] = textOrNull(f.thyroid);
    return body;
}

}  // namespace PortalRecords
