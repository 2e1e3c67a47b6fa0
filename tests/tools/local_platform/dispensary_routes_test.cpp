// The dispensary on the local platform, driven through the real screens as a signed-in owner:
// a pending prescription is billed and leaves the queue for the history, its bill is fetched,
// a counter sale retried under the same key is recorded once and takes its stock.

#include "local_platform.h"

#include "features/auth/presentation/auth_provider.h"
#include "features/dispensary/dispensary_test_helpers.h"
#include "features/dispensary/data/dispensary_records.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/pos_billing_screen.h"
#include "features/staff/presentation/dispensary_screen.h"
#include "core/api/api_client.h"
#include "core/widgets/progress_button.h"
#include "support/clinic_fixtures.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/prescription_fixtures.h"

#include <QLineEdit>
#include <QTemporaryDir>

// Checks the dispensary's way from a prescription to a bill and a sale, once through the screens
// and twice through plain API requests. Each test signs the clinic owner in on a platform of its
// own and works in clinic c1. The expected numbers are mostly the fixture's size plus or minus
// one, so a record that is lost or doubled shows up as a wrong count. Billing connects the two
// lists involved: a prescription that leaves the pending queue must appear at the front of the
// history.
class DispensaryRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opens the first pending prescription, pays its full total, and follows it back to the
    // dispensary screen, where the bill is printed from the order list. The lists go from 2
    // pending and 4 orders to 1 and 5, so a single prescription has moved.
    void billAPendingPrescriptionAndFetchItsBill() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        QTemporaryDir dir;
        // The save path is set before any printing starts, so the bill lands in the temporary
        // directory, which is removed with its content when the test ends.
        env.files->savePath = dir.filePath(QStringLiteral("bill.pdf"));

        ScreenWindow win(env);
        auto* screen = win.push(new DispensaryScreen(env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return screen->pending().size() == 2 && screen->orders().size() == 4; }));
        // The signal is emitted directly in place of a mouse click, so the test does not depend on
        // where the row is drawn.
        Q_EMIT screen->findChild<CardListView*>(QStringLiteral("pendingList"))->rowActivated(0);
        // The cast gives null for any other kind of page, so the wait ends only when the billing
        // screen is on top. It is then safe to use the cast result below without another check.
        QVERIFY(waitUntil([&] { return qobject_cast<PosBillingScreen*>(win.nav().currentPage()) != nullptr; }));
        auto* bill = qobject_cast<PosBillingScreen*>(win.nav().currentPage());
        // The amount is taken from the screen's own total. Paying exactly that sum is what lets
        // the order count as paid in the check further down.
        bill->findChild<QLineEdit*>(QStringLiteral("amountPaid"))->setText(Money::plain(bill->totals().total));
        bill->findChild<ProgressButton*>(QStringLiteral("saveBillingButton"))->click();
        QVERIFY(waitUntil([&] { return win.nav().currentPage() == screen; }));
        // Coming back to the screen and having fresh lists are two separate moments, so the list
        // sizes get a wait of their own.
        QVERIFY(waitUntil([&] { return screen->pending().size() == 1 && screen->orders().size() == 5; }));
        // The newly billed order is expected at the front. It is copied, so a later refresh of the
        // list cannot change what is checked.
        const Json billed = screen->orders().front();
        QCOMPARE(json::str(billed, "prescription_code"), QStringLiteral("RX-4F2K9A"));
        QCOMPARE(DispensaryRecords::paymentState(billed), QStringLiteral("paid"));

        Q_EMIT screen->findChild<CardListView*>(QStringLiteral("orderList"))->rowActivated(0);
        // The button belongs to a dialog that opens after the row is activated. Until then the
        // lookup gives null, and clicking at once would fail.
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Print Bill")) != nullptr; }));
        dialogButton(QStringLiteral("Print Bill"))->click();
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("bill.pdf"))); }));
        // The suggested file name is built from the prescription code, so RX-4F2K9A becomes
        // Bill_RX-4F2K9A.pdf.
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("Bill_RX-4F2K9A.pdf"));
    }

    // A checkout on the prescription routes reaches this clinic's queue (and no other's) with the
    // fields the billing screen reads, and billing it takes it out again.
    void aCheckoutJoinsTheQueue() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        ApiClient& api = env.api();
        const QString cart = QStringLiteral("/clinics/c1/cases/k1/cart");
        // The two remedies are chosen for their prices: one is held in stock and the other is not,
        // so both ways of pricing a line are covered.
        for (const char* remedy : {"rm1", "rm5"}) {
            const Json line = {{"remedy_id", remedy}, {"potency", "30C"}, {"pills_per_dose", 3}, {"dose_unit", "pills"}, {"night", true},
                               {"food_relation", "30 min before food"}};
            QVERIFY(runTask(api.post(cart, line)).ok());
        }
        QVERIFY(runTask(api.post(cart + QStringLiteral("/checkout"), Json{{"notes", "Avoid coffee"}, {"follow_up_days", 14}})).ok());

        const auto pending = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/pending-dispensary")));
        QVERIFY(pending.ok());
        QCOMPARE(pending.value->size(), fixtures::pendingPrescriptions().size() + 1);
        // The prescription just checked out is expected first in the queue, ahead of the ones from
        // the fixture.
        Json rx = (*pending.value)[0];
        const QString code = json::str(rx, "prescription_code");
        QVERIFY(code.startsWith(QStringLiteral("RX-")));
        // For the case's own patient, as the register holds her.
        const Json patient = ClinicFixtures::patient(QStringLiteral("p1"));
        QCOMPARE(json::str(rx, "patient_name"), json::str(patient, "full_name"));
        QCOMPARE(json::str(rx, "patient_phone"), json::str(patient, "phone"));
        QCOMPARE(json::str(rx, "date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(json::str(rx, "notes"), QStringLiteral("Avoid coffee"));
        QCOMPARE(json::integer(rx, "follow_up_days"), qint64(14));
        // The cart and the checkout never mention a fee, so the 300 is filled in by the platform.
        QCOMPARE(json::integer(rx, "consultation_fee"), qint64(300));
        const std::vector<Json> lines = json::listOfMapsAt(rx, "lines");
        QCOMPARE(lines.size(), std::size_t(2));
        // Nux vomica is a stock item and sells at its price; Sulphur is not and sells at the flat one.
        QCOMPARE_JSON(lines[0], (Json{{"remedy_id", "rm1"}, {"remedy_name", "Nux vomica"}, {"remedy_abbreviation", "Nux-v."},
                                      {"remedy_code", json::toStd(fixtures::remedyCode("rm1"))}, {"potency", "30C"},
                                      {"dosage", "3 pills night, 30 min before food"}, {"instructions", ""}, {"line_number", 1},
                                      {"form", "globules"}, {"unit", "units"}, {"selling_price", 60}}));
        QCOMPARE(json::str(lines[1], "remedy_name"), QStringLiteral("Sulphur"));
        QCOMPARE(json::number(lines[1], "selling_price"), 45.0);
        const auto byCode = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/dispensary/") + code));
        QVERIFY(byCode.ok());
        QCOMPARE(json::str(*byCode.value, "id"), json::str(rx, "id"));

        // The amount paid covers the whole bill: a fee of 300 plus 60 for Nux vomica and 45 for
        // Sulphur makes 405, the total the history must report.
        const Json bill = {{"consultation_fee", 300}, {"amount_paid", 405}, {"paid", true}, {"payment_mode", "cash"}, {"mark_dispensed", true},
                           {"items", Json::array({{{"description", "Nux vomica 30C"}, {"quantity", 1}, {"unit_price", 60}},
                                                  {{"description", "Sulphur 30C"}, {"quantity", 1}, {"unit_price", 45}}})}};
        // The billing route takes the prescription's id, while the single lookup above takes its
        // printed code. The two are not interchangeable.
        QVERIFY(runTask(api.patch(QStringLiteral("/clinics/c1/prescriptions/%1/billing").arg(json::str(rx, "id")), bill)).ok());
        const auto after = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/pending-dispensary")));
        // The queue is back at the size of the fixture, so the new prescription is gone and the
        // others are still there.
        QCOMPARE(after.value->size(), fixtures::pendingPrescriptions().size());
        const auto history = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/history")));
        QCOMPARE(json::str((*history.value)[0], "prescription_code"), code);
        QCOMPARE(json::number((*history.value)[0], "total"), 405.0);
        QCOMPARE(json::str((*history.value)[0], "doctor_name"), json::str(fixtures::clinicOwner(), "full_name"));
    }

    // Posts one sale twice under the same idempotency key, as a client does when it never saw the
    // first reply. Both calls succeed and give the same sale id, and the list grows by one.
    void aRetriedSaleIsRecordedOnce() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        ApiClient& api = env.api();
        const Json sale = {{"idempotency_key", "counter-1-2"}, {"customer_name", "Kiran"}, {"discount_percent", 0}, {"gst_percent", 0},
                           {"paid", true}, {"payment_mode", "cash"},
                           {"items", Json::array({{{"description", "Calendula mother tincture Q"}, {"inventory_item_id", "i4"},
                                                   {"quantity", 5}, {"stock_quantity", 5}, {"dispensed_quantity", 5}, {"unit_price", 600}}})}};
        const auto first = runTask(api.post(QStringLiteral("/clinics/c1/direct-sales"), sale));
        const auto again = runTask(api.post(QStringLiteral("/clinics/c1/direct-sales"), sale));
        QVERIFY(first.ok() && again.ok());
        QCOMPARE(json::str(*first.value, "sale_id"), json::str(*again.value, "sale_id"));
        const auto sales = runTask(api.get(QStringLiteral("/clinics/c1/direct-sales")));
        QCOMPARE(sales.value->size(), fixtures::counterSales().size() + 1);
        const auto items = runTask(api.get(QStringLiteral("/clinics/c1/inventory?q=mother")));
        // The sale takes 5 from the stock and leaves 20. If the repeated request had been deducted
        // as well, only 15 would remain.
        QCOMPARE(json::integer((*items.value)[0], "quantity"), qint64(20));
    }
};

QTEST_MAIN(DispensaryRoutesTest)
#include "dispensary_routes_test.moc"
