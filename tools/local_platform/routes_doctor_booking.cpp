// Finding a doctor and booking: each doctor's week of slots (a booked slot stays taken), the
// portraits of the directory, and the booking, which redeems the patient's coins and a voucher
// and opens a checkout of the payments ledger for what is left, so it can be paid with the stub.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "payment_ledger.h"
#include "support/doctor_booking_fixtures.h"
#include "support/portal_fixtures.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

struct BookingWorld {
    QSet<QString> taken;   // "doctor|date|time"
    int next = 1;
};

QDate platformToday() { return Clock::istDate(QDateTime::currentDateTimeUtc()); }

Json doctorById(const QString& id) {
    for (const Json& doctor : fixtures::onlineDoctors())
        if (json::str(doctor, "id") == id) return doctor;
    return nullptr;
}

qint64 voucherOff(const QString& code, qint64 fee) {
    if (code == "VXCZNYX25" || code == "CARE50") return std::min<qint64>(fee / 2, 150);
    if (code == "OTGROW63" || code == "RQFEBGW41") return std::min<qint64>(fee / 5, 100);
    if (code == "CARE10" || code == "DAQNDEL75") return std::min<qint64>(fee / 10, 50);
    if (code == "KGIG64") return std::min<qint64>(fee, 50);
    return 0;
}

void installDoctorBookingRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<BookingWorld>();
    auto ledger = platform.shared<PaymentLedger>();

    platform.on("GET", QStringLiteral("/local/photos/{file}"), [](LocalPlatform::Call& call) {
        QString id = call.param("file");
        id.chop(4);
        return FakeReply::raw(200, fixtures::doctorPhotoPng(id), "image/png");
    });
    platform.onSignedIn("GET", QStringLiteral("/online/doctors/{id}/slots"), [world](LocalPlatform::Call& call) {
        const QString id = call.param("id");
        const QDate day = QDate::fromString(call.query("date"), Qt::ISODate);
        if (doctorById(id).is_null()) return LocalPlatform::error(404, QStringLiteral("No such doctor."));
        Json reply = fixtures::doctorSlots(id, platformToday(), day);
        for (Json& slot : reply["slots"])
            if (world->taken.contains(id + '|' + day.toString(Qt::ISODate) + '|' + json::str(slot, "time"))) slot["booked"] = true;
        return FakeReply::json(reply);
    });
    platform.onSignedIn("POST", QStringLiteral("/online/appointments"), [world, ledger](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString id = json::text(json::at(body, "doctor_profile_id"));
        const Json doctor = doctorById(id);
        if (doctor.is_null()) return LocalPlatform::error(404, QStringLiteral("No such doctor."));
        const QString key = id + '|' + json::str(body, "appointment_date") + '|' + json::str(body, "appointment_time");
        if (world->taken.contains(key)) return LocalPlatform::error(409, QStringLiteral("This slot has just been booked. Please pick another."));
        const qint64 fee = json::integer(doctor, "consultation_fee");
        const qint64 coins = std::min(fee, std::max<qint64>(0, json::integer(body, "redeem_coins")));
        const qint64 due = std::max<qint64>(0, fee - coins - voucherOff(json::str(body, "coupon_code"), fee));
        world->taken.insert(key);
        Json appointment{{"id", json::toStd(QStringLiteral("oa-local-%1").arg(world->next++))},
                         {"doctor_profile_id", json::toStd(id)},
                         {"appointment_date", json::at(body, "appointment_date")},
                         {"appointment_time", json::at(body, "appointment_time")},
                         {"amount", due}};
        if (due == 0) {
            appointment["status"] = "confirmed";
            appointment["payment_status"] = "paid";
        } else {
            appointment["status"] = "pending_payment";
            appointment["payment_status"] = "pending";
            appointment["payment_session"] = ledger->openCheckout(
                due * 100, QStringLiteral("Book Consultation"), json::str(doctor, "name"),
                Json{{"name", json::at(call.account->user, "full_name")}, {"email", json::at(call.account->user, "email")}});
        }
        return FakeReply::json(appointment);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("doctor_booking", installDoctorBookingRoutes);
