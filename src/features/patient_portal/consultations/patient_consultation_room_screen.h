#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ServiceRegistry;
class UrlLauncher;
class Clipboard;
class LinkFallback;

// The patient's screen while an online consultation runs. The meeting itself runs in the external
// browser, which owns the camera and microphone: the room opens the link there once it is shown,
// then stays as the consultation's screen, offers to open the link again and asks before the
// patient leaves. Leaving does not end the meeting in the browser.
class PatientConsultationRoomScreen : public QWidget {
    Q_OBJECT
public:
    // `appointment` may be null (the consultations page hands none); `doctorName` may be empty.
    PatientConsultationRoomScreen(UrlLauncher& urls, Json appointment, QString doctorName, QString meetingLink,
                                  QWidget* parent = nullptr);

    bool isConnecting() const { return connecting_; }
    // True while the leave question is open (or the room is closing).
    bool isAskingToLeave() const { return leaving_; }
    QString title() const;
    QString meetingLink() const { return meetingLink_; }

    // Opens the meeting in the browser; a link that is no web address opens nothing. A web link
    // the browser did not take is shown with a copy button (through clipboard when one is set).
    void openInBrowser();
    void setClipboard(Clipboard* clipboard);

    static constexpr const char* kNotOpenedText = "The meeting could not be opened in your browser.";
    // Asks "Leave Consultation?"; true only for "Leave Call".
    QCoro::Task<bool> confirmLeave();
    // The back arrow, "End Call", Esc and Alt+Left: asks, and closes the room on "Leave Call".
    QCoro::Task<void> handleLeave();

    static constexpr const char* kLeaveText =
        "Are you sure you want to leave the video consultation? You can rejoin anytime from the Consultations tab while "
        "your session is active.";

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void initCall();
    QWidget* buildHeader();

    UrlLauncher& urls_;
    Json appointment_;
    QString doctorName_;
    QString meetingLink_;
    bool connecting_ = true;
    bool started_ = false;
    bool leaving_ = false;
    QStackedWidget* stack_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* notOpened_ = nullptr;
    LinkFallback* fallback_ = nullptr;
    QWidget* connectingLayer_ = nullptr;
};

// Pushes the room on the window's navigator and completes when it is closed (at once when there is
// no navigator). The consultations page and the patient's home both join through this.
QCoro::Task<void> openPatientConsultationRoom(QWidget* from, ServiceRegistry& services, Json appointment, QString doctorName,
                                              QString meetingLink);
