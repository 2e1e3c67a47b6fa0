#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class PlatformAdminState;
class ServiceRegistry;
class QPushButton;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// "Pending Verifications": the applications the server returns, each one's particulars and
// documents, and the three decisions.
class VerificationsTab : public QWidget {
    Q_OBJECT
public:
    VerificationsTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent = nullptr);
    // Draws the console's applications again (after a load).
    void refresh();
    static constexpr const char* kEmptyText = "No pending clinic applications";

private:
    void showDetail();
    void updateBusy();
    QCoro::Task<void> decide(QString applicationId, QString status);
    QCoro::Task<void> documents(QString applicationId);
    QCoro::Task<void> download(QString applicationId, Json document, QPushButton* button);

    ServiceRegistry& services_;
    PlatformAdminState& state_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QString selectedId_;
    QSet<QString> busy_;  // applications whose decision is on its way
};
