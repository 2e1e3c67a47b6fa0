#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ProgressButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ServiceRegistry;
class SetupAvatar;

// The online doctor's first-time setup: whether they take online consultations, the fee, the slot
// length, the availability windows, the photo and the payout account. The only way out is a
// successful save; Escape and the window's close are refused with a message.
class DoctorFirstTimeSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit DoctorFirstTimeSetupDialog(ServiceRegistry& services, QWidget* parent = nullptr);
    ~DoctorFirstTimeSetupDialog() override;

    // Asks the server whether the signed-in doctor's online profile still awaits its first setting
    // and, when it does, the calling screen is still shown and no copy is open, shows the dialog
    // and completes when it closes. True only when the doctor completed the setup in the dialog,
    // so a caller that checks again afterwards never loops without the doctor doing anything.
    // Every failure is swallowed (false).
    static QCoro::Task<bool> checkAndShow(QWidget* context, ServiceRegistry& services);

    // The copy that is showing, if any.
    static DoctorFirstTimeSetupDialog* showing();

    // The 48 half-hours of a day as the form's 12-hour texts ("12:00 AM" … "11:30 PM").
    static QStringList timeOptions();
    // Minutes after midnight of a 12-hour text; 0 for anything unreadable.
    static int timeToMinutes(const QString& text);

    static constexpr const char* kRefusedCloseText =
        "Please complete your profile setup before proceeding to the dashboard.";

    struct Shift {
        QString name;
        QCheckBox* enabled = nullptr;
        QComboBox* from = nullptr;
        QComboBox* to = nullptr;
        QWidget* times = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
    };

    QString errorText() const;
    bool isSaving() const { return saving_; }
    const std::optional<QByteArray>& croppedPhoto() const { return croppedPhoto_; }
    const QString& photoUrl() const { return photoUrl_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildShiftCard(Shift& shift, int index);
    void refreshShifts();
    void setError(const QString& text);
    void refuseClose();
    QCoro::Task<void> loadExistingProfile();
    QCoro::Task<void> pickAndCropAvatar();
    QCoro::Task<void> save();
    QCoro::Task<QString> uploadPhoto(QByteArray bytes);

    ServiceRegistry& services_;
    QLabel* error_ = nullptr;
    SetupAvatar* avatar_ = nullptr;
    QPushButton* photoButton_ = nullptr;
    QCheckBox* online_ = nullptr;
    QLineEdit* fee_ = nullptr;
    QButtonGroup* slotGroup_ = nullptr;
    QPushButton* roundTheClock_ = nullptr;
    QLabel* roundTheClockNote_ = nullptr;
    QWidget* shiftCards_ = nullptr;
    std::array<Shift, 4> shifts_;
    QLineEdit* holder_ = nullptr;
    QLineEdit* account_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLineEdit* ifsc_ = nullptr;
    QLineEdit* upi_ = nullptr;
    ProgressButton* saveButton_ = nullptr;
    int slotMinutes_ = 30;
    bool saving_ = false;
    bool mayClose_ = false;
    std::optional<QByteArray> croppedPhoto_;
    QString photoUrl_;

    static QPointer<DoctorFirstTimeSetupDialog>& current();
};
