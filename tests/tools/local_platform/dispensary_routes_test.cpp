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
#include "support/fixtures.h"

#include <QLineEdit>
#include <QTemporaryDir>

class DispensaryRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billAPendingPrescriptionAndFetchItsBill() {
        TestServices env;
        LocalPlatform platform(env.server);
        AuthProvider& auth = env.auth();
        const QString email = json::str(fixtures::clinicOwner(), "email");
        QVERIFY(runTask(auth.requestLoginOtp(email, fixtures::password(), QStringLiteral("doctor"))).ok());
        QVERIFY(runTask(auth.verifyLoginOtp(email, fixtures::loginCode(), QStringLiteral("doctor"))).ok());
        QTemporaryDir dir;
        env.files->savePath = dir.filePath(QStringLiteral("bill.pdf"));

        ScreenWindow win(env);
        auto* screen = win.push(new DispensaryScreen(env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return screen->pending().size() == 2 && screen->orders().size() == 4; }));
        Q_EMIT screen->findChild<CardListView*>(QStringLiteral("pendingList"))->rowActivated(0);
        QVERIFY(waitUntil([&] { return qobject_cast<PosBillingScreen*>(win.nav().currentPage()) != nullptr; }));
        auto* bill = qobject_cast<PosBillingScreen*>(win.nav().currentPage());
        bill->findChild<QLineEdit*>(QStringLiteral("amountPaid"))->setText(Money::plain(bill->totals().total));
        bill->findChild<ProgressButton*>(QStringLiteral("saveBillingButton"))->click();
        QVERIFY(waitUntil([&] { return win.nav().currentPage() == screen; }));
        QVERIFY(waitUntil([&] { return screen->pending().size() == 1 && screen->orders().size() == 5; }));
        const Json billed = screen->orders().front();
        QCOMPARE(json::str(billed, "prescription_code"), QStringLiteral("RX-4F2K9A"));
        QCOMPARE(DispensaryRecords::paymentState(billed), QStringLiteral("paid"));

        Q_EMIT screen->findChild<CardListView*>(QStringLiteral("orderList"))->rowActivated(0);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Print Bill")) != nullptr; }));
        dialogButton(QStringLiteral("Print Bill"))->click();
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("bill.pdf"))); }));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("Bill_RX-4F2K9A.pdf"));
    }

    void aRetriedSaleIsRecordedOnce() {
        TestServices env;
        LocalPlatform platform(env.server);
        AuthProvider& auth = env.auth();
        const QString email = json::str(fixtures::clinicOwner(), "email");
        QVERIFY(runTask(auth.requestLoginOtp(email, fixtures::password(), QStringLiteral("doctor"))).ok());
        QVERIFY(runTask(auth.verifyLoginOtp(email, fixtures::loginCode(), QStringLiteral("doctor"))).ok());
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
        QCOMPARE(json::integer((*items.value)[0], "quantity"), qint64(20));
    }
};

QTEST_MAIN(DispensaryRoutesTest)
#include "dispensary_routes_test.moc"
