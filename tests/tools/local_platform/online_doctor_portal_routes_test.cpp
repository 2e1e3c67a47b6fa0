// The local platform's online doctor portal: the allopathy doctor signs in to her profile, today's
// consultations in several states and a history whose PDF opens; a profile update changes only the
// keys it carries.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

// Checks the doctor portal routes of the local platform through the API client alone, with no
// screen involved. Each test puts a platform on its own environment's server, signs the doctor in
// and then sends its requests under her session, so the sign-in has to come first.
class OnlineDoctorPortalRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDoctorSeesHerPortal() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("nisha@sunrise.in"), QStringLiteral("doctor")));
        const auto me = runTask(env.api().get(QStringLiteral("/online/doctor/me")));
        QVERIFY(me.ok());
        QCOMPARE(json::str(*me.value, "medical_system"), QStringLiteral("allopathy"));
        QVERIFY(!json::str(*me.value, "bank_account_number").isEmpty());
        const auto today = runTask(env.api().get(QStringLiteral("/online/doctor/today")));
        QVERIFY(today.ok());
        // A lower bound, so further seeded consultations do not break the test.
        QVERIFY(today.value->size() >= 2);
        const auto history = runTask(env.api().get(QStringLiteral("/online/doctor/history")));
        QVERIFY(history.ok());
        QVERIFY(!history.value->empty());
        // The PDF path comes from the first history row, so that row has to carry a prescription.
        const QString pdf = json::str(history.value->at(0), "prescription_pdf");
        const auto bytes = runTask(env.api().getBytes(pdf));
        QVERIFY(bytes.ok());
        QVERIFY(bytes.value->startsWith("%PDF"));
    }

    void anUpdateChangesOnlyItsKeys() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("nisha@sunrise.in"), QStringLiteral("doctor")));
        QVERIFY(runTask(env.api().put(QStringLiteral("/online/doctor/profile"), Json{{"consultation_fee", 750}})).ok());
        const auto me = runTask(env.api().get(QStringLiteral("/online/doctor/me")));
        QCOMPARE(json::number(*me.value, "consultation_fee"), 750.0);
        // The request carried nothing but the fee, so the languages must still hold their seeded
        // value; a route that replaced the whole profile would lose them.
        QCOMPARE(json::str(*me.value, "languages"), QStringLiteral("English, Hindi, Telugu"));
    }
};

QTEST_MAIN(OnlineDoctorPortalRoutesTest)
#include "online_doctor_portal_routes_test.moc"
