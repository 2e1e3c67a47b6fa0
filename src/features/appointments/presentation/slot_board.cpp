/*
 * Supplies the shared parts of the appointment dialogs: a date picker, a dialog frame and the
 * board of slot chips. The board works as a small state machine: load() records the day and
 * fetches its bookings, and redraw() derives what is visible from loading_, error_, day_ and
 * chosen_. After the constructor, redraw() decides which of ring, failure row, chips and empty
 * notice is shown, so a state change must be followed by a call to it. The constructor does not
 * fetch anything; the owner has to call load().
 */
#include "features/appointments/presentation/slot_board.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/appointments/data/appointment_repository.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Builds the dialog afresh for one question and waits for its result. Cancel gives an empty
// optional, and so does a parent that destroys the dialog during the wait.
QCoro::Task<std::optional<QDate>> pickAppointmentDate(QWidget* parent, QDate initial, QDate min, QDate max) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("datePickerDialog"));
    dialog->setWindowTitle(QStringLiteral("Choose a date"));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setMinimumDate(min);
    calendar->setMaximumDate(max);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("datePickerOk"));
    ok->setProperty("variant", QStringLiteral("filled"));
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // A double click or Enter on a day accepts it directly, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    calendar->setFocus();
    QPointer<QDialog> guard(dialog);
    const int code = co_await openDialog(dialog);
    std::optional<QDate> picked;
    // The calendar is a child of the dialog, so it may be read only while the guard still holds.
    // The dialog does not delete itself on closing, hence the deleteLater().
    if (guard) {
        if (code == QDialog::Accepted) picked = calendar->selectedDate();
        guard->deleteLater();
    }
    co_return picked;
}

// repo and clock are held by reference and must outlive the board, while look is taken over by
// value.
SlotBoard::SlotBoard(AppointmentRepository& repo, const Clock& clock, QString clinicId, Look look, QWidget* parent)
    : QWidget(parent), repo_(repo), clock_(clock), clinicId_(std::move(clinicId)), look_(std::move(look)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("slotHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(heading_);
    ring_ = new ProgressRing(32, this);
    ring_->setObjectName(QStringLiteral("slotProgress"));
    layout->addWidget(ring_, 0, Qt::AlignHCenter);
    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("slotChips"));
    flow_ = new FlowLayout(chips_, 8, 8);
    flow_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chips_);
    empty_ = new QLabel(look_.emptyText, this);
    empty_->setObjectName(QStringLiteral("slotEmpty"));
    empty_->setWordWrap(true);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setStyleSheet(look_.emptyStyle);
    layout->addWidget(empty_);
    // A failed load is never shown as a free or an empty day: the reason and a way to ask again.
    failure_ = new QWidget(this);
    failure_->setObjectName(QStringLiteral("slotError"));
    auto* failureRow = new QHBoxLayout(failure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->setSpacing(8);
    failureText_ = new QLabel(failure_);
    failureText_->setObjectName(QStringLiteral("slotErrorText"));
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setWordWrap(true);
    failureText_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.error)));
    failureRow->addWidget(failureText_, 1);
    auto* retry = new QPushButton(QStringLiteral("Try Again"), failure_);
    retry->setObjectName(QStringLiteral("slotRetry"));
    retry->setProperty("variant", QStringLiteral("outlined"));
    failureRow->addWidget(retry, 0, Qt::AlignVCenter);
    layout->addWidget(failure_);
    // Asks again for the day on display, which load() had recorded before the failed request.
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(load(date_)); });
    // Must come before redraw(), which builds the slot list and the heading from date_.
    date_ = clock_.nowUtc().toLocalTime().date();
    redraw();
}

QCoro::Task<void> SlotBoard::load(QDate date) {
    date_ = date;
    // A slot chosen for the previous day must not carry over to the new one, where the same time
    // may be booked.
    chosen_.reset();
    loading_ = true;
    // Numbers the request so that late replies can be told apart. If day A is request 1 and day B
    // request 2, A's reply finds generation_ at 2 and is dropped, and the ring keeps turning until
    // B's reply arrives.
    const int generation = ++generation_;
    // Shows the ring at once. An error_ left from an earlier load needs no clearing here, since
    // redraw() ignores it while loading_ is set.
    redraw();
    Q_EMIT chosenChanged();
    QPointer<SlotBoard> self(this);
    const auto outcome = co_await attempt(repo_.bookedSlots(clinicId_, appointments::dateString(date)));
    // The pointer is tested first because generation_ is a member and cannot be read once the
    // board is gone.
    if (!self || generation != generation_) co_return;
    if (outcome.ok() && outcome.value->is_object()) day_ = appointments::daySlotsFrom(*outcome.value);
    // A failure, or a reply that says nothing of the day, keeps the earlier lists; either way the
    // wait ends instead of spinning for ever, and the day's slots are not offered: the lists held
    // may belong to another day, or be the defaults that know of no booking.
    error_ = outcome.ok() ? outcome.value->is_object() ? QString() : QStringLiteral("the server's reply was not understood.")
                          : errorText(outcome.error);
    loading_ = false;
    redraw();
}

// Rebuilds the chips from scratch, without a request. The current time is read anew on each call,
// so the list follows the clock as well as the data.
void SlotBoard::redraw() {
    const QDateTime now = clock_.nowUtc().toLocalTime();
    slots_ = appointments::slotList(day_, date_, now);
    const bool failed = !loading_ && !error_.isEmpty();
    // After a failure no slot is offered, so none is counted.
    heading_->setText(look_.heading(failed ? 0 : int(slots_.size()), date_ == now.date()));
    ring_->setVisible(loading_);
    // Taking an item out of a layout does not delete its widget, so both are deleted here. The
    // widget goes immediately, not through deleteLater(), which is why a chip's own click must not
    // lead straight into this loop.
    while (QLayoutItem* item = flow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    failureText_->setText(failed ? QStringLiteral("Could not load the slots: ") + error_ : QString());
    failure_->setVisible(failed);
    chips_->setVisible(!loading_ && !failed && !slots_.isEmpty());
    empty_->setVisible(!loading_ && !failed && slots_.isEmpty());
    // The old chips are already gone by now, so stale slots cannot be clicked while loading or
    // after a failure.
    if (loading_ || failed) return;
    const QString accent = AppTheme::cssColor(look_.accent);
    for (const QString& slot : slots_) {
        // An exact text comparison: the booked list and the slot list must write times in the same
        // form. chosen_ holds this raw text too, not the label on the chip.
        const bool booked = day_.booked.contains(slot);
        const bool chosen = chosen_ && *chosen_ == slot;
        auto* chip = new QPushButton(booked ? appointments::slotLabel(slot) + look_.bookedSuffix : appointments::slotLabel(slot), chips_);
        chip->setObjectName(QStringLiteral("slot_") + slot);
        chip->setEnabled(!booked);
        chip->setCheckable(true);
        // A click on a checkable button toggles it, so clicking the chosen chip unchecks it for a
        // moment. The redraw sets it back from chosen_, and a slot is therefore replaced by
        // another choice, not cleared by a second click.
        chip->setChecked(chosen);
        QFont f = chip->font();
        f.setStrikeOut(booked);
        chip->setFont(f);
        QString style = QStringLiteral("QPushButton { min-height: 32px; padding: 4px 12px; border-radius: 16px; ");
        // Booked is tested before chosen, so a slot that is both looks booked.
        if (booked) {
            style += QStringLiteral("background: #ECEFF1; color: #9AA0A6; border: 1px solid #DADCE0; }");
        } else if (chosen) {
            style += QStringLiteral("background: %1; color: white; border: 1px solid %1; font-weight: 700; }").arg(accent);
        } else {
            style += QStringLiteral("background: white; color: #1F2933; border: 1px solid %1; }")
                         .arg(look_.amberOutline ? accent : QStringLiteral("#CBD5E1"));
        }
        chip->setStyleSheet(style);
        if (!booked) {
            // slot is captured by value, since slots_ is replaced on the next redraw. chosen_ is
            // set before the signal, so listeners already read the new slot although the chips are
            // repainted later.
            connect(chip, &QPushButton::clicked, this, [this, slot] {
                chosen_ = slot;
                // Rebuilding the chips from their own click handler would delete the sender.
                QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
                Q_EMIT chosenChanged();
            });
        }
        flow_->addWidget(chip);
    }
}

// The dialog must not have a layout yet, as one is installed here. The returned pointers own
// nothing; the widgets and layouts belong to the dialog.
AppointmentDialogFrame appointmentDialogFrame(QDialog* dialog, const QString& title, const QColor& accent) {
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    AppointmentDialogFrame frame;
    frame.outer = new QVBoxLayout(dialog);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(dialog);
    // Lets the body follow the width of the scroll area. With the horizontal bar off, contents
    // have to wrap to fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The stretch gives spare height to the scroll area, so rows the caller adds below keep their
    // natural size.
    frame.outer->addWidget(scroll, 1);
    frame.body = new QWidget(scroll);
    scroll->setWidget(frame.body);
    frame.form = new QVBoxLayout(frame.body);
    frame.form->setContentsMargins(24, 20, 24, 12);
    frame.form->setSpacing(12);

    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(MaterialIcons::label(u"calendar_today", accent, 24, frame.body));
    auto* heading = new QLabel(title, frame.body);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    titleRow->addWidget(heading, 1);
    frame.form->addLayout(titleRow);
    return frame;
}
