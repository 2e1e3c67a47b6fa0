#pragma once

#include "features/diet/data/menstrual_cycle.h"
#include "features/diet/presentation/menstrual_tracker_state.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QStringList>

#include <optional>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The cycle tracker's date picker: a calendar limited to a range, a help line above it and a
// confirm button of the caller's words. Return confirms, Esc cancels.
class CycleDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    CycleDatePickerDialog(const menstrual::PickerRange& range, const QString& helpText, const QString& confirmText,
                          QWidget* parent);
    QCalendarWidget* calendar() const { return calendar_; }
    QDate chosen() const;

    // Opens the picker and completes with the date chosen, or none when it was dismissed.
    static QCoro::Task<std::optional<QDate>> pick(QWidget* parent, menstrual::PickerRange range, QString helpText,
                                                  QString confirmText);

private:
    QCalendarWidget* calendar_ = nullptr;
};

// A list of check boxes over a catalogue, worked on a copy: "Done" hands the ticked items back in
// the order they were ticked (items not in the catalogue stay), "Cancel" changes nothing.
class CycleMultiSelectDialog : public QDialog {
    Q_OBJECT
public:
    CycleMultiSelectDialog(const QString& title, const QStringList& catalogue, QStringList selected, QWidget* parent);
    const QStringList& working() const { return working_; }

    static QCoro::Task<std::optional<QStringList>> choose(QWidget* parent, QString title, QStringList catalogue,
                                                          QStringList selected);

private:
    QStringList working_;
};

// "Log Past Period (Prev 1 Year)": one earlier period with its own working values; "Save Entry"
// sends it and stays disabled until the server answers, so one press logs one period.
class PastPeriodDialog : public QDialog {
    Q_OBJECT
public:
    PastPeriodDialog(MenstrualTrackerState& state, QWidget* parent);
    const MenstrualTrackerState::PastPeriod& values() const { return values_; }

private:
    void showDate();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> saveEntry();

    MenstrualTrackerState& state_;
    MenstrualTrackerState::PastPeriod values_;
    QPushButton* dateBox_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
};
