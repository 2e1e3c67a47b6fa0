#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class ServiceRegistry;

// The online doctor's first-time setup (consultation fees, shifts, photo and payout details).
class DoctorFirstTimeSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit DoctorFirstTimeSetupDialog(QWidget* parent = nullptr);

    // Asks the server whether the signed-in doctor's online profile still awaits its first setting
    // and, when it does, the calling screen is still shown and no copy is open, shows the dialog
    // and completes when it closes. True only when the doctor completed the setup in the dialog,
    // so a caller that checks again afterwards never loops without the doctor doing anything.
    // Every failure is swallowed (false).
    static QCoro::Task<bool> checkAndShow(QWidget* context, ServiceRegistry& services);

    // The copy that is showing, if any.
    static DoctorFirstTimeSetupDialog* showing();

private:
    static QPointer<DoctorFirstTimeSetupDialog>& current();
};
