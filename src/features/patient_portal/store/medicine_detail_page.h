#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class PharmacyState;
class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RemoteImageView;
class ServiceRegistry;

// The full page of one store product: its pictures, texts, price and stock, a quantity stepper
// tied to the cart, add, go to cart and buy now, the wishlist switch and a delivery estimate for a
// pincode. After every step or toggle it shows the quantity and wishlist state the store really
// holds, so a refused unit or a failed toggle never looks done.
class MedicineDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 900;

    MedicineDetailPage(ServiceRegistry& services, PharmacyState& state, QString medicineId, Json product,
                       std::function<void()> openCart, QWidget* parent = nullptr);

    // The detail request; `opening` shows the progress until it ends, a refresh keeps the content.
    QCoro::Task<void> load(bool opening = false);
    QCoro::Task<void> checkDelivery();
    QCoro::Task<void> toggleWishlist();
    void setQuantity(int wanted);

    const Json& product() const { return product_; }
    int quantity() const { return qty_; }
    bool isLoading() const { return loading_; }
    bool inWishlist() const { return inWishlist_; }
    int imageIndex() const { return imageIndex_; }
    QStringList pictures() const;
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void fill();
    void syncPurchase();
    void syncThumbnails();
    void placeTop();
    void selectPicture(int index);
    void mainAction();
    void buyNow();

    ServiceRegistry& services_;
    PharmacyState& state_;
    QString medicineId_;
    Json product_;
    std::function<void()> openCart_;
    int qty_ = 0;
    int imageIndex_ = 0;
    bool loading_ = true;
    bool inWishlist_ = false;
    bool sideBySide_ = false;
    bool toggling_ = false;
    QStringList shownThumbnails_;
    quint64 estimateSeq_ = 0;

    QToolButton* heart_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* top_ = nullptr;
    QFrame* gallery_ = nullptr;
    QFrame* pictureBox_ = nullptr;
    RemoteImageView* picture_ = nullptr;
    QWidget* thumbnails_ = nullptr;
    QHBoxLayout* thumbnailRow_ = nullptr;
    QLabel* category_ = nullptr;
    QLabel* discount_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* brand_ = nullptr;
    QLabel* composition_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* mrp_ = nullptr;
    QLabel* stock_ = nullptr;
    QFrame* stockBox_ = nullptr;
    QToolButton* minus_ = nullptr;
    QLabel* qtyLabel_ = nullptr;
    QToolButton* plus_ = nullptr;
    QPushButton* main_ = nullptr;
    QPushButton* buy_ = nullptr;
    QPushButton* wishlist_ = nullptr;
    QLineEdit* pincode_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* estimate_ = nullptr;
    QList<QWidget*> infoCards_;
    QList<QLabel*> infoTexts_;
};
