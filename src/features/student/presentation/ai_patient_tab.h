#pragma once

#include <QWidget>

class SolvedCaseHistoryView;
class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class StudentPracticeState;

// The "AI Patient" tab: today's case card or the solved-case history behind a two-segment
// switch, and the consultation view with its chat, quick questions and question field.
class AiPatientTab : public QWidget {
    Q_OBJECT
public:
    AiPatientTab(StudentPracticeState& state, QWidget* parent = nullptr);

    // Draws what the state holds; widgets the student types into are kept.
    void sync();
    // Brings the chat to its end after the next frame.
    void scrollChatToEnd();

    QLineEdit* questionField() const { return question_; }
    QScrollArea* chatArea() const { return chatArea_; }
    SolvedCaseHistoryView* historyView() const { return history_; }

Q_SIGNALS:
    void homeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildOverview();
    void buildConsultation();
    void rebuildTodayCard();
    void rebuildChat();
    void syncConsultation();

    StudentPracticeState& state_;
    QStackedWidget* modes_ = nullptr;  // overview, consultation
    QWidget* overview_ = nullptr;
    QWidget* consultation_ = nullptr;

    QButtonGroup* segments_ = nullptr;
    QPushButton* todaySegment_ = nullptr;
    QPushButton* historySegment_ = nullptr;
    QStackedWidget* overviewStack_ = nullptr;
    QScrollArea* todayArea_ = nullptr;
    SolvedCaseHistoryView* history_ = nullptr;
    QByteArray todaySignature_;

    QLabel* barTitle_ = nullptr;
    QLabel* barBadge_ = nullptr;
    QFrame* caseHeader_ = nullptr;
    QLabel* headerName_ = nullptr;
    QLabel* headerBadge_ = nullptr;
    QLabel* headerArrow_ = nullptr;
    QPushButton* prescribe_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* detailsTitle_ = nullptr;
    QLabel* detailsOccupation_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QStackedWidget* chatStack_ = nullptr;
    QScrollArea* chatArea_ = nullptr;
    QByteArray chatSignature_;
    QStackedWidget* footer_ = nullptr;
    QWidget* askFooter_ = nullptr;
    QWidget* evaluatedFooter_ = nullptr;
    QLabel* evaluatedScore_ = nullptr;
    QList<QAbstractButton*> chips_;
    QLineEdit* question_ = nullptr;
    QToolButton* send_ = nullptr;
    bool wasInConsultation_ = false;
};
