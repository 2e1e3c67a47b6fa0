#pragma once

#include <QCoroTask>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class StudentPracticeState;

// "Submit Simillimum & Totality": the remedy with its suggestions, the potency, the rationale and
// the tray's rubrics. The fields write through to the state, so a reopened dialog shows them.
class PrescriptionDialog : public QDialog {
    Q_OBJECT
public:
    PrescriptionDialog(StudentPracticeState& state, QWidget* parent = nullptr);

    QLineEdit* remedyField() const { return remedy_; }
    QListWidget* suggestions() const { return suggestions_; }
    QComboBox* potencyField() const { return potency_; }
    QPlainTextEdit* rationaleField() const { return rationale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSuggestions();
    void choose(const QString& name);
    void trySubmit();

    StudentPracticeState& state_;
    QLineEdit* remedy_ = nullptr;
    QToolButton* remedyEnd_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    QComboBox* potency_ = nullptr;
    QPlainTextEdit* rationale_ = nullptr;
};

namespace PracticePrescription {

// Opens the dialog and, for a filled one, sends the submission.
QCoro::Task<void> open(QWidget* context, StudentPracticeState& state);
// The graded result; completes when it closes.
QCoro::Task<void> showEvaluation(QWidget* context, int score, QString feedback);

}  // namespace PracticePrescription
