#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class ServiceRegistry;
class QButtonGroup;
class QLineEdit;
class QPushButton;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// What the dispatch dialog gives back.
struct DispatchDetails {
    QString carrier;
    QString tracking;
    QString website;
};

// "Orders & Dispatch": paid and payment-failed orders under one search, the status menu and the
// dispatch with courier, site and tracking number.
class OrdersTab : public QWidget {
    Q_OBJECT
public:
    explicit OrdersTab(ServiceRegistry& services, QWidget* parent = nullptr);
    // Opens the dispatch dialog for an order; none when it was cancelled.
    static QCoro::Task<std::optional<DispatchDetails>> askDispatch(QWidget* parent, Json order, bool editOnly);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> update(Json order, QString status, std::optional<DispatchDetails> details);
    QCoro::Task<void> choose(Json order, QString status);
    void applyFilter();
    void showDetail();
    bool failedGroup() const;

    ServiceRegistry& services_;
    StoreOrdersRepository repository_;
    ListLoadState state_{true};
    std::vector<Json> orders_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QButtonGroup* groups_ = nullptr;
    QPushButton* placed_ = nullptr;
    QPushButton* failed_ = nullptr;
    QString selectedId_;
    QSet<QString> busy_;
};
