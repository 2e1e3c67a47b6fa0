/*
 * Declares a widget that keeps products, insights and a prescription queue as JSON and shows them
 * through stacked pages and two master-detail views. Loading and the user's actions are
 * coroutines, while the redraw and fill methods are plain calls.
 */
#pragma once

#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

// Forward declarations are enough because these types appear here only as pointers or references;
// the repositories are members by value and need their full header.
class ServiceRegistry;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// The platform console's "Medicine Store": the store's figures, the products with a short
// editor, the store orders' status, and the queue of prescriptions the platform prices and ships.
class MedicineStoreTab : public QWidget {
    Q_OBJECT
public:
    explicit MedicineStoreTab(ServiceRegistry& services, QWidget* parent = nullptr);
    QCoro::Task<void> load();
    static constexpr const char* kNoProducts = "No medicines in catalogue yet";

private:
    // The coroutines take their arguments by value, so the coroutine frame owns them across a
    // suspension; a reference could dangle once the caller has returned.
    QCoro::Task<void> edit(std::optional<Json> product);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> orders();
    QCoro::Task<void> quote(Json prescription);
    QCoro::Task<void> ship(Json prescription);
    QCoro::Task<void> viewPdf(Json prescription);
    void redraw();
    void fillInsights();
    void showProduct();
    void showPrescription();

    // Held by reference, so the registry must outlive the tab.
    ServiceRegistry& services_;
    PlatformStoreRepository store_;
    CatalogueRepository catalogue_;
    StoreOrdersRepository orderRepository_;
    quint64 generation_ = 0;
    bool loaded_ = false;
    std::optional<QString> error_;
    std::vector<Json> products_;
    // Starts as an empty object rather than JSON null, so it has the object type before data
    // arrives.
    Json insights_ = Json::object();
    std::vector<Json> queue_;
    QSet<QString> busy_;

    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* content_ = nullptr;
    QButtonGroup* segments_ = nullptr;
    QPushButton* catalogueSegment_ = nullptr;
    QPushButton* queueSegment_ = nullptr;
    QStackedWidget* segmentPages_ = nullptr;
    QVBoxLayout* insightsColumn_ = nullptr;
    QWidget* insightsBody_ = nullptr;
    AdminWidgets::MasterDetail* products_view_ = nullptr;
    AdminWidgets::CardListModel* productModel_ = nullptr;
    AdminWidgets::MasterDetail* queueView_ = nullptr;
    AdminWidgets::CardListModel* queueModel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* ordersButton_ = nullptr;
    QString productId_;
    QString prescriptionId_;
};
