/*
 * A QWidget that keeps a clinic's items and transactions as raw JSON beside the controls that
 * present them. The load methods, the item dialog and the adjustment are coroutines, so a caller
 * may await them or let them run while the window stays responsive. Loading flag, error and filter
 * choices sit in the same object as the tables and card lists.
 */
#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class CardListView;
class InventoryItemModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class ServiceRegistry;

// The clinic's stock: items with their stock, price, batch and expiry, the alerts for low, out of
// stock and expiring items, item editing, recorded stock movements and the stock ledger.
class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    InventoryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    // Returns a reference to the member, not a copy: it must not outlive the screen, and iterators
    // into it end when the vector changes.
    const std::vector<Json>& items() const { return items_; }
    QCoro::Task<void> loadAll();
    QCoro::Task<void> loadItems();
    QCoro::Task<void> showItemDialog(std::optional<Json> item);
    QCoro::Task<void> adjust(Json item);

private:
    QWidget* buildOverview();
    QWidget* buildStock();
    QTableView* makeTable(InventoryItemModel* model, QWidget* parent, const QString& objectName);
    void refresh();
    void showBody();
    QDateTime now() const;

    // Held by reference, so the registry must outlive the screen.
    ServiceRegistry& services_;
    QString clinicId_;
    std::vector<Json> items_;
    std::vector<Json> transactions_;
    // Starts true, so a new screen counts as loading before its first request.
    bool loading_ = true;
    std::optional<QString> error_;
    QString category_ = QStringLiteral("All categories");
    QString status_ = QStringLiteral("All");
    int itemsSeq_ = 0;

    // These pointers are null until the controls are built.
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* failureRetry_ = nullptr;
    QLabel* metricTotal_ = nullptr;
    QLabel* metricLow_ = nullptr;
    QLabel* metricOut_ = nullptr;
    QLabel* metricExpiry_ = nullptr;
    InventoryItemModel* overviewModel_ = nullptr;
    InventoryItemModel* stockModel_ = nullptr;
    QTableView* overviewTable_ = nullptr;
    QTableView* stockTable_ = nullptr;
    QStackedWidget* stockStack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* categoryFilter_ = nullptr;
    QComboBox* statusFilter_ = nullptr;
    QStackedWidget* alertsStack_ = nullptr;
    CardListView* alerts_ = nullptr;
    QStackedWidget* ledgerStack_ = nullptr;
    CardListView* ledger_ = nullptr;
};
