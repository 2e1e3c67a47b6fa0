// Finding a doctor and booking: each directory doctor's week of slots from the windows of her
// profile (a slot is taken while a booking holds it), the portraits of the fixture doctors, and
// the booking, which redeems the patient's coins and a voucher, keeps the consultation in the
// book of the doctor's clinic (online_world.h) and opens a checkout of the payments ledger for
// what is left, so it can be paid with the stub.

#include "core/platform/platform_services.h"
#include "core/utils/doctor_shifts.h"
#include "local_platform.h"
#include "online_world.h"
#include "payment_ledger.h"
#include "support/doctor_booking_fixtures.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits a long day with short slots: twelve hours in steps of 10 minutes would give 72, and the
// earliest 24 are kept.
constexpr int kSlotsADay = 24;

// Each code takes a share of the fee up to a ceiling, in whole units rounded down. For a fee of
// 500, CARE50 gives 150 instead of 250; for 201 it gives 100. The match is case-sensitive, and an
// unknown code takes nothing off.
qint64 voucherOff(const QString& code, qint64 fee) {
    if (code == "VXCZNYX25" || code == "CARE50") return std::min<qint64>(fee / 2, 150);
    if (code == "OTGROW63" || code == "RQFEBGW41") return std::min<qint64>(fee / 5, 100);
    if (code == "CARE10" || code == "DAQNDEL75") return std::min<qint64>(fee / 10, 50);
    if (code == "KGIG64") return std::min<qint64>(fee, 50);
    return 0;
}

int minutesOf(const QString& text) {
    // A time that cannot be read becomes -1, which no real time of day can be. The caller then
    // drops that one window and the doctor's others still count.
    try {
        return shiftTimeMinutes(text.trimmed());
    } catch (...) {
        return -1;
    }
}

// The day's slot times ("HH:mm") from the profile's windows; a window past midnight gives the
// evening's part and the early morning's.
QStringList slotTimes(const Json& doctor) {
    const Json& timings = json::at(doctor, "available_timings");
    int step = int(json::integer(timings, "slot_duration_minutes"));
    // Covers a missing duration as well as a tiny one. It also guarantees that the loop below
    // moves forward, which a step of 0 would not.
    if (step < 10) step = 30;
    std::vector<std::pair<int, int>> windows;
    for (const Json& w : json::listOfMapsAt(timings, "slots")) {
        const int start = minutesOf(json::str(w, "start"));
        const int end = minutesOf(json::str(w, "end"));
        if (start < 0 || end < 0 || start == end) continue;
        if (end > start) {
            windows.emplace_back(start, end);
        } else {
            // A window from 22:00 to 02:00 becomes 0 to 120 and 1320 to 1440 minutes, both on the
            // same date. If it ends at midnight, the first part is 0 to 0 and yields no slots.
            windows.emplace_back(0, end);
            windows.emplace_back(start, 24 * 60);
        }
    }
    // A doctor with no usable window still gets a day: with steps of 30 minutes, six slots in the
    // morning and four in the evening.
    if (windows.empty()) windows = {{9 * 60 + 30, 12 * 60 + 30}, {17 * 60, 19 * 60}};
    // The order matters twice: the daily limit keeps the earliest slots, and slotsOf takes the
    // first free one as the next available.
    std::sort(windows.begin(), windows.end());
    QStringList times;
    for (const auto& [start, end] : windows) {
        // A slot must end within its window: 09:00 to 10:15 in steps of 30 gives 09:00 and 09:30,
        // but not 10:00.
        for (int m = start; m + step <= end && times.size() < kSlotsADay; m += step) {
            const QString t = QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
            // Overlapping windows may reach the same time twice, and it is offered once.
            if (!times.contains(t)) times << t;
        }
    }
    return times;
}

// The booked time as the clinic's queue and the doctor's lists show their own ("06:30 PM").
QString shownTime(const QString& hhmm) {
    // Bookings store their time in this form, so a slot's "HH:mm" must pass through here before
    // the two are compared. Text that is no such time comes back unchanged.
    const QTime t = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
    return t.isValid() ? t.toString(QStringLiteral("hh:mm AP")) : hhmm;
}

// Looks through the bookings of all books, not just those of the doctor's clinic. A matching
// booking blocks the slot only while holdsSlot says so for the present moment, so the answer can
// change without a new booking.
bool isTaken(LocalPlatform& platform, const QString& doctorId, const QString& date, const QString& time) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
        const OnlineConsultation& c = *e.consultation;
        if (c.doctorProfileId == doctorId && c.date == date && c.time == shownTime(time) && OnlineWorldRules::holdsSlot(c, now))
            return true;
    }
    return false;
}

// Whether the slot can still be chosen: within the week, not gone by, not held by a booking.
Json slotsOf(LocalPlatform& platform, const Json& doctor, const QDate& day) {
    const QDate today = OnlineWorldRules::today();
    const qint64 offset = today.daysTo(day);
    // Offsets 0 to 6 are accepted, today included. The validity test is needed because daysTo
    // gives 0 for an invalid date, which would otherwise pass as today.
    if (!day.isValid() || offset < 0 || offset > 6) return Json{{"slots", Json::array()}};
    const QString id = json::str(doctor, "id");
    const QString date = day.toString(Qt::ISODate);
    const QTime nowIst = OnlineWorldRules::nowIst().time();
    Json slots = Json::array();
    QString next;
    for (const QString& time : slotTimes(doctor)) {
        // Only today's slots can have gone by. One that starts exactly now counts as gone.
        const bool gone = offset == 0 && QTime::fromString(time, QStringLiteral("HH:mm")) <= nowIst;
        const bool booked = gone || isTaken(platform, id, date, time);
        // The times ascend, so the first free one is the earliest.
        if (!booked && next.isEmpty()) next = time;
        slots.push_back({{"time", json::toStd(time)}, {"booked", booked}});
    }
    Json reply{{"slots", slots}};
    // Left out when the day is full, so its absence tells the client that nothing is free.
    if (!next.isEmpty()) reply["next_available"] = json::toStd(next);
    return reply;
}

// The register's own record of the booking patient in the doctor's clinic: found by name and
// mobile number, else added, so the clinic's case taking and bills name her.
QString registerPatient(LocalPlatform& platform, const QString& clinicId, const LocalPlatform::Account& account) {
    ClinicRecords& records = platform.shared<ClinicWorld>()->of(clinicId);
    const QString phone = json::str(account.user, "phone_number");
    const QString name = json::str(account.user, "full_name");
    // Both must agree: the fixture register has people who share a mobile number.
    for (const Json& p : records.patients) {
        const QString known = json::str(p, "phone");
        // The name is compared without regard to case. An entry with no phone number is accepted
        // on the name alone, while a different number rules it out.
        if (json::str(p, "full_name").compare(name, Qt::CaseInsensitive) == 0 && (known.isEmpty() || known == phone))
            return json::str(p, "id");
    }
    Json record{{"full_name", json::toStd(name)}, {"phone", json::toStd(phone)}, {"email", json::at(account.user, "email")}};
    // Details missing from the account are left out of the new record, not stored as empty values.
    for (const char* key : {"gender", "date_of_birth", "city"})
        if (json::has(account.user, key)) record[key] = json::at(account.user, key);
    const QString id = platform.nextId(QStringLiteral("p-online-"));
    records.addPatient(record, id);
    return id;
}

void installDoctorBookingRoutes(LocalPlatform& platform) {
    auto ledger = platform.shared<PaymentLedger>();

    platform.on("GET", QStringLiteral("/local/photos/{file}"), [](LocalPlatform::Call& call) {
        QString id = call.param("file");
        // Drops the four characters of the extension, so d1.png asks for the portrait of d1.
        id.chop(4);
        return FakeReply::raw(200, fixtures::doctorPhotoPng(id), "image/png");
    });
    platform.onSignedIn("GET", QStringLiteral("/online/doctors/{id}/slots"), [&platform](LocalPlatform::Call& call) {
        const auto doctor = OnlineWorldRules::profile(platform, call.param("id"), call.request);
        if (!doctor) return LocalPlatform::error(404, QStringLiteral("No such doctor."));
        // A missing or unreadable date becomes an invalid one, which yields an empty list of slots
        // and not an error.
        return FakeReply::json(slotsOf(platform, *doctor, QDate::fromString(call.query("date"), Qt::ISODate)));
    });
    platform.onSignedIn("POST", QStringLiteral("/online/appointments"), [&platform, ledger](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString id = json::text(json::at(body, "doctor_profile_id"));
        const auto doctor = OnlineWorldRules::profile(platform, id, call.request);
        if (!doctor || json::isTrue(*doctor, "first_time_setup_required")) return LocalPlatform::error(404, QStringLiteral("No such doctor."));
        const QString date = json::str(body, "appointment_date");
        const QString time = json::str(body, "appointment_time");
        const QDate day = QDate::fromString(date, Qt::ISODate);
        bool offered = false;
        // The time must be one from the doctor's own grid, which is worked out again here and not
        // taken from the client. A held slot passes this test, so it can reach the release and the
        // 409 further down.
        for (const Json& slot : json::listOfMapsAt(slotsOf(platform, *doctor, day), "slots"))
            if (json::str(slot, "time") == time) offered = true;
        if (!offered) return LocalPlatform::error(400, QStringLiteral("This doctor has no slot at that time."));

        // The patient's own unpaid booking of the same slot gives way to this one.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Must come before the check for a taken slot, or a patient who left her checkout unpaid
        // would be blocked by her own booking. The entries point at the stored consultations, so
        // the change is lasting.
        for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
            OnlineConsultation& c = *e.consultation;
            if (c.doctorProfileId == id && c.date == date && c.time == shownTime(time) && c.patientAccountId == call.account->id() &&
                c.paymentStatus != QLatin1String("paid") && OnlineWorldRules::holdsSlot(c, now)) {
                c.status = QStringLiteral("payment_failed");
                c.paymentStatus = QStringLiteral("failed");
            }
        }
        if (isTaken(platform, id, date, time))
            return LocalPlatform::error(409, QStringLiteral("This slot has just been booked. Please pick another."));

        const qint64 fee = std::llround(json::number(*doctor, "consultation_fee"));
        // Keeps the coins between 0 and the fee: for a fee of 500, a request for 600 redeems 500
        // and one for -20 redeems none.
        const qint64 coins = std::min(fee, std::max<qint64>(0, json::integer(body, "redeem_coins")));
        // The voucher is worked out on the full fee, not on what the coins leave: 500 with 100
        // coins and CARE50 leaves 250. Where both exceed the fee, as with 450 coins, the result
        // stops at 0.
        const qint64 due = std::max<qint64>(0, fee - coins - voucherOff(json::str(body, "coupon_code"), fee));

        const QString clinicId = json::str(*doctor, "clinic_id");
        auto world = platform.shared<OnlineWorld>();
        OnlineConsultation c;
        c.id = QStringLiteral("oa-local-%1").arg(world->next++);
        c.doctorProfileId = id;
        c.patientAccountId = call.account->id();
        // A doctor without a clinic has no register to enter the patient in, so the account's own
        // id stands in.
        c.patientId = clinicId.isEmpty() ? call.account->id() : registerPatient(platform, clinicId, *call.account);
        c.patientName = json::str(call.account->user, "full_name", QStringLiteral("Patient"));
        c.date = date;
        c.time = shownTime(time);
        c.fee = double(fee);
        c.complaint = json::str(body, "chief_complaint").trimmed();
        c.amountDue = double(due);
        c.bookedAt = now;
        Json appointment{{"id", json::toStd(c.id)},
                         {"doctor_profile_id", json::toStd(id)},
                         {"appointment_date", json::toStd(date)},
                         {"appointment_time", json::toStd(time)},
                         {"amount", due}};
        // When coins and voucher cover the whole fee there is nothing to collect, so the booking
        // is confirmed at once and no checkout is opened.
        if (due == 0) {
            c.status = QStringLiteral("confirmed");
            c.paymentStatus = QStringLiteral("paid");
            c.paidOn = OnlineWorldRules::today().toString(Qt::ISODate);
            appointment["status"] = "confirmed";
            appointment["payment_status"] = "paid";
        } else {
            c.status = QStringLiteral("pending_payment");
            c.paymentStatus = QStringLiteral("pending");
            // The ledger takes hundredths, so 250 is passed as 25000. The order id of the session
            // is kept on the consultation to tie the payment back to this booking.
            const Json session = ledger->openCheckout(
                due * 100, QStringLiteral("Book Consultation"), json::str(*doctor, "name"),
                Json{{"name", json::at(call.account->user, "full_name")}, {"email", json::at(call.account->user, "email")}});
            c.orderId = json::str(session, "order_id");
            appointment["status"] = "pending_payment";
            appointment["payment_status"] = "pending";
            appointment["payment_session"] = session;
        }
        // Stored last, so a request refused above leaves no booking behind. The consultation is
        // moved away here; the reply was built separately and does not depend on it.
        OnlineWorldRules::bookOf(platform, clinicId).consultations.push_back(std::move(c));
        return FakeReply::json(appointment);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("doctor_booking", installDoctorBookingRoutes);
