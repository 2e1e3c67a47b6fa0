#pragma once

#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class MedicineGridModel;
class MedicineGridView;
class PharmacyState;
class ProductPictures;
class QButtonGroup;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ServiceRegistry;
enum class CardHit;

// The portal's "Pharmacy" page: the store's catalogue (or the wishlist), searched, filtered and
// sorted on the server, with a floating cart bar. It owns the store's state for the portal's run;
// the cart and wishlist pages reach it through here.
class PharmacyPage : public QWidget {
    Q_OBJECT
public:
    PharmacyPage(ServiceRegistry& services, const PortalNavigation& navigation, QWidget* parent);
    ~PharmacyPage() override;

    PharmacyState& state() const { return *state_; }
    ProductPictures& pictures() const { return *pictures_; }
    // Units in the cart.
    int cartCount() const;

    // Opens the medicine's page over the portal; the page redraws when it closes.
    QCoro::Task<void> openDetail(Json product);
    // The cart sheet, when the cart holds anything.
    QCoro::Task<void> openCartSheet();

    // For tests and scenes: the page's parts once built.
    MedicineGridView* grid() const { return grid_; }
    QLineEdit* searchField() const { return search_; }
    QFrame* cartBar() const { return cartBar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void sync();
    void syncChips();
    void placeCartBar();
    void onCard(int row, CardHit action);

    ServiceRegistry& services_;
    PortalNavigation navigation_;
    PharmacyState* state_ = nullptr;
    ProductPictures* pictures_ = nullptr;
    bool built_ = false;
    const std::vector<Json>* shownList_ = nullptr;
    QStringList shownCategories_;

    QScrollArea* scroll_ = nullptr;
    QButtonGroup* views_ = nullptr;
    QToolButton* cartButton_ = nullptr;
    QLabel* cartBadge_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* filters_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* sortBox_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* progress_ = nullptr;
    MedicineGridView* grid_ = nullptr;
    MedicineGridModel* model_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QFrame* cartBar_ = nullptr;
    QLabel* cartBarText_ = nullptr;
    QPushButton* checkout_ = nullptr;
};
