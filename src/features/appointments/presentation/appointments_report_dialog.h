#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class AppointmentRepository;
class QDialog;
class QWidget;

// The report dialog with its request under way; the reply fills it in place.
QDialog* createAppointmentsReportDialog(QWidget* parent, AppointmentRepository& repo, QString clinicId,
                                        std::optional<QString> date);

// The appointments report of a day (or of the period the server chooses): the tallies, the fee
// total and the log of every appointment. Completes when the dialog closes.
QCoro::Task<void> showAppointmentsReport(QWidget* parent, AppointmentRepository& repo, QString clinicId,
                                         std::optional<QString> date);
