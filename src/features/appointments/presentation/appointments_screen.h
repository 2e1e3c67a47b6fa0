#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/appointments/data/appointment_records.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppointmentCardDelegate;
class AppointmentListModel;
class AppointmentRepository;
class AuthProvider;
class Clock;
class PatientRepository;
class ProgressRing;
class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class ServiceRegistry;

// The clinic's book of in-person appointments: the day's and later lists by scope, the history of
// six months with its filters, the actions of each card by role and status, booking,
// rescheduling, the reception notices and the appointments report.
class AppointmentsScreen : public QWidget {
    Q_OBJECT
public:
    AppointmentsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    ~AppointmentsScreen() override;
    const QString& clinicId() const { return clinicId_; }

    // Owners and receptionists book, take reception actions and hear the notices.
    bool canBook() const;
    // Owners and doctors take the doctor actions.
    bool canDoctorActions() const;

    QCoro::Task<void> load();
    const ListLoadState& listState() const { return listState_; }
    // One poll of the reception notices; the screen's timer runs it every 20 seconds. A poll that
    // finds another still running does nothing.
    QCoro::Task<void> pollReceptionNotices();
    QCoro::Task<void> runAction(int row, appointments::Action action);
    QCoro::Task<void> createAppointment();
    QCoro::Task<void> showReport();

    // Where the button of an action of a row sits in the list's viewport (tests click it).
    QRect actionButtonRect(int row, appointments::Action action) const;
    QList<appointments::Action> actionsOf(int row) const;
    const AppointmentListModel& model() const { return *model_; }
    QTimer* noticeTimer() const { return noticeTimer_; }
    QDateTime noticeCursor() const { return noticeCursor_; }

private:
    void show(const QString& message, bool error = false);
    void setScope(const QString& scope);
    void refreshHeader();
    void refreshBody();
    QString today() const;
    QDateTime nowLocal() const;
    QCoro::Task<void> doctorAction(QString kind, Json row);
    QCoro::Task<void> receptionAction(QString kind, Json row);
    QCoro::Task<void> requestNext(Json row);
    QCoro::Task<void> openCase(Json row);
    QCoro::Task<void> openCaseData(Json caseData);
    QCoro::Task<void> showPatientHistory(Json row);
    QCoro::Task<void> reschedule(Json row);
    // Where a booking dialog's own messages go: this screen, while it lives.
    std::function<void(const QString&, bool)> messenger();
    // Runs a booking dialog; once it was accepted the list is loaded again and `done` said.
    QCoro::Task<void> runBookingDialog(QDialog* dialog, QString done);
    // After a write the rows shown are stale: a failed reload must not keep them.
    QCoro::Task<void> reloadAndSay(QString done);
    QCoro::Task<void> chooseFilterDate();
    QCoro::Task<void> showDoctorNextAlert();
    void openActionMenu(const QModelIndex& index, const QPoint& globalPos);

    ServiceRegistry& services_;
    AuthProvider& auth_;
    const Clock& clock_;
    QString clinicId_;
    std::unique_ptr<AppointmentRepository> repo_;
    std::unique_ptr<PatientRepository> patients_;

    // The rows answer one scope with its filters; a failed reload of the same view keeps them.
    ListLoadState listState_{true};
    QString viewKey() const;
    QString scope_ = QStringLiteral("today");
    QString appliedSearch_;
    QString statusFilter_ = QStringLiteral("all");
    QString sort_ = QStringLiteral("newest");
    std::optional<QDate> filterDate_;
    QDateTime noticeCursor_;
    bool polling_ = false;

    AppointmentListModel* model_ = nullptr;
    AppointmentCardDelegate* delegate_ = nullptr;
    QPushButton* newAppointment_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* activePill_ = nullptr;
    QList<QPushButton*> scopeChips_;
    QWidget* searchRow_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QToolButton* clearDate_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QList<QPushButton*> statusChips_;
    QPushButton* sortToggle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    ProgressRing* ring_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* emptyCreate_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* failureRetry_ = nullptr;
    QListView* list_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
};
