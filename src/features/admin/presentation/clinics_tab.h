#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ServiceRegistry;
class PlatformAdminState;
class ServiceRegistry;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// The details of one clinic, loaded when its entry is chosen: its patients as a tree of their
// particulars, cases and prescriptions, and the revocation of a patient's access.
class ClinicDetailsView : public QWidget {
    Q_OBJECT
public:
    ClinicDetailsView(ServiceRegistry& services, Json clinic, QWidget* parent = nullptr);
    QTreeView* tree() const { return tree_; }

private:
    QCoro::Task<void> load();
    QCoro::Task<void> revoke(QString patientId);
    void fill();
    void updateRevoke();

    ServiceRegistry& services_;
    Json clinic_;
    bool loading_ = true;
    bool revoking_ = false;
    std::optional<Json> details_;
    QStackedWidget* stack_ = nullptr;
    QLabel* none_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPushButton* revoke_ = nullptr;
};

// "All Clinics": every clinic with its counts; choosing one opens its details.
class ClinicsTab : public QWidget {
    Q_OBJECT
public:
    ClinicsTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent = nullptr);
    void refresh();
    static constexpr const char* kEmptyText = "No clinics found";

private:
    void showDetail();

    PlatformAdminState& state_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QString selectedId_;
};
