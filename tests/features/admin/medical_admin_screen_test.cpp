// The medical-store console against the fake server: its tabs and logout, the catalogue's search,
// the full product editor's body, checks and photos, deletion, and the orders with their groups,
// status menu and dispatch dialog.

#include "features/admin/medical_admin_test_helpers.h"
#include "features/admin/presentation/catalogue_tab.h"
#include "features/admin/presentation/orders_tab.h"
#include "support/dialog_finders.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

// Opens the whole console on scripted replies, works its widgets by object name, and then checks
// the requests that arrived and what the screen shows. Tabs load their data when they are shown,
// and a saved product, a deletion or an order change makes the list load again, so counts of GET
// requests serve as proof of a reload. Dialogs are looked up among the open windows, not below the
// screen. As replies come asynchronously, tests wait for a row count, message or request before
// they go on. JSON is compared as dumped text, which also tells 0.0 from 0.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

const QString kMedicines = QStringLiteral("/store/admin/medicines");
const QString kOrders = QStringLiteral("/store/admin/orders");

// Prepares the stock replies for products and orders and then runs the test's own script. That
// order lets a test replace a stock reply, for instance with a failure, by setting the same route
// again.
struct Store : StoreConsole {
    explicit Store(TestServices& env, const std::function<void()>& script = {})
        : StoreConsole(env, [&] {
              env.server.on("GET", kMedicines, FakeReply::json(AdminFixtures::products()));
              env.server.on("GET", kOrders, FakeReply::json(AdminFixtures::orders()));
              if (script) script();
          }) {}
    QListView* list(const QString& name) const { return find<QListView>(name); }
    // Waits until the named list exists and has exactly `n` rows. The null check is needed because
    // a tab's widgets are missing until that tab has been built.
    bool rows(const QString& name, int n) const {
        return waitUntil([&] { return list(name) && list(name)->model()->rowCount() == n; });
    }
    // Selects through the list's current index and not by a mouse click. The list must already
    // hold that row, so call rows() first.
    void choose(const QString& name, int row) { list(name)->setCurrentIndex(list(name)->model()->index(row, 0)); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    // The orders tab once its three placed orders are drawn, with the `row`th chosen; false when
    // they never were.
    bool chooseOrder(int row) {
        // Switching the tab is what requests the orders, so the wait for three rows has to come
        // after it.
        screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
        if (!rows(QStringLiteral("ordersList"), 3)) return false;
        choose(QStringLiteral("ordersList"), row);
        return true;
    }
};

// The server takes every change of an order.
void acceptOrderChanges(TestServices& env) {
    env.server.on("PATCH", QStringLiteral("/store/admin/orders/*"), FakeReply::json({{"ok", true}}));
}

// Picks `index` in the status menu as a user does.
void pickStatus(QComboBox* menu, int index) {
    // Both steps are needed. setCurrentIndex changes the shown entry but does not emit activated,
    // which QComboBox sends only for a user's choice.
    menu->setCurrentIndex(index);
    Q_EMIT menu->activated(index);
}

// Returns null when the dialog does not appear in time, so callers check the result before using
// it.
QDialog* waitForDialog(const QString& name) {
    return waitUntil([&] { return openDialogNamed(name) != nullptr; }) ? openDialogNamed(name) : nullptr;
}

// Looks the editor up anew on each call, so no pointer is kept to a dialog that may have closed.
// With none open the result is null, and tests wait for it to be non-null after pressing a button.
ProductEditorDialog* editor() { return qobject_cast<ProductEditorDialog*>(openDialogNamed(QStringLiteral("productEditor"))); }

// Gives null both when no editor is open and when it has no such child. Each use below therefore
// comes after a wait for the editor.
template <typename T>
T* inEditor(const QString& name) {
    return editor() ? editor()->findChild<T*>(name) : nullptr;
}

// Makes a file of exactly `size` bytes: the four opening bytes of a JPEG and filler. `size` must
// be at least 4. The exact length matters for the tests at the 5 MB limit.
QByteArray jpeg(qsizetype size) { return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(size - 4, 'j'); }

}  // namespace

// Every test creates its own services and console, so recorded requests and scripted replies never
// carry over from one to the next.
class MedicalAdminScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheCatalogueAndLogsOut() {
        TestServices env;
        Store s(env, [&] { env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json({{"ok", true}})); });
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        QCOMPARE(s.screen->tabBar()->count(), 5);
        QCOMPARE(s.screen->tabBar()->accessibleTabName(1), QStringLiteral("Orders & Dispatch"));
        // Only the first tab's data is asked for.
        QCOMPARE(env.server.count("GET", kOrders), 0);
        // The first visit to the orders is what triggers their request, and exactly one is
        // expected.
        s.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
        QVERIFY(waitUntil([&] { return env.server.count("GET", kOrders) == 1; }));
        // Coming back builds the catalogue afresh, loading it again.
        s.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Catalogue);
        QVERIFY(waitUntil([&] { return env.server.count("GET", kMedicines) == 2; }));
        // Logging out goes through the server, so the signed-out state is awaited and not read
        // right after the click.
        s.find<QToolButton>(QStringLiteral("consoleLogout"))->click();
        QVERIFY(waitUntil([&] { return env.auth().status() == AuthStatus::unauthenticated; }));
    }

    void catalogueSearch() {
        TestServices env;
        Store s(env);
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        auto* search = s.find<QLineEdit>(QStringLiteral("catalogueSearch"));
        search->setFocus();
        // Blanks around the query and its case must not matter: "  TONICS " still finds one
        // product.
        QTest::keyClicks(search, QStringLiteral("  TONICS "));
        // Filtering works on the rows already loaded, so the count is right immediately and no
        // wait is needed.
        QCOMPARE(s.list(QStringLiteral("productsList"))->model()->rowCount(), 1);
        search->setText(QStringLiteral("dsw-nux"));
        QCOMPARE(s.list(QStringLiteral("productsList"))->model()->rowCount(), 1);
        search->setText(QStringLiteral("nothing like it"));
        QVERIFY(s.find<QLabel>(QStringLiteral("productsEmpty"))->isVisible());
        QCOMPARE(s.find<QLabel>(QStringLiteral("productsEmpty"))->text(), QStringLiteral("No medicines match your search."));
    }

    void aFailedFirstLoadSaysSo() {
        TestServices env;
        // This replaces the stock product reply before the console opens, so the very first load
        // fails.
        Store s(env, [&] { env.server.on("GET", kMedicines, FakeReply::json({{"detail", "Store offline"}}, 503)); });
        // The failure label may not exist yet while the load is running, so each poll checks the
        // pointer before reading the text.
        QVERIFY(waitUntil([&] { return s.find<QLabel>(QStringLiteral("productsFailureText")) &&
                                       s.find<QLabel>(QStringLiteral("productsFailureText"))->text() == QStringLiteral("Store offline"); }));
        // The working reply must be in place before Retry is pressed, otherwise the second load
        // would fail like the first.
        env.server.on("GET", kMedicines, FakeReply::json(AdminFixtures::products()));
        s.button(QStringLiteral("productsFailureRetry"))->click();
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
    }

    void aNewProductSendsTheEditorsDefaults() {
        TestServices env;
        Store s(env, [&] { env.server.on("POST", kMedicines, FakeReply::json({{"id", "m9"}}, 201)); });
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        s.button(QStringLiteral("addMedicine"))->click();
        QVERIFY(waitUntil([&] { return editor() != nullptr; }));
        QCOMPARE(editor()->windowTitle(), QStringLiteral("Add homeopathy medicine"));
        // A new product starts active and not featured, and the body below must carry the same two
        // values.
        QVERIFY(inEditor<QPushButton>(QStringLiteral("productActive"))->isChecked());
        QVERIFY(!inEditor<QPushButton>(QStringLiteral("productFeatured"))->isChecked());
        // Saved without typing anything: the editor does not insist on a name or SKU, it sends
        // them as empty texts.
        inEditor<QPushButton>(QStringLiteral("productSave"))->click();
        QVERIFY(s.waitForMessage(QStringLiteral("Medicine saved.")));
        // The path without a wildcard counts only the creation itself, so an image upload could
        // not hide among these.
        const auto posts = env.server.requests("POST", kMedicines);
        QCOMPARE(posts.size(), 1);
        // Every key is present even when its field is empty. Prices and tax are floating numbers,
        // so 0.0 and 12.0, while the stock is the integer 0. Since the dumped texts are compared,
        // a change of number type fails the test as well.
        const Json expected = {{"sku", ""}, {"name", ""}, {"brand", ""}, {"manufacturer", ""}, {"category", "Single Remedies"},
                               {"form", "Dilution"}, {"strength", ""}, {"pack_size", ""}, {"composition", ""}, {"short_description", ""},
                               {"description", ""}, {"uses", ""}, {"directions", ""}, {"warnings", ""}, {"storage_instructions", ""},
                               {"mrp", 0.0}, {"sale_price", 0.0}, {"gst_percent", 12.0}, {"stock_qty", 0}, {"is_featured", false},
                               {"is_active", true}};
        QCOMPARE_JSON(posts.first().json(), expected);
        QCOMPARE(posts.first().json().size(), std::size_t(21));
        // No photos: no upload.
        QCOMPARE(env.server.count("POST", QStringLiteral("/store/admin/medicines/*")), 0);
        // The first GET came from opening the console, the second from the reload after saving.
        QCOMPARE(env.server.count("GET", kMedicines), 2);
    }

    void unreadableNumbersAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // GST starts at 12, but clearing it must not bring that default back or send zero.
        QTest::newRow("gst cleared") << "product_gst_percent" << "" << "GST % must be a number.";
        QTest::newRow("price in words") << "product_sale_price" << "ninety" << "Sale price must be a number.";
        // 2.5 would pass as a price. Stock counts pieces, so it has a check of its own.
        QTest::newRow("stock with a fraction") << "product_stock_qty" << "2.5" << "Stock quantity must be a whole number.";
        // A lone blank is treated like an empty field.
        QTest::newRow("mrp cleared") << "product_mrp" << " " << "MRP must be a number.";
    }
    void unreadableNumbersAreRefused() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        TestServices env;
        Store s(env);
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        s.button(QStringLiteral("addMedicine"))->click();
        QVERIFY(waitUntil([&] { return editor() != nullptr; }));
        // The row holds the widget's full object name. The other fields keep their valid defaults,
        // so only this one can be refused.
        inEditor<QLineEdit>(field)->setText(text);
        inEditor<QPushButton>(QStringLiteral("productSave"))->click();
        QCOMPARE(inEditor<QLabel>(QStringLiteral("productProblem"))->text(), problem);
        // A refusal leaves the editor open, so nothing typed is lost and no request goes out.
        QVERIFY(editor()->isVisible());
        QCOMPARE(env.server.count("POST", kMedicines), 0);
        // The editor is still open at this point, so it is closed before the console and its
        // services go out of scope.
        editor()->reject();
    }

    void anEditKeepsTheProductsValuesAndUploadsPhotosToItsId() {
        TestServices env;
        // The update's reply names no id: the photos still go to the product that was edited.
        Store s(env, [&] {
            env.server.on("PUT", QStringLiteral("/store/admin/medicines/*"), FakeReply::json({{"message", "ok"}}));
            env.server.on("POST", QStringLiteral("/store/admin/medicines/*"), FakeReply::json({{"added", 2}}));
        });
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        // Row 1 is the product with id m2, which the request targets below must name.
        s.choose(QStringLiteral("productsList"), 1);
        s.button(QStringLiteral("editMedicine"))->click();
        QVERIFY(waitUntil([&] { return editor() != nullptr; }));
        QCOMPARE(editor()->windowTitle(), QStringLiteral("Edit homeopathy medicine"));
        // The price is shown with its fraction, neither rounded nor padded.
        QCOMPARE(inEditor<QLineEdit>(QStringLiteral("product_sale_price"))->text(), QStringLiteral("162.5"));
        QVERIFY(inEditor<QPushButton>(QStringLiteral("productActive"))->isChecked());
        // One pick returns four files: a PNG, a file one byte over the limit (5242881), one
        // exactly at it (5242880) and a small one. Only the second is refused, so the limit itself
        // is still allowed.
        env.files->picks.push_back({PickedFile{QStringLiteral("front.PNG"), {}, QByteArray("\x89PNG\r\n\x1A\nfront", 13)},
                                    PickedFile{QStringLiteral("big.jpg"), {}, jpeg(5 * 1024 * 1024 + 1)},
                                    PickedFile{QStringLiteral("exact.heic"), {}, jpeg(5 * 1024 * 1024)},
                                    PickedFile{QStringLiteral("dropped.jpg"), {}, jpeg(64)}});
        inEditor<QPushButton>(QStringLiteral("productPhotos"))->click();
        // Four were picked and one refused. The refusal of one file does not discard the rest.
        QVERIFY(waitUntil([&] { return inEditor<QPushButton>(QStringLiteral("productPhotos"))->text() == QStringLiteral("3 new photo(s) selected"); }));
        // The refusal shows over the editor, where the photos are chosen.
        QCOMPARE(MessageBar::current(editor())->text(), QStringLiteral("big.jpg is larger than 5 MB."));
        QCOMPARE(env.files->pickRequests.last().multiple, true);
        // Photos are numbered from zero after the refusal: 0 is front.PNG, 1 is exact.heic and 2
        // is dropped.jpg. Removing number 2 leaves the first two for the upload.
        inEditor<QToolButton>(QStringLiteral("removePhoto2"))->click();
        QVERIFY(waitUntil([&] { return inEditor<QPushButton>(QStringLiteral("productPhotos"))->text() == QStringLiteral("2 new photo(s) selected"); }));
        inEditor<QPushButton>(QStringLiteral("productSave"))->click();
        QVERIFY(s.waitForMessage(QStringLiteral("Medicine saved.")));
        const RecordedRequest put = env.server.requests("PUT", QStringLiteral("/store/admin/medicines/*")).first();
        QCOMPARE(put.target, QByteArray("/store/admin/medicines/m2"));
        // Neither the price nor the brand was touched, so the PUT has to return them as loaded and
        // not as the editor's blank defaults.
        QCOMPARE(json::number(put.json(), "sale_price"), 162.5);
        QCOMPARE(json::str(put.json(), "brand"), QStringLiteral("Dr. Willmar Schwabe"));
        const RecordedRequest upload = env.server.requests("POST", QStringLiteral("/store/admin/medicines/*")).first();
        // The wildcard would accept any product, so the exact target is checked to prove that the
        // photos went to m2.
        QCOMPARE(upload.target, QByteArray("/store/admin/medicines/m2/images"));
        QCOMPARE(upload.parts.size(), 2);
        // Both photos travel in one multipart request under the same field name.
        QCOMPARE(upload.parts[0].name, QByteArray("files"));
        QCOMPARE(upload.parts[0].fileName, QByteArray("front.PNG"));
        QCOMPARE(upload.parts[0].contentType, QByteArray("image/png"));
        QCOMPARE(upload.parts[1].fileName, QByteArray("exact.heic"));
        // The picked name is kept, but the type does not follow its .heic ending: the content
        // starts with the JPEG bytes and is sent as image/jpeg.
        QCOMPARE(upload.parts[1].contentType, QByteArray("image/jpeg"));
        QCOMPARE(upload.parts[1].data.size(), 5 * 1024 * 1024);
    }

    void aDeletionIsSentOnce() {
        TestServices env;
        // The 150 ms delay keeps the deletion unanswered long enough for a second press to fall
        // into that gap.
        FakeReply slow = FakeReply::empty().after(150);
        Store s(env, [&] { env.server.on("DELETE", QStringLiteral("/store/admin/medicines/*"), slow); });
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        s.choose(QStringLiteral("productsList"), 0);
        s.button(QStringLiteral("deleteMedicine"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("DELETE", QStringLiteral("/store/admin/medicines/*")) == 1; }));
        // The button is locked as long as the request is under way. The second click below then
        // does nothing, since Qt ignores click() on a disabled button.
        QVERIFY(!s.button(QStringLiteral("deleteMedicine"))->isEnabled());
        s.button(QStringLiteral("deleteMedicine"))->click();
        // The reload follows the answered deletion. Once it is seen, a second DELETE would have
        // been recorded too, so the count below is meaningful.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kMedicines) == 2; }));
        QCOMPARE(env.server.count("DELETE", QStringLiteral("/store/admin/medicines/*")), 1);
        QCOMPARE(env.server.requests("DELETE", QStringLiteral("/store/admin/medicines/*")).first().target, QByteArray("/store/admin/medicines/m1"));
    }

    void aRefusedDeletionFreesItsButtonAndKeepsTheList() {
        TestServices env;
        Store s(env, [&] {
            env.server.on("DELETE", QStringLiteral("/store/admin/medicines/*"),
                          FakeReply::json({{"detail", "Medicine is on an open order"}}, 409));
        });
        QVERIFY(s.rows(QStringLiteral("productsList"), 3));
        s.choose(QStringLiteral("productsList"), 0);
        s.button(QStringLiteral("deleteMedicine"))->click();
        QVERIFY(s.waitForMessage(QStringLiteral("Medicine is on an open order")));
        // The button must be freed after a refusal, or the user could not try again.
        QVERIFY(s.button(QStringLiteral("deleteMedicine"))->isEnabled());
        // Waiting for outstanding replies gives an unwanted reload the chance to show up before
        // the requests are counted.
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", kMedicines), 1);
        QCOMPARE(s.list(QStringLiteral("productsList"))->model()->rowCount(), 3);
    }

    void ordersAreGroupedAndSearched() {
        TestServices env;
        Json orders = AdminFixtures::orders();
        // This order fits both groups: its status says the payment failed, its payment status says
        // paid. It raises the placed orders from three to four.
        orders.push_back({{"id", "both1"}, {"order_number", "VLM-BOTH"}, {"status", "payment_failed"}, {"payment_status", "paid"}});
        Store s(env, [&] { env.server.on("GET", kOrders, FakeReply::json(orders)); });
        s.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Orders);
        QVERIFY(s.rows(QStringLiteral("ordersList"), 4));
        QCOMPARE(s.button(QStringLiteral("ordersPlaced"))->text(), QStringLiteral("Orders Placed (4)"));
        QCOMPARE(s.button(QStringLiteral("ordersFailed"))->text(), QStringLiteral("Orders Payment Failed (2)"));
        auto* search = s.find<QLineEdit>(QStringLiteral("ordersSearch"));
        search->setText(QStringLiteral("dlv123"));
        QCOMPARE(s.list(QStringLiteral("ordersList"))->model()->rowCount(), 1);
        // A query of blanks only counts as no query, so all four rows return.
        search->setText(QStringLiteral("   "));
        QCOMPARE(s.list(QStringLiteral("ordersList"))->model()->rowCount(), 4);
        s.button(QStringLiteral("ordersFailed"))->click();
        QCOMPARE(s.list(QStringLiteral("ordersList"))->model()->rowCount(), 2);
        s.choose(QStringLiteral("ordersList"), 0);
        QCOMPARE(s.find<QLabel>(QStringLiteral("orderPayment"))->text(), QStringLiteral("Payment Failed"));
        // An order in the failed group offers no status menu at all. It is absent, not merely
        // disabled.
        QVERIFY(!s.find<QComboBox>(QStringLiteral("orderStatusMenu")));
        // The search stays in force within the chosen group, and the empty text names that group.
        search->setText(QStringLiteral("nobody"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("ordersEmpty"))->text(), QStringLiteral("No payment-failed orders."));
    }

    void theStatusMenu() {
        TestServices env;
        Store s(env, [&] { acceptOrderChanges(env); });
        QVERIFY(s.chooseOrder(0));
        auto* menu = s.find<QComboBox>(QStringLiteral("orderStatusMenu"));
        QCOMPARE(menu->currentText(), QStringLiteral("PAID"));
        Q_EMIT menu->activated(0);  // the status it has
        // Nothing visible happens when the current status is picked again, so the test allows time
        // for a wrong PATCH before it counts none.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/store/admin/orders/*")), 0);
        // Cancelling needs no further details, so it is sent straight away, while shipping first
        // asks for the courier.
        pickStatus(menu, 4);  // cancelled, at once
        QVERIFY(s.waitForMessage(QStringLiteral("Order #VLM-10231 updated to CANCELLED")));
        const RecordedRequest patch = env.server.requests("PATCH", QStringLiteral("/store/admin/orders/*")).first();
        // The request addresses the order by its id, while the message shows the order number
        // people know.
        QCOMPARE(patch.target, QByteArray("/store/admin/orders/o-7f3a9b21"));
        // Only the status is sent. Courier keys appear only when the dispatch dialog was used.
        QCOMPARE_JSON(patch.json(), (Json{{"status", "cancelled"}}));
        QVERIFY(waitUntil([&] { return env.server.count("GET", kOrders) == 2; }));
    }

    void theDispatchDialogChecksAndSends() {
        TestServices env;
        Store s(env, [&] { acceptOrderChanges(env); });
        QVERIFY(s.chooseOrder(0));
        auto* menu = s.find<QComboBox>(QStringLiteral("orderStatusMenu"));
        pickStatus(menu, 2);  // shipped: the dialog first
        QDialog* dialog = waitForDialog(QStringLiteral("dispatchDialog"));
        QVERIFY(dialog);
        auto* courier = dialog->findChild<QComboBox*>(QStringLiteral("dispatchCourier"));
        auto* site = dialog->findChild<QLineEdit*>(QStringLiteral("dispatchWebsite"));
        auto* tracking = dialog->findChild<QLineEdit*>(QStringLiteral("dispatchTracking"));
        QCOMPARE(courier->count(), 9);
        QCOMPARE(courier->currentText(), QStringLiteral("Blue Dart"));
        // The preselected courier brings its site along, and choosing another listed courier
        // replaces it.
        QCOMPARE(site->text(), QStringLiteral("https://www.bluedart.com"));
        courier->setCurrentText(QStringLiteral("DTDC"));
        QCOMPARE(site->text(), QStringLiteral("https://www.dtdc.in"));
        // An address without a scheme, together with the still empty tracking number, makes two
        // mistakes. Both must be reported after a single press.
        site->setText(QStringLiteral("track.example.in"));
        dialog->findChild<QPushButton*>(QStringLiteral("dispatchConfirm"))->click();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dispatchWebsiteProblem"))->text(), QStringLiteral("Website must start with https:// or http://"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dispatchTrackingProblem"))->text(), QStringLiteral("Tracking number is required"));
        QVERIFY(dialog->isVisible());
        // The last entry has no site of its own, so the typed address stays. Replacing it here
        // would lose the user's text.
        courier->setCurrentText(QStringLiteral("Other / Courier Partner"));
        QCOMPARE(site->text(), QStringLiteral("track.example.in"));
        site->setText(QStringLiteral("  https://track.example.in  "));
        tracking->setText(QStringLiteral(" AWB-77 "));
        dialog->findChild<QPushButton*>(QStringLiteral("dispatchConfirm"))->click();
        QVERIFY(s.waitForMessage(QStringLiteral("Order #VLM-10231 updated to SHIPPED")));
        // The entry's label "Other / Courier Partner" is sent as "Courier Partner", and both typed
        // values arrive without their blanks.
        QCOMPARE_JSON(env.server.requests("PATCH", QStringLiteral("/store/admin/orders/*")).first().json(),
                      (Json{{"status", "shipped"}, {"carrier_name", "Courier Partner"}, {"tracking_number", "AWB-77"},
                            {"courier_website", "https://track.example.in"}}));
    }

    void aCancelledDispatchSendsNothing() {
        TestServices env;
        Store s(env);
        QVERIFY(s.chooseOrder(0));
        auto* menu = s.find<QComboBox>(QStringLiteral("orderStatusMenu"));
        pickStatus(menu, 2);
        QDialog* dialog = waitForDialog(QStringLiteral("dispatchDialog"));
        QVERIFY(dialog);
        dialog->reject();
        // Picking shipped had already moved the menu, so it must return to PAID after the cancel.
        // The menu is looked up again on each poll, because the one picked from may have been
        // replaced.
        QVERIFY(waitUntil([&] { return s.find<QComboBox>(QStringLiteral("orderStatusMenu")) &&
                                       s.find<QComboBox>(QStringLiteral("orderStatusMenu"))->currentText() == QStringLiteral("PAID"); }));
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/store/admin/orders/*")), 0);
    }

    void editingTheTrackingOfADeliveredOrderKeepsItDelivered() {
        TestServices env;
        Store s(env, [&] { acceptOrderChanges(env); });
        // Row 2 is the delivered order, which already has a courier and a tracking number.
        QVERIFY(s.chooseOrder(2));
        QCOMPARE(s.find<QLabel>(QStringLiteral("dispatchLine"))->text(), QStringLiteral("Local Runner • AWB: LR-5521"));
        // This opens the same dialog as the menu does, but without choosing a status, so its
        // confirmation must not turn the order into a shipped one.
        s.button(QStringLiteral("editTracking"))->click();
        QDialog* dialog = waitForDialog(QStringLiteral("dispatchDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Update Shipping & Tracking"));
        // A free courier name reopens on the last row with its stored site.
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("dispatchCourier"))->currentText(), QStringLiteral("Other / Courier Partner"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("dispatchWebsite"))->text(), QStringLiteral("https://track.localrunner.example"));
        dialog->findChild<QLineEdit*>(QStringLiteral("dispatchTracking"))->setText(QStringLiteral("LR-5522"));
        dialog->findChild<QPushButton*>(QStringLiteral("dispatchConfirm"))->click();
        // The order keeps its status: confirming here sends delivered, where the menu's route
        // sends shipped.
        QVERIFY(s.waitForMessage(QStringLiteral("Order #VLM-10219 updated to DELIVERED")));
        const Json body = env.server.requests("PATCH", QStringLiteral("/store/admin/orders/*")).first().json();
        QCOMPARE(json::str(body, "status"), QStringLiteral("delivered"));
        QCOMPARE(json::str(body, "tracking_number"), QStringLiteral("LR-5522"));
        QCOMPARE(json::str(body, "carrier_name"), QStringLiteral("Courier Partner"));
    }

    void theRegistryListsEveryAccountAndSearchesThreeKeys() {
        TestServices env;
        Json accounts = AdminFixtures::accounts();
        // Two nearly equal accounts: one has an empty name, the next has no name key. With the
        // three stock accounts they make five rows, and they are displayed differently below.
        accounts.push_back({{"user_id", "x"}, {"full_name", ""}});
        accounts.push_back({{"user_id", "y"}});
        Store s(env, [&] { env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(accounts)); });
        s.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Registry);
        QVERIFY(s.rows(QStringLiteral("registryList"), 5));
        s.choose(QStringLiteral("registryList"), 2);  // a student, listed like a doctor
        // A missing registration number reads N/A, and missing bank details are spelled out in a
        // line of their own.
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryProfession"))->text(), QStringLiteral("Homeopathy • BHMS • Reg: N/A"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryBank"))->text(), QStringLiteral("Bank: Not added"));
        s.choose(QStringLiteral("registryList"), 0);
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryBank"))->text(), QStringLiteral("Bank: 50100234567890 (HDFC0001234) - Kavya Menon"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryFee"))->text(), QStringLiteral("Fee: ₹400"));
        s.choose(QStringLiteral("registryList"), 3);
        // The empty name still gets the initial D, although the name itself is shown empty.
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryInitial"))->text(), QStringLiteral("D"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryName"))->text(), QString());
        s.choose(QStringLiteral("registryList"), 4);
        // Only a missing name is replaced by "Doctor". An empty one stays as the server sent it.
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryName"))->text(), QStringLiteral("Doctor"));
        auto* search = s.find<QLineEdit>(QStringLiteral("registrySearch"));
        // Part of a value is enough to match, and here it leaves a single account.
        search->setText(QStringLiteral("ayurvedam.in"));
        QCOMPARE(s.list(QStringLiteral("registryList"))->model()->rowCount(), 1);
        search->setText(QStringLiteral("BAMS"));  // qualifications are not searched here
        QCOMPARE(s.list(QStringLiteral("registryList"))->model()->rowCount(), 0);
        QCOMPARE(s.find<QLabel>(QStringLiteral("registryEmpty"))->text(), QStringLiteral("No verified doctors found."));
    }

    void aFailedRegistryLoadSaysSo() {
        TestServices env;
        // Only the registry's request fails, so the console opens normally and the error shows
        // once its tab is chosen.
        Store s(env, [&] { env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json({{"detail", "Forbidden"}}, 403)); });
        s.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Registry);
        QVERIFY(waitUntil([&] { return s.find<QLabel>(QStringLiteral("registryFailureText")) &&
                                       s.find<QLabel>(QStringLiteral("registryFailureText"))->text() == QStringLiteral("Forbidden"); }));
        env.server.on("GET", QStringLiteral("/platform-admin/doctors"), FakeReply::json(AdminFixtures::accounts()));
        s.button(QStringLiteral("registryFailureRetry"))->click();
        // Three rows are the stock accounts, which proves that Retry loaded the new reply into the
        // same tab.
        QVERIFY(s.rows(QStringLiteral("registryList"), 3));
    }
};

// The console consists of widgets, so this main creates a full QApplication.
QTEST_MAIN(MedicalAdminScreenTest)
#include "medical_admin_screen_test.moc"
