#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class AppointmentRepository;
class Clock;
class PatientRepository;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class SlotBoard;

// "New Clinic Appointment": an existing patient found by search or a new one registered on the
// spot, a day and a free slot, where the fee is taken and the reason for the visit.
class NewAppointmentDialog : public QDialog {
    Q_OBJECT
public:
    // Messages go to the screen's message bar through show(text, isError).
    using Show = std::function<void(const QString&, bool)>;
    NewAppointmentDialog(AppointmentRepository& repo, PatientRepository& patients, const Clock& clock, QString clinicId,
                         Show show, QWidget* parent = nullptr);

    // Every local check, then the registration of a new patient (once per dialog, however often
    // the booking is retried and whatever was edited in between), then the booking. Accepts the
    // dialog on success.
    QCoro::Task<void> book();

    SlotBoard* slots() const { return slots_; }

private:
    void setNewPatientMode(bool on);
    void selectPatient(std::optional<Json> patient);
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> chooseDate();
    void refreshDateButton();

    AppointmentRepository& repo_;
    PatientRepository& patients_;
    const Clock& clock_;
    QString clinicId_;
    Show show_;

    bool newPatient_ = false;
    std::optional<Json> selected_;
    std::vector<Json> results_;
    int searchGeneration_ = 0;
    bool busy_ = false;
    // The patient that an earlier, failed booking of this dialog registered; a retry books for
    // that patient instead of registering the person again.
    std::optional<QString> registeredId_;

    QPushButton* existingTab_ = nullptr;
    QPushButton* newTab_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* resultsList_ = nullptr;
    QFrame* selectedBox_ = nullptr;
    QLabel* selectedName_ = nullptr;
    QLabel* selectedPhone_ = nullptr;
    QWidget* newBox_ = nullptr;
    QLineEdit* fullName_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* age_ = nullptr;
    QComboBox* gender_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    SlotBoard* slots_ = nullptr;
    QRadioButton* feeCollected_ = nullptr;
    QRadioButton* feeAfter_ = nullptr;
    QLineEdit* complaint_ = nullptr;
    QPushButton* bookButton_ = nullptr;
};
