#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class AppBar;
class CardListView;
class ProgressButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class ServiceRegistry;

// The clinic's dispensary: the prescriptions waiting for their medicines, the order history of
// billed prescriptions and counter sales, and the look-up of a prescription by its code.
class DispensaryScreen : public QWidget {
    Q_OBJECT
public:
    DispensaryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    const std::vector<Json>& pending() const { return pending_; }
    const std::vector<Json>& orders() const { return orders_; }
    std::vector<Json> shownOrders() const;

    QCoro::Task<void> loadPending();
    QCoro::Task<void> loadHistory();

private:
    void buildIncoming(QWidget* page);
    void buildOrders(QWidget* page);
    void buildLookup(QWidget* page);
    void refreshIncoming();
    void refreshOrders();
    void refreshLookup();
    void refreshTabs();
    void reloadAll();

    QCoro::Task<void> openBilling(int row);
    QCoro::Task<void> openCounterSale();
    QCoro::Task<void> cancelPurchase(int row);
    QCoro::Task<void> lookup();
    QCoro::Task<void> showOrderDetail(Json order);
    QCoro::Task<void> markPayment(Json order);
    QCoro::Task<void> printOrderBill(Json order);

    ServiceRegistry& services_;
    QString clinicId_;

    // A failed reload of either list keeps the rows shown, without a word; a failed first load
    // shows the reason and "Try Again".
    std::vector<Json> pending_;
    ListLoadState pendingState_{true};
    std::vector<Json> orders_;
    ListLoadState ordersState_{true};
    // Takes a prescription that is no longer waiting (billed or its purchase cancelled) out of
    // the queue, whatever the next reload brings.
    void dropFromQueue(const QString& prescriptionId);
    QString search_;
    QString sortKey_ = QStringLiteral("date");
    std::vector<Json> shown_;
    Json lookupResult_;
    bool lookupBusy_ = false;

    AppBar* bar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* incomingStack_ = nullptr;
    CardListView* pendingList_ = nullptr;
    QLabel* pendingErrorText_ = nullptr;
    QLabel* ordersErrorText_ = nullptr;
    QStackedWidget* ordersStack_ = nullptr;
    CardListView* orderList_ = nullptr;
    QLineEdit* orderSearch_ = nullptr;
    QButtonGroup* sortGroup_ = nullptr;
    QLabel* orderCount_ = nullptr;
    QLineEdit* codeField_ = nullptr;
    ProgressButton* lookupButton_ = nullptr;
    CardListView* lookupList_ = nullptr;
};
