#pragma once

// The store's pages in a navigator as the portal shows them, against the loopback fake server.

#include "core/navigation/navigator.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/orders_page.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include <QMargins>
#include <QVBoxLayout>

#include <optional>

// The patient's orders page as the portal shows it, with the portal's orders counter linked.
struct OrdersPageWindow {
    explicit OrdersPageWindow(TestServices& env) {
        navigation.ordersRev = &ordersRev;
        page = new OrdersPage(env.services(), navigation, nullptr);
        navigator.setRoot(page);
        navigator.show();
    }
    // Waits for a first load that lists orders, then stops the page's poll so only the test's
    // own steps load it again.
    bool listed() {
        if (!waitUntil([&] { return !page->isLoading() && !page->orders().empty(); })) return false;
        page->pollTimer()->stop();
        return true;
    }

    RevisionCounter ordersRev;
    PortalNavigation navigation;
    Navigator navigator;
    OrdersPage* page = nullptr;
};

// A store tab beside the store's own page, kept hidden (its state is what the tab reads and
// writes), with the portal's cart and wishlist counters linked.
template <typename Tab>
struct StoreTabHost {
    StoreTabHost() {
        env.signInAs(fixtures::patient());
        navigation.cartRev = &cartRev;
        navigation.wishlistRev = &wishlistRev;
    }
    StoreTabHost(const StoreTabHost&) = delete;
    StoreTabHost& operator=(const StoreTabHost&) = delete;

    // Builds the store page and then the tab, made by make on their shared host, and shows them.
    template <typename Make>
    void showTab(Make make, std::optional<QMargins> margins = std::nullopt) {
        navigator.resize(1280, 800);
        auto* host = new QWidget;
        pharmacy = new PharmacyPage(env.services(), navigation, host);
        pharmacy->hide();
        tab = make(host);
        auto* layout = new QVBoxLayout(host);
        if (margins) layout->setContentsMargins(*margins);
        layout->addWidget(tab);
        navigator.setRoot(host);
        navigator.show();
    }

    TestServices env;
    RevisionCounter cartRev;
    RevisionCounter ordersRev;
    RevisionCounter wishlistRev;
    PortalNavigation navigation;
    Navigator navigator;
    PharmacyPage* pharmacy = nullptr;
    Tab* tab = nullptr;
};
