// The clinic's main road, end to end, on the local platform served in-process: a signed-in
// doctor opens a case, ticks rubrics, ranks the remedies, prescribes the best one and checks the
// cart out; the dispensary finds that prescription in its queue, bills it and saves its bill. Each
// reply follows from the requests before it, so the road proves the platform's routes as well.

#include "local_platform.h"

#include "app/velmora_app.h"
#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/widgets/progress_button.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/dispensary/data/billing_math.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/pos_billing_screen.h"
#include "features/prescription/presentation/add_medicine_dialog.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/repertorization/presentation/rubric_list.h"
#include "features/staff/presentation/dispensary_screen.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/dispensary_fixtures.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/prescription_fixtures.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

QString plainText(QAbstractButton* button) {
    if (auto* p = qobject_cast<ProgressButton*>(button)) return p->shownText();
    return button->text();
}

}  // namespace

class MainRoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void caseToBill() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        QTemporaryDir dir;
        env.files->savePath = dir.filePath(QStringLiteral("bill.pdf"));

        VelmoraApp window(env.services(), [](ServiceRegistry&) -> QWidget* { return new QLabel(); });
        window.resize(1280, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator& nav = window.navigator();
        const auto push = [&](QWidget* screen) {
            fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(nav.push(screen)));
            return waitUntil([&] { return nav.currentPage() == screen; });
        };

        // The case workspace of a draft case, on its "Rubrics & AI" tab.
        auto* workspace = new CaseDetailScreen(env.services(), QStringLiteral("c1"), fixtures::clinicCase(QStringLiteral("k1")));
        QVERIFY(push(workspace));
        auto* tabs = workspace->findChild<QTabBar*>(QStringLiteral("caseTabs"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Rubrics && AI"));
        tabs->setCurrentIndex(1);

        // Two rubrics from a search go to the case's tray.
        workspace->findChild<QTabWidget*>(QStringLiteral("repertoryTabs"))->setCurrentIndex(1);
        auto* search = workspace->findChild<QLineEdit*>(QStringLiteral("searchField"));
        QTest::keyClicks(search, "head");
        auto* results = workspace->findChild<RubricListView*>(QStringLiteral("searchList"));
        QVERIFY(waitUntil([&] { return results->isVisible() && results->model()->rowCount() >= 2; }));
        for (int row = 0; row < 2; ++row) {
            const QRect rect = results->visualRect(results->model()->index(row, 0));
            QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, rect.center());
            QVERIFY(waitUntil([&] { return workspace->findChild<QWidget*>(QStringLiteral("trayRow_%1").arg(row)) != nullptr; }));
        }
        int rubricPosts = 0;
        for (const RecordedRequest& r : env.server.requests())
            if (r.method == "POST" && r.path.startsWith(QStringLiteral("/clinics/c1/cases/k1/rubrics/"))) ++rubricPosts;
        QCOMPARE(rubricPosts, 2);

        // The platform ranks the tray it holds; the best remedy goes to the prescription.
        auto* getRemedies = workspace->findChild<ProgressButton*>(QStringLiteral("getRemediesButton"));
        QVERIFY(waitUntil([&] { return getRemedies->isEnabled(); }));
        getRemedies->click();
        QWidget* best = nullptr;
        // Shown, not only made: a click on a card that is not laid out yet goes nowhere.
        QVERIFY(waitUntil([&] {
            best = workspace->findChild<QWidget*>(QStringLiteral("remedyCard_1"));
            return best && best->isVisible() && best->width() > 10 && best->height() > 10;
        }));
        // The ranking has ended too, so no later reply redraws the cards under the click.
        QVERIFY(waitUntil([&] { return getRemedies->isEnabled(); }));
        best = workspace->findChild<QWidget*>(QStringLiteral("remedyCard_1"));
        QVERIFY(best);
        QCOMPARE(env.server.count("POST", "/clinics/c1/cases/k1/repertorize"), 1);
        QTest::mouseClick(best, Qt::LeftButton, {}, QPoint(10, 10));
        QAbstractButton* add = nullptr;
        QVERIFY(waitUntil([&] {
            best = workspace->findChild<QWidget*>(QStringLiteral("remedyCard_1"));
            return best && (add = best->findChild<QAbstractButton*>(QStringLiteral("addRankedRemedy")));
        }));
        const QString addText = plainText(add);
        add->click();

        // The editor opens with the add-medicine dialog on that remedy; its defaults go to the cart.
        PrescriptionScreen* editor = nullptr;
        QVERIFY(waitUntil([&] { return (editor = qobject_cast<PrescriptionScreen*>(nav.currentPage())) != nullptr; }));
        AddMedicineDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = editor->findChild<AddMedicineDialog*>()) && dialog->isVisible(); }));
        // The platform's ranking of these two rubrics puts Pulsatilla first.
        const QString remedyName = QStringLiteral("Pulsatilla nigricans");
        const QString remedyId = QStringLiteral("rm4");
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("addMedicineName"))->text(), remedyName);
        QCOMPARE(addText, QStringLiteral("Add Puls. to Prescription"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("addMedicineConfirm"))->click();
        QVERIFY(waitUntil([&] { return editor->cartLines().size() == 1; }));
        const QList<RecordedRequest> adds = env.server.requests("POST", "/clinics/c1/cases/k1/cart");
        QCOMPARE(adds.size(), 1);
        const Json added = adds.first().json();
        QCOMPARE_JSON(added, (Json{{"remedy_id", "rm4"}, {"potency", "30C"}, {"pills_per_dose", 3}, {"dose_unit", "pills"},
                                   {"morning", false}, {"afternoon", false}, {"evening", false}, {"night", true},
                                   {"food_relation", "30 min before food"}}));

        // Check out with advice and a follow-up.
        QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("doctorInstructions")), "Avoid coffee");
        QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("followUpDays")), "14");
        editor->findChild<ProgressButton*>(QStringLiteral("checkoutButton"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", "/clinics/c1/cases/k1/cart/checkout") == 1; }));
        QCOMPARE_JSON(env.server.requests("POST", "/clinics/c1/cases/k1/cart/checkout").first().json(),
                      (Json{{"notes", "Avoid coffee"}, {"follow_up_days", 14}}));
        QVERIFY(waitUntil([&] { return editor->findChild<QTabBar*>(QStringLiteral("prescriptionTabs"))->currentIndex() == PrescriptionScreen::HistoryTab; }));

        // The dispensary finds it at the head of its queue.
        auto* dispensary = new DispensaryScreen(env.services(), QStringLiteral("c1"));
        QVERIFY(push(dispensary));
        QVERIFY(waitUntil([&] { return dispensary->pending().size() == fixtures::pendingPrescriptions().size() + 1; }));
        const Json pending = dispensary->pending().front();
        const QString code = json::str(pending, "prescription_code");
        QCOMPARE(json::str(pending, "patient_name"), QStringLiteral("Meera Iyer"));  // the case's own patient
        QCOMPARE(json::str(json::listOfMapsAt(pending, "lines").front(), "remedy_name"), remedyName);
        Q_EMIT dispensary->findChild<CardListView*>(QStringLiteral("pendingList"))->rowActivated(0);
        PosBillingScreen* billing = nullptr;
        QVERIFY(waitUntil([&] { return (billing = qobject_cast<PosBillingScreen*>(nav.currentPage())) != nullptr; }));

        // Billed in full: the consultation fee and the line at the platform's flat price (Pulsatilla
        // is no stock item), paid in cash.
        const BillMath::Totals totals = billing->totals();
        QCOMPARE(totals.total, Money::fromRupees(345));
        auto* amount = billing->findChild<QLineEdit*>(QStringLiteral("amountPaid"));
        amount->clear();
        QTest::keyClicks(amount, Money::plain(totals.total));
        billing->findChild<ProgressButton*>(QStringLiteral("saveBillingButton"))->click();
        QVERIFY(waitUntil([&] { return nav.currentPage() == dispensary; }));
        const QString billingPath = QStringLiteral("/clinics/c1/prescriptions/%1/billing").arg(json::str(pending, "id"));
        QCOMPARE(env.server.count("PATCH", billingPath), 1);
        QCOMPARE_JSON(env.server.requests("PATCH", billingPath).first().json(),
                      (Json{{"consultation_fee", 300.0}, {"discount_percent", 0.0}, {"gst_percent", 0.0}, {"paid", true}, {"amount_paid", 345.0},
                            {"payment_mode", "cash"},
                            {"items", Json::array({{{"description", "Pulsatilla nigricans 30C"},
                                                    {"remedy_code", json::toStd(fixtures::remedyCode(remedyId))},
                                                    {"remedy_id", "rm4"},
                                                    {"quantity", 1},
                                                    {"unit_price", 45.0},
                                                    {"is_prescribed", true},
                                                    {"dispensed_quantity", 1}}})},
                            {"mark_dispensed", true}}));

        // It leaves the queue for the history, and its bill is saved under its code.
        QVERIFY(waitUntil([&] { return dispensary->pending().size() == fixtures::pendingPrescriptions().size(); }));
        QVERIFY(waitUntil([&] { return !dispensary->orders().empty() && json::str(dispensary->orders().front(), "prescription_code") == code; }));
        Q_EMIT dispensary->findChild<CardListView*>(QStringLiteral("orderList"))->rowActivated(0);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Print Bill")) != nullptr; }));
        dialogButton(QStringLiteral("Print Bill"))->click();
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("bill.pdf"))); }));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("Bill_%1.pdf").arg(code));
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/%1/pdf/billing").arg(json::str(pending, "id"))), 1);
        QFile saved(dir.filePath(QStringLiteral("bill.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF-"));
    }
};

QTEST_MAIN(MainRoadTest)
#include "main_road_test.moc"
