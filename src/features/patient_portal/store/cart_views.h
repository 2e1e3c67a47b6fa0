#pragma once

#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class PharmacyPage;
class PharmacyState;
class ProductPictures;
class QScrollArea;
class QVBoxLayout;
class ServiceRegistry;

// The cart page's body: the lines with their steppers, hearts and "Remove", and the order
// summary beside them (900 wide and more) or below them. It only shows the store's cart and calls
// its operations; it is drawn again at every change of the cart.
class FullCartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 900;

    FullCartView(ServiceRegistry& services, PharmacyState& state, QWidget* parent);
    // Draws the cart again from the store (keeping the focus on the same control of the same line).
    void rebuild();
    // The width the body lays out in, and whether the summary then stands beside the lines.
    int bodyWidth() const;
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openProduct(const QString& id);
    QWidget* lineCard(const Json& product, int index, int pictureSide);
    QWidget* summaryCard();

    ServiceRegistry& services_;
    PharmacyState& state_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool sideBySide_ = false;
};

// The portal's "Cart" page: the store's cart body, following the cart revision counter.
class CartTab : public QWidget {
    Q_OBJECT
public:
    CartTab(ServiceRegistry& services, PharmacyPage* pharmacy, const PortalNavigation& navigation, QWidget* parent);
    FullCartView* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ServiceRegistry& services_;
    QPointer<PharmacyPage> pharmacy_;
    FullCartView* view_ = nullptr;
    bool dirty_ = true;
};

// The cart sheet of the store page: the lines with their steppers, the total and "Continue to
// checkout"; it follows the cart while it is open.
QCoro::Task<void> showCartSheet(QWidget* from, PharmacyState& state, ProductPictures& pictures);
