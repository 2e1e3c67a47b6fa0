/*
 * Pins down how PaymentSession::fromMap turns a loosely filled JSON map into a session: which
 * defaults it takes, which kinds it refuses, and how it picks ids, callback addresses and the
 * payment link. Most tests are table-driven: a _data slot builds rows of JSON text and expected
 * values, and Qt Test runs its partner once per row, which parses the text and compares fields of
 * the result. The tests share no state beyond two constants, so they can run alone or in another
 * order. Two more checks cover PaymentStatuses::of and the ready-made cancelled outcome.
 */
#include "core/api/api_errors.h"
#include "core/payments/payment_session.h"

#include <QTest>

namespace {
// Ends without a slash, and addresses are joined to it as plain text, so a path has to bring its
// own leading slash.
const QString kBase = QStringLiteral("http://api.test");
// Stands for an unset optional in the tables. An empty string can't do that job, because the empty
// order id row expects an unset gateway order beside a status order that is set but empty.
const QString kNone = QStringLiteral("<none>");

Json parse(const char* text) { return Json::parse(text); }
QString shown(const std::optional<QString>& value) { return value.value_or(kNone); }
}  // namespace

class PaymentSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectTakesEveryDefault();
    void nullValuesCountAsAbsent();
    void wrongKindsThrow_data();
    void wrongKindsThrow();
    void amountIsWholePaise_data();
    void amountIsWholePaise();
    void orderIds_data();
    void orderIds();
    void callbackAddressesResolve_data();
    void callbackAddressesResolve();
    void paymentLinkChoice_data();
    void paymentLinkChoice();
    void linesRowsAndPayer();
    void isRazorpay_data();
    void isRazorpay();
    void paymentStatus_data();
    void paymentStatus();
    void cancelledOutcome();
};

void PaymentSessionTest::emptyObjectTakesEveryDefault() {
    const PaymentSession s = PaymentSession::fromMap(Json::object(), kBase);
    QCOMPARE(s.providerName, QStringLiteral("razorpay"));
    QVERIFY(s.isRazorpay());
    QCOMPARE(s.heading, QStringLiteral("Secure checkout"));
    QCOMPARE(s.subheading, QStringLiteral("Complete your payment securely."));
    QCOMPARE(s.keyId, QString());
    QCOMPARE(s.amountPaise, qint64(0));
    QCOMPARE(s.currencyCode, QStringLiteral("INR"));
    QVERIFY(!s.gatewayOrderId);
    QVERIFY(!s.gatewaySubscriptionId);
    QCOMPARE(s.callbackToken, QString());
    QCOMPARE(s.defaultMethod, QStringLiteral("upi"));
    QCOMPARE(s.offeredMethods, (QStringList{"upi", "card", "netbanking", "wallet"}));
    QCOMPARE(s.payerName, QString());
    QCOMPARE(s.payerEmail, QString());
    QCOMPARE(s.payerPhone, QString());
    QVERIFY(s.orderLines.empty());
    QVERIFY(s.priceRows.empty());
    QVERIFY(!s.deliveryAddress);
    QVERIFY(!s.verificationUrl);
    QVERIFY(!s.failureUrl);
    QCOMPARE(s.verificationBody, Json::object());
    QCOMPARE(s.failureBody, Json::object());
    QVERIFY(!s.statusOrderId);
    QVERIFY(!s.paymentLink);
}

void PaymentSessionTest::nullValuesCountAsAbsent() {
    // The failure object is present here and only its members are null, so the rule is checked one
    // level down as well as at the top.
    const PaymentSession s = PaymentSession::fromMap(
        parse(R"({"provider":null,"title":null,"amount_paise":null,"payment_methods":null,"customer":null,
                  "delivery":null,"line_items":null,"summary":null,"verification":null,
                  "failure":{"url":null,"body":null},"order_id":null,"payment_link":null})"),
        kBase);
    QCOMPARE(s.providerName, QStringLiteral("razorpay"));
    QCOMPARE(s.heading, QStringLiteral("Secure checkout"));
    QCOMPARE(s.amountPaise, qint64(0));
    // Null brings back the four default methods. An empty list is different: linesRowsAndPayer
    // expects it to stay empty.
    QCOMPARE(s.offeredMethods.size(), 4);
    QVERIFY(!s.failureUrl);
    QCOMPARE(s.failureBody, Json::object());
    QVERIFY(!s.statusOrderId);
    QVERIFY(!s.paymentLink);
}

void PaymentSessionTest::wrongKindsThrow_data() {
    QTest::addColumn<QString>("map");
    QTest::newRow("amount as text") << R"({"amount_paise":"49900"})";
    QTest::newRow("amount as bool") << R"({"amount_paise":true})";
    // A signed 64-bit integer ends near 9.22e18, so 1e30 has no whole-paise value to be cut down
    // to and must be refused instead of wrapping or being clamped.
    QTest::newRow("amount beyond 64 bits") << R"({"amount_paise":1e30})";
    QTest::newRow("verification as text") << R"({"verification":"/verify"})";
    QTest::newRow("verification body as list") << R"({"verification":{"url":"/v","body":[]}})";
    QTest::newRow("failure as list") << R"({"failure":[]})";
    QTest::newRow("failure body as text") << R"({"failure":{"body":"x"}})";
    QTest::newRow("methods as text") << R"({"payment_methods":"upi"})";
    QTest::newRow("line items as map") << R"({"line_items":{"name":"x"}})";
    // The outer list is of the right kind here, and one bad entry is enough to refuse the whole
    // map.
    QTest::newRow("line item as text") << R"({"line_items":["Consultation"]})";
    QTest::newRow("summary as number") << R"({"summary":3})";
    QTest::newRow("summary row as list") << R"({"summary":[[1]]})";
    QTest::newRow("summary amount as text") << R"({"summary":[{"label":"Delivery","amount":"40"}]})";
    QTest::newRow("customer as text") << R"({"customer":"Asha"})";
    QTest::newRow("delivery as text") << R"({"delivery":"12 Lake Road"})";
}

void PaymentSessionTest::wrongKindsThrow() {
    QFETCH(QString, map);
    // Each row is well-formed JSON, so the parser accepts it and the FormatError has to come from
    // fromMap. An unrelated exception type fails the row.
    QVERIFY_THROWS_EXCEPTION(FormatError, PaymentSession::fromMap(Json::parse(map.toStdString()), kBase));
}

void PaymentSessionTest::amountIsWholePaise_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<qint64>("paise");
    QTest::newRow("integer") << R"({"amount_paise":49900})" << qint64(49900);
    // Fractions are dropped, not rounded: rounding would give 500 here.
    QTest::newRow("fraction cut") << R"({"amount_paise":499.9})" << qint64(499);
    // Cutting toward zero gives -1, where rounding down would give -2.
    QTest::newRow("negative fraction toward zero") << R"({"amount_paise":-1.5})" << qint64(-1);
    QTest::newRow("beyond 32 bits") << R"({"amount_paise":5000000000})" << qint64(5000000000LL);
    // This is 2^63 - 1. A double has 53 bits of precision and would round it up to 2^63, one past
    // the range, so a whole number must not pass through a double on its way.
    QTest::newRow("largest") << R"({"amount_paise":9223372036854775807})" << std::numeric_limits<qint64>::max();
}

void PaymentSessionTest::amountIsWholePaise() {
    QFETCH(QString, map);
    QFETCH(qint64, paise);
    QCOMPARE(PaymentSession::fromMap(Json::parse(map.toStdString()), kBase).amountPaise, paise);
}

// One order_id feeds two fields with different rules: the gateway order is unset when the text is
// empty, while the status order keeps the empty text.
void PaymentSessionTest::orderIds_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("gatewayOrder");
    QTest::addColumn<QString>("subscription");
    QTest::addColumn<QString>("statusOrder");
    QTest::newRow("none") << "{}" << kNone << kNone << kNone;
    QTest::newRow("empty order id") << R"({"order_id":""})" << kNone << kNone << "";
    QTest::newRow("order id") << R"({"order_id":"order_A"})" << "order_A" << kNone << "order_A";
    QTest::newRow("number as text") << R"({"order_id":123})" << "123" << kNone << "123";
    // cashfree_order_id takes over the status order only; the gateway order still comes from
    // order_id.
    QTest::newRow("status id wins") << R"({"order_id":"order_A","cashfree_order_id":"C1"})" << "order_A" << kNone << "C1";
    QTest::newRow("status id alone") << R"({"cashfree_order_id":"C1"})" << kNone << kNone << "C1";
    QTest::newRow("empty subscription") << R"({"subscription_id":""})" << kNone << kNone << kNone;
    QTest::newRow("subscription") << R"({"subscription_id":"sub_9"})" << kNone << "sub_9" << kNone;
}

void PaymentSessionTest::orderIds() {
    QFETCH(QString, map);
    QFETCH(QString, gatewayOrder);
    QFETCH(QString, subscription);
    QFETCH(QString, statusOrder);
    const PaymentSession s = PaymentSession::fromMap(Json::parse(map.toStdString()), kBase);
    QCOMPARE(shown(s.gatewayOrderId), gatewayOrder);
    QCOMPARE(shown(s.gatewaySubscriptionId), subscription);
    QCOMPARE(shown(s.statusOrderId), statusOrder);
}

void PaymentSessionTest::callbackAddressesResolve_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("verification");
    QTest::addColumn<QString>("failure");
    QTest::newRow("path on the API host")
        << R"({"verification":{"url":"/payments/verify"},"failure":{"url":"/payments/fail"}})"
        << "http://api.test/payments/verify" << "http://api.test/payments/fail";
    QTest::newRow("absolute unchanged") << R"({"verification":{"url":"https://pay.example/v?x=1"}})"
                                        << "https://pay.example/v?x=1" << kNone;
    // Base and text are put end to end, with no slash added and no URL resolution, so the host
    // name runs straight into the path.
    QTest::newRow("joined as they are") << R"({"verification":{"url":"payments/verify"}})"
                                        << "http://api.testpayments/verify" << kNone;
    // An empty url counts as no url, so the result is unset and not the bare base address.
    QTest::newRow("empty url") << R"({"verification":{"url":""},"failure":{}})" << kNone << kNone;
    QTest::newRow("missing objects") << "{}" << kNone << kNone;
}

void PaymentSessionTest::callbackAddressesResolve() {
    QFETCH(QString, map);
    QFETCH(QString, verification);
    QFETCH(QString, failure);
    const PaymentSession s = PaymentSession::fromMap(Json::parse(map.toStdString()), kBase);
    QCOMPARE(shown(s.verificationUrl), verification);
    QCOMPARE(shown(s.failureUrl), failure);
}

// The rows fix the order of choice: payment_link, then checkout_url, then an address built from
// payment_session_id. An empty payment_link counts as missing and passes the choice on.
void PaymentSessionTest::paymentLinkChoice_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("link");
    QTest::newRow("payment link wins")
        << R"({"payment_link":"https://rzp.example/l/1","checkout_url":"/c","payment_session_id":"P"})"
        << "https://rzp.example/l/1";
    QTest::newRow("relative payment link") << R"({"payment_link":"/pay/1"})" << "http://api.test/pay/1";
    QTest::newRow("checkout url next") << R"({"payment_link":"","checkout_url":"/checkout/9","payment_session_id":"P"})"
                                       << "http://api.test/checkout/9";
    QTest::newRow("session with order id") << R"({"payment_session_id":"P","order_id":"A"})"
                                           << "http://api.test/payments/cashfree/checkout?session_id=P&order_id=A";
    // The built address takes its order id from cashfree_order_id first, as statusOrderId does, so
    // C is used and A is dropped.
    QTest::newRow("session with status order id")
        << R"({"payment_session_id":"P","order_id":"A","cashfree_order_id":"C"})"
        << "http://api.test/payments/cashfree/checkout?session_id=P&order_id=C";
    QTest::newRow("session without order id") << R"({"payment_session_id":"P"})"
                                              << "http://api.test/payments/cashfree/checkout?session_id=P&order_id=";
    // Both ids are encoded before they enter the query. Left raw, the & in the session id would
    // start a new parameter and the # would cut off the rest, order_id included, as a fragment.
    // Here & becomes %26, = becomes %3D and a space becomes %20.
    QTest::newRow("ids are query-encoded")
        << R"({"payment_session_id":"s&x=1#top","order_id":"a b/c?"})"
        << "http://api.test/payments/cashfree/checkout?session_id=s%26x%3D1%23top&order_id=a%20b%2Fc%3F";
    QTest::newRow("empty session id") << R"({"payment_session_id":"","order_id":"A"})" << kNone;
    QTest::newRow("nothing") << R"({"order_id":"A"})" << kNone;
}

void PaymentSessionTest::paymentLinkChoice() {
    QFETCH(QString, map);
    QFETCH(QString, link);
    QCOMPARE(shown(PaymentSession::fromMap(Json::parse(map.toStdString()), kBase).paymentLink), link);
}

void PaymentSessionTest::linesRowsAndPayer() {
    const PaymentSession s = PaymentSession::fromMap(parse(R"({
        "payment_methods": [],
        "customer": {"name": "Asha Rao", "email": "asha@example.com", "phone": 9876543210},
        "delivery": {"address": "12 Lake Road, Pune"},
        "line_items": [{"name": "Online consultation"}, {"product_name": "Arnica 30C"}, {}],
        "summary": [{"label": "Delivery", "amount": 0}, {"label": "CareCoins", "amount": -50.5}, {}],
        "verification": {"url": "/v", "body": {"appointment_id": "a1", "n": 2}},
        "checkout_token": "tok-1", "preferred_method": "card"})"),
                                                     kBase);
    QVERIFY(s.offeredMethods.isEmpty());
    QCOMPARE(s.payerName, QStringLiteral("Asha Rao"));
    QCOMPARE(s.payerEmail, QStringLiteral("asha@example.com"));
    // The phone arrives as a JSON number too large for 32 bits and has to come out digit for
    // digit, without an exponent.
    QCOMPARE(s.payerPhone, QStringLiteral("9876543210"));
    QCOMPARE(shown(s.deliveryAddress), QStringLiteral("12 Lake Road, Pune"));
    QCOMPARE(s.orderLines.size(), size_t(3));
    QCOMPARE(s.orderLines[0].name, QStringLiteral("Online consultation"));
    QCOMPARE(s.orderLines[1].name, QStringLiteral("Arnica 30C"));
    // A line may carry name or product_name. The {} entry has neither and gets the fixed word
    // Item, so it still takes its place in the list.
    QCOMPARE(s.orderLines[2].name, QStringLiteral("Item"));
    QCOMPARE(s.priceRows.size(), size_t(3));
    QCOMPARE(s.priceRows[1].caption, QStringLiteral("CareCoins"));
    QCOMPARE(s.priceRows[1].amount, -50.5);
    QCOMPARE(s.priceRows[2].caption, QString());
    QCOMPARE(s.priceRows[2].amount, 0.0);
    QCOMPARE(s.verificationBody, parse(R"({"appointment_id":"a1","n":2})"));
    QCOMPARE(s.callbackToken, QStringLiteral("tok-1"));
    QCOMPARE(s.defaultMethod, QStringLiteral("card"));
}

// One matching sign is enough, whatever the provider says: an order id like order_1, a key like
// rzp_live_abc or a subscription like sub_1. The false rows hold near misses, such as a
// capitalised provider name or a key with rzp_ in the middle.
void PaymentSessionTest::isRazorpay_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("razorpay");
    QTest::newRow("named") << R"({"provider":"razorpay","order_id":"x"})" << true;
    QTest::newRow("no provider") << "{}" << true;
    QTest::newRow("named in capitals") << R"({"provider":"Razorpay"})" << false;
    QTest::newRow("other provider, plain order") << R"({"provider":"cashfree","key_id":"","order_id":"cf_1"})" << false;
    QTest::newRow("other provider, gateway order") << R"({"provider":"cashfree","order_id":"order_1"})" << true;
    QTest::newRow("live key") << R"({"provider":"x","key_id":"rzp_live_abc"})" << true;
    QTest::newRow("test key") << R"({"provider":"x","key_id":"rzp_test_abc"})" << true;
    QTest::newRow("other key") << R"({"provider":"x","key_id":"pk_rzp_1"})" << false;
    QTest::newRow("subscription") << R"({"provider":"x","subscription_id":"sub_1"})" << true;
    QTest::newRow("other subscription") << R"({"provider":"x","subscription_id":"plan_1"})" << false;
    QTest::newRow("direct upi") << R"({"provider":"direct_upi","key_id":"direct_upi_mode"})" << false;
}

void PaymentSessionTest::isRazorpay() {
    QFETCH(QString, map);
    QFETCH(bool, razorpay);
    QCOMPARE(PaymentSession::fromMap(Json::parse(map.toStdString()), kBase).isRazorpay(), razorpay);
}

void PaymentSessionTest::paymentStatus_data() {
    QTest::addColumn<QString>("record");
    // The enum is carried as an int, so neither the table nor QCOMPARE needs to know how to store
    // or print PaymentStatus.
    QTest::addColumn<int>("status");
    QTest::newRow("paid") << R"({"payment_status":"paid"})" << int(PaymentStatus::paid);
    QTest::newRow("failed") << R"({"payment_status":"failed"})" << int(PaymentStatus::failed);
    // A pending status, a capitalised PAID and a missing field all end as unpaid, so an unfamiliar
    // record is not taken for a payment.
    QTest::newRow("pending") << R"({"payment_status":"pending"})" << int(PaymentStatus::unpaid);
    QTest::newRow("capitals are not paid") << R"({"payment_status":"PAID"})" << int(PaymentStatus::unpaid);
    QTest::newRow("absent") << "{}" << int(PaymentStatus::unpaid);
}

void PaymentSessionTest::paymentStatus() {
    QFETCH(QString, record);
    QFETCH(int, status);
    QCOMPARE(int(PaymentStatuses::of(Json::parse(record.toStdString()))), status);
}

void PaymentSessionTest::cancelledOutcome() {
    const PaymentOutcome& c = PaymentOutcome::cancelledOutcome();
    QVERIFY(!c.success);
    // This flag tells a cancelled payment from a declined one, as success is false for both.
    QVERIFY(c.cancelled);
    QVERIFY(!c.paymentId && !c.orderId && !c.signature);
    QCOMPARE(c.message, QStringLiteral("Payment cancelled."));
    QVERIFY(!c.madeOnClient);
}

// Makes a QCoreApplication, since nothing here needs a window. The moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(PaymentSessionTest)
#include "payment_session_test.moc"
