#pragma once

#include "core/app/list_load_state.h"

#include "core/json/json_util.h"
#include "core/widgets/material_icons.h"
#include "features/staff/data/staff_repository.h"

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class FitListView;
class JsonListModel;
class ProgressButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

// The look of a clinic role: its label and description where it is offered, and its colour and icon.
struct StaffRoleStyle {
    QString value;
    QString label;
    QString description;
    QColor color;
    QStringView icon;
};

// The dialog in which the owner creates a staff account. It closes once the server has created
// the account; the typed password never outlives it.
class AddStaffDialog : public QDialog {
    Q_OBJECT
public:
    AddStaffDialog(StaffRepository& repository, QString clinicId, QWidget* parent = nullptr);

    // The body of the creation, or the message that stops it.
    struct Input {
        QString fullName;
        QString phone;
        QString email;
        QString password;
        QStringList roles;
    };
    static QString check(const Input& input);
    static Json bodyFor(const Input& input);

    Input input() const;
    const QStringList& roles() const { return roles_; }
    // After a creation: the new login id ("—" when the server gave none) and the first name.
    const QString& staffId() const { return staffId_; }
    QString firstName() const;

    void done(int result) override;

private:
    QCoro::Task<void> create();

    StaffRepository& repository_;
    QString clinicId_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* error_ = nullptr;
    ProgressButton* create_ = nullptr;
    QStringList roles_ = {QStringLiteral("doctor")};
    QString staffId_;
    QString createdName_;
    bool creating_ = false;
};

// The owner's staff accounts: the role legend, one card per account, creation, removal and
// signing an account out of its device.
class StaffScreen : public QWidget {
    Q_OBJECT
public:
    StaffScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    // The roles the add dialog offers, in order.
    static const QList<StaffRoleStyle>& offeredRoles();
    static StaffRoleStyle styleFor(const QString& role);
    // The owner's own account offers neither removal nor force logout.
    static bool offersMenu(const Json& member);

    // Opens the card's menu of the given row; null when the row has none.
    QMenu* openMenu(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> showAddDialog();
    QCoro::Task<void> remove(Json member);
    QCoro::Task<void> forceLogout(Json member);
    void sync();

    StaffRepository repository_;
    QString clinicId_;
    QStackedWidget* body_ = nullptr;
    JsonListModel* staff_ = nullptr;
    FitListView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* fab_ = nullptr;
    QLabel* failureText_ = nullptr;
    // A failed reload keeps the accounts shown; a failed first load shows the reason and "Try Again".
    ListLoadState listState_{true};
};
