/*
 * Covers the checkout dialog from its text helpers up to whole payments. The helpers that build
 * summary rows, button labels, option cards and formatted card fields are pure functions and run
 * from data tables. The other tests build the dialog on TestServices, whose fake server and
 * gateways take the place of the network, and operate it by object name with clicks and keys. They
 * follow its state from choosing a method through busy or processing to an outcome, and check
 * which requests reached the server on the way.
 */
#include "core/widgets/secure_checkout_dialog.h"

#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/test_services.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace CheckoutViews;

namespace {

// Builds a session from the JSON a server would send. The default base address is for tests that
// make no request, while the dialog tests pass the fake server's address.
PaymentSession session(const std::string& map, const QString& base = QStringLiteral("http://api.test")) {
    return PaymentSession::fromMap(Json::parse(map), base);
}

// Joins the parts of a row with " | " and adds "green" for highlighted rows, so the tables can
// state text and colour in one string.
QStringList shownRows(const PaymentSession& s) {
    QStringList out;
    for (const SummaryLine& line : summaryRows(s)) out << line.label + QStringLiteral(" | ") + line.value + (line.green ? QStringLiteral(" | green") : QString());
    return out;
}

// Types text into a field key by key, as the customer would.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

}  // namespace

class SecureCheckoutDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryRows_data();
    void summaryRows();
    void payButtonLabelByState_data();
    void payButtonLabelByState();
    void cardNumberFormatter_data();
    void cardNumberFormatter();
    void expiryFormatter_data();
    void expiryFormatter();
    void optionCardsFollowTheSession_data();
    void optionCardsFollowTheSession();
    void dropDownsShowTheirFallback();
    void cardFieldsFormatAsTypedAndAreClearedOnClose();
    void arrowsMoveTheMethodAndReturnPays();
    void escapeClosesOnlyWhileTheCloseButtonIsUsable();
    void bannerBackButtonReturnsItsOutcome_data();
    void bannerBackButtonReturnsItsOutcome();
    void layoutFollowsTheWidth();
};

void SecureCheckoutDialogTest::summaryRows_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QStringList>("rows");
    // The amount payable is 45000 paise, or INR 450.00, after 50 rupees in coins. The fee row
    // shows the price before the discount, 450 + 50 = INR 500.00.
    QTest::newRow("consultation with coins")
        << R"({"title":"Online consultation","amount_paise":45000,"summary":[{"label":"CareCoins used","amount":-50}]})"
        << QStringList{"Doctor Consultation Fee | INR 500.00", "CareCoins Discount | - INR 50.00 | green",
                       "Taxes & Clinical Platform Fee | Included"};
    // There is no title here, so the line item's name alone has to mark the session as a
    // consultation. Without coins the fee equals the amount payable.
    QTest::newRow("consultation by its line") << R"({"amount_paise":45000,"line_items":[{"name":"Video Consultation"}]})"
                                              << QStringList{"Doctor Consultation Fee | INR 450.00", "Taxes & Clinical Platform Fee | Included"};
    // A delivery amount of zero still gets a row and reads FREE in green. An absent delivery line
    // gives no row, as the plain order shows.
    QTest::newRow("free delivery") << R"({"title":"Medicines","amount_paise":49900,"summary":[{"label":"Delivery fee","amount":0}]})"
                                   << QStringList{"Delivery Charges | FREE | green", "Taxes & GST | Included in Price"};
    // Summary amounts are in rupees while amount_paise is in paise, so 40.5 becomes INR 40.50 with
    // no division by 100.
    QTest::newRow("paid delivery") << R"({"title":"Medicines","amount_paise":49900,"summary":[{"label":"Delivery","amount":40.5}]})"
                                   << QStringList{"Delivery Charges | INR 40.50", "Taxes & GST | Included in Price"};
    QTest::newRow("plain order") << R"({"title":"Store order","amount_paise":49900})" << QStringList{"Taxes & GST | Included in Price"};
}

void SecureCheckoutDialogTest::summaryRows() {
    QFETCH(QString, map);
    QFETCH(QStringList, rows);
    QCOMPARE(shownRows(session(map.toStdString())), rows);
}

void SecureCheckoutDialogTest::payButtonLabelByState_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("processing");
    QTest::addColumn<QString>("label");
    QTest::newRow("choosing") << false << false << "Pay INR 499.00 Securely";
    QTest::newRow("busy") << true << false << "Processing Secure Payment…";
    QTest::newRow("processing") << false << true << "Verifying VidaRud Authorization…";
    // The two flags can be set together, and processing then wins over busy.
    QTest::newRow("both") << true << true << "Verifying VidaRud Authorization…";
}

void SecureCheckoutDialogTest::payButtonLabelByState() {
    QFETCH(bool, busy);
    QFETCH(bool, processing);
    QFETCH(QString, label);
    // 49900 paise divide to 499.00. amountText() writes the currency code, while rupeeText() below
    // writes the sign.
    QCOMPARE(payButtonLabel(busy, processing, amountText(49900, QStringLiteral("INR"))), label);
    QCOMPARE(rupeeText(49900), QStringLiteral("₹499.00"));
}

void SecureCheckoutDialogTest::cardNumberFormatter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("four") << "4111" << "4111";
    // The space comes with the fifth digit and not after the fourth, so a full group has no
    // trailing blank.
    QTest::newRow("five") << "41111" << "4111 1";
    QTest::newRow("sixteen") << "4111111111111111" << "4111 1111 1111 1111";
    // Old spaces are dropped before grouping, so "41 11111" is read as 4111111 and comes out as
    // "4111 111". This keeps the groups right after an edit in the middle.
    QTest::newRow("spaces moved") << "41 11111" << "4111 111";
    // The formatter itself doesn't cut at sixteen digits. The limit seen in the dialog test
    // further down is applied outside format().
    QTest::newRow("nineteen") << "4111111111111111123" << "4111 1111 1111 1111 123";
}

void SecureCheckoutDialogTest::cardNumberFormatter() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(CardNumberFormatter::format(typed), shown);
}

void SecureCheckoutDialogTest::expiryFormatter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two") << "12" << "12";
    // The slash waits for the third digit. If "12" became "12/" at once, backspacing over the
    // slash would put it straight back.
    QTest::newRow("three") << "122" << "12/2";
    QTest::newRow("four") << "1225" << "12/25";
    // The digits 1225 are taken out first and the slash is placed again after the second one.
    QTest::newRow("slash moved") << "1/225" << "12/25";
}

void SecureCheckoutDialogTest::expiryFormatter() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(ExpiryFormatter::format(typed), shown);
}

void SecureCheckoutDialogTest::optionCardsFollowTheSession_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QStringList>("titles");
    const QStringList four{"UPI (Instant & Free)", "Credit / Debit / ATM Card", "Net Banking", "Digital Wallets"};
    // The session lists just "upi", yet all four online methods appear: payment_methods doesn't
    // narrow them.
    QTest::newRow("four") << R"({"payment_methods":["upi"]})" << four;
    // "cod" adds a fifth card at the end, and the session's title decides whether it speaks of a
    // clinic or of delivery.
    QTest::newRow("cod for a consultation") << R"({"title":"Book Consultation","payment_methods":["upi","cod"]})"
                                            << (four + QStringList{"Pay at Clinic / Appointment"});
    QTest::newRow("cod for an order") << R"({"title":"Store order","payment_methods":["cod"]})"
                                      << (four + QStringList{"Cash on Delivery (COD)"});
}

void SecureCheckoutDialogTest::optionCardsFollowTheSession() {
    QFETCH(QString, map);
    QFETCH(QStringList, titles);
    QStringList shown;
    for (const OptionCard& card : optionCards(session(map.toStdString()))) shown << card.title;
    QCOMPARE(shown, titles);
}

void SecureCheckoutDialogTest::dropDownsShowTheirFallback() {
    // A code found in the list is kept. An unknown one is replaced by the third argument, so a
    // drop-down does not end up without a selection.
    QCOMPARE(shownCode(allBanks(), QStringLiteral("BARB"), QStringLiteral("HDFC")), QStringLiteral("BARB"));
    QCOMPARE(shownCode(allBanks(), QStringLiteral("XXXX"), QStringLiteral("HDFC")), QStringLiteral("HDFC"));
    QCOMPARE(shownCode(wallets(), QStringLiteral("nope"), QStringLiteral("amazonpay")), QStringLiteral("amazonpay"));
    QCOMPARE(allBanks().size(), size_t(16));
    QCOMPARE(popularBanks().size(), size_t(6));
    QCOMPARE(wallets().size(), size_t(7));
}

void SecureCheckoutDialogTest::cardFieldsFormatAsTypedAndAreClearedOnClose() {
    TestServices env;
    // Opened with show() and kept through a pointer, so its fields, state and outcome can still be
    // read after it has closed. The test deletes it at the end.
    auto* dialog = new InAppCustomCheckoutDialog(env.services(), session(R"({"key_id":"rzp_1"})", env.server.baseUrl()), std::nullopt);
    dialog->show();
    // The card fields become visible once this method is chosen, and typing has to wait for that.
    dialog->findChild<QRadioButton*>(QStringLiteral("methodRadio_card"))->click();
    QCOMPARE(dialog->state().method(), QStringLiteral("card"));
    auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("cardNumberField"));
    auto* expiry = dialog->findChild<QLineEdit*>(QStringLiteral("cardExpiryField"));
    auto* cvv = dialog->findChild<QLineEdit*>(QStringLiteral("cardCvvField"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("cardNameField"));
    QVERIFY(number->isVisible());
    // Seventeen digits with one letter among them. The x is dropped and the final 2 is refused,
    // leaving sixteen digits in four groups.
    typeInto(number, QStringLiteral("41111111x111111112"));
    QCOMPARE(number->text(), QStringLiteral("4111 1111 1111 1111"));  // a seventeenth digit does not fit
    typeInto(expiry, QStringLiteral("1225"));
    QCOMPARE(expiry->text(), QStringLiteral("12/25"));
    // The three backspaces give "12/2", then "12" as the slash goes along with the digit, then
    // "1". Typing 2 and 5 after that makes "12" and "12/5".
    QTest::keyClick(expiry, Qt::Key_Backspace);
    QTest::keyClick(expiry, Qt::Key_Backspace);
    QTest::keyClick(expiry, Qt::Key_Backspace);
    QTest::keyClicks(expiry, QStringLiteral("25"));
    QCOMPARE(expiry->text(), QStringLiteral("12/5"));
    // The fifth digit is refused, so the field holds at most four.
    typeInto(cvv, QStringLiteral("12345"));
    QCOMPARE(cvv->text(), QStringLiteral("1234"));
    QCOMPARE(cvv->echoMode(), QLineEdit::Password);
    typeInto(name, QStringLiteral("asha rao"));
    QCOMPARE(name->text(), QStringLiteral("Asha Rao"));
    // The state keeps the number as displayed, spaces included.
    QCOMPARE(dialog->state().card().number, QStringLiteral("4111 1111 1111 1111"));

    // Answers a POST to any path, so a request sent while closing would get a reply.
    env.server.on("POST", QStringLiteral("/*"), FakeReply::json(Json::object()));
    dialog->findChild<QToolButton*>(QStringLiteral("checkoutCloseButton"))->click();
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }));
    // Card data has to be gone from the widgets and from the state once the dialog closes, even
    // though both objects still exist here.
    for (QLineEdit* field : {number, expiry, cvv, name}) QVERIFY(field->text().isEmpty());
    QVERIFY(dialog->state().card().number.isEmpty());
    QCOMPARE(*dialog->outcome(), PaymentOutcome::cancelledOutcome());
    delete dialog;
}

void SecureCheckoutDialogTest::arrowsMoveTheMethodAndReturnPays() {
    TestServices env;
    auto* dialog = new InAppCustomCheckoutDialog(env.services(), session(R"({"key_id":"rzp_1","order_id":"order_1"})", env.server.baseUrl()),
                                                 std::nullopt);
    dialog->show();
    // Focus and key handling need the active window, and focusWidget() below would be null without
    // it.
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
    auto* upi = dialog->findChild<QRadioButton*>(QStringLiteral("methodRadio_upi"));
    upi->setFocus();
    QTest::keyClick(upi, Qt::Key_Down);
    QCOMPARE(dialog->state().method(), QStringLiteral("card"));
    // The arrow moved both the selection and the focus, so the next key goes to whichever radio
    // button has the focus now and not to upi.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(dialog->state().method(), QStringLiteral("upi"));
    // Return pays in the choosing state.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // last() is null until a gateway has been created, so it is tested before opened is read.
    QVERIFY(waitUntil([&] { return env.gateways.last() && !env.gateways.last()->opened.empty(); }));
    // At this point the dialog is busy but not yet processing, which is why the button shows the
    // first of the two waiting texts.
    QVERIFY(dialog->state().busy());
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("checkoutPayButton"))->text(), QStringLiteral("Processing Secure Payment…"));
    QVERIFY(!dialog->findChild<QToolButton*>(QStringLiteral("checkoutCloseButton"))->isEnabled());
    delete dialog;
}

void SecureCheckoutDialogTest::escapeClosesOnlyWhileTheCloseButtonIsUsable() {
    TestServices env;
    env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
    auto* dialog = new InAppCustomCheckoutDialog(
        env.services(),
        session(R"({"key_id":"rzp_1","order_id":"order_1","failure":{"url":"/payments/failed"},"payment_link":"https://pay.example/1"})",
                env.server.baseUrl()),
        std::nullopt);
    dialog->show();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
    // Opening the hosted page moves the state to processing without the in-app gateway.
    dialog->findChild<QPushButton*>(QStringLiteral("checkoutHostedLinkButton"))->click();
    QVERIFY(dialog->state().processing());
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Gives a wrongly started close or report time to happen before the checks that neither did.
    QTest::qWait(20);
    QVERIFY(dialog->isVisible());
    QCOMPARE(env.server.count("POST", QStringLiteral("/payments/failed")), 0);
    // Returns to the choosing state, where Escape works again. The same key now closes the dialog
    // and sends exactly one failure report.
    dialog->state().retryPayment();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }));
    QCOMPARE(env.server.count("POST", QStringLiteral("/payments/failed")), 1);
    delete dialog;
}

void SecureCheckoutDialogTest::bannerBackButtonReturnsItsOutcome_data() {
    QTest::addColumn<QString>("backLabel");
    QTest::addColumn<QString>("shown");
    QTest::newRow("caller's label") << "Back to cart" << "Back to cart";
    // An empty label is passed on as nullopt, which makes the dialog fall back to its own wording.
    QTest::newRow("none") << "" << "Go back to cart";
}

void SecureCheckoutDialogTest::bannerBackButtonReturnsItsOutcome() {
    QFETCH(QString, backLabel);
    QFETCH(QString, shown);
    TestServices env;
    env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
    // The status request made on resume learns that nothing was paid, and this brings up the
    // banner instead of a success.
    env.server.on("GET", QStringLiteral("/payments/status"), FakeReply::json({{"paid", false}}));
    QWidget window;
    window.show();
    const PaymentSession s = session(
        R"({"key_id":"rzp_1","order_id":"order_1","failure":{"url":"/payments/failed"},"payment_link":"https://pay.example/1"})",
        env.server.baseUrl());
    // The task runs up to the open dialog and stays pending there. It is kept in a variable so
    // that runTask() can collect its result after the click.
    auto task = showInAppRazorpayCheckout(&window, env.services(),
                                          backLabel.isEmpty() ? std::nullopt : std::optional<QString>(backLabel), s);
    QDialog* dialog = nullptr;
    // The task gives no access to its dialog, so the test looks it up by object name until it has
    // opened.
    QVERIFY(waitUntil([&] { return (dialog = openDialogNamed(QStringLiteral("secureCheckoutDialog"))) != nullptr; }));
    dialog->findChild<QPushButton*>(QStringLiteral("checkoutHostedLinkButton"))->click();
    // Stands in for the customer coming back from the hosted page, which triggers the status
    // check.
    env.lifecycle->notifyResumed();
    auto* banner = dialog->findChild<QWidget*>(QStringLiteral("checkoutBanner"));
    QVERIFY(waitUntil([&] { return banner->isVisible(); }));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("checkoutBannerText"))->text(), QString::fromUtf8(kBannerText));
    auto* back = dialog->findChild<QPushButton*>(QStringLiteral("checkoutBackButton"));
    QCOMPARE(back->text(), shown);
    back->click();
    const auto outcome = runTask(std::move(task));
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.value->message, QStringLiteral("Payment cancelled by user."));
    // Both flags are false: going back from the banner is reported as a failed payment with a
    // message, not as the cancelled outcome.
    QVERIFY(!outcome.value->success && !outcome.value->cancelled);
    const auto reports = env.server.requests("POST", QStringLiteral("/payments/failed"));
    // Opening the link, resuming and going back must together produce one report.
    QCOMPARE(reports.size(), 1);
    // The reason has fixed wording. It says "Go back to cart" in both rows, even where the button
    // shows the caller's "Back to cart".
    QCOMPARE(QString::fromStdString(reports[0].json()["reason"].get<std::string>()),
             QStringLiteral("Customer closed tab and clicked Go back to cart."));
}

void SecureCheckoutDialogTest::layoutFollowsTheWidth() {
    TestServices env;
    InAppCustomCheckoutDialog dialog(env.services(), session(R"({"key_id":"rzp_1"})", env.server.baseUrl()), std::nullopt);
    dialog.resize(1000, 700);
    dialog.show();
    // 1000 pixels is wide enough for two columns and 700 is not, so the switch lies somewhere
    // between them.
    QVERIFY(dialog.sideBySide());
    dialog.resize(700, 700);
    QVERIFY(waitUntil([&] { return !dialog.sideBySide(); }));
    auto* summary = dialog.findChild<QWidget*>(QStringLiteral("checkoutSummary"));
    auto* options = dialog.findChild<QWidget*>(QStringLiteral("checkoutOptions"));
    // Child geometry settles after the layout has run, hence the wait. Once stacked, the summary
    // must end above the point where the options start.
    QVERIFY(waitUntil([&] { return summary->geometry().bottom() < options->geometry().top(); }));
}

QTEST_MAIN(SecureCheckoutDialogTest)
#include "secure_checkout_dialog_test.moc"
