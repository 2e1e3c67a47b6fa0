// Scenes of the checkout dialog: each payment option open, a validation message, the failure
// banner, the wait for another provider's payment page and the success view. Render them wide
// (1280x820) and narrow (760x820): the price details move above the options below 900 pixels.

#include "core/app/async.h"
#include "core/widgets/secure_checkout_dialog.h"
#include "dialog_stage.h"
#include "scenes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// Registers checkout scenes that pair a payment session written as JSON with scripted server
// replies, then drive the resulting dialog from outside. signedIn sets up the account and the
// replies first, and a build lambda then turns one of the three sessions into a CheckoutStage. The
// interact lambdas get that stage back as a plain QWidget, so stageOf recovers it to reach the
// dialog and its state. The waits run the event loop, which lets replies and queued updates land
// before the next step or the picture.
Json medicinesSession() {
    return {{"title", "Medicine home delivery"},
            {"subtitle", "Prescription RX-2026-0142 • 3 medicines"},
            {"key_id", "rzp_test_local"},
            {"order_id", "order_scene01"},
            {"amount_paise", 124900},
            {"currency", "INR"},
            {"customer", {{"name", "Asha Rao"}, {"email", "asha@example.in"}, {"phone", "9123456780"}}},
            {"delivery", {{"address", "Flat 4B, Lake View Apartments, MG Road, Bengaluru 560001"}}},
            {"summary", Json::array({{{"label", "Medicines"}, {"amount", 1249}}, {{"label", "Delivery charges"}, {"amount", 0}}})},
            {"payment_link", "https://pay.example/hosted/scene01"},
            {"verification", {{"url", "/payments/local/verify"}}},
            {"failure", {{"url", "/payments/local/failed"}}}};
}

// Units differ inside a session: amount_paise counts paise, while summary rows are in rupees. Here
// 45000 paise are 450 rupees and the -50 row is a deduction of 50 rupees, just as the medicine
// session pairs 124900 with a row of 1249. This session also lists its payment_methods, and "cod"
// has to stay among them for the checkout_cod scene to find its radio button.
Json consultationSession() {
    return {{"title", "Online consultation booking"},
            {"subtitle", "Dr. Kavita Mehta • Thu 17 Dec, 10:30"},
            {"key_id", "rzp_test_local"},
            {"order_id", "order_scene02"},
            {"amount_paise", 45000},
            {"payment_methods", Json::array({"upi", "card", "netbanking", "wallet", "cod"})},
            {"line_items", Json::array({{{"name", "Video consultation"}}})},
            {"summary", Json::array({{{"label", "CareCoins redeemed"}, {"amount", -50}}})}};
}

// Unlike the other two sessions this one names a provider, which is what the checkout_page_wait
// scene depends on. 64000 paise are 640 rupees.
Json hostedSession() {
    return {{"provider", "cashfree"},
            {"title", "Store order"},
            {"subtitle", "2 items"},
            {"key_id", "cf_scene"},
            {"order_id", "cf_order_77"},
            {"amount_paise", 64000},
            {"payment_link", "https://pay.example/hosted/77"}};
}

// Keeps a typed pointer to the dialog it stages, so the scenes need no search for it.
class CheckoutStage : public DialogStage {
public:
    // The stage is sized from the dialog's static limits because the base class is constructed
    // before the dialog exists. The server's base URL goes in with the map, whose verify and
    // failure entries are bare paths such as /payments/local/verify. Passing std::nullopt for
    // backLabel means no label, which differs from leaving the argument out and getting "Back to
    // cart".
    CheckoutStage(TestServices& env, const Json& map, std::optional<QString> backLabel = QStringLiteral("Back to cart"))
        : DialogStage({InAppCustomCheckoutDialog::kMaxWidth, InAppCustomCheckoutDialog::kMaxHeight}) {
        dialog = new InAppCustomCheckoutDialog(env.services(), PaymentSession::fromMap(map, env.server.baseUrl()),
                                               std::move(backLabel), this);
        place(dialog);
    }
    // A raw pointer that scenes use without a null check, so it serves only while the dialog is
    // alive.
    InAppCustomCheckoutDialog* dialog;
};

// The status reply says paid is false, so a status check finds no payment; the failure banner
// scene relies on that. The wildcard answers the POST calls below /payments/, verification and
// failure reports included, with an empty object.
void signedIn(TestServices& env) {
    env.signInAs({{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
    env.server.on("GET", "/payments/status", FakeReply::json({{"paid", false}}));
    env.server.on("POST", "/payments/*", FakeReply::json(Json::object()));
}

// The cast is unchecked and holds because the build lambdas in these scenes return a
// CheckoutStage. CheckoutStage has no Q_OBJECT macro, so qobject_cast could not be used in its
// place.
CheckoutStage* stageOf(QWidget* w) { return static_cast<CheckoutStage*>(w); }

// The option's key completes the object name: "card" finds methodRadio_card. The result is used
// without a null check, so the session must offer that method.
void choose(QWidget* w, const char* method) {
    stageOf(w)->dialog->findChild<QRadioButton*>(QStringLiteral("methodRadio_") + QLatin1String(method))->click();
    QTest::qWait(100);
}

// Sends real key events one character at a time, so the fields' own input handling runs as it
// would for a user. The card option has to be chosen first.
void typeCard(QWidget* w, const QString& number, const QString& name, const QString& expiry, const QString& cvv) {
    InAppCustomCheckoutDialog* d = stageOf(w)->dialog;
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("cardNumberField")), number);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("cardNameField")), name);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("cardExpiryField")), expiry);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("cardCvvField")), cvv);
}

}  // namespace

VELMORA_SCENE(.name = "checkout_upi",
              .description = "Checkout: a medicine delivery paid by UPI, free delivery and the address in the price details",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); });

VELMORA_SCENE(.name = "checkout_card",
              .description = "Checkout: the card form filled in (number grouped, expiry, hidden CVV)",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices&) {
                      choose(w, "card");
                      // Card number and expiry go in as bare digits; the grouping in the picture
                      // comes from the fields.
                      typeCard(w, QStringLiteral("4111111111111111"), QStringLiteral("asha rao"), QStringLiteral("1229"),
                               QStringLiteral("123"));
                  });

VELMORA_SCENE(.name = "checkout_card_invalid",
              .description = "Checkout: paying with an 11-digit card number shows the validation message",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices&) {
                      choose(w, "card");
                      // Eleven digits instead of sixteen, with the other three values as in the
                      // checkout_card scene, so the number is what the message is about.
                      typeCard(w, QStringLiteral("41111111111"), QStringLiteral("asha rao"), QStringLiteral("1229"), QStringLiteral("123"));
                      stageOf(w)->dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutPayButton"))->click();
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "checkout_netbanking",
              .description = "Checkout: net banking with ICICI chosen on its tile",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices&) {
                      choose(w, "netbanking");
                      stageOf(w)->dialog->findChild<QAbstractButton*>(QStringLiteral("bankTile_ICIC"))->click();
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "checkout_wallet",
              .description = "Checkout: digital wallets with Paytm chosen",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices&) {
                      choose(w, "wallet");
                      // Sets the wallet on the dialog's state instead of clicking a control; the
                      // wait after it lets the view catch up.
                      stageOf(w)->dialog->state().setWalletCode(QStringLiteral("paytm"));
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "checkout_cod",
              .description = "Checkout: a consultation with a CareCoins row and the pay-at-clinic option open",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, consultationSession(), std::nullopt); },
              .interact = [](QWidget* w, TestServices&) { choose(w, "cod"); });

VELMORA_SCENE(.name = "checkout_banner",
              .description = "Checkout: back from the hosted payment page without a payment: the failure banner",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices& env) {
                      stageOf(w)->dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutHostedLinkButton"))->click();
                      // With polling stopped, no timer tick can interfere, and the resume notice
                      // below is what makes the dialog look at the payment again.
                      stageOf(w)->dialog->state().pollTimer()->stop();
                      env.lifecycle->notifyResumed();
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "checkout_page_wait",
              .description = "Checkout: waiting for another provider's payment page, with \"I have closed the payment page\"",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, hostedSession(), std::nullopt); },
              .interact =
                  [](QWidget* w, TestServices& env) {
                      stageOf(w)->dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutPayButton"))->click();
                      QTest::qWait(100);
                      // The wait above gives the click time to create the gateway that last()
                      // returns. The page wait is reached through this reported failure, not
                      // opened directly.
                      env.gateways.last()->fail(GatewayEvents::Error{GatewayEvents::kPaymentFailed, QStringLiteral("Declined"), {}});
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "checkout_success",
              .description = "Checkout: the success view after the server confirmed the payment",
              .prepare = signedIn,
              .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env, medicinesSession()); },
              .interact =
                  [](QWidget* w, TestServices& env) {
                      // Long enough that the dialog is still there when the picture is taken.
                      env.services().get<TimerIntervals>().setScale(100);
                      // Goes straight to the success step without a gateway. The lambda cannot
                      // await the task, so it is started and left to run during the wait below.
                      // The timer scale has to be set before this, since the step may start
                      // timers.
                      fireAndForget(stageOf(w)->dialog->state().completePaymentSuccess());
                      QTest::qWait(200);
                  });
