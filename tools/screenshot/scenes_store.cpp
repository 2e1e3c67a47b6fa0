// The medicine store inside the patient portal: the catalogue with a cart (try --size 800x820
// too), the cart page, the cart sheet, a medicine's page and the wishlist.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "dialog_stage.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/address_editor_dialog.h"
#include "features/patient_portal/store/checkout_dialog.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"
#include "support/store_fixtures.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Pictures of the patient's medicine store are set up here: a prepare function signs the patient
// in and scripts the server's replies, a build function makes either the whole portal or a stage
// holding one dialog, and an interact callback brings it to the state to be shown. The replies and
// the kept cart have to be in place before the widget is built, because CheckoutStage already
// loads its data in its constructor. The portal scenes share one setup and differ in the page they
// select and what they open on it. Waits between steps let the event loop deliver replies and
// finish layouts.
void prepareStore(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    fixtures::scriptStore(env.server);
    env.services().get<TimerIntervals>().setScale(1.0);
    // A cart kept from an earlier run: three lines in the patient's order.
    env.services().get<PreferenceStore>().setText(QString::fromLatin1(StoreRecords::kCartKey),
                                                  QStringLiteral("{\"m-01\":2,\"m-11\":1,\"m-23\":1}"));
}

QWidget* buildPortal(TestServices& env) { return new PremiumPatientPortal(env.services()); }

// Null comes back both when the widget is no portal and when the portal's page at that index is of
// another type, so callers test the result before opening a sheet or a medicine on it.
PharmacyPage* pharmacyOf(QWidget* widget) {
    auto* portal = qobject_cast<PremiumPatientPortal*>(widget);
    return portal ? qobject_cast<PharmacyPage*>(portal->page(PremiumPatientPortal::Pharmacy)) : nullptr;
}

// Selecting a page is followed by half a second of running the event loop, so that replies the
// page waits for can arrive before the caller looks at its contents. A widget that is no portal is
// left as it is, but the wait still passes.
void showPage(QWidget* widget, int page) {
    if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(page);
    QTest::qWait(500);
}

// A quote as the platform works it out: free delivery from ₹499, CARE10 a tenth off, coins up to
// the balance; enough for the summary to show every row.
FakeReply quoteReply(const RecordedRequest& request) {
    const Json body = request.json();
    // Both sums grow by price times quantity. Two packs with an MRP of 250 and a sale price of 200
    // add 400 to the subtotal and 100 to the MRP discount, which is reported for display and is
    // not taken off the total again.
    double subtotal = 0, mrpOff = 0;
    for (const Json& item : json::at(body, "items")) {
        const Json m = fixtures::storeMedicine(json::text(json::at(item, "medicine_id")));
        const double q = double(json::integer(item, "quantity"));
        subtotal += json::number(m, "sale_price") * q;
        mrpOff += (json::number(m, "mrp") - json::number(m, "sale_price")) * q;
    }
    // The match is exact and case sensitive. Any other code, CARE50 included, is quoted with no
    // voucher and a null coupon_code.
    const bool care10 = json::str(body, "coupon_code") == QLatin1String("CARE10");
    // Multiplying by 10, rounding and dividing by 100 gives a tenth to the nearest paisa: 333.33
    // becomes 3333.3, then 3333, then 33.33.
    const double voucher = care10 ? std::round(subtotal * 10.0) / 100.0 : 0.0;
    const double coins = double(std::min<qint64>(json::integer(body, "coins_to_redeem"), 120));
    // With a subtotal of 550, CARE10 and 150 coins asked for, the voucher is 55, the coins stop at
    // 120 and goods come to 375. The prices include a 12% tax, so 375 splits into 334.82 taxable
    // and 40.18 GST, which add up to 375 again.
    const double goods = subtotal - voucher - coins;
    // The threshold looks at the subtotal before voucher and coins, so an order of 520 that CARE10
    // brings down to 468 still ships free.
    const double delivery = subtotal >= 499 ? 0 : 40;
    return FakeReply::json(Json{{"subtotal_amount", subtotal}, {"mrp_discount_amount", mrpOff}, {"coupon_discount_amount", voucher},
                                {"coupon_code", care10 ? Json("CARE10") : Json(nullptr)}, {"coin_discount_amount", coins},
                                {"delivery_fee", delivery}, {"taxable_amount", std::round(goods / 1.12 * 100) / 100},
                                {"gst_amount", std::round((goods - goods / 1.12) * 100) / 100}, {"total_amount", goods + delivery},
                                {"estimated_delivery_on", "2026-12-23"}});
}

// Shows the checkout dialog without a portal around it. The stage therefore supplies what the
// dialog's state needs: the three revision counters, the navigation that points at them, and a
// PharmacyState that has finished its start.
class CheckoutStage : public DialogStage {
public:
    explicit CheckoutStage(TestServices& env) : DialogStage(QSize(1120, 840)) {
        // The pointers are filled in before navigation_ is handed to the state, which would
        // otherwise be built with counters missing.
        navigation_.cartRev = &cartRev_;
        navigation_.ordersRev = &ordersRev_;
        navigation_.wishlistRev = &wishlistRev_;
        state_ = new PharmacyState(env.services(), navigation_, this);
        // Start runs to its end here, so the dialog is built on a state whose loading is over and
        // not on one still empty.
        runTaskBlocking(state_->start());
        place(new CheckoutDialog(env.services(), *state_, this));
    }

private:
    // QCoro::waitFor runs a nested event loop until the task ends; this lets a constructor, which
    // cannot co_await, wait for one. The task is moved because it cannot be copied.
    static void runTaskBlocking(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
    RevisionCounter cartRev_, ordersRev_, wishlistRev_;
    PortalNavigation navigation_;
    PharmacyState* state_ = nullptr;
};

class AddressEditorStage : public DialogStage {
public:
    explicit AddressEditorStage(TestServices& env) : DialogStage(QSize(740, 780)) {
        resize(1280, 820);   // the editor sizes its fields by the window it opens over
        // std::nullopt stands for no existing address, so the form opens without one to edit.
        place(new AddressEditorDialog(env.services(), std::nullopt, this));
    }
};

void prepareCheckout(TestServices& env) {
    prepareStore(env);
    env.server.on("GET", QStringLiteral("/store/vouchers"),
                  FakeReply::json(Json::array({Json{{"code", "CARE50"}, {"description", "Flat ₹50 OFF on orders ₹299+"}},
                                               Json{{"code", "CARE10"}, {"description", "10% OFF on orders ₹499+"}}})));
    // The quote is passed as a function, not a fixed reply, so each request is priced from its own
    // items, coupon and coins. Applying a voucher thus changes the amounts in the summary.
    env.server.on("POST", QStringLiteral("/store/checkout/quote"), &quoteReply);
}

void prepareEditor(TestServices& env) {
    env.signInAs(fixtures::patient());
    // A hundredth of the usual intervals lets a delayed lookup run well within the scene's short
    // wait after typing.
    env.services().get<TimerIntervals>().setScale(0.01);
    env.server.on("GET", QStringLiteral("/online/patient/addresses/map-autocomplete"),
                  FakeReply::json(Json{{"suggestions", Json::array({Json{{"place_id", "a"}, {"description", "Indiranagar, Bengaluru, Karnataka"}},
                                                                    Json{{"place_id", "b"}, {"description", "Indiranagar 2nd Stage, Bengaluru"}},
                                                                    Json{{"place_id", "c"}, {"description", "Indira Nagar, Lucknow, Uttar Pradesh"}}})}}));
}

}  // namespace

VELMORA_SCENE(.name = "store-checkout", .description = "The store checkout with the default address and the voucher CARE10 applied",
              .prepare = prepareCheckout, .build = [](TestServices& env) -> QWidget* { return new CheckoutStage(env); },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      QTest::qWait(300);
                      // The code is given in lower case while quoteReply accepts only CARE10, so
                      // the discount shows only when the code reaches the server in capitals.
                      if (auto* dialog = widget->findChild<CheckoutDialog*>()) fireAndForget(dialog->applyCoupon(QStringLiteral("care10")));
                      QTest::qWait(400);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-address-editor", .description = "The address editor with suggestions for a typed area",
              .prepare = prepareEditor, .build = [](TestServices& env) -> QWidget* { return new AddressEditorStage(env); },
              .interact =
                  [](QWidget* widget, TestServices&) {
                      auto* dialog = widget->findChild<AddressEditorDialog*>();
                      if (!dialog) return;
                      dialog->field(QStringLiteral("recipient_name"))->setText(QStringLiteral("Asha Rao"));
                      dialog->field(QStringLiteral("phone"))->setText(QStringLiteral("9876543210"));
                      dialog->searchField()->setFocus();
                      // Typed keys make the line edit emit textEdited as for a user, which setText
                      // does not. The suggestions are a fixed reply, so the text has only to set
                      // off a lookup.
                      QTest::keyClicks(dialog->searchField(), QStringLiteral("Indira"));
                      QTest::qWait(400);
                  },
              .settleMs = 700);

VELMORA_SCENE(.name = "store-catalogue",
              .description = "The store's catalogue with three lines in the cart and its floating cart bar",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Pharmacy); },
              .settleMs = 900);

// The three lines come from the cart that prepareStore wrote to the preferences; the scene itself
// adds nothing.
VELMORA_SCENE(.name = "store-cart", .description = "The portal's cart page with three lines and the order summary",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Cart); },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-cart-sheet", .description = "The cart sheet opened from the store's cart bar",
              .prepare = prepareStore, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      showPage(widget, PremiumPatientPortal::Pharmacy);
                      // The sheet's task is started without being awaited, so the callback can
                      // return while the sheet stays open for the picture.
                      if (PharmacyPage* page = pharmacyOf(widget)) fireAndForget(page->openCartSheet());
                      QTest::qWait(400);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-detail", .description = "A medicine's page with its gallery, stepper and texts",
              .prepare = prepareStore, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      showPage(widget, PremiumPatientPortal::Pharmacy);
                      PharmacyPage* page = pharmacyOf(widget);
                      // Calling front() on an empty list is undefined, so a catalogue that has not
                      // loaded leaves the picture at the store page.
                      if (!page || page->state().products().empty()) return;
                      fireAndForget(page->openDetail(page->state().products().front()));
                      QTest::qWait(600);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-wishlist", .description = "The portal's wishlist page with three saved medicines",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Wishlist); },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-addresses", .description = "The portal's saved delivery addresses, the default one marked",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Addresses); },
              .settleMs = 700);
