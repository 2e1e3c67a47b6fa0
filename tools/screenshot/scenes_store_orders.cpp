// The patient's store orders inside the portal: the list of orders in every status, a shipped
// order's page, an order still waiting for its payment, and the invoice preview.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/store/order_detail_page.h"
#include "features/patient_portal/store/orders_page.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"
#include "support/store_fixtures.h"

#include <QTest>

namespace {

// The patient's orders are photographed by walking the portal as a user would: select the orders
// page, open one order by its id, then perhaps its invoice. showOrders is the first leg of
// openOrder, and each returns null when its page is not there, so a later step is skipped instead
// of failing. The order replies are added on top of the portal's and the store's, and all are
// scripted before the portal is built.
void prepareOrders(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
    fixtures::scriptStore(env.server);
    fixtures::scriptStoreOrders(env.server);
    env.services().get<TimerIntervals>().setScale(1.0);
}

QWidget* buildPortal(TestServices& env) { return new PremiumPatientPortal(env.services()); }

// The wait sits between selecting the page and returning it, so callers get a page that has had
// half a second to load its orders.
OrdersPage* showOrders(QWidget* widget) {
    auto* portal = qobject_cast<PremiumPatientPortal*>(widget);
    if (!portal) return nullptr;
    portal->select(PremiumPatientPortal::Orders);
    QTest::qWait(500);
    return qobject_cast<OrdersPage*>(portal->page(PremiumPatientPortal::Orders));
}

// The id has to be one that scriptStoreOrders knows.
OrderDetailPage* openOrder(QWidget* widget, const QString& id) {
    OrdersPage* orders = showOrders(widget);
    if (!orders) return nullptr;
    fireAndForget(orders->showDetail(id));
    QTest::qWait(600);
    // The search starts from the top-level window, so the detail page is found wherever in it the
    // page was placed. It yields null if the page has not appeared within the 600 ms.
    return widget->window()->findChild<OrderDetailPage*>();
}

}  // namespace

VELMORA_SCENE(.name = "store-orders-list", .description = "The portal's orders page: orders in every status with their chips",
              .prepare = prepareOrders, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { showOrders(widget); }, .settleMs = 700);

VELMORA_SCENE(.name = "store-order-shipped",
              .description = "A shipped order's page: the courier box, the progress track and the amounts",
              .prepare = prepareOrders, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { openOrder(widget, QStringLiteral("so-2606")); }, .settleMs = 700);

// The steps are those of the shipped order; the id alone selects the order whose payment is
// outstanding.
VELMORA_SCENE(.name = "store-order-pending", .description = "An order still waiting for its payment: the payment-failed box",
              .prepare = prepareOrders, .build = buildPortal,
              .interact = [](QWidget* widget, TestServices&) { openOrder(widget, QStringLiteral("so-2608")); }, .settleMs = 700);

VELMORA_SCENE(.name = "store-order-invoice", .description = "The invoice preview of a shipped order",
              .prepare = prepareOrders, .build = buildPortal,
              .interact =
                  [](QWidget* widget, TestServices&) {
                      // The preview is started and not awaited, which leaves it open while the
                      // callback waits and returns.
                      if (OrderDetailPage* page = openOrder(widget, QStringLiteral("so-2606"))) fireAndForget(page->showInvoicePreview());
                      QTest::qWait(500);
                  },
              .settleMs = 800);
