// The local platform's home delivery of medicines: a checkout needs an address, opens a payment
// in the ledger, and the prescription reads paid once that payment is verified.

#include "local_platform.h"
#include "payment_ledger.h"

#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QTest>

namespace {

// Fetches the whole list again on every call, so each status check sees the platform's current
// answer. The session must already be signed in, because the result is dereferenced unchecked; an
// unknown id gives an empty Json.
Json prescription(TestServices& env, const char* id) {
    const auto list = runTask(env.api().get(QStringLiteral("/online/patient/prescriptions")));
    for (const Json& rx : *list.value)
        if (json::str(rx, "id") == QLatin1String(id)) return rx;
    return {};
}

}  // namespace

class MedicineDeliveryRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCheckoutNeedsAnAddressAndIsPaidThroughTheLedger() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto addresses = runTask(env.api().get(QStringLiteral("/online/patient/addresses")));
        QVERIFY(addresses.ok());
        QCOMPARE(addresses.value->size(), std::size_t(2));

        QVERIFY(runTask(env.api().post(QStringLiteral("/store/prescriptions/rx1/checkout"), Json::object())).error);
        // This sends the same address that rx1 accepts below, so the refusal comes from rx3
        // itself.
        QVERIFY(runTask(env.api().post(QStringLiteral("/store/prescriptions/rx3/checkout"), Json{{"address_id", "ad2"}})).error);
        const auto session = runTask(env.api().post(QStringLiteral("/store/prescriptions/rx1/checkout"), Json{{"address_id", "ad2"}}));
        QVERIFY(session.ok());
        // The amount is in paise, 100 to the rupee, so 64050 is 640.50 rupees.
        QCOMPARE(json::integer(*session.value, "amount_paise"), 64050);
        QCOMPARE(json::str(prescription(env, "rx1"), "payment_status"), QStringLiteral("pending"));

        auto ledger = platform.shared<PaymentLedger>();
        // Marks the order paid directly in the ledger the platform shares, with no request sent.
        // The next read still says paid, so the status follows the ledger entry found by the
        // session's order_id.
        ledger->find(json::str(*session.value, "order_id"))->paid = true;
        QCOMPARE(json::str(prescription(env, "rx1"), "payment_status"), QStringLiteral("paid"));
        // The body that opened the session earlier is refused now that rx1 is paid.
        QVERIFY(runTask(env.api().post(QStringLiteral("/store/prescriptions/rx1/checkout"), Json{{"address_id", "ad2"}})).error);
    }
};

QTEST_MAIN(MedicineDeliveryRoutesTest)
#include "medicine_delivery_routes_test.moc"
