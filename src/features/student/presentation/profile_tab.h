#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

class QLineEdit;
class StudentPracticeState;

// "Convert to Doctor Account": the five registration fields, kept in the state between openings.
class ConvertDoctorDialog : public QDialog {
    Q_OBJECT
public:
    ConvertDoctorDialog(StudentPracticeState& state, QWidget* parent = nullptr);
    QLineEdit* field(int i) const { return fields_[i]; }

private:
    void trySubmit();
    StudentPracticeState& state_;
    QLineEdit* fields_[5] = {};
};

// The Profile tab: who the student is, the counters, the certificate, the referral card and the
// account actions (conversion to a doctor account, deletion, sign-out).
class StudentProfileTab : public QWidget {
    Q_OBJECT
public:
    StudentProfileTab(StudentPracticeState& state, QWidget* parent = nullptr);
    void sync();

    static QCoro::Task<void> openConvertDialog(QWidget* context, StudentPracticeState& state);

Q_SIGNALS:
    void openReferrals();
    void deleteRequested();
    void signOutRequested();

private:
    StudentPracticeState& state_;
    class QScrollArea* area_ = nullptr;
    QByteArray shown_;
};
