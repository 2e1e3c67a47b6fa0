#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class AppointmentRepository;
class QWidget;

// The appointments report of a day (or of the period the server chooses): the tallies, the fee
// total and the log of every appointment. Completes when the dialog closes.
QCoro::Task<void> showAppointmentsReport(QWidget* parent, AppointmentRepository& repo, QString clinicId,
                                         std::optional<QString> date);
