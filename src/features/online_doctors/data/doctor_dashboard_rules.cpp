/*
 * Turns an online doctor's profile and consultation JSON into what the dashboard shows, and its
 * form input into request bodies. The functions are free and hold no state between calls beyond
 * two constant patterns, so results depend on the arguments alone. The body builders run their
 * checks in a fixed order and return at the first failure with an error text and no body; on
 * success the body is set and the error is empty. Availability depends on one order of calls: a
 * time must pass the format check before it is converted to minutes.
 */
#include "features/online_doctors/data/doctor_dashboard_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace doctor_dashboard {

// The result is lower case, so callers can compare it with a plain lower-case literal, as
// cardActions does with "homeopathy".
QString stream(const Json& profile) {
    const QString s = json::str(profile, "medical_system").trimmed().toLower();
    return s.isEmpty() ? QStringLiteral("allopathy") : s;
}

bool verified(const Json& profile) {
    return json::str(profile, "verification_status") == QLatin1String("approved");
}

int paidToday(const std::vector<Json>& today) {
    int n = 0;
    for (const Json& a : today) {
        if (json::str(a, "payment_status") == QLatin1String("paid")) ++n;
    }
    return n;
}

bool showsOfferBanner(const Json& profile) {
    // A pending status alone is not enough: without a token the banner stays hidden.
    return json::str(profile, "offer_status") == QLatin1String("pending") && !json::str(profile, "offer_token").isEmpty();
}

// `stream` is compared exactly, so pass the normalised text that stream() returns. A paid
// consultation with neither can_join nor doctor_started gets a visible but disabled join button
// plus the waiting note; either flag enables the button and drops the note.
CardActions cardActions(const Json& a, const QString& stream) {
    const bool paid = json::str(a, "payment_status") == QLatin1String("paid");
    const bool started = json::isTrue(a, "doctor_started");
    const bool canJoin = json::isTrue(a, "can_join");
    const bool canComplete = json::isTrue(a, "can_complete");
    CardActions out;
    out.join = paid;
    out.joinEnabled = canJoin || started;
    out.waitNote = paid && !canJoin && !started;
    // Case taking depends on the medical system and not on payment, unlike the other actions.
    out.caseTaking = stream == QLatin1String("homeopathy");
    out.caseTakingEnabled = canJoin || started;
    out.prescription = paid && (started || json::str(a, "status") == QLatin1String("in_progress"));
    out.complete = paid && canComplete;
    return out;
}

QString clinicOf(const Json& appointment, const Json& profile) {
    // The appointment's own entry wins even when its text is empty; the profile is not consulted
    // then.
    if (json::has(appointment, "clinic_id")) return json::str(appointment, "clinic_id");
    return json::str(profile, "clinic_id");
}

// A stored slots array is taken as it is, so an empty one yields no ranges. The two default ranges
// appear only when there is no such array.
std::vector<TimeRange> currentRanges(const Json& profile) {
    const Json& timings = json::at(profile, "available_timings");
    if (timings.is_object()) {
        const Json& slots = json::at(timings, "slots");
        if (slots.is_array()) {
            std::vector<TimeRange> out;
            for (const Json& slot : slots) {
                if (!slot.is_object()) continue;
                out.push_back({json::str(slot, "start", QStringLiteral("10:00")), json::str(slot, "end", QStringLiteral("13:00"))});
            }
            return out;
        }
    }
    return {{QStringLiteral("10:00"), QStringLiteral("13:00")}, {QStringLiteral("17:00"), QStringLiteral("20:00")}};
}

// Takes 24-hour text with a two-digit hour, or 12-hour text with a marker: "9:30" fails, "09:30"
// and "9:30 AM" pass. The patterns are anchored and allow no leading blanks, so trim first.
bool validTime(const QString& text) {
    static const QRegularExpression h24(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    static const QRegularExpression h12(QStringLiteral("^(0?[1-9]|1[0-2]):[0-5]\\d\\s*(AM|PM|am|pm)$"));
    return h24.match(text).hasMatch() || h12.match(text).hasMatch();
}

// Minutes since midnight: "5:30 PM" keeps "5:30", the hour becomes 17, and the result is 1050.
// Unreadable text gives 0, the same as midnight, so check with validTime first.
int minutes(const QString& text) {
    const QString t = text.trimmed();
    const QString lower = t.toLower();
    const bool pm = lower.contains(QLatin1String("pm"));
    const bool am = lower.contains(QLatin1String("am"));
    QString kept;
    for (QChar ch : t) {
        if (ch.isDigit() || ch == QLatin1Char(':')) kept.append(ch);
    }
    const QStringList parts = kept.split(QLatin1Char(':'));
    bool okH = false;
    bool okM = true;
    int hour = parts.value(0).toInt(&okH);
    const int minute = parts.size() > 1 ? parts.at(1).toInt(&okM) : 0;
    if (!okH || !okM) return 0;
    if (pm && hour < 12) hour += 12;
    // Twelve is the exception on both sides: "12:15 am" becomes 15, while "12:15 pm" keeps its
    // hour and gives 735.
    if (am && hour == 12) hour = 0;
    return hour * 60 + minute;
}

RangesCheck availabilityBody(const std::vector<TimeRange>& rows) {
    // Starting from an explicit array keeps "slots" an array when there are no rows.
    Json slots = Json::array();
    for (const TimeRange& row : rows) {
        const QString start = row.start.trimmed();
        const QString end = row.end.trimmed();
        if (!validTime(start) || !validTime(end)) return {std::nullopt, QString::fromLatin1(kBadTimeText)};
        // Comparing minutes rather than text catches the same time in two notations: "1:00 PM" and
        // "13:00" are both 780.
        if (minutes(start) == minutes(end)) return {std::nullopt, QString::fromLatin1(kSameTimeText)};
        slots.push_back(Json{{"start", json::toStd(start)}, {"end", json::toStd(end)}});
    }
    Json body;
    body["available_timings"] = Json{{"slots", slots}, {"slot_duration_minutes", 30}};
    return {body, {}};
}

BodyCheck payoutBody(const PayoutForm& form) {
    const QString account = form.account.trimmed();
    const QString confirm = form.confirm.trimmed();
    const QString holder = form.holder.trimmed();
    const QString ifsc = form.ifsc.trimmed().toUpper();
    const QString upi = form.upi.trimmed();
    if (account.isEmpty()) return {std::nullopt, QStringLiteral("Please enter account number.")};
    if (confirm.isEmpty()) return {std::nullopt, QStringLiteral("Please confirm account number in second box.")};
    // Both sides are trimmed by now, so blanks around a pasted number do not count as a mismatch.
    if (account != confirm) return {std::nullopt, QStringLiteral("Both account number boxes must match exactly!")};
    if (holder.isEmpty()) return {std::nullopt, QStringLiteral("Please enter account holder name.")};
    if (ifsc.isEmpty()) return {std::nullopt, QStringLiteral("Please enter IFSC code.")};
    Json body;
    body["bank_account_number"] = json::toStd(account);
    body["bank_account_holder_name"] = json::toStd(holder);
    body["bank_ifsc_code"] = json::toStd(ifsc);
    // The UPI id is the one optional entry; left blank, it is sent as empty text.
    body["bank_upi_id"] = json::toStd(upi);
    return {body, {}};
}

QString payoutSummary(const Json& profile) {
    const QString account = json::str(profile, "bank_account_number");
    if (account.isEmpty()) return {};
    // Only the last four characters of the account number are shown: "123456789012" ends in
    // "9012".
    return QStringLiteral("A/C: ••••") + account.right(4) + QStringLiteral(" | IFSC: ") + json::str(profile, "bank_ifsc_code") +
           QStringLiteral(" | Holder: ") + json::str(profile, "bank_account_holder_name");
}

BodyCheck settingsBody(const SettingsForm& form) {
    bool ok = false;
    const double fee = form.fee.trimmed().toDouble(&ok);
    // A fee that is not a number would let patients book for nothing.
    if (!ok || !std::isfinite(fee)) return {std::nullopt, QString::fromLatin1(kBadFeeText)};
    Json body = Json::object();
    const QString name = form.name.trimmed();
    // A blank name is left out of the body, whereas the other texts are sent even when empty.
    if (!name.isEmpty()) body["name"] = json::toStd(name);
    body["consultation_fee"] = fee;
    body["specializations"] = json::toStd(form.specializations.trimmed());
    body["conditions"] = json::toStd(form.conditions.trimmed());
    body["languages"] = json::toStd(form.languages.trimmed());
    body["online_enabled"] = form.onlineEnabled;
    return {body, {}};
}

QString feeText(const Json& profile) {
    const double fee = json::number(profile, "consultation_fee", 0.0);
    // Twelve significant digits keep larger fees out of exponent notation: 1234567 prints in full,
    // and 500.0 prints as "500".
    return QString::number(fee, 'g', 12);
}

QString photoContentType(const QString& fileName) {
    const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
    // Without a dot, section() returns the whole name, so a file called just "png" would otherwise
    // pass for a PNG.
    if (!fileName.contains(QLatin1Char('.'))) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

}  // namespace doctor_dashboard
