#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>

class QStackedWidget;
class QVBoxLayout;
class StudentPracticeState;

// "Student Refer & Earn Vouchers": what referrals have earned and the invite code to share,
// loaded afresh at every opening. A failed load says so with a retry instead of zero figures.
class StudentReferralDialog : public QDialog {
    Q_OBJECT
public:
    StudentReferralDialog(StudentPracticeState& state, QWidget* parent = nullptr);

    // Opens the dialog over the screen and returns at once.
    static void open(QWidget* context, StudentPracticeState& state);

    QCoro::Task<void> load();
    bool loading() const { return loading_; }
    const Json& info() const { return info_; }
    QString inviteCode() const;
    QString shareMessage() const;

private:
    void buildContent();

    StudentPracticeState& state_;
    QStackedWidget* stack_ = nullptr;  // progress, failure, content
    QWidget* content_ = nullptr;
    class QLabel* failureText_ = nullptr;
    Json info_ = Json::object();
    bool loading_ = true;
};
