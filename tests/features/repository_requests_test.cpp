// The requests the screens hand to their repositories: for each method the verb, the target as
// sent (ids and queries encoded), whether it is signed in, and the body, in key order.

#include "features/auth/data/verification_code_repository.h"
#include "features/cases/data/case_repository.h"
#include "features/dispensary/data/dispensary_repository.h"
#include "features/doctor_booking/data/doctor_booking_repository.h"
#include "features/followups/data/follow_up_repository.h"
#include "features/home/data/home_repository.h"
#include "features/inventory/data/inventory_repository.h"
#include "features/onboarding/data/doctor_offer_repository.h"
#include "features/onboarding/data/doctor_setup_repository.h"
#include "features/onboarding/data/registration_repository.h"
#include "features/patient_portal/data/family_member_repository.h"
#include "features/patient_portal/data/portal_repository.h"
#include "features/patients/data/patient_repository.h"
#include "features/reports/data/sales_report_repository.h"
#include "features/settings/data/clinic_profile_repository.h"
#include "features/student/data/student_practice_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(ServiceRegistry&)>;

// Turns a repository call of some result type into a plain Call by awaiting it and dropping the
// result, so rows whose tasks yield Json, bytes, lists or nothing share one column. The task type
// is spelled out at each use because a lambda is not itself a std::function and the compiler could
// not deduce it. The coroutine reads its captured call from the closure, so the Call must stay
// alive until the task it returned has finished.
template <typename Task>
Call send(std::function<Task(ServiceRegistry&)> call) {
    return [call](ServiceRegistry& services) -> QCoro::Task<void> { (void)co_await call(services); };
}

}  // namespace

// Lets a Call, and below it a FakeReply, travel in a QVariant, which is how addColumn, the row
// values and QFETCH pass test data.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(FakeReply)

class ScreenRepositoriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot first and then the test of the same name once per row. Values are
    // streamed in column order and must match the column's type exactly, so the byte columns get
    // an explicit QByteArray: a bare literal would be stored as a QString and stop the run.
    void eachMethodSendsItsOneRequest_data() {
        // The call is stored unstarted. It runs when the test hands it the services made for that
        // row.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        // Path and query as raw bytes, still percent-encoded, so a change of encoding or of query
        // order fails the row.
        QTest::addColumn<QByteArray>("target");
        // Whether an authorization header is expected. The session is signed in for every row, so
        // false means that the repository leaves the header out by itself.
        QTest::addColumn<bool>("signedIn");
        // Empty means that no body is sent at all, which is a different expectation from an empty
        // JSON object, written {}.
        QTest::addColumn<QByteArray>("body");

        // The space in the id tests path encoding: "c 1" has to arrive as c%201.
        QTest::newRow("clinic profile") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return ClinicProfileRepository(s).profile(QStringLiteral("c 1"));
        }) << QByteArray("GET") << QByteArray("/clinics/c%201/profile") << true << QByteArray();
        // Both values lose their outer blanks before they are sent: " x@upi " goes out as x@upi
        // and " Sunrise " as Sunrise. The target is the same as for reading the profile; the verb
        // tells them apart.
        QTest::newRow("UPI, trimmed") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return ClinicProfileRepository(s).saveUpi(QStringLiteral("c1"), QStringLiteral(" x@upi "), QStringLiteral(" Sunrise "));
        }) << QByteArray("PUT") << QByteArray("/clinics/c1/profile") << true << QByteArray(R"({"upi_id":"x@upi","upi_name":"Sunrise"})");
        // The hours go to their own path below the profile, and the given object is sent as it is,
        // with no wrapper around it.
        QTest::newRow("working hours") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return ClinicProfileRepository(s).saveWorkingHours(QStringLiteral("c1"), Json{{"notes", "x"}});
        }) << QByteArray("PUT") << QByteArray("/clinics/c1/profile/working-hours") << true << QByteArray(R"({"notes":"x"})");
        QTest::newRow("follow-ups") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return FollowUpRepository(s).allFollowUps(QStringLiteral("c1"));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/followups/all") << true << QByteArray();
        // The date is written year first with two-digit month and day, and the final true becomes
        // detailed=true at the end of the query.
        QTest::newRow("sales report") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return SalesReportRepository(s).salesReport(QStringLiteral("c1"), QStringLiteral("weekly"), QDate(2026, 12, 17), true);
        }) << QByteArray("GET") << QByteArray("/clinics/c1/reports/sales?period=weekly&ref_date=2026-12-17&detailed=true") << true
           << QByteArray();
        // The format is a path segment here and not a query value, so xlsx ends the path. The
        // first of December keeps its leading zero, and no detailed value is sent.
        QTest::newRow("sales export") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return SalesReportRepository(s).salesExport(QStringLiteral("c1"), QStringLiteral("xlsx"), QStringLiteral("daily"),
                                                        QDate(2026, 12, 1));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/reports/sales/xlsx?period=daily&ref_date=2026-12-01") << true << QByteArray();
        // An id with a slash has to stay one segment: p/1 becomes p%2F1, as a bare slash would
        // address a different path. The switch carries no new state, yet the PATCH still has an
        // empty object as its body.
        QTest::newRow("availability switch") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return HomeRepository(s).toggleAvailability(QStringLiteral("p/1"));
        }) << QByteArray("PATCH") << QByteArray("/online/doctors/p%2F1/availability") << true << QByteArray("{}");
        QTest::newRow("family members") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return PatientRepository(s).familyMembers(QStringLiteral("c1"), QStringLiteral("p1"));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/patients/p1/family-members") << true << QByteArray();
        // The search text comes after the patient type, and its space is written %20.
        QTest::newRow("unified records") << send<QCoro::Task<MapList>>([](ServiceRegistry& s) {
            return PatientRepository(s).unifiedRecords(QStringLiteral("c1"), QStringLiteral("online"), QStringLiteral("meera iyer"));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/patients/unified-records?patient_type=online&q=meera%20iyer") << true
           << QByteArray();
        // The space in this query value is written as a plus sign, where the unified records above
        // use %20. Targets are compared byte for byte, so each method has to keep its own form.
        QTest::newRow("case-taking options") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return CaseRepository(s).caseTakingOptions(QStringLiteral("c1"), QStringLiteral("knee pain"));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/case-taking/options?complaint=knee+pain") << true << QByteArray();
        // With a symptom id the save is an edit: PUT on the symptom's own path.
        QTest::newRow("symptom edited") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return CaseRepository(s).saveSymptom(QStringLiteral("c1"), QStringLiteral("k1"), QStringLiteral("s1"), Json{{"a", 1}});
        }) << QByteArray("PUT") << QByteArray("/clinics/c1/cases/k1/symptoms/s1") << true << QByteArray(R"({"a":1})");
        // The same method without an id adds a symptom: POST on the collection, with no trailing
        // segment. The body is the same in both cases, so the verb and the path alone carry the
        // difference.
        QTest::newRow("symptom added") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return CaseRepository(s).saveSymptom(QStringLiteral("c1"), QStringLiteral("k1"), std::nullopt, Json{{"a", 1}});
        }) << QByteArray("POST") << QByteArray("/clinics/c1/cases/k1/symptoms") << true << QByteArray(R"({"a":1})");
        // Reopening needs nothing beyond the ids in the path, so the body is an empty object.
        QTest::newRow("case reopened") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return CaseRepository(s).reopen(QStringLiteral("c1"), QStringLiteral("k2"));
        }) << QByteArray("PATCH") << QByteArray("/clinics/c1/cases/k2/reopen") << true << QByteArray("{}");
        // A new item has no id yet: the null id and the true flag give a POST on the inventory
        // itself.
        QTest::newRow("new stock item") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return InventoryRepository(s).saveItem(QStringLiteral("c1"), QString(), true, Json{{"name", "Arnica"}});
        }) << QByteArray("POST") << QByteArray("/clinics/c1/inventory") << true << QByteArray(R"({"name":"Arnica"})");
        // With an id and the flag false the same call becomes a PATCH on that item. The body holds
        // just the given keys.
        QTest::newRow("edited stock item") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return InventoryRepository(s).saveItem(QStringLiteral("c1"), QStringLiteral("i1"), false, Json{{"name", "Arnica"}});
        }) << QByteArray("PATCH") << QByteArray("/clinics/c1/inventory/i1") << true << QByteArray(R"({"name":"Arnica"})");
        // A counter sale has no separate flag as stock items do. A null sale id makes it a new
        // sale, sent by POST.
        QTest::newRow("new counter sale") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).saveDirectSale(QStringLiteral("c1"), QString(), Json{{"k", "v"}});
        }) << QByteArray("POST") << QByteArray("/clinics/c1/direct-sales") << true << QByteArray(R"({"k":"v"})");
        // Saving again with the id from before updates that sale by PATCH, so a second save does
        // not create a second sale.
        QTest::newRow("counter sale again") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).saveDirectSale(QStringLiteral("c1"), QStringLiteral("d1"), Json{{"k", "v"}});
        }) << QByteArray("PATCH") << QByteArray("/clinics/c1/direct-sales/d1") << true << QByteArray(R"({"k":"v"})");
        // The amount goes out as a JSON number, 250.5, not as text, and comes before the payment
        // mode.
        QTest::newRow("payment") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).recordPayment(QStringLiteral("c1"), QStringLiteral("rx1"), 250.5, QStringLiteral("upi"));
        }) << QByteArray("PATCH") << QByteArray("/clinics/c1/prescriptions/rx1/payment") << true
           << QByteArray(R"({"amount_paid":250.5,"payment_mode":"upi"})");
        QTest::newRow("purchase cancelled") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).cancelDispensary(QStringLiteral("c1"), QStringLiteral("rx1"));
        }) << QByteArray("PATCH") << QByteArray("/clinics/c1/prescriptions/rx1/cancel-dispensary") << true << QByteArray("{}");
        // The stock search writes its space as %20, like the unified records and unlike the
        // case-taking options.
        QTest::newRow("stock search") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).searchStock(QStringLiteral("c1"), QStringLiteral("ca m"));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/inventory/search?q=ca%20m") << true << QByteArray();
        // The true flag says that the contact is a number, so it goes out under phone_number.
        // Someone resetting a password cannot sign in, hence no authorization header is expected
        // although the test has a session.
        QTest::newRow("password reset code by number") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return VerificationCodeRepository(s).sendPasswordResetCode(QStringLiteral("9876543210"), true);
        }) << QByteArray("POST") << QByteArray("/auth/otp/send") << false
           << QByteArray(R"({"phone_number":"9876543210","purpose":"password_reset"})");
        // The contact is an address here and goes out under email. Its place before code shows
        // that bodies are compared in the order the keys were sent, not alphabetically.
        QTest::newRow("new password") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return VerificationCodeRepository(s).resetPassword(QStringLiteral("a@b.in"), QStringLiteral("123456"), QStringLiteral("pw"));
        }) << QByteArray("POST") << QByteArray("/auth/otp/reset-password") << false
           << QByteArray(R"({"email":"a@b.in","code":"123456","new_password":"pw"})");
        // The offer is answered without a session: the offer's own code in the path names it. The
        // method yields no value, and send accepts that too because it discards whatever the
        // awaited task gives.
        QTest::newRow("offer answered") << send<QCoro::Task<void>>([](ServiceRegistry& s) {
            return DoctorOfferRepository(s).respond(QStringLiteral("OFFER-9"), QStringLiteral("accept"), QStringLiteral("ok"));
        }) << QByteArray("POST") << QByteArray("/onboarding/doctor-offer/OFFER-9/respond") << false
           << QByteArray(R"({"action":"accept","note":"ok"})");
        // Joining is a POST with no body at all, in contrast to the next row, whose POST carries
        // an empty object. The two expectations are distinct and must not be unified.
        QTest::newRow("consultation joined") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return PortalRepository(s).joinConsultation(QStringLiteral("a 1"));
        }) << QByteArray("POST") << QByteArray("/online/appointments/a%201/join") << true << QByteArray();
        QTest::newRow("challenges claimed") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return PortalRepository(s).claimChallenges();
        }) << QByteArray("POST") << QByteArray("/patient-portal/nutrition/challenges/claim") << true << QByteArray("{}");
        // The wallet path names neither patient nor booking, so the authorization header is the
        // one thing in this request that can tell the server whose wallet is meant.
        QTest::newRow("wallet for a booking") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return DoctorBookingRepository(s).wallet();
        }) << QByteArray("GET") << QByteArray("/rewards/wallet") << true << QByteArray();
        // A false value has to be sent as such. Dropping it as if it were empty would leave the
        // server without the one change this request makes.
        QTest::newRow("first-time setup saved") << send<QCoro::Task<void>>([](ServiceRegistry& s) {
            return DoctorSetupRepository(s).saveMe(Json{{"first_time_setup_required", false}});
        }) << QByteArray("PUT") << QByteArray("/online/doctor/me") << true << QByteArray(R"({"first_time_setup_required":false})");
        // Both ids are encoded, each by itself: "c 1" gives c%201 and p/1 gives p%2F1, while the
        // slashes between the segments stay as they are.
        QTest::newRow("family member of a clinic patient") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return FamilyMemberRepository(s).addToClinicPatient(QStringLiteral("c 1"), QStringLiteral("p/1"), Json{{"full_name", "Ravi"}});
        }) << QByteArray("POST") << QByteArray("/clinics/c%201/patients/p%2F1/family-members") << true
           << QByteArray(R"({"full_name":"Ravi"})");
        // The patient's own relatives are added without a clinic or patient id in the path, unlike
        // the clinic's variant above.
        QTest::newRow("own family member added") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return FamilyMemberRepository(s).add(Json{{"full_name", "Ravi"}});
        }) << QByteArray("POST") << QByteArray("/patient-portal/family-members") << true << QByteArray(R"({"full_name":"Ravi"})");
        // An edit adds the encoded member id and uses PUT. The age stays a JSON number.
        QTest::newRow("own family member edited") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return FamilyMemberRepository(s).update(QStringLiteral("m 1"), Json{{"age", 7}});
        }) << QByteArray("PUT") << QByteArray("/patient-portal/family-members/m%201") << true << QByteArray(R"({"age":7})");
        QTest::newRow("consultation reports") << send<QCoro::Task<std::vector<Json>>>([](ServiceRegistry& s) {
            return PortalRepository(s).consultationDocuments(QStringLiteral("a 1"));
        }) << QByteArray("GET") << QByteArray("/online/appointments/a%201/documents") << true << QByteArray();
        // The document id is encoded like the others, so d/1 cannot add a path level to the
        // DELETE.
        QTest::newRow("consultation report removed") << send<QCoro::Task<void>>([](ServiceRegistry& s) {
            return PortalRepository(s).removeConsultationDocument(QStringLiteral("a1"), QStringLiteral("d/1"));
        }) << QByteArray("DELETE") << QByteArray("/online/appointments/a1/documents/d%2F1") << true << QByteArray();
        // Here the path is built first by a static helper and then handed to the download. The
        // helper does the encoding, so the download has to take the path as it is: encoding it
        // again would turn %20 into %2520.
        QTest::newRow("consultation prescription PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return PortalRepository(s).consultationFile(PortalRepository::consultationPdfPath(QStringLiteral("a 1"), QStringLiteral("prescription")));
        }) << QByteArray("GET") << QByteArray("/online/appointments/a%201/prescription/pdf?download=true") << true << QByteArray();
        // The same helper with the other kind of document: invoice replaces prescription in the
        // path, and a slash in the id is encoded too.
        QTest::newRow("consultation invoice PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return PortalRepository(s).consultationFile(PortalRepository::consultationPdfPath(QStringLiteral("a/1"), QStringLiteral("invoice")));
        }) << QByteArray("GET") << QByteArray("/online/appointments/a%2F1/invoice/pdf?download=true") << true << QByteArray();
        QTest::newRow("consultations") << send<QCoro::Task<std::vector<Json>>>([](ServiceRegistry& s) {
            return PortalRepository(s).appointments();
        }) << QByteArray("GET") << QByteArray("/online/patient/appointments") << true << QByteArray();
        QTest::newRow("delivery addresses") << send<QCoro::Task<std::vector<Json>>>([](ServiceRegistry& s) {
            return PortalRepository(s).savedAddresses();
        }) << QByteArray("GET") << QByteArray("/online/patient/addresses") << true << QByteArray();
        // The prescription id belongs to the path, while the chosen address travels in the body.
        QTest::newRow("medicines' checkout") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return PortalRepository(s).startPrescriptionCheckout(QStringLiteral("rx 1"), Json{{"address_id", "ad1"}});
        }) << QByteArray("POST") << QByteArray("/store/prescriptions/rx%201/checkout") << true << QByteArray(R"({"address_id":"ad1"})");
        QTest::newRow("student's daily case") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return StudentPracticeRepository(s).daily();
        }) << QByteArray("GET") << QByteArray("/student/practice/daily") << true << QByteArray();
        // The sale's PDF states coded=false although the caller passes no such choice, unlike the
        // bill below, which leaves the query out when nothing is said.
        QTest::newRow("counter sale PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).document(DispensaryRepository::salePdfPath(QStringLiteral("c 1"), QStringLiteral("s/1")));
        }) << QByteArray("GET") << QByteArray("/clinics/c%201/direct-sales/s%2F1/pdf?coded=false") << true << QByteArray();
        // With the third argument left out there is no query at all, so the server's own default
        // applies. This and the next two rows cover the three states: unsaid, true and false.
        QTest::newRow("bill PDF from the queue") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).document(DispensaryRepository::billPdfPath(QStringLiteral("c1"), QStringLiteral("rx 1")));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/prescriptions/rx%201/pdf/billing") << true << QByteArray();
        QTest::newRow("coded bill PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).document(DispensaryRepository::billPdfPath(QStringLiteral("c1"), QStringLiteral("rx1"), true));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/prescriptions/rx1/pdf/billing?coded=true") << true << QByteArray();
        // An explicit false is sent as coded=false and must not collapse into the unsaid case two
        // rows up.
        QTest::newRow("plain bill PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).document(DispensaryRepository::billPdfPath(QStringLiteral("c1"), QStringLiteral("rx1"), false));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/prescriptions/rx1/pdf/billing?coded=false") << true << QByteArray();
        QTest::newRow("prescription PDF") << send<QCoro::Task<QByteArray>>([](ServiceRegistry& s) {
            return DispensaryRepository(s).document(DispensaryRepository::prescriptionPdfPath(QStringLiteral("c1"), QStringLiteral("rx/1")));
        }) << QByteArray("GET") << QByteArray("/clinics/c1/prescriptions/rx%2F1/pdf/prescription") << true << QByteArray();
        // The null second argument leaves its query key out instead of sending it empty, and the
        // at sign in the address is encoded as %40. The check is sent without a session.
        QTest::newRow("availability") << send<QCoro::Task<Json>>([](ServiceRegistry& s) {
            return VerificationCodeRepository(s).checkAvailability(QStringLiteral("a@b.in"), QString());
        }) << QByteArray("GET") << QByteArray("/auth/check-availability?email=a%40b.in") << false << QByteArray();
    }
    // Runs one row: a fresh set of services, the call, then the log of the fake server compared
    // with the row. The outcome of the call is ignored on purpose, so a row says nothing about how
    // replies are read.
    void eachMethodSendsItsOneRequest() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, body);
        TestServices env;
        // Signing in for every row is what gives a false in signedIn its meaning: there was a
        // session to attach and the method did not attach it.
        env.signInAs(Json{{"id", "u1"}, {"system_role", "clinic_user"}});
        // Empties the log after the sign-in, so the count below covers the row's call and nothing
        // before it.
        env.server.clearLog();
        // Nothing is scripted, so the fake server refuses it; the request as sent is what counts.
        (void)runTask(call(env.services()));
        const QList<RecordedRequest> requests = env.server.requests();
        // Has to come before the uses of front(): a failed QCOMPARE leaves the function, so
        // front() is not reached on an empty list. It also catches a method that sends a second
        // request or a retry.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().method, method);
        QCOMPARE(requests.front().target, target);
        QCOMPARE(requests.front().hasHeader("authorization"), signedIn);
        // A body is parsed and written out again, so spacing does not matter while keys, values
        // and their order do. An empty body skips the parsing, as it is not valid JSON, and
        // matches the empty column.
        QCOMPARE(requests.front().body.isEmpty() ? QByteArray() : QByteArray::fromStdString(requests.front().json().dump()), body);
    }

    // Uploads one file and checks it part by part. The server is addressed with the decoded path,
    // "a 1", both to script the reply and to look up the request, while the target compared below
    // is the encoded form.
    void aConsultationReportGoesOutAsItsOneFile() {
        TestServices env;
        env.signInAs(Json{{"id", "u1"}, {"system_role", "patient"}});
        // A 2xx whose body is not JSON is still the report received.
        env.server.on("POST", QStringLiteral("/online/appointments/a 1/documents"), FakeReply::raw(201, "stored", "text/plain"));
        // The file's members are its bytes, its file name, the name of the form part and the
        // content type, in that order. The checks below rely on it, since two neighbouring members
        // have the same type and could be swapped unnoticed.
        const auto sent = runTask(PortalRepository(env.services())
                                      .uploadConsultationDocument(QStringLiteral("a 1"), MultipartFile{QByteArray("%PDF-1.4"),
                                                                                                        QStringLiteral("cbc.pdf"),
                                                                                                        QStringLiteral("file"),
                                                                                                        QStringLiteral("application/pdf")}));
        QVERIFY(sent.ok());
        const auto requests = env.server.requests("POST", QStringLiteral("/online/appointments/a 1/documents"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().target, QByteArray("/online/appointments/a%201/documents"));
        QVERIFY(requests.front().hasHeader("authorization"));
        // One part means that no text field goes along with the file.
        QCOMPARE(requests.front().parts.size(), 1);
        QCOMPARE(requests.front().parts.front().name, QByteArray("file"));
        QCOMPARE(requests.front().parts.front().fileName, QByteArray("cbc.pdf"));
        QCOMPARE(requests.front().parts.front().contentType, QByteArray("application/pdf"));
        QCOMPARE(requests.front().parts.front().data, QByteArray("%PDF-1.4"));
    }

    // The delivery sheet offers its form when the saved addresses cannot be read, so every reply
    // that is not a list of maps reads as none.
    void savedAddressesAreNoneUnlessAListOfMaps_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("count");
        // The good case: both entries are objects, so both are kept.
        QTest::newRow("two addresses") << FakeReply::json(Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}})) << 2;
        // One entry that is not an object voids the whole list: the valid first address is not
        // kept, and the count is 0 and not 1.
        QTest::newRow("a stray entry") << FakeReply::json(Json::array({Json{{"id", "a"}}, 3})) << 0;
        QTest::newRow("an object") << FakeReply::json(Json{{"id", "a"}}) << 0;
        // An error status also gives an empty list. The test below still expects ok(), so the
        // method absorbs the failure and its caller does not see it.
        QTest::newRow("a failure") << FakeReply::json(Json{{"detail", "down"}}, 503) << 0;
    }
    void savedAddressesAreNoneUnlessAListOfMaps() {
        QFETCH(FakeReply, reply);
        QFETCH(int, count);
        TestServices env;
        env.signInAs(Json{{"id", "u1"}, {"system_role", "patient"}});
        env.server.on("GET", QStringLiteral("/online/patient/addresses"), reply);
        const auto addresses = runTask(PortalRepository(env.services()).savedAddresses());
        // Asked for every row, the 503 included, before the value is read.
        QVERIFY(addresses.ok());
        // The cast is needed because QCOMPARE wants both sides of one type and size() is unsigned
        // while the column is an int.
        QCOMPARE(int(addresses.value->size()), count);
    }

    // Nobody is signed in here, since an applicant has no account yet. The fields are appended in
    // the order in which they are meant to go out, followed by the list of files.
    void anApplicationGoesOutAsItsFieldsThenItsFiles() {
        TestServices env;
        env.server.on("POST", QStringLiteral("/onboarding/clinic-registration"), FakeReply::json(Json{{"status", "pending"}}));
        MultipartFields fields;
        fields.append(QStringLiteral("full_name"), QStringLiteral("Asha"));
        fields.append(QStringLiteral("kind"), QStringLiteral("doctor"));
        const auto reply = runTask(RegistrationRepository(env.services())
                                       .submitApplication(fields, {MultipartFile{QByteArray("%PDF"), QStringLiteral("degree.pdf"),
                                                                                 QStringLiteral("medical_degree"),
                                                                                 QStringLiteral("application/pdf")}}));
        QVERIFY(reply.ok());
        const auto sent = env.server.requests("POST", QStringLiteral("/onboarding/clinic-registration"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.front().hasHeader("authorization"));
        // Two text fields and one file make three parts.
        QCOMPARE(sent.front().parts.size(), 3);
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ScreenRepositoriesTest)
#include "repository_requests_test.moc"
