// Scenes of the medical-store console (the catalogue, the product editor, orders with the dispatch
// dialog, "Store & Delivery", the repertory browser, the registry) and of the platform console's
// home-delivery queue.

#include "features/admin/medical_admin_screen.h"
#include "features/admin/platform_admin_screen.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/admin_fixtures.h"

#include <QPushButton>
#include <QComboBox>
#include <QTabBar>
#include <QTest>

namespace {

// Two admin consoles are driven to the states worth a picture: the medical store's own and the
// platform's. storeServer and queueServer each script the replies for one console and sign in the
// matching account, so a scene has to pair its setup with the right screen. The interact callbacks
// then switch to a tab, let the event loop run where a list has to fill, and choose a row or press
// a button found by its object name. They cast the widget without a check, relying on the build
// function given beside them.
void storeServer(TestServices& env) {
    env.server.on("GET", QStringLiteral("/store/admin/medicines"), FakeReply::json(AdminFixtures::products()));
    env.server.on("GET", QStringLiteral("/store/admin/orders"), FakeReply::json(AdminFixtures::orders()));
    env.server.on("GET", QStringLiteral("/store/admin/settings"), FakeReply::json(AdminFixtures::storeSettings()));
    env.server.on("GET", QStringLiteral("/store/admin/coupons"), FakeReply::json(AdminFixtures::coupons()));
    env.server.on("GET", QStringLiteral("/rewards/admin/config"),
                  FakeReply::json({{"consultation_reward_percent", 5.0}, {"consultation_min_fee_threshold", 750.0}, {"store_reward_percent", 10.0},
                                   {"store_min_order_threshold", 299.0}, {"social_story_share_coins", 50}, {"referral_bonus_coins", 50}}));
    env.server.on("GET", QStringLiteral("/platform-admin/clinical/complaints"), FakeReply::json(AdminFixtures::complaints()));
    env.server.on("GET", QStringLiteral("/platform-admin/clinical/rubrics"), FakeReply::json(AdminFixtures::rubricResults()));
    env.signInAs(AdminFixtures::storeAdmin());
}

// The screen is made without a parent, so whoever calls the build function takes it over.
QWidget* storeConsole(TestServices& env) { return new MedicalAdminScreen(env.services()); }

// Four prescriptions cover different stages of the queue: awaiting a quote, quoted and unpaid,
// quoted and paid, and shipped. The first carries the fullest details because the queue scene
// chooses row 0. Fields are left out on purpose of variety: its second medicine has no dosage or
// quantity, and rx2 has no payment_status, so the view also has to cope with absent keys.
Json queue() {
    return Json::array({
        {{"id", "rx1"}, {"patient_name", "Asha Rao"}, {"patient_phone", "9876543210"}, {"patient_email", "asha@mail.in"},
         {"doctor_name", "Kavya Menon"}, {"doctor_qualification", "BHMS, MD"},
         {"medicines", Json::array({{{"original_name", "Natrum Muriaticum"}, {"potency", "200C"}, {"dosage", "4 pills twice daily"}, {"quantity", "2 vials"}},
                                    {{"original_name", "Bryonia Alba"}, {"potency", "30C"}}})},
         {"clinical_instructions", "Avoid coffee and mint during the course."}, {"fulfillment_status", "pending_quote"},
         {"pdf_url", "/online/patient/prescriptions/rx1/pdf"}},
        {{"id", "rx2"}, {"patient_name", "Vikram Joshi"}, {"total_payable", 240}, {"fulfillment_status", "quoted"}, {"doctor_name", "Rohan Verma"}},
        {{"id", "rx3"}, {"patient_name", "Nisha Pillai"}, {"total_payable", 200}, {"payment_status", "paid"}, {"fulfillment_status", "quoted"}},
        {{"id", "rx4"}, {"patient_name", "Dev Rao"}, {"total_payable", 200}, {"payment_status", "paid"}, {"fulfillment_status", "shipped"}},
    });
}

void queueServer(TestServices& env) {
    // These four lists are answered with an empty array, so the console's requests for them
    // succeed and show no entries. The paths are plain pointers at run time, hence fromLatin1
    // where the other routes use QStringLiteral.
    for (const char* p : {"/platform-admin/verifications", "/platform-admin/doctors", "/platform-admin/clinics", "/platform-admin/support/tickets"})
        env.server.on("GET", QString::fromLatin1(p), FakeReply::json(Json::array()));
    env.server.on("GET", QStringLiteral("/platform-admin/system-stats"), FakeReply::json(AdminFixtures::systemStats()));
    env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::json(AdminFixtures::products()));
    // The order count, the failed payments and the two rankings are fixed figures and are not
    // worked out from the products scripted above. Json::array keeps each one-entry ranking a
    // list.
    env.server.on("GET", QStringLiteral("/store/admin/insights"),
                  FakeReply::json({{"sales_amount", 12480.5}, {"orders_placed", 42}, {"orders_payment_failed", 3},
                                   {"most_wishlisted", Json::array({{{"name", "Arnica Montana 30C"}, {"wishlist_count", 12}}})},
                                   {"most_sold", Json::array({{{"name", "Arnica Montana 30C"}, {"quantity_sold", 31}}})}}));
    env.server.on("GET", QStringLiteral("/store/prescriptions"), FakeReply::json(queue()));
    // The platform account goes with PlatformAdminScreen; the store's account is signed in by
    // storeServer instead.
    env.signInAs(AdminFixtures::platformAdmin());
}

}  // namespace

// The arguments go by position here: name, description, prepare, build, interact and then the
// settle time in milliseconds. Leaving out the last, as this scene does, keeps the default.
VELMORA_SCENE(QStringLiteral("store-catalogue"), QStringLiteral("Medical-store console: the catalogue with a product chosen"), storeServer,
              storeConsole, [](QWidget* screen, TestServices&) { SceneInput::chooseRow(screen, "productsList", 0); });
VELMORA_SCENE(QStringLiteral("store-product-editor"), QStringLiteral("Medical-store console: the full product editor"), storeServer,
              storeConsole,
              [](QWidget* screen, TestServices&) {
                  // A product is chosen first so that the edit button has something to act on.
                  // Without that button the scene goes on quietly and shows the catalogue alone.
                  SceneInput::chooseRow(screen, "productsList", 0);
                  if (auto* edit = screen->findChild<QPushButton*>(QStringLiteral("editMedicine"))) edit->click();
              });
VELMORA_SCENE(QStringLiteral("store-orders"), QStringLiteral("Medical-store console: orders with a shipped order chosen"), storeServer,
              storeConsole,
              [](QWidget* screen, TestServices&) {
                  // The downcast holds because storeConsole builds a MedicalAdminScreen; a scene
                  // with another build function could not use it.
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
                  QTest::qWait(300);
                  // Which order is shown depends on the sequence in AdminFixtures::orders(): row 1
                  // has to stay a shipped one for the picture to match its description.
                  SceneInput::chooseRow(screen, "ordersList", 1);
              },
              900);
VELMORA_SCENE(QStringLiteral("store-dispatch"), QStringLiteral("Medical-store console: the dispatch dialog"), storeServer, storeConsole,
              [](QWidget* screen, TestServices&) {
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
                  QTest::qWait(300);
                  [&] {
                      // The status menu belongs to the chosen order, so the row comes before the
                      // search for the menu.
                      SceneInput::chooseRow(screen, "ordersList", 0);
                      if (auto* menu = screen->findChild<QComboBox*>(QStringLiteral("orderStatusMenu"))) {
                          menu->setCurrentIndex(2);
                          // QComboBox emits activated only when a user picks an entry, not on
                          // setCurrentIndex, so the signal is sent by hand. The index is set
                          // first, and a handler that reads currentIndex finds the same 2 that the
                          // signal carries.
                          Q_EMIT menu->activated(2);
                      }
                  }();
              },
              1000);
VELMORA_SCENE(QStringLiteral("admin-store"), QStringLiteral("Platform console: the medicine store's figures and products"), queueServer,
              [](TestServices& env) -> QWidget* { return new PlatformAdminScreen(env.services()); },
              [](QWidget* screen, TestServices&) {
                  // No row is chosen afterwards; the figures and products fill in during the 900
                  // ms settle time.
                  static_cast<PlatformAdminScreen*>(screen)->tabBar()->setCurrentIndex(PlatformAdminScreen::MedicineStore);
              },
              900);
VELMORA_SCENE(QStringLiteral("admin-delivery-queue"), QStringLiteral("Platform console: the home-delivery queue"), queueServer,
              [](TestServices& env) -> QWidget* { return new PlatformAdminScreen(env.services()); },
              [](QWidget* screen, TestServices&) {
                  static_cast<PlatformAdminScreen*>(screen)->tabBar()->setCurrentIndex(PlatformAdminScreen::MedicineStore);
                  // The tab gets time to load before its controls are used, since the next steps
                  // look for a button and a row on it.
                  QTest::qWait(400);
                  [&] {
                      // The segment is switched before the row is chosen, because the list of
                      // prescriptions has to be the one on show. Row 0 is then rx1, the entry with
                      // medicines, instructions and a PDF.
                      if (auto* b = screen->findChild<QPushButton*>(QStringLiteral("queueSegment"))) b->click();
                      SceneInput::chooseRow(screen, "queueList", 0);
                  }();
              },
              1000);
VELMORA_SCENE(QStringLiteral("store-registry"), QStringLiteral("Medical-store console: the doctor registry"),
              [](TestServices& env) {
                  // The doctors' list is the one route this tab needs beyond storeServer. The two
                  // calls touch different routes, so their order does not matter.
                  env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(AdminFixtures::accounts()));
                  storeServer(env);
              },
              storeConsole,
              [](QWidget* screen, TestServices&) {
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::Registry);
                  QTest::qWait(300);
                  SceneInput::chooseRow(screen, "registryList", 0);
              },
              900);
VELMORA_SCENE(QStringLiteral("store-settings"), QStringLiteral("Medical-store console: Store & Delivery with the loyalty card and coupons"),
              storeServer, storeConsole,
              [](QWidget* screen, TestServices&) {
                  // The loyalty figures on this tab come from the rewards config and the coupons
                  // from their own route, both scripted in storeServer.
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::StoreSettings);
              },
              900);
VELMORA_SCENE(QStringLiteral("store-coupon-dialog"), QStringLiteral("Medical-store console: the coupon dialog"), storeServer, storeConsole,
              [](QWidget* screen, TestServices&) {
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::StoreSettings);
                  // The button is looked up once the tab has had time to build; if it is not
                  // found, the picture shows the settings without the dialog.
                  QTest::qWait(400);
                  [&] {
                      if (auto* b = screen->findChild<QPushButton*>(QStringLiteral("createCoupon"))) b->click();
                  }();
              },
              1000);
VELMORA_SCENE(QStringLiteral("store-repertory"), QStringLiteral("Medical-store console: the repertory and complaints with a search made"),
              storeServer, storeConsole,
              [](QWidget* screen, TestServices&) {
                  static_cast<MedicalAdminScreen*>(screen)->tabBar()->setCurrentIndex(MedicalAdminScreen::Repertory);
                  QTest::qWait(300);
                  // The search is submitted as a query, but the rubrics route gives the same
                  // results for any text, so changing the words changes the field and not the
                  // hits.
                  SceneInput::submit(screen, "rubricQuery", QStringLiteral("head pain"));
              },
              900);
