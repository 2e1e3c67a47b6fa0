#pragma once

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

#include <optional>

// The doctor's page worked out without widgets: slot times, the date sent, vouchers, the price and
// the booking's body and reply. Money is whole rupees.
namespace DoctorBookingRules {

// "09:30" → "9:30 AM", "00:15" → "12:15 AM", "13:05" → "1:05 PM".
QString formatTime(const QString& time24);
// YYYY-MM-DD.
QString dateStr(const QDate& date);
// The slot path of a doctor and a day.
QString slotsPath(const Json& doctor, const QDate& date);

// The discount of a voucher code (trimmed and upper-cased first) on the full fee; nothing for an
// unknown or empty code.
std::optional<qint64> couponDiscount(const QString& code, qint64 fee);
QString normalisedCode(const QString& code);

struct Price {
    qint64 fee = 0;
    qint64 coinsUsed = 0;
    qint64 voucher = 0;
    qint64 total = 0;
};
Price price(qint64 fee, qint64 coins, bool useCoins, qint64 voucherDiscount);
// "₹0 (FREE)" for 0, else "₹N".
QString totalText(qint64 total);
QString bookButtonText(qint64 total);
// The earn note for fees above 750, else empty.
QString earnNote(qint64 fee);

// The doctor map's fee in whole rupees (fractions dropped, 0 when absent).
qint64 feeOf(const Json& doctor);
// The title of the page: "name", else "doctor_name", through the shared doctor-name rule.
QString displayName(const Json& doctor);

struct BookingRequest {
    Json doctorId;
    QDate date;
    QString time;
    QString complaint;
    bool useCoins = false;
    qint64 coins = 0;
    std::optional<QString> couponCode;
};
Json bookingBody(const BookingRequest& request);

enum class ReplyKind { complete, pay, noSessionObject, noSessionForMoney };
// What a booking reply asks for. Money due (an amount above 0, not paid by the portal's rule)
// without a payment session is no booking.
ReplyKind replyKind(const Json& reply);

inline constexpr const char* kNoSessionText = "Secure in-app payment session was not returned by the server.";

}  // namespace DoctorBookingRules
