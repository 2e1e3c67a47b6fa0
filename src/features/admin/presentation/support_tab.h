#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class PlatformAdminState;
class ServiceRegistry;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// "Support Tickets": the platform's support desk. Moves incidents between their states, posts
// official responses and saves attachments.
class SupportTab : public QWidget {
    Q_OBJECT
public:
    SupportTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent = nullptr);
    void refresh();
    static constexpr const char* kEmptyText = "No support incidents in queue";

private:
    void showDetail();
    void updateBusy();
    QCoro::Task<void> setStatus(QString ticketId, QString status);
    QCoro::Task<void> addComment(QString ticketId, QString incident, QString subject);
    QCoro::Task<void> downloadAttachment(QString ticketId);

    ServiceRegistry& services_;
    PlatformAdminState& state_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QString selectedId_;
    QSet<QString> busy_;  // "status:", "comment:", "attachment:" and the ticket id
};
