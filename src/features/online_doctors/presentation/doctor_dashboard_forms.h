/*
 * Declares three QDialog forms that each pair their input widgets with a save() coroutine, so a
 * caller can await the request while the event loop keeps running. The availability form keeps a
 * variable list of start and end fields, while the payout and consultation forms have a fixed set
 * and are built from a profile. Each form holds its own repository object, an error label and a
 * save button.
 */
#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/doctor_dashboard_rules.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QCoroTask>
#include <QDialog>

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The three forms of the online doctor's dashboard. Each sends its PUT through the repository and closes
// (accepted) only when the server took it; a refused save keeps everything typed and shows the
// server's text inside the form.

class AvailabilityDialog : public QDialog {
    Q_OBJECT
public:
    // The ranges arrive by value, so editing rows here leaves the caller's list as it was.
    AvailabilityDialog(OnlineDoctorsRepository repository, std::vector<doctor_dashboard::TimeRange> ranges, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    void addRow(const QString& start, const QString& end);
    void removeRow(int row);
    int rowCount() const { return int(rows_.size()); }
    // Valid rows run from 0 to rowCount() - 1. There is no range check, and the cast turns -1 into
    // a huge index, so callers must check first; endField() and removeButton() have the same rule.
    QLineEdit* startField(int row) const { return rows_[size_t(row)].start; }
    QLineEdit* endField(int row) const { return rows_[size_t(row)].end; }
    QToolButton* removeButton(int row) const { return rows_[size_t(row)].remove; }
    QPushButton* addButton() const { return add_; }
    QPushButton* saveButton() const { return save_; }
    QString errorText() const;

private:
    // Plain pointers to the widgets of one line. Erasing a Row from rows_ frees none of them.
    struct Row {
        QWidget* box = nullptr;
        QLineEdit* start = nullptr;
        QLineEdit* end = nullptr;
        QToolButton* remove = nullptr;
    };
    void relabel();
    void showError(const QString& text);

    OnlineDoctorsRepository repository_;
    std::vector<Row> rows_;
    QWidget* rowsBox_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* save_ = nullptr;
};

class PayoutDialog : public QDialog {
    Q_OBJECT
public:
    PayoutDialog(OnlineDoctorsRepository repository, const Json& profile, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    // These fields are public and stay null until they are assigned.
    QLineEdit* holder = nullptr;
    QLineEdit* account = nullptr;
    QLineEdit* confirm = nullptr;
    QLineEdit* ifsc = nullptr;
    QLineEdit* upi = nullptr;
    QPushButton* saveButton() const { return save_; }
    QString errorText() const;

private:
    OnlineDoctorsRepository repository_;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
};

class ConsultationSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ConsultationSettingsDialog(OnlineDoctorsRepository repository, const Json& profile, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    QLineEdit* name = nullptr;
    QLineEdit* fee = nullptr;
    QPlainTextEdit* specializations = nullptr;
    QPlainTextEdit* conditions = nullptr;
    QLineEdit* languages = nullptr;
    QCheckBox* online = nullptr;
    QPushButton* saveButton() const { return save_; }
    QString errorText() const;

private:
    OnlineDoctorsRepository repository_;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
};
