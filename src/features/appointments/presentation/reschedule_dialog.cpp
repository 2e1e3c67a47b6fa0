/*
 * Moves an existing appointment to another day and slot. The constructor builds the form around a
 * SlotBoard, which starts on today, and sends off a first load. Picking a date in chooseDate()
 * loads that day into the board, and confirm() reads both day and slot back from the board, so the
 * dialog keeps no copy of either. Button clicks start the coroutines through fireAndForget, so
 * nobody awaits them, and after its own dialog or request wait each one checks a QPointer before
 * touching members again.
 */
#include "features/appointments/presentation/reschedule_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/widgets/form_keys.h"
#include "features/appointments/data/appointment_records.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/slot_board.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// repo and clock are kept as references and must outlive the dialog. row is the appointment as a
// JSON object: its name, date and time are shown, and its "id" is what confirm() sends.
RescheduleDialog::RescheduleDialog(AppointmentRepository& repo, const Clock& clock, QString clinicId, Json row, Show show,
                                   QWidget* parent)
    : QDialog(parent), repo_(repo), clock_(clock), clinicId_(std::move(clinicId)), row_(std::move(row)), show_(std::move(show)) {
    setObjectName(QStringLiteral("rescheduleDialog"));
    resize(540, 620);
    const QColor amber(0xD97706);

    const AppointmentDialogFrame frame = appointmentDialogFrame(this, QStringLiteral("Reschedule Appointment"), amber);
    QVBoxLayout* outer = frame.outer;
    QWidget* body = frame.body;
    QVBoxLayout* form = frame.form;

    // The three texts go into a single arg() call, which fills the places in one pass. With
    // chained calls, a name containing "%2" would have the date put into it.
    auto* current = new QLabel(QStringLiteral("Patient: %1\nCurrently scheduled for: %2 at %3")
                                   .arg(json::str(row_, "patient_name", QStringLiteral("Patient")),
                                        json::str(row_, "appointment_date"), json::str(row_, "appointment_time")),
                               body);
    current->setObjectName(QStringLiteral("currentBooking"));
    // The name comes from data, so markup in it is shown as typed and not rendered.
    current->setTextFormat(Qt::PlainText);
    current->setWordWrap(true);
    current->setStyleSheet(QStringLiteral("background: #FFF7ED; color: #7C2D12; border: 1px solid #FED7AA; border-radius: 10px; padding: 10px;"));
    form->addWidget(current);

    dateButton_ = new QPushButton(body);
    dateButton_->setObjectName(QStringLiteral("rescheduleDateButton"));
    dateButton_->setProperty("variant", QStringLiteral("outlined"));
    form->addWidget(dateButton_, 0, Qt::AlignLeft);
    connect(dateButton_, &QPushButton::clicked, this, [this] { fireAndForget(chooseDate()); });

    SlotBoard::Look look;
    look.accent = amber;
    look.amberOutline = true;
    look.heading = [](int count, bool) { return QStringLiteral("Choose New Time Slot (%1 available)").arg(count); };
    look.emptyText = QStringLiteral("No slots available on this date. Please pick another date.");
    look.emptyStyle = QStringLiteral("color: #C62828;");
    look.bookedSuffix = QStringLiteral(" (Booked)");
    slots_ = new SlotBoard(repo_, clock_, clinicId_, look, body);
    slots_->setObjectName(QStringLiteral("rescheduleSlots"));
    form->addWidget(slots_);
    form->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 8, 24, 16);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(QStringLiteral("Confirm Reschedule"), this);
    confirm_->setObjectName(QStringLiteral("confirmReschedule"));
    confirm_->setProperty("variant", QStringLiteral("filled"));
    confirm_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    // The buttons go under the scroll area and not into the form, so they stay in view however
    // many slots there are.
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] { fireAndForget(confirm()); });
    FormKeys::tabOrder({dateButton_, cancel, confirm_});
    FormKeys::focusOnShow(this, dateButton_);

    // The board's constructor has already set its date to today, so the caption and the first load
    // agree.
    dateButton_->setText(QStringLiteral("Select New Date: ") + appointments::dateString(slots_->date()));
    fireAndForget(slots_->load(slots_->date()));
}

// Today and the 90 days after it can be picked, 91 days in all. A dismissed picker leaves the
// board and the caption as they were.
QCoro::Task<void> RescheduleDialog::chooseDate() {
    const QDate today = clock_.nowUtc().toLocalTime().date();
    QPointer<RescheduleDialog> self(this);
    const std::optional<QDate> picked = co_await pickAppointmentDate(this, slots_->date(), today, today.addDays(90));
    if (!self || !picked) co_return;
    // A QCoro task runs at once up to its first wait, so the board has already switched day when
    // the caption changes. Awaiting here first would leave the old date on the button until the
    // reply came.
    auto load = slots_->load(*picked);
    dateButton_->setText(QStringLiteral("Select New Date: ") + appointments::dateString(*picked));
    co_await std::move(load);
}

QCoro::Task<void> RescheduleDialog::confirm() {
    // The disabled button stops clicks, but confirm() is public, so the flag also turns away a
    // direct call while a request is running.
    if (busy_) co_return;
    const std::optional<QString> time = slots_->chosen();
    if (!time) {
        show_(QStringLiteral("Please select a new time slot."), true);
        co_return;
    }
    busy_ = true;
    confirm_->setEnabled(false);
    QPointer<RescheduleDialog> self(this);
    const auto outcome = co_await attempt(
        repo_.reschedule(clinicId_, json::str(row_, "id"), appointments::dateString(slots_->date()), *time));
    if (!self) co_return;
    // Released on failure as well, so the user can try again with the dialog still open.
    busy_ = false;
    confirm_->setEnabled(true);
    if (!outcome.ok()) {
        show_(QStringLiteral("Could not reschedule: ") + errorText(outcome.error), true);
        co_return;
    }
    accept();
}
