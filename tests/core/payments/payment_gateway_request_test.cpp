/*
 * Checks how a payment session, a payment method and that method's form data turn into the JSON
 * options for the native Razorpay checkout. A table row holds these three inputs and the expected
 * options as text. The single test function parses them, builds a request and compares the options
 * it makes with the expected ones. Rows share no state, so a new case needs only a new row.
 */
#include "core/payments/payment_gateway_request.h"

#include <QTest>

namespace {
// Every value in the row must be a JSON string, because get<std::string>() throws on a number or
// an object. That is why rows write "expiry_month":"12" and not 12. An empty object gives an empty
// map.
QMap<QString, QString> dataOf(const QString& text) {
    QMap<QString, QString> data;
    // items() refers to the object it is called on, so the parsed JSON needs a name that outlives
    // the loop.
    const Json parsed = Json::parse(text.toStdString());
    for (const auto& [key, value] : parsed.items())
        data.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    return data;
}
}  // namespace

class PaymentGatewayRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with checkoutOptions by the _data suffix, so the two must be renamed
    // together.
    void checkoutOptions_data();
    void checkoutOptions();
};

void PaymentGatewayRequestTest::checkoutOptions_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("options");

    // A fragment without outer braces, spliced into a session below. The spaces around the name
    // and phone are deliberate: the prefill must hold "Asha Rao" and "98765".
    const QString payer = R"("customer":{"name":" Asha Rao ","email":"asha@example.com","phone":" 98765 "})";
    // The amount stays in paise, 49900 in and 49900 out, and a session without a currency gets
    // INR. The upi_flow entry must not reach the options.
    QTest::newRow("order")
        << R"({"key_id":"rzp_test_1","subtitle":"Consultation with Dr Mehta","amount_paise":49900,"order_id":"order_A",)" + payer + "}"
        << "upi" << R"({"upi_flow":"qr"})"
        << R"({"key":"rzp_test_1","name":"Velmora","description":"Consultation with Dr Mehta","timeout":300,
               "prefill":{"contact":"98765","email":"asha@example.com","name":"Asha Rao"},
               "order_id":"order_A","amount":49900,"currency":"INR"})";
    QTest::newRow("order and subscription")
        << R"({"key_id":"k","order_id":"order_A","subscription_id":"sub_B","amount_paise":100,"currency":"USD"})"
        << "card" << "{}"
        << R"({"key":"k","name":"Velmora","description":"Complete your payment securely.","timeout":300,"prefill":{},
               "order_id":"order_A","amount":100,"currency":"USD","subscription_id":"sub_B"})";
    // Without an order id, a subscription drops both amount and currency, even though the session
    // has amount_paise 100.
    QTest::newRow("subscription only") << R"({"key_id":"k","subscription_id":"sub_B","amount_paise":100})" << "upi" << "{}"
                                       << R"({"key":"k","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"subscription_id":"sub_B"})";
    // 5000000000 is above the 32-bit limit of 2147483647, so this row fails if the amount is ever
    // narrowed to an int.
    QTest::newRow("amount only, heading when no subheading")
        << R"({"title":"Store order","subtitle":"","amount_paise":5000000000})" << "upi" << "{}"
        << R"({"key":"","name":"Velmora","description":"Store order","timeout":300,"prefill":{},
               "amount":5000000000,"currency":"INR"})";
    // The raw string keeps \t as two characters and the JSON parser turns them into a tab. All
    // whitespace leaves the number, while the name loses only its outer spaces.
    QTest::newRow("card number with spaces")
        << R"({"order_id":"order_A","amount_paise":100})" << "card"
        << R"({"name":"  Asha Rao ","number":"4111 1111\t1111 1111","expiry_month":"12","expiry_year":"29","cvv":"123"})"
        << R"({"key":"","name":"Velmora","description":"Complete your payment securely.","timeout":300,"prefill":{},
               "order_id":"order_A","amount":100,"currency":"INR","card[number]":"4111111111111111","card[name]":"Asha Rao",
               "card[expiry_month]":"12","card[expiry_year]":"29","card[cvv]":"123"})";
    QTest::newRow("card missing values sent empty") << "{}" << "card" << R"({"number":"4111111111111111"})"
                                                    << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR","card[number]":"4111111111111111","card[name]":"",
               "card[expiry_month]":"","card[expiry_year]":"","card[cvv]":""})";
    // The number decides whether any card entry is sent: once it is blank, the name and cvv given
    // here are dropped too.
    QTest::newRow("card with a blank number") << "{}" << "card" << R"({"name":"Asha","number":"  ","cvv":"123"})"
                                              << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR"})";
    QTest::newRow("empty prefill") << R"({"customer":{"name":"  ","email":"","phone":""}})" << "upi" << "{}"
                                   << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR"})";
    QTest::newRow("trimmed vpa") << "{}" << "upi" << R"({"upi_flow":"qr","vpa":"  asha@okbank "})"
                                 << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR","vpa":"asha@okbank"})";
    // A vpa of spaces counts as absent, so no "vpa":"" is sent.
    QTest::newRow("blank vpa") << "{}" << "upi" << R"({"vpa":"   "})"
                               << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR"})";
    QTest::newRow("bank") << "{}" << "netbanking" << R"({"bank":"HDFC"})"
                          << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR","bank":"HDFC"})";
    QTest::newRow("wallet") << "{}" << "wallet" << R"({"wallet":"amazonpay"})"
                            << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR","wallet":"amazonpay"})";
    QTest::newRow("cod adds nothing") << "{}" << "cod" << R"({"cod":"true","bank":"HDFC","vpa":"a@b"})"
                                      << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR"})";
    // The method selects which data is read, so leftovers from another form do no harm: upi
    // ignores both the bank and the card number.
    QTest::newRow("another method's data is ignored") << "{}" << "upi" << R"({"bank":"HDFC","number":"4111111111111111"})"
                                                      << R"({"key":"","name":"Velmora","description":"Complete your payment securely.",
               "timeout":300,"prefill":{},"amount":0,"currency":"INR"})";
}

void PaymentGatewayRequestTest::checkoutOptions() {
    QFETCH(QString, session);
    QFETCH(QString, method);
    QFETCH(QString, data);
    QFETCH(QString, options);
    const PaymentGatewayRequest request{
        PaymentSession::fromMap(Json::parse(session.toStdString()), QStringLiteral("http://api.test")), method,
        dataOf(data)};
    // The expected text is parsed and dumped as well, which removes the line breaks and
    // indentation of the raw strings before the comparison.
    const Json made = request.toNativeRazorpayOptions();
    // Compared as text, so the order of the options counts too.
    QCOMPARE(QString::fromStdString(made.dump()), QString::fromStdString(Json::parse(options.toStdString()).dump()));
}

QTEST_GUILESS_MAIN(PaymentGatewayRequestTest)
#include "payment_gateway_request_test.moc"
