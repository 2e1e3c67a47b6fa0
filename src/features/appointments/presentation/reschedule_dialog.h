#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>

class AppointmentRepository;
class Clock;
class QPushButton;
class SlotBoard;

// "Reschedule Appointment": the current booking, a new day and a free slot of it.
class RescheduleDialog : public QDialog {
    Q_OBJECT
public:
    using Show = std::function<void(const QString&, bool)>;
    RescheduleDialog(AppointmentRepository& repo, const Clock& clock, QString clinicId, Json row, Show show,
                     QWidget* parent = nullptr);

    // Sends the new day and slot; accepts the dialog on success, keeps it open on a failure.
    QCoro::Task<void> confirm();
    SlotBoard* slots() const { return slots_; }

private:
    QCoro::Task<void> chooseDate();

    AppointmentRepository& repo_;
    const Clock& clock_;
    QString clinicId_;
    Json row_;
    Show show_;
    bool busy_ = false;
    QPushButton* dateButton_ = nullptr;
    QPushButton* confirm_ = nullptr;
    SlotBoard* slots_ = nullptr;
};
