#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AuthProvider;
class Clipboard;
class QLabel;
class QPushButton;
class ReferralInfoState;
class ServiceRegistry;
class UrlLauncher;

namespace ReferralShare {
// Opens the invitation in the WhatsApp application when one is registered for its links, else
// (or when opening it fails) the web send page in the browser. Completes when it has asked.
QCoro::Task<void> shareOnWhatsApp(UrlLauncher& urls, QString message);
}  // namespace ReferralShare

// "Refer & Earn": the patient's code to copy or share, and what referrals have earned.
class PatientReferralPage : public QWidget {
    Q_OBJECT
public:
    PatientReferralPage(ServiceRegistry& services, ReferralInfoState& state, QWidget* parent);

    QString code() const;
    QString shareMessage() const;
    void copyCode();
    void share();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();

    ServiceRegistry& services_;
    ReferralInfoState& state_;
    AuthProvider& auth_;
    QWidget* spinner_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* referred_ = nullptr;
    QLabel* earned_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* share_ = nullptr;
};

// The compact referral card of the home and profile pages.
class PatientReferralCard : public QFrame {
    Q_OBJECT
public:
    PatientReferralCard(ServiceRegistry& services, ReferralInfoState& state, QWidget* parent);

    QString code() const;
    QString shareMessage() const;
    void copyCode();
    void share();

private:
    void refresh();

    ServiceRegistry& services_;
    ReferralInfoState& state_;
    AuthProvider& auth_;
    QLabel* code_ = nullptr;
    QWidget* referredBox_ = nullptr;
    QLabel* referred_ = nullptr;
};
