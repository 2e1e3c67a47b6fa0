#pragma once

#include "core/api/multipart.h"
#include "core/json/json_util.h"
#include "features/settings/data/clinic_profile_repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AuthProvider;
class FileDialogs;
class FitListView;
class JsonListModel;
class ProgressButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class ServiceRegistry;

// The clinic owner's settings: the "Clinic & Logo" tab (logo, UPI bill QR details, working
// timings) and the "Support" tab (support tickets to the platform).
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    static constexpr qsizetype kMaxPickedLogo = 8 * 1024 * 1024;
    static constexpr qsizetype kMaxCroppedLogo = 3 * 1024 * 1024;
    static constexpr qsizetype kMaxScreenshot = 5 * 1024 * 1024;

    static const QStringList& weekDays();
    struct SlotOption {
        int minutes;
        QString label;
    };
    static const QList<SlotOption>& slotOptions();
    // Issue areas in the order of their drop-down, and an area's issues ("Other" for an unknown area).
    static const QStringList& issueAreas();
    static QStringList issueOptions(const QString& area);
    // The content type of a picked screenshot, from its name's extension.
    static QString screenshotContentType(const QString& fileName);
    // The line under a ticket's subject: status, e-mail and time joined by " • ".
    static QString ticketLine(const Json& ticket);

    const QStringList& workingDays() const { return workingDays_; }

private:
    enum class LoadState { loading, loaded, failed };

    QWidget* buildClinicTab();
    QWidget* buildSupportTab();
    QCoro::Task<void> loadBranding();
    QCoro::Task<void> loadWorkingTimings();
    // The progress indicator shows only for a load the user waits on (the first one, a retry); the
    // reload after a filed ticket keeps the list on screen until its reply replaces it.
    QCoro::Task<void> loadTickets(bool showProgress = true);
    QCoro::Task<void> saveUpi();
    QCoro::Task<void> saveWorkingTimings();
    QCoro::Task<void> pickLogo();
    QCoro::Task<void> chooseScreenshot();
    QCoro::Task<void> submitSupport();
    QCoro::Task<void> openClinicDetails();
    void showLogo(const QByteArray& bytes);
    void setDay(const QString& day, bool on);
    void setClosedSunday(bool closed);
    void syncDays();
    void setSlot(int minutes);
    void syncBrandingState();
    void syncTimingsState();
    void syncIssue();
    void syncTickets();

    ServiceRegistry& services_;
    ClinicProfileRepository repository_;
    FileDialogs& files_;
    QString clinicId_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;

    // Clinic tab.
    QLabel* logoPreview_ = nullptr;
    QPushButton* logoButton_ = nullptr;
    bool hasLogo_ = false;
    QLineEdit* upiId_ = nullptr;
    QLineEdit* upiName_ = nullptr;
    ProgressButton* upiSave_ = nullptr;
    QWidget* upiFailure_ = nullptr;
    LoadState brandingState_ = LoadState::loading;
    bool savingUpi_ = false;
    QList<QToolButton*> dayChips_;
    QStringList workingDays_;
    QLineEdit* morningStart_ = nullptr;
    QLineEdit* morningEnd_ = nullptr;
    QLineEdit* eveningStart_ = nullptr;
    QLineEdit* eveningEnd_ = nullptr;
    QComboBox* slot_ = nullptr;
    int slotMinutes_ = 15;
    QCheckBox* closedSunday_ = nullptr;
    bool isClosedSunday_ = true;
    QLineEdit* notes_ = nullptr;
    ProgressButton* timingsSave_ = nullptr;
    QWidget* timingsFailure_ = nullptr;
    LoadState timingsState_ = LoadState::loading;
    bool savingTimings_ = false;

    // Support tab.
    QComboBox* area_ = nullptr;
    QComboBox* issue_ = nullptr;
    QString issueArea_ = QStringLiteral("Case Taking / Rubrics");
    QString issueType_ = QStringLiteral("Rubric selection");
    QWidget* subjectBlock_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* contactNumber_ = nullptr;
    QLineEdit* contactEmail_ = nullptr;
    QPushButton* attach_ = nullptr;
    ProgressButton* submit_ = nullptr;
    std::optional<MultipartFile> screenshot_;
    bool sending_ = false;
    JsonListModel* tickets_ = nullptr;
    FitListView* ticketList_ = nullptr;
    QWidget* ticketsLoading_ = nullptr;
    QWidget* noTickets_ = nullptr;
    QWidget* ticketsFailure_ = nullptr;
    bool loadingTickets_ = true;
    bool ticketsFailed_ = false;
};
