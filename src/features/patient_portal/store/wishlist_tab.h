#pragma once

#include "core/app/list_load_state.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QPointer>

class MedicineGridModel;
class MedicineGridView;
class PharmacyPage;
class QLabel;
class QStackedWidget;
class QToolButton;
class ServiceRegistry;
enum class CardHit;

// The portal's "Wishlist" page: the saved medicines as a grid of cards, from which a medicine goes
// into the cart one unit at a time or leaves the wishlist. It loads when the patient switches to it
// and at every change of the wishlist revision counter.
class WishlistTab : public PortalActivePage {
    Q_OBJECT
public:
    WishlistTab(ServiceRegistry& services, PharmacyPage* pharmacy, const PortalNavigation& navigation, QWidget* parent);

    QCoro::Task<void> load();
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> addToCart(Json product);

    const std::vector<Json>& items() const { return items_; }
    bool isLoading() const { return list_.isLoading(); }
    MedicineGridView* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void onCard(int row, CardHit action);

    ServiceRegistry& services_;
    QPointer<PharmacyPage> pharmacy_;
    PortalNavigation navigation_;
    std::vector<Json> items_;
    ListLoadState list_{true};
    bool built_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QLabel* countLine_ = nullptr;
    QToolButton* refresh_ = nullptr;
    MedicineGridView* grid_ = nullptr;
    MedicineGridModel* model_ = nullptr;
};
