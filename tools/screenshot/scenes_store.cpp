// The medicine store inside the patient portal: the catalogue with a cart (try --size 800x820
// too), the cart page, the cart sheet, a medicine's page and the wishlist.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"
#include "support/store_fixtures.h"

#include <QTest>

namespace {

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

PharmacyPage* pharmacyOf(QWidget* widget) {
    auto* portal = qobject_cast<PremiumPatientPortal*>(widget);
    return portal ? qobject_cast<PharmacyPage*>(portal->page(PremiumPatientPortal::Pharmacy)) : nullptr;
}

void showPage(QWidget* widget, int page) {
    if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(page);
    QTest::qWait(500);
}

}  // namespace

VELMORA_SCENE(.name = "store-catalogue",
              .description = "The store's catalogue with three lines in the cart and its floating cart bar",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Pharmacy); },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-cart", .description = "The portal's cart page with three lines and the order summary",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Cart); },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-cart-sheet", .description = "The cart sheet opened from the store's cart bar",
              .prepare = prepareStore, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      showPage(widget, PremiumPatientPortal::Pharmacy);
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
                      if (!page || page->state().products().empty()) return;
                      fireAndForget(page->openDetail(page->state().products().front()));
                      QTest::qWait(600);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "store-wishlist", .description = "The portal's wishlist page with three saved medicines",
              .prepare = prepareStore, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showPage(widget, PremiumPatientPortal::Wishlist); },
              .settleMs = 900);
