#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class PlatformAdminState;
class ServiceRegistry;
class QButtonGroup;
class QLineEdit;
class QPushButton;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// "Doctors Directory": doctors and students with their particulars, bank details and offer, found
// by group and search; copies offer links, re-sends letters and switches accounts on and off.
class DirectoryTab : public QWidget {
    Q_OBJECT
public:
    DirectoryTab(ServiceRegistry& services, PlatformAdminState& state, QWidget* parent = nullptr);
    void refresh();
    // Applies the search and the group to the loaded accounts (a keystroke's work).
    void applyFilter();
    static constexpr const char* kEmptyText = "No accounts found matching filter.";

private:
    void showDetail();
    void updateBusy();
    QCoro::Task<void> toggle(QString userId, bool wasActive);
    QCoro::Task<void> resend(QString applicationId);

    ServiceRegistry& services_;
    PlatformAdminState& state_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QButtonGroup* groups_ = nullptr;
    QList<QPushButton*> chips_;
    QString selectedId_;
    QSet<QString> busy_;  // "toggle:<user id>" and "resend:<application id>" on their way
};
