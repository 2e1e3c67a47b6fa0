#pragma once

#include "core/app/load_order.h"
#include "core/config/app_config.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class ServiceRegistry;
class StoreRepository;

// One store order: its status with the courier, tracking and a WhatsApp update, the progress
// track, the items and amounts, the delivery address, the invoice preview and bill, and "Order
// now". Polls the order every 20 seconds while open; a poll redraws only when the order changed.
class OrderDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 20000;
    using OrderAgain = std::function<QCoro::Task<void>(std::vector<Json>)>;

    OrderDetailPage(ServiceRegistry& services, QString orderId, OrderAgain onOrderAgain, QWidget* parent = nullptr);
    ~OrderDetailPage() override;

    // A non-silent load shows the progress until it ends and says when it failed; a poll is silent.
    QCoro::Task<void> load(bool silent = false);
    // Puts the order's items into the cart (the portal then shows the cart); this page stays.
    QCoro::Task<void> orderAgain();
    // The preview of a paid order; its "Download invoice" closes it, then saves the bill.
    QCoro::Task<void> showInvoicePreview();
    // Saves the bill through the save dialog; a press while one runs is ignored.
    QCoro::Task<void> downloadBill();
    void openTracking();
    void shareOnWhatsApp();
    void copyTrackingId();

    // Where the tracking pages lead; the configured sites unless a test sets its own.
    void setTrackingSites(AppConfig::TrackingSites sites) { sites_ = std::move(sites); }
    const std::optional<Json>& order() const { return order_; }
    QString orderId() const { return orderId_; }
    bool isLoading() const { return visibleLoads_ > 0; }
    bool isDownloading() const { return downloading_; }
    QString trackingAddress() const;
    QTimer* pollTimer() const { return poll_; }
    AppBar* appBar() const { return bar_; }

private:
    void build();
    void sync();
    void fill();
    QWidget* statusSection(QWidget* parent);
    QWidget* trackingCard(QWidget* parent);
    QWidget* itemsCard(QWidget* parent);
    QWidget* addressCard(QWidget* parent);
    void syncDownloadButton();

    ServiceRegistry& services_;
    QString orderId_;
    OrderAgain onOrderAgain_;
    std::unique_ptr<StoreRepository> repository_;
    AppConfig::TrackingSites sites_;
    std::optional<Json> order_;
    QByteArray shownOrder_;  // the order the content was drawn from
    LoadOrder loads_;
    int visibleLoads_ = 0;
    bool downloading_ = false;
    bool orderingAgain_ = false;
    int ringTurn_ = 0;
    QTimer* poll_ = nullptr;
    QTimer* ringTimer_ = nullptr;

    AppBar* bar_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* notFound_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* orderNow_ = nullptr;
};
