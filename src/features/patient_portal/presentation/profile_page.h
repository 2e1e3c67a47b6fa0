#pragma once

#include "features/patient_portal/data/portal_records.h"

#include <QPointer>
#include <QWidget>

class PatientProfileState;
class PatientReferralCard;
class ProgressButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ReferralInfoState;
class ServiceRegistry;
struct PortalNavigation;

// "Profile": the registered identity as locked fields, the preferred language and emergency
// contact to edit and save, and the account's shortcuts (addresses, referral card, sign-out,
// help). Save is offered only after the profile has loaded; a failed load offers a retry.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    ProfilePage(ServiceRegistry& services, PatientProfileState& state, ReferralInfoState& cardState,
                const PortalNavigation& navigation, QWidget* parent);

    // The fields as the page would save them.
    PortalRecords::ProfileFields editedFields() const;
    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildForm(QWidget* parent);
    void refresh();

    ServiceRegistry& services_;
    PatientProfileState& state_;
    ReferralInfoState& cardState_;
    std::function<void()> openAddresses_;
    std::function<void()> openHelp_;
    QStackedWidget* faces_ = nullptr;
    QWidget* loadingFace_ = nullptr;
    QWidget* failureFace_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* formFace_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* emailLine_ = nullptr;
    QLineEdit* fullName_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* gender_ = nullptr;
    QLineEdit* language_ = nullptr;
    QLineEdit* emergency_ = nullptr;
    ProgressButton* saveButton_ = nullptr;
    bool filled_ = false;
};
