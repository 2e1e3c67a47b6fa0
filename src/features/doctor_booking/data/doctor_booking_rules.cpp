/*
 * Turns doctor records, typed codes and booking replies into the values the doctor's page shows
 * and sends. The functions keep no state: each result depends on the arguments alone, so the page
 * can work them out again on every redraw. A fee read by feeOf feeds couponDiscount, whose result
 * goes into price, and the total from there picks the button and total texts. After the request is
 * posted, replyKind decides whether the booking is finished, needs payment or has failed.
 */
#include "features/doctor_booking/data/doctor_booking_rules.h"

#include "core/api/api_path.h"
#include "features/online_doctors/data/doctor_names.h"
#include "features/patient_portal/data/portal_records.h"

#include <algorithm>
#include <cmath>

namespace DoctorBookingRules {

QString formatTime(const QString& time24) {
    const QStringList parts = time24.split(QLatin1Char(':'));
    // An unreadable hour counts as 0 and shows as 12 AM; 12 itself stays 12 and becomes PM.
    const int hour = parts.value(0).trimmed().toInt();
    const QString minutes = parts.value(1);
    const int shown = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    return QStringLiteral("%1:%2 %3").arg(shown).arg(minutes, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dateStr(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString slotsPath(const Json& doctor, const QDate& date) {
    return QStringLiteral("/online/doctors/") + ApiPath::segment(json::text(json::at(doctor, "id"))) +
           QStringLiteral("/slots?date=") + dateStr(date);
}

QString normalisedCode(const QString& code) { return code.trimmed().toUpper(); }

std::optional<qint64> couponDiscount(const QString& code, qint64 fee) {
    const QString c = normalisedCode(code);
    // Integer division drops the fraction before the cap applies: CARE50 on 240 gives 120, on 500
    // it gives 250 cut to 150.
    auto share = [fee](int percent, qint64 cap) { return std::min<qint64>(fee * percent / 100, cap); };
    if (c == "VXCZNYX25" || c == "CARE50") return share(50, 150);
    if (c == "OTGROW63" || c == "RQFEBGW41") return share(20, 100);
    if (c == "CARE10" || c == "DAQNDEL75") return share(10, 50);
    if (c == "KGIG64") return fee < 50 ? fee : 50;
    return std::nullopt;
}

Price price(qint64 fee, qint64 coins, bool useCoins, qint64 voucherDiscount) {
    Price p;
    p.fee = fee;
    // Coins never cover more than the fee: fee 500 with 120 coins uses 120 and leaves 380, while
    // 800 coins use 500 and leave 0.
    p.coinsUsed = useCoins && coins > 0 ? std::min(fee, coins) : 0;
    p.voucher = voucherDiscount;
    p.total = std::max<qint64>(0, fee - p.coinsUsed - voucherDiscount);
    return p;
}

QString totalText(qint64 total) {
    return total == 0 ? QStringLiteral("₹0 (FREE)") : QStringLiteral("₹%1").arg(total);
}

QString bookButtonText(qint64 total) {
    return total > 0 ? QStringLiteral("Book Consultation — ₹%1").arg(total)
                     : QStringLiteral("Confirm Booking (FREE with Coins)");
}

QString earnNote(qint64 fee) {
    if (fee <= 750) return {};
    return QStringLiteral("🪙 You will earn 5% (%1 CareCoins) on this consultation!").arg(fee * 5 / 100);
}

qint64 feeOf(const Json& doctor) {
    const double fee = json::number(doctor, "consultation_fee", 0.0);
    // A NaN or infinite number has no integer value, so it becomes 0 before the cast can see it.
    return std::isfinite(fee) ? qint64(std::trunc(fee)) : 0;
}

QString displayName(const Json& doctor) {
    // The shared name rule, so a name that merely begins with the letters "dr" still gets its title.
    QString name = json::str(doctor, "name");
    if (name.trimmed().isEmpty()) name = json::str(doctor, "doctor_name");
    return DoctorNames::cleanDocName(name);
}

Json bookingBody(const BookingRequest& request) {
    Json body = Json::object();
    body["doctor_profile_id"] = request.doctorId;
    body["appointment_date"] = json::toStd(dateStr(request.date));
    body["appointment_time"] = json::toStd(request.time);
    const QString complaint = request.complaint.trimmed();
    // An empty complaint is sent as an explicit null, while unused coins and an absent coupon
    // leave their keys out.
    body["chief_complaint"] = complaint.isEmpty() ? Json(nullptr) : Json(json::toStd(complaint));
    if (request.useCoins && request.coins > 0) body["redeem_coins"] = request.coins;
    if (request.couponCode) body["coupon_code"] = json::toStd(*request.couponCode);
    return body;
}

ReplyKind replyKind(const Json& reply) {
    if (json::str(reply, "payment_status") == QLatin1String("paid")) return ReplyKind::complete;
    const Json& amount = json::at(reply, "amount");
    // A zero amount finishes the booking even when a session came with it, so this test stands
    // before the session is looked at.
    if (amount.is_number() && json::toNumber(amount) == 0) return ReplyKind::complete;
    const Json& session = json::at(reply, "payment_session");
    if (session.is_null()) {
        // With no session, amount 300 that is not paid gives noSessionForMoney; a missing amount
        // counts as complete.
        const bool moneyDue = amount.is_number() && json::toNumber(amount) > 0;
        if (moneyDue && !PortalRecords::isPaid(reply)) return ReplyKind::noSessionForMoney;
        return ReplyKind::complete;
    }
    if (!session.is_object()) return ReplyKind::noSessionObject;
    return ReplyKind::pay;
}

}  // namespace DoctorBookingRules
