#pragma once

#include "features/appointments/data/appointment_records.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class AppointmentRepository;
class Clock;
class FlowLayout;
class ProgressRing;
class QDialog;
class QLabel;
class QVBoxLayout;

// Asks for a day between min and max in a small calendar dialog; nothing when dismissed.
QCoro::Task<std::optional<QDate>> pickAppointmentDate(QWidget* parent, QDate initial, QDate min, QDate max);

// The frame of the booking and rescheduling dialogs: a calendar icon in the accent and the title
// over a scrolling form. The caller adds its buttons to `outer`, under the scroll.
struct AppointmentDialogFrame {
    QVBoxLayout* outer = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* form = nullptr;
};
AppointmentDialogFrame appointmentDialogFrame(QDialog* dialog, const QString& title, const QColor& accent);

// The clinic's slots of one day as chips: loads the day's booked slots, builds the slot list and
// lets the user choose one free slot. Shared by booking and rescheduling, which differ only in
// their words and colour.
class SlotBoard : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor accent;
        bool amberOutline = false;  // free chips outlined in the accent
        std::function<QString(int count, bool today)> heading;
        QString emptyText;
        QString emptyStyle;   // style sheet of the empty notice
        QString bookedSuffix; // after the label of a booked slot
    };

    SlotBoard(AppointmentRepository& repo, const Clock& clock, QString clinicId, Look look, QWidget* parent = nullptr);

    // Drops the chosen slot and asks for the day's slots; a reply for an earlier day is dropped.
    QCoro::Task<void> load(QDate date);
    QDate date() const { return date_; }
    std::optional<QString> chosen() const { return chosen_; }
    QStringList slotTexts() const { return slots_; }
    bool isLoading() const { return loading_; }
    // Why the latest load failed; empty after a success. The slots are not offered meanwhile.
    const QString& error() const { return error_; }
    // Works the slot list out again (today's past slots drop out as time passes).
    void redraw();

Q_SIGNALS:
    void chosenChanged();

private:
    AppointmentRepository& repo_;
    const Clock& clock_;
    QString clinicId_;
    Look look_;
    QDate date_;
    appointments::DaySlots day_;
    QStringList slots_;
    std::optional<QString> chosen_;
    bool loading_ = false;
    int generation_ = 0;
    QLabel* heading_ = nullptr;
    ProgressRing* ring_ = nullptr;
    QWidget* chips_ = nullptr;
    FlowLayout* flow_ = nullptr;
    QLabel* empty_ = nullptr;
    QString error_;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
};
