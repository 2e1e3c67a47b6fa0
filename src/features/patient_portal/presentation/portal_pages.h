#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class PortalListState;
class PortalLoaders;
class QLabel;
class ServiceRegistry;

// A revision counter shared by the store pages: a change of value is the event, the value
// itself means nothing.
class RevisionCounter : public Observable {
    Q_OBJECT
public:
    using Observable::Observable;
    int value() const { return value_; }
    void bump() {
        ++value_;
        notifyListeners();
    }

private:
    int value_ = 0;
};

// What the shell hands its pages: the callbacks that select another page and the store's
// revision counters. A page switches the portal's page only through these.
struct PortalNavigation {
    std::function<void()> openDoctors;
    std::function<void()> openPharmacy;
    std::function<void()> openConsultations;
    std::function<void()> openOrders;
    std::function<void()> openProfile;
    std::function<void()> openReferral;
    std::function<void()> openDiet;
    std::function<void()> openCart;
    std::function<void()> openAddresses;
    std::function<void()> openHelp;
    // Order items (maps with "medicine_id" and "quantity") to put in the cart, then the cart;
    // completes once the cart holds them.
    std::function<QCoro::Task<void>(std::vector<Json>)> orderAgain;
    RevisionCounter* cartRev = nullptr;
    RevisionCounter* ordersRev = nullptr;
    RevisionCounter* wishlistRev = nullptr;
};

// The frame of a portal page whose content is not built yet: its title and a short note under
// the portal's top bar. Each page of later work keeps its class name and constructor and
// replaces its placeholder's body.
class PortalPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PortalPlaceholderPage(const QString& title, QWidget* parent);
    QString title() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;
    // A list page's placeholder already says when its first load failed, with a retry, rather
    // than standing as if there were nothing to show.
    void followList(PortalListState* list);

private:
    void build();
    void showListState();
    QString title_;
    bool built_ = false;
    PortalListState* list_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
};

// A page that is told whether it is the portal's selected page; it reloads when it becomes it.
class PortalActivePage : public PortalPlaceholderPage {
    Q_OBJECT
public:
    using PortalPlaceholderPage::PortalPlaceholderPage;
    bool isActive() const { return active_; }
    void setActive(bool active);

Q_SIGNALS:
    // The flag turned from false to true.
    void activated();

private:
    bool active_ = false;
};

// PharmacyPage, WishlistTab and CartTab: features/patient_portal/store/.
class PharmacyPage;
class WishlistTab;
class CartTab;

// ConsultationsPage: features/patient_portal/consultations/consultations_page.h.

// DietAndNutritionTrackerPage: features/diet/presentation/diet_tracker_page.h.

// FamilyMembersPage: features/diet/presentation/family_members_page.h.

// OrdersPage: features/patient_portal/store/orders_page.h.
class OrdersPage;

// AddressesPage: features/patient_portal/store/addresses_page.h.
class AddressesPage;

// "Need help?": the help assistant for patients, built as the page itself on its first show.
class SupportPage : public QWidget {
    Q_OBJECT
public:
    SupportPage(ServiceRegistry& services, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ServiceRegistry& services_;
    QWidget* assistant_ = nullptr;
};
