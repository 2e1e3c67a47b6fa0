// The local platform's online side as one world: a booking paid through the stub gateway is the
// patient's consultation, on the doctor's Today tab and in the clinic's Online OPD; a cancelled
// or failed payment frees its slot; a profile the owner makes is in the directory; a shared
// prescription reaches the patient's card and prescriptions page with a real PDF and a payable
// delivery; the invoices follow the payments.

#include "local_platform.h"
#include "payment_ledger.h"

#include "core/payments/in_app_checkout.h"
#include "features/online_doctors/online_medical_doctor_dashboard.h"
#include "core/platform/platform_services.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/stub_checkout_script.h"

#include <QTest>

namespace {

// Follows online bookings, payments, prescriptions and invoices against the local platform and
// checks the same record from the side of the patient, the doctor and the clinic owner. The
// helpers carry the flow: a free slot is found, booked and paid by feeding stub gateway events to
// the application's own checkout, and the stored tokens are swapped to act as somebody else. Each
// test has its own environment and platform, which hold the state its steps share. Order matters
// throughout, since a helper leaves its account signed in for the requests that follow.
const QString kNisha = QStringLiteral("nisha@sunrise.in");  // online doctor of the Sunrise clinic, profile "p-online-1"
const QString kArjun = QStringLiteral("arjun@online.velmora.in");  // online doctor without a clinic, "p-online-2"

QString patientEmail() { return json::str(fixtures::patient(), "email"); }
QString ownerEmail() { return json::str(fixtures::clinicOwner(), "email"); }

// The next requests go out as another account of the same platform, as a second window would.
void actAs(TestServices& env, LocalPlatform& platform, const QString& loginId) {
    // QVERIFY leaves the enclosing function with a plain return, so this helper has to stay void.
    // An unknown login id marks the running test as failed at this point.
    LocalPlatform::Account* account = platform.findByLoginId(loginId);
    QVERIFY(account);
    // The session is opened on the platform object itself, with no password and no login request.
    // Saving its tokens is what makes the later env.api() calls go out as this account.
    const LocalPlatform::Tokens tokens = platform.openSession(*account);
    QVERIFY(runTask(env.tokens().saveTokens(tokens.access, tokens.refresh)).ok());
}

// A failed GET gives a null Json and a warning in the log, and does not fail the test here. Passed
// on to rowWith, such a reply simply has no rows.
Json getJson(TestServices& env, const QString& path) {
    const auto reply = runTask(env.api().get(path));
    if (!reply.ok()) qWarning("GET %s failed", qPrintable(path));
    return reply.ok() ? *reply.value : Json();
}

// Gives a copy of the first matching row, not a reference, because callers pass in the temporary
// reply of getJson, which is gone by the next statement. Anything but an array, such as the null
// of a failed request, counts as no match.
std::optional<Json> rowWith(const Json& list, const char* key, const QString& value) {
    if (!list.is_array()) return std::nullopt;
    for (const Json& row : list)
        if (json::str(row, key) == value) return row;
    return std::nullopt;
}

// The day is taken from Clock::istDate and not from the UTC date, so it turns over with that
// calendar. Being a whole day ahead, none of its slots has passed when a test books one.
QString tomorrow() { return Clock::istDate(QDateTime::currentDateTimeUtc()).addDays(1).toString(Qt::ISODate); }

// Takes the first slot not marked as booked, in the order the platform lists them. The result is
// empty when no listed slot is free.
QString firstFreeSlot(TestServices& env, const QString& doctorId, const QString& day) {
    const Json reply = getJson(env, QStringLiteral("/online/doctors/") + doctorId + QStringLiteral("/slots?date=") + day);
    for (const Json& slot : json::listOfMapsAt(reply, "slots"))
        if (!json::isTrue(slot, "booked")) return json::str(slot, "time");
    return {};
}

// A time that is not offered at all counts as not free, so true means both that the slot is listed
// and that nobody holds it.
bool slotIsFree(TestServices& env, const QString& doctorId, const QString& day, const QString& time) {
    const Json reply = getJson(env, QStringLiteral("/online/doctors/") + doctorId + QStringLiteral("/slots?date=") + day);
    for (const Json& slot : json::listOfMapsAt(reply, "slots"))
        if (json::str(slot, "time") == time) return !json::isTrue(slot, "booked");
    return false;
}

// Books as whichever account is signed in. The reply carries the booking's id and the payment
// session the checkout needs; a refused booking comes back as null, which callers notice by the
// missing session.
Json book(TestServices& env, const QString& doctorId, const QString& day, const QString& time) {
    const Json body{{"doctor_profile_id", json::toStd(doctorId)},
                    {"appointment_date", json::toStd(day)},
                    {"appointment_time", json::toStd(time)},
                    {"chief_complaint", "Fever for two days"}};
    const auto reply = runTask(env.api().post(QStringLiteral("/online/appointments"), body));
    return reply.ok() ? *reply.value : Json();
}

// The ways the gateway can end a checkout. The data-driven test carries the value through its
// table as an int and casts it back.
enum class Pay { Succeed, Fail, Cancel };

// A payment session run through the application's own checkout flow with the gateway's events
// as the stub sends them; true when the flow ended paid.
bool payThroughCheckout(TestServices& env, const Json& session, Pay how) {
    // The flow lives on this stack frame, so none of its steps may resume after the function
    // returns; the closing lines make sure of that.
    InAppCustomCheckoutDialogState flow(env.services(), PaymentSession::fromMap(session, env.server.baseUrl()), std::nullopt);
    std::optional<PaymentOutcome> outcome;
    // The outcome stays empty until the flow reports that it has finished, which keeps "ended
    // unpaid" apart from "has not ended". With the flow as context object, the connection ends
    // together with it.
    QObject::connect(&flow, &InAppCustomCheckoutDialogState::finished, &flow, [&](const PaymentOutcome& o) { outcome = o; });
    // Counted before the payment starts, so that only a report made by this checkout satisfies the
    // wait in the Fail case. With 0 reports so far it waits for the first, with 1 for the second.
    const int failures = env.server.count("POST", QString::fromLatin1(PaymentLedger::kFailurePath));
    // Started without waiting for its end: the flow first has to open the gateway and then
    // receives its event from the switch below, so waiting here would never get that far.
    fireAndForget(flow.pay());
    // Ten million milliseconds are about 2 hours 46 minutes, so the poll does not tick during a
    // test and the result comes from the gateway event alone.
    flow.pollTimer()->setInterval(10000000);
    // The gateway object may not exist yet, hence the null check before looking at what it has
    // opened. An event is sent only once a checkout is open to receive it.
    if (!waitUntil([&] { return env.gateways.last() && !env.gateways.last()->opened.empty(); })) return false;
    const QString orderId = json::str(session, "order_id");
    switch (how) {
    case Pay::Succeed:
        // The payment id and the signature are fixed constants of the stub; the order id is the
        // session's own and ties the success to this payment.
        env.gateways.last()->succeed(GatewayEvents::Success{QString::fromLatin1(StubCheckout::kPaymentId), orderId,
                                                            QString::fromLatin1(StubCheckout::kSignature), {}});
        waitUntil([&] { return outcome.has_value(); });
        break;
    case Pay::Fail:
        // After a declined card the wait is for the failure report to reach the server, not for an
        // outcome. If the flow is still unfinished then, it is closed after the switch.
        env.gateways.last()->fail(GatewayEvents::Error{GatewayEvents::kPaymentFailed, QStringLiteral("Card declined"), Json::object()});
        waitUntil([&] { return env.server.count("POST", QString::fromLatin1(PaymentLedger::kFailurePath)) > failures; });
        break;
    case Pay::Cancel:
        // A cancellation takes the same fail() path as a declined card and differs by its code.
        // Here the flow is expected to finish by itself, so the outcome is what is waited for.
        env.gateways.last()->fail(GatewayEvents::Error{GatewayEvents::kCancelled, QStringLiteral("Payment cancelled"), Json::object()});
        waitUntil([&] { return outcome.has_value(); });
        break;
    }
    // Covers whichever case came out of the switch without an outcome: closing the checkout ends
    // the flow, so it is not left waiting for the gateway.
    if (!outcome) runTask(flow.closeCheckout());
    // The flow's last steps resume from the event loop; let them end before it goes.
    QCoreApplication::processEvents();
    // A flow that finished unpaid and one that never reported an outcome both give false.
    return outcome && outcome->success;
}

// The tests unpack this with structured bindings, which go by the order of the fields. Since day
// and time have the same type, swapping them here would still compile and silently exchange the
// two values in the tests.
struct HeldSlot {
    QString day;
    QString time;
    Json booking;
};

// Asha books the doctor's first free slot tomorrow, not paid yet: the slot and the booking.
HeldSlot bookFirstFreeSlot(TestServices& env, LocalPlatform& platform, const QString& doctorId) {
    // The patient is still signed in when this returns. bookAndPay relies on it for the payment,
    // and tests go on to read her lists without switching accounts.
    actAs(env, platform, patientEmail());
    HeldSlot held;
    // Worked out once and kept, so the slot query, the booking and the later checks agree on the
    // day even if midnight passes in between.
    held.day = tomorrow();
    held.time = firstFreeSlot(env, doctorId, held.day);
    held.booking = book(env, doctorId, held.day, held.time);
    return held;
}

// Asha books Dr. Nisha Verma tomorrow and pays through the stub; the booking's id.
QString bookAndPay(TestServices& env, LocalPlatform& platform, const QString& doctorId = QStringLiteral("p-online-1")) {
    const Json booking = bookFirstFreeSlot(env, platform, doctorId).booking;
    // An empty id is how this helper reports failure. A refused booking is null and has no session
    // object, so it ends here, before a checkout is built from it.
    if (!json::at(booking, "payment_session").is_object()) return {};
    if (!payThroughCheckout(env, json::at(booking, "payment_session"), Pay::Succeed)) return {};
    return json::str(booking, "id");
}

// The body names no price, so the 420 that the tests expect as payable is worked out on the
// platform's side. The ship mode is what makes the medicines a delivery the patient can pay for.
const Json kShipped{{"content", "Belladonna 30C every four hours while the fever lasts."},
                    {"medicine_purchase_mode", "ship"},
                    {"medicines", Json::array({{{"name", "Belladonna"}, {"potency", "30C"}, {"dosage", "4 pills"},
                                                {"frequency", "Every 4 hours"}, {"duration", "3 days"}, {"code_name", "VL-MED-7"}},
                                               {{"name", "Ferrum Phosphoricum"}, {"potency", "6X"}, {"dosage", "2 tablets"},
                                                {"frequency", "Thrice a day"}, {"duration", "5 days"}, {"code_name", ""}}})},
                    {"follow_up_days", 5}};

}  // namespace

class OnlineWorldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One booking is followed through three accounts, and the order of the steps is part of what
    // is checked: payment makes it visible to the doctor, her join starts the consultation, and
    // only then can the patient join.
    void aPaidBookingIsThePatientsTheDoctorsAndTheClinics() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform);
        QVERIFY(!id.isEmpty());

        const auto mine = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", id);
        QVERIFY(mine);
        QCOMPARE(json::str(*mine, "payment_status"), QStringLiteral("paid"));
        QCOMPARE(json::str(*mine, "status"), QStringLiteral("confirmed"));
        QCOMPARE(json::str(*mine, "doctor_name"), QStringLiteral("Dr. Nisha Verma"));
        QCOMPARE(json::str(*mine, "date"), tomorrow());
        QVERIFY(!json::isTrue(*mine, "can_join"));  // until the doctor opens the call
        const auto invoice = rowWith(getJson(env, QStringLiteral("/online/patient/billings")), "appointment_id", id);
        QVERIFY(invoice);
        // The booking request carried no amount, so the 600 was set by the platform and not by the
        // client.
        QCOMPARE(json::number(*invoice, "amount"), 600.0);

        actAs(env, platform, kNisha);
        // The appointment is dated tomorrow, yet it is expected in this list and can already be
        // joined by the doctor. The route is therefore not limited to the current calendar day.
        const auto today = rowWith(getJson(env, QStringLiteral("/online/doctor/today")), "id", id);
        QVERIFY(today);
        QCOMPARE(json::str(*today, "patient_name"), QStringLiteral("Asha Rao"));
        QVERIFY(json::isTrue(*today, "can_join"));
        // This join has effects that the other accounts see further down: doctor_started becomes
        // true in the clinic's list and can_join becomes true for the patient.
        QVERIFY(runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/join"))).ok());

        actAs(env, platform, ownerEmail());
        const auto opd = rowWith(getJson(env, QStringLiteral("/online/clinics/c1/online-consultations")), "id", id);
        QVERIFY(opd);
        QCOMPARE(json::str(*opd, "payment_status"), QStringLiteral("paid"));
        QVERIFY(json::isTrue(*opd, "doctor_started"));
        // The case is taken in the clinic's register, under the patient's own name.
        const auto started = runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/case/start")));
        QVERIFY(started.ok());
        // The request that started the case had no body, so the name and the complaint must have
        // been carried over from the booking. "Fever for two days" is the text that book() sent.
        const Json caseRecord = getJson(env, QStringLiteral("/clinics/c1/cases/") + json::str(*started.value, "case_id"));
        QCOMPARE(json::str(caseRecord, "patient_name"), QStringLiteral("Asha Rao"));
        QCOMPARE(json::str(caseRecord, "chief_complaint"), QStringLiteral("Fever for two days"));

        actAs(env, platform, patientEmail());
        // The list is fetched again because the row read earlier is a copy from before the doctor
        // joined, with can_join still false.
        const auto joinable = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", id);
        QVERIFY(joinable);
        QVERIFY(json::isTrue(*joinable, "can_join"));
        const auto joined = runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/join")));
        QVERIFY(joined.ok());
        QVERIFY(!json::str(*joined.value, "join_url").isEmpty());
    }

    // Booked later for an earlier time, a consultation still comes first on both doctors' lists.
    void bookingsAreListedInTheOrderOfTheDay() {
        TestServices env;
        LocalPlatform platform(env.server);
        actAs(env, platform, patientEmail());
        const QString day = tomorrow();
        const Json slots = getJson(env, QStringLiteral("/online/doctors/p-online-1/slots?date=") + day);
        const auto times = json::listOfMapsAt(slots, "slots");
        // With a single slot, front and back would be the same one and the second booking would
        // ask for a time already taken.
        QVERIFY(times.size() >= 2);
        QStringList ids;
        // The last slot of the day is booked first and the first slot second, so the order of
        // booking is the opposite of the order of the day. A list sorted by creation would show up
        // as wrong.
        for (const Json& slot : {times.back(), times.front()}) {
            const Json booking = book(env, QStringLiteral("p-online-1"), day, json::str(slot, "time"));
            QVERIFY(payThroughCheckout(env, json::at(booking, "payment_session"), Pay::Succeed));
            ids << json::str(booking, "id");
        }
        // Reduces a list to the two bookings made here while keeping their order, so seeded
        // consultations before, between or after them do not matter.
        const auto order = [&](const Json& list) {
            QStringList seen;
            for (const Json& row : list)
                if (ids.contains(json::str(row, "id"))) seen << json::str(row, "id");
            return seen;
        };
        // Index 0 holds the late slot, booked first, and index 1 the early one, so the expected
        // order is 1, then 0.
        const QStringList expected{ids.at(1), ids.at(0)};
        actAs(env, platform, kNisha);
        QCOMPARE(order(getJson(env, QStringLiteral("/online/doctor/today"))), expected);
        actAs(env, platform, ownerEmail());
        QCOMPARE(order(getJson(env, QStringLiteral("/online/clinics/c1/online-consultations"))), expected);
    }

    // A report the patient shares with a booking is in the doctor's documents of it, and gone
    // from both once she removes it.
    void aReportSharedWithABookingReachesTheDoctor() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform);
        QVERIFY(!id.isEmpty());
        // Kept as raw bytes so that both downloads can be compared with the upload in full, not
        // just by their size or type.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        const QString documents = QStringLiteral("/online/appointments/") + id + QStringLiteral("/documents");
        QVERIFY(runTask(env.api().postMultipart(documents, {}, MultipartFile{png, QStringLiteral("Rash.png"), QStringLiteral("file"),
                                                                            QStringLiteral("image/png")}))
                    .ok());
        // The booking is new, so the uploaded report must be its one and only document.
        const Json mine = getJson(env, documents);
        QCOMPARE(int(mine.size()), 1);
        const auto ownCopy = runTask(env.api().getBytes(json::str(mine.at(0), "url")));
        QVERIFY(ownCopy.ok());
        QCOMPARE(*ownCopy.value, png);

        // The owner's account stands for the doctor's side here. It reads the same documents path,
        // and the file is fetched through the URL in its own listing, so both the list and the
        // download are checked for this account.
        actAs(env, platform, ownerEmail());
        const Json theirs = getJson(env, documents);
        QCOMPARE(int(theirs.size()), 1);
        QCOMPARE(json::str(theirs.at(0), "filename"), QStringLiteral("Rash.png"));
        const auto doctorsCopy = runTask(env.api().getBytes(json::str(theirs.at(0), "url")));
        QVERIFY(doctorsCopy.ok());
        QCOMPARE(*doctorsCopy.value, png);

        // The patient removes the document herself, so her account has to be back before the
        // delete; the owner's list is then fetched afresh to see it gone.
        actAs(env, platform, patientEmail());
        QVERIFY(runTask(env.api().del(documents + QLatin1Char('/') + json::str(mine.at(0), "id"))).ok());
        actAs(env, platform, ownerEmail());
        QVERIFY(getJson(env, documents).empty());
    }

    // Until it is paid a booking holds its slot, has no invoice and cannot be joined.
    void anUnpaidBookingHoldsItsSlotAndCannotBeJoined() {
        TestServices env;
        LocalPlatform platform(env.server);
        const auto [day, time, booking] = bookFirstFreeSlot(env, platform, QStringLiteral("p-online-1"));
        QCOMPARE(json::str(booking, "payment_status"), QStringLiteral("pending"));
        // The slot is taken from the moment of booking, while the payment is still pending.
        // Without that, a second patient could book it during the checkout.
        QVERIFY(!slotIsFree(env, QStringLiteral("p-online-1"), day, time));
        const auto mine = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", json::str(booking, "id"));
        QVERIFY(mine);
        QCOMPARE(json::str(*mine, "status"), QStringLiteral("pending_payment"));
        QVERIFY(!rowWith(getJson(env, QStringLiteral("/online/patient/billings")), "appointment_id", json::str(booking, "id")));
        // The doctor's own account is used, one that may join a paid booking, so the refusal comes
        // from the missing payment and not from who is asking.
        actAs(env, platform, kNisha);
        QVERIFY(!runTask(env.api().post(QStringLiteral("/online/appointments/") + json::str(booking, "id") + QStringLiteral("/join"))).ok());
    }

    // Both rows expect the same result from different endings: a cancelled checkout finishes by
    // itself, while a failed one reports the failure and is then closed.
    void aCancelledOrFailedPaymentFreesTheSlot_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("cancelled") << int(Pay::Cancel);
        QTest::newRow("failed") << int(Pay::Fail);
    }
    void aCancelledOrFailedPaymentFreesTheSlot() {
        QFETCH(int, how);
        TestServices env;
        LocalPlatform platform(env.server);
        const auto [day, time, first] = bookFirstFreeSlot(env, platform, QStringLiteral("p-online-1"));
        QVERIFY(!payThroughCheckout(env, json::at(first, "payment_session"), Pay(how)));

        QVERIFY(slotIsFree(env, QStringLiteral("p-online-1"), day, time));
        const auto gone = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", json::str(first, "id"));
        QVERIFY(gone);
        // "failed" and not "pending" shows that the platform was told how the checkout ended. A
        // booking that is merely left unpaid stays pending and keeps its slot.
        QCOMPARE(json::str(*gone, "payment_status"), QStringLiteral("failed"));
        // The failed booking stays in the patient's own list, as just checked, but must not appear
        // among the clinic's consultations.
        actAs(env, platform, ownerEmail());
        QVERIFY(!rowWith(getJson(env, QStringLiteral("/online/clinics/c1/online-consultations")), "id", json::str(first, "id")));

        // Booked again, the same slot is paid and the patient's.
        actAs(env, platform, patientEmail());
        // The very same day and time are used again, so a new payment session proves that the
        // failed booking no longer holds the slot.
        const Json again = book(env, QStringLiteral("p-online-1"), day, time);
        QVERIFY(json::at(again, "payment_session").is_object());
        QVERIFY(payThroughCheckout(env, json::at(again, "payment_session"), Pay::Succeed));
        QVERIFY(!slotIsFree(env, QStringLiteral("p-online-1"), day, time));
        const auto held = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", json::str(again, "id"));
        QVERIFY(held);
        QCOMPARE(json::str(*held, "payment_status"), QStringLiteral("paid"));
    }

    // The patient who comes back to a slot she left unpaid (the checkout never reported) gets it.
    void anUnpaidSlotOfTheSamePatientGivesWay() {
        TestServices env;
        LocalPlatform platform(env.server);
        const auto [day, time, first] = bookFirstFreeSlot(env, platform, QStringLiteral("p-online-2"));
        QVERIFY(json::at(first, "payment_session").is_object());
        // Nothing has been paid, failed or cancelled in between, so the slot is still held by the
        // first booking. It is given up because the same patient asks again.
        const Json again = book(env, QStringLiteral("p-online-2"), day, time);
        QVERIFY(json::at(again, "payment_session").is_object());
        // A different id shows that this is a new booking and not the first one handed back.
        QVERIFY(json::str(again, "id") != json::str(first, "id"));
        // The doctor and the day are those of the accepted bookings, but the time is not one taken
        // from the doctor's slots, and the booking is refused.
        QVERIFY(!runTask(env.api().post(QStringLiteral("/online/appointments"),
                                        Json{{"doctor_profile_id", "p-online-2"}, {"appointment_date", json::toStd(day)},
                                             {"appointment_time", "03:17"}}))
                     .ok());
    }

    void aProfileMadeByTheOwnerIsInTheDirectory() {
        TestServices env;
        LocalPlatform platform(env.server);
        actAs(env, platform, ownerEmail());
        const LocalPlatform::Account* imran = platform.findByLoginId(QStringLiteral("imran@sunrise.in"));
        QVERIFY(imran);
        // user_id ties the profile to an existing account. That link lets the doctor open his
        // portal at the end of the test with the login he already had.
        const Json profile{{"user_id", json::toStd(imran->id())},
                           {"name", "Dr. Imran Sheikh"},
                           {"qualification", "BHMS"},
                           {"experience_years", 6},
                           {"consultation_fee", 350},
                           {"medical_system", "homeopathy"},
                           {"languages", "English, Urdu"},
                           {"specializations", "Child health"},
                           {"available_timings", {{"slots", Json::array({Json{{"start", "09:00"}, {"end", "11:00"}}})}, {"slot_duration_minutes", 30}}},
                           {"online_enabled", true}};
        const auto made = runTask(env.api().post(QStringLiteral("/online/clinics/c1/doctors"), profile));
        QVERIFY(made.ok());
        const QString id = json::str(*made.value, "id");

        actAs(env, platform, patientEmail());
        const Json directory = getJson(env, QStringLiteral("/online/doctors"));
        const auto listed = rowWith(directory, "id", id);
        QVERIFY(listed);
        QCOMPARE(json::str(*listed, "name"), QStringLiteral("Dr. Imran Sheikh"));
        QCOMPARE(json::str(*listed, "clinic_name"), json::str(fixtures::sunriseClinic(), "name"));
        QVERIFY(!json::has(*listed, "bank_account_number"));
        // His slots are his windows: four half-hours from nine.
        const Json slots = getJson(env, QStringLiteral("/online/doctors/") + id + QStringLiteral("/slots?date=") + tomorrow());
        // From 09:00 to 11:00 is 120 minutes, and at 30 minutes a slot that makes 4: 09:00, 09:30,
        // 10:00 and 10:30. The end of the window is not itself a start.
        QCOMPARE(int(json::listOfMapsAt(slots, "slots").size()), 4);
        QCOMPARE(json::str(json::listOfMapsAt(slots, "slots").front(), "time"), QStringLiteral("09:00"));
        // Nisha and Arjun are online doctors too; Kavya, whose first setting is still required, is not listed yet.
        QVERIFY(rowWith(directory, "id", QStringLiteral("p-online-1")));
        QVERIFY(rowWith(directory, "id", QStringLiteral("p-online-2")));
        QVERIFY(!rowWith(directory, "id", QStringLiteral("p2")));

        // The new profile has to work like a seeded one, with a slot that can be booked and paid.
        // The helper switches to the patient, so the doctor's account is set again before his
        // portal is read.
        const QString bookingId = bookAndPay(env, platform, id);
        QVERIFY(!bookingId.isEmpty());
        actAs(env, platform, QStringLiteral("imran@sunrise.in"));
        QVERIFY(runTask(env.api().get(QStringLiteral("/online/doctor/me"))).ok());
        QVERIFY(rowWith(getJson(env, QStringLiteral("/online/doctor/today")), "id", bookingId));
    }

    void aDoctorWithoutAClinicHasHerPortalAndBookings() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform, QStringLiteral("p-online-2"));
        QVERIFY(!id.isEmpty());
        actAs(env, platform, kArjun);
        const Json me = getJson(env, QStringLiteral("/online/doctor/me"));
        QCOMPARE(json::str(me, "medical_system"), QStringLiteral("allopathy"));
        // Asked for before anything is completed here: the route has to answer with a list in that
        // state too.
        QVERIFY(getJson(env, QStringLiteral("/online/doctor/history")).is_array());
        QVERIFY(rowWith(getJson(env, QStringLiteral("/online/doctor/today")), "id", id));
        QVERIFY(runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/join"))).ok());
        // Completing comes after joining, and the booking is looked for in the history only after
        // both.
        QVERIFY(runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/complete"))).ok());
        QVERIFY(rowWith(getJson(env, QStringLiteral("/online/doctor/history")), "id", id));
        actAs(env, platform, ownerEmail());
        // The same kind of paid booking does appear in the clinic's list when its doctor belongs
        // to the clinic. This doctor has none, so the owner must not see it.
        QVERIFY(!rowWith(getJson(env, QStringLiteral("/online/clinics/c1/online-consultations")), "id", id));
    }

    // The dashboard of the online doctor without a clinic opens on his profile with the booking
    // a patient paid for on his Today list.
    void arjunsDashboardLoadsWithHisBooking() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform, QStringLiteral("p-online-2"));
        QVERIFY(!id.isEmpty());
        // bookAndPay leaves the patient's tokens stored, so the doctor has to sign in before the
        // dashboard is built and starts loading.
        QVERIFY(signInAs(env, kArjun, QStringLiteral("doctor")));
        // Timer intervals are stretched a thousandfold, which keeps periodic work from running
        // while the dashboard is being checked.
        env.services().get<TimerIntervals>().setScale(1000);
        // The first-time setup check stays out of the way, and comes back however the test ends.
        struct NoSetupCheck {
            // The initializer runs before the constructor body, so the real check is saved before
            // it is replaced. The other way round, the replacement would be saved and later
            // restored as if it were the real one.
            std::function<QCoro::Task<bool>(QWidget*, ServiceRegistry&)> real = OnlineMedicalDoctorDashboard::setupCheck();
            NoSetupCheck() {
                OnlineMedicalDoctorDashboard::setupCheck() = [](QWidget*, ServiceRegistry&) -> QCoro::Task<bool> { co_return false; };
            }
            // setupCheck() gives access to one shared hook, so a replacement left in place would
            // outlast this test. The destructor also runs when a failing QVERIFY returns early.
            ~NoSetupCheck() { OnlineMedicalDoctorDashboard::setupCheck() = real; }
        } noSetupCheck;
        {
            // The inner block destroys the window, and with it the dashboard it owns, while the
            // replaced check and the services are still there.
            QWidget window;
            window.resize(1280, 800);
            auto* dashboard = new OnlineMedicalDoctorDashboard(env.services(), &window);
            window.show();
            // Loading goes on in the event loop after the window is shown; the profile and the
            // list are read only once it is done.
            QVERIFY(waitUntil([&] { return dashboard->hasLoaded(); }));
            QCOMPARE(json::str(dashboard->profile(), "name"), QStringLiteral("Dr. Arjun Rao"));
            // Looks for the booking anywhere in the list, since other consultations may stand
            // beside it.
            QVERIFY(std::any_of(dashboard->today().begin(), dashboard->today().end(),
                                [&](const Json& row) { return json::str(row, "id") == id; }));
        }
        // Lets work that is still queued after the dashboard's end run now, before the services
        // are destroyed.
        QCoreApplication::processEvents();
    }

    void aSharedPrescriptionReachesThePatient() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform);
        QVERIFY(!id.isEmpty());
        actAs(env, platform, ownerEmail());
        // Sharing is done by the clinic owner's account, not by the doctor who was booked. The
        // reply's prescription id is what the patient's two lists and the store's checkout are
        // checked against.
        const auto shared = runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/prescription"), kShipped));
        QVERIFY(shared.ok());
        const QString rxId = json::str(*shared.value, "prescription_id");

        actAs(env, platform, patientEmail());
        const auto card = rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", id);
        QVERIFY(card);
        QVERIFY(json::isTrue(*card, "has_prescription"));
        QCOMPARE(json::str(*card, "prescription_id"), rxId);
        QCOMPARE(json::str(json::at(*card, "prescription_data"), "content"), json::str(kShipped, "content"));
        // The amount appears on the consultation's card and again on the prescription itself,
        // under different keys, and both must say 420.
        QCOMPARE(json::number(*card, "medicine_total_payable"), 420.0);
        QCOMPARE(json::str(*card, "medicine_payment_status"), QStringLiteral("pending"));

        const auto rx = rowWith(getJson(env, QStringLiteral("/online/patient/prescriptions")), "id", rxId);
        QVERIFY(rx);
        QCOMPARE(json::str(*rx, "doctor_name"), json::str(*card, "doctor_name"));
        QCOMPARE(json::str(*rx, "date"), json::str(*card, "date"));
        QCOMPARE(json::number(*rx, "total_payable"), 420.0);

        // The PDF can be reached in two ways, by the appointment's id and by the URL in the
        // prescription's row. Both have to work, and the failure message names the path that did
        // not.
        for (const QString& path : {QStringLiteral("/online/appointments/") + id + QStringLiteral("/prescription/pdf?download=true"),
                                    json::str(*rx, "pdf_url")}) {
            const auto pdf = runTask(env.api().getBytes(path));
            QVERIFY2(pdf.ok(), qPrintable(path));
            QVERIFY(pdf.value->startsWith("%PDF-"));
            // Five bytes would be enough to pass the header check, so the size makes sure that
            // there is a document behind it.
            QVERIFY(pdf.value->size() > 1000);
        }

        // The checkout without an address is refused, while the next one differs only by its
        // address_id and is accepted.
        QVERIFY(!runTask(env.api().post(QStringLiteral("/store/prescriptions/") + rxId + QStringLiteral("/checkout"), Json::object())).ok());
        const auto session = runTask(env.api().post(QStringLiteral("/store/prescriptions/") + rxId + QStringLiteral("/checkout"),
                                                    Json{{"address_id", "ad2"}}));
        QVERIFY(session.ok());
        // The gateway amount is in paise: 420 rupees times 100 is 42000.
        QCOMPARE(json::integer(*session.value, "amount_paise"), qint64(42000));
        QVERIFY(payThroughCheckout(env, *session.value, Pay::Succeed));
        // One payment has to show in both lists, on the prescription as payment_status and on the
        // consultation as medicine_payment_status. Both are fetched again, as the rows read before
        // are copies.
        QCOMPARE(json::str(*rowWith(getJson(env, QStringLiteral("/online/patient/prescriptions")), "id", rxId), "payment_status"),
                 QStringLiteral("paid"));
        QCOMPARE(json::str(*rowWith(getJson(env, QStringLiteral("/online/patient/appointments")), "id", id), "medicine_payment_status"),
                 QStringLiteral("paid"));
        // The same request was accepted a moment ago, so what refuses it now is that the medicines
        // are already paid for.
        QVERIFY(!runTask(env.api().post(QStringLiteral("/store/prescriptions/") + rxId + QStringLiteral("/checkout"),
                                        Json{{"address_id", "ad2"}}))
                     .ok());

        // Another patient has none of it.
        const auto other = runTask(env.api().post(
            QStringLiteral("/auth/register"),
            Json{{"full_name", "Ravi Kumar"}, {"phone_number", "9000000001"}, {"email", "ravi@example.in"}, {"password", "secret-1"}}, false));
        QVERIFY(other.ok());
        // Registering alone does not decide who sends the next requests, so the new account is
        // switched to by its email as login id.
        actAs(env, platform, QStringLiteral("ravi@example.in"));
        QVERIFY(getJson(env, QStringLiteral("/online/patient/prescriptions")).empty());
        // The PDF of this appointment was served to its own patient above, so the refusal is down
        // to the account asking.
        QVERIFY(!runTask(env.api().getBytes(QStringLiteral("/online/appointments/") + id + QStringLiteral("/prescription/pdf"))).ok());
        QVERIFY(!runTask(env.api().post(QStringLiteral("/store/prescriptions/") + rxId + QStringLiteral("/checkout"),
                                        Json{{"address_id", "ad2"}}))
                     .ok());
    }

    // Both payments of one consultation are on the invoices page, each with its own PDF.
    void invoicesFollowPayments() {
        TestServices env;
        LocalPlatform platform(env.server);
        const QString id = bookAndPay(env, platform);
        actAs(env, platform, ownerEmail());
        const auto shared = runTask(env.api().post(QStringLiteral("/online/appointments/") + id + QStringLiteral("/prescription"), kShipped));
        const QString rxId = json::str(*shared.value, "prescription_id");
        actAs(env, platform, patientEmail());
        // Taken after the consultation was paid and before the medicines are, so it already
        // includes the first invoice and the second payment must add exactly one.
        const int before = int(getJson(env, QStringLiteral("/online/patient/billings")).size());
        const auto session = runTask(env.api().post(QStringLiteral("/store/prescriptions/") + rxId + QStringLiteral("/checkout"),
                                                    Json{{"address_id", "ad1"}}));
        QVERIFY(payThroughCheckout(env, *session.value, Pay::Succeed));

        const Json invoices = getJson(env, QStringLiteral("/online/patient/billings"));
        QCOMPARE(int(invoices.size()), before + 1);
        QList<double> amounts;
        for (const Json& row : invoices) {
            // Invoices of other consultations may be in the list too; only those of this booking
            // are compared.
            if (json::str(row, "appointment_id") != id) continue;
            amounts << json::number(row, "amount");
            QCOMPARE(json::str(row, "payment_status"), QStringLiteral("paid"));
            QCOMPARE(json::str(row, "doctor_name"), QStringLiteral("Dr. Nisha Verma"));
            const auto pdf = runTask(env.api().getBytes(json::str(row, "pdf_url")));
            QVERIFY(pdf.ok());
            QVERIFY(pdf.value->startsWith("%PDF-"));
        }
        // Sorted so that the order of the invoices does not matter. A missing or doubled invoice
        // would still change the list and fail the comparison with 420 and 600.
        std::sort(amounts.begin(), amounts.end());
        QCOMPARE(amounts, (QList<double>{420.0, 600.0}));
        // An unpaid seeded consultation has no invoice.
        QVERIFY(!rowWith(invoices, "appointment_id", QStringLiteral("pc-pending")));
    }

    // The fixture patient's two pages tell one story: each prescription is one of her
    // consultations, under the same doctor and date, and its medicines can be ordered from either.
    void theConsultationsAndPrescriptionsPagesAgree() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, patientEmail(), QStringLiteral("patient")));
        const Json consultations = getJson(env, QStringLiteral("/online/patient/appointments"));
        const Json prescriptions = getJson(env, QStringLiteral("/online/patient/prescriptions"));
        // With no prescriptions the loop below would run zero times and check nothing, so an empty
        // list has to fail here.
        QVERIFY(!prescriptions.empty());
        // Goes from the prescriptions to the consultations and not the other way round, since a
        // consultation may well have no prescription.
        for (const Json& rx : prescriptions) {
            const auto c = rowWith(consultations, "id", json::str(rx, "appointment_id"));
            QVERIFY2(c, qPrintable(json::str(rx, "id")));
            QCOMPARE(json::str(rx, "doctor_name"), json::str(*c, "doctor_name"));
            QCOMPARE(json::str(rx, "date"), json::str(*c, "date"));
            // The link has to hold in both directions: the prescription led to this consultation
            // by appointment_id, and the consultation must point back to that same prescription.
            QCOMPARE(json::str(*c, "prescription_id"), json::str(rx, "id"));
            const auto pdf = runTask(env.api().getBytes(json::str(rx, "pdf_url")));
            QVERIFY(pdf.ok() && pdf.value->startsWith("%PDF-"));
        }
        const auto past = rowWith(consultations, "id", QStringLiteral("pc-past"));
        QVERIFY(past);
        // This seeded pair is named by its ids: the consultation and its prescription must ask for
        // the same total, so the patient sees one price on both pages.
        QCOMPARE(json::number(*past, "medicine_total_payable"), json::number(*rowWith(prescriptions, "id", QStringLiteral("rx1")), "total_payable"));
        const auto card = runTask(env.api().getBytes(QStringLiteral("/online/appointments/pc-past/prescription/pdf?download=true")));
        QVERIFY(card.ok() && card.value->startsWith("%PDF-"));
    }
};

// The include that follows brings in the meta-object code for the Q_OBJECT class declared in this
// source file. Through it Qt Test finds the private slots to run, so it must stay below the class.
QTEST_MAIN(OnlineWorldTest)
#include "online_world_test.moc"
