#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class StudentPracticeState;

// The 100-day streak towards the clinical certificate (the home and the profile show it).
QWidget* certificateCard(int streak, QWidget* parent);

// The student's Home tab: the invitation card, the certificate card, the four shortcuts to the
// other tabs and the case-taking tip. It sends no request of its own.
class StudentHomeTab : public QWidget {
    Q_OBJECT
public:
    StudentHomeTab(StudentPracticeState& state, QWidget* parent = nullptr);
    void sync();
    QString inviteCode() const;

Q_SIGNALS:
    void openTab(int index);
    void openReferrals();

private:
    StudentPracticeState& state_;
    QLabel* code_ = nullptr;
    QWidget* certificateHolder_ = nullptr;
    QWidget* certificate_ = nullptr;
    int certificateStreak_ = -1;
};
