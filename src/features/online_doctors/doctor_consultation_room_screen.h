#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class ServiceRegistry;

// The floating video panel of the room: a child widget the doctor drags by its top bar.
class FloatingCallPanel : public QWidget {
    Q_OBJECT
public:
    FloatingCallPanel(const QString& patientName, QWidget* parent);
    static constexpr int kWidth = 250;
    static constexpr int kHeight = 175;

    QToolButton* expandButton() const { return expand_; }
    QToolButton* microphoneButton() const { return microphone_; }
    QToolButton* cameraButton() const { return camera_; }
    QToolButton* prescriptionButton() const { return prescription_; }
    QToolButton* endButton() const { return end_; }
    QWidget* dragBar() const { return dragBar_; }

Q_SIGNALS:
    void dragged(QPoint delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* dragBar_ = nullptr;
    QToolButton* expand_ = nullptr;
    QToolButton* microphone_ = nullptr;
    QToolButton* camera_ = nullptr;
    QToolButton* prescription_ = nullptr;
    QToolButton* end_ = nullptr;
    std::optional<QPoint> dragFrom_;
};

// The room in which a doctor holds one online consultation. The call runs in the external browser
// (opened on entry); beside it the room keeps the clinical workspace on the appointment's case
// (the case-taking notes and the repertorization), the prescription dialog, a floating panel while
// the workspace is shown, and an exit that asks first.
class DoctorConsultationRoomScreen : public QWidget {
    Q_OBJECT
public:
    DoctorConsultationRoomScreen(ServiceRegistry& services, QString clinicId, Json appointment, QString joinLink,
                                 QWidget* parent = nullptr);

    static constexpr const char* kCallOpenText = "The video call is open in your browser.";
    static constexpr const char* kCallNotOpenedText = "The video call could not be opened in your browser.";
    static constexpr const char* kNoAppointmentText =
        "This consultation has no appointment, so a prescription cannot be sent for it.";
    ~DoctorConsultationRoomScreen() override;

    static constexpr QPoint kInitialPanelPosition{16, 80};
    // The panel's top-left for a stored position in a window of the given size: the stored point
    // held between the margins (8 at the sides, 60 at the top and bottom).
    static QPoint clampedPanelPosition(QPoint stored, QSize window);

    static constexpr const char* kPreparingText = "Clinical case is preparing...";
    static constexpr const char* kBrowserControlled = "Controlled in the browser";

    bool isWorkspaceShown() const { return workspaceShown_; }
    const QString& clinicId() const { return clinicId_; }
    void setWorkspaceShown(bool shown);
    bool isStartingCase() const { return startingCase_; }
    const std::optional<QString>& caseId() const { return caseId_; }
    QPoint storedPanelPosition() const { return panelPosition_; }
    FloatingCallPanel* panel() const { return panel_; }
    QString patientName() const;

    // Moves the stored position by a drag movement; the panel follows within the margins.
    void dragPanel(QPoint delta);
    QCoro::Task<void> ensureCaseStarted();
    // Asks "Leave Consultation?"; true for "Leave Call".
    QCoro::Task<bool> confirmLeave();
    QCoro::Task<void> leave();
    bool isLeaving() const { return leaving_; }
    void openPrescriptionDialog(std::optional<QString> remedyName = std::nullopt);
    void openMeetingAgain();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initCall();
    // Hands the link to the browser and says what happened; a link the browser did not take is
    // shown with a copy button.
    void openCall();
    QLabel* callText_ = nullptr;
    class LinkFallback* callFallback_ = nullptr;
    void syncMode();
    void syncWorkspace();
    void placePanel();
    QWidget* buildHeader();
    QWidget* buildVideoArea(QWidget* parent, bool compact);
    QWidget* buildReadyWorkspace();

    ServiceRegistry& services_;
    QString clinicId_;
    Json appointment_;
    QString joinLink_;
    bool workspaceShown_ = false;
    QPoint panelPosition_ = kInitialPanelPosition;
    std::optional<QString> caseId_;
    bool startingCase_ = false;
    bool leaving_ = false;

    QToolButton* modeIcon_ = nullptr;
    QPushButton* modeButton_ = nullptr;
    QStackedWidget* body_ = nullptr;  // video area, workspace
    QWidget* video_ = nullptr;
    QStackedWidget* workspace_ = nullptr;  // starting, preparing, ready
    QWidget* startingPage_ = nullptr;
    QWidget* preparingPage_ = nullptr;
    QWidget* readyPage_ = nullptr;
    FloatingCallPanel* panel_ = nullptr;
};
