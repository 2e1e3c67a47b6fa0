/*
 * Runs the doctor's consultation room: the meeting opens in the browser while the room offers the
 * case notes, the repertorization and the prescription. Two flags and the case id decide what is
 * seen. setWorkspaceShown() changes the mode and syncMode() applies it, swapping the call page for
 * the workspace with its floating panel; ensureCaseStarted() asks the server for a case and
 * syncWorkspace() picks the matching workspace page. The ways out lead to leave(), which asks
 * first. Both coroutines can outlive the room, so they test a QPointer before touching it again.
 */
#include "features/online_doctors/doctor_consultation_room_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/link_fallback.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/online_doctors/data/online_doctors_repository.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/call_room_parts.h"
#include "features/repertorization/presentation/repertorization_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kDark(0x101820);
const QColor kTeal(0x00897B);
const QColor kGreen(0x2ECC71);
const QColor kRed(0xE53935);

QToolButton* iconButton(QWidget* parent, QStringView icon, const QColor& color, const QString& tip, const QString& name, int size = 20) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(MaterialIcons::icon(icon, color, size));
    b->setIconSize(QSize(size, size));
    b->setToolTip(tip);
    // The button shows only an icon, so the tip also serves as the name that screen readers
    // announce.
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    return b;
}

using CallRoom::label;

// The panel's microphone and camera, drawn in the muted grey of controls that act elsewhere.
QIcon deviceIcon(bool camera) {
    // The same grey when disabled: the style would otherwise fade it a second time.
    const QPixmap pixmap = MaterialIcons::pixmap(camera ? u"videocam" : u"mic", QColor(0x90A4AE), 20, 2.0);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The floating panel

FloatingCallPanel::FloatingCallPanel(const QString& patientName, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("floatingCallPanel"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QVBoxLayout(this);
    // The margin equals the width of the border drawn in paintEvent(), so the bars don't cover it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    dragBar_ = new QWidget(this);
    dragBar_->setObjectName(QStringLiteral("panelDragBar"));
    dragBar_->setCursor(Qt::SizeAllCursor);
    dragBar_->setAutoFillBackground(true);
    QPalette bar = dragBar_->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 0, 150));
    dragBar_->setPalette(bar);
    auto* top = new QHBoxLayout(dragBar_);
    top->setContentsMargins(8, 4, 4, 4);
    top->addWidget(MaterialIcons::label(u"drag_indicator", Qt::white, 18, dragBar_));
    auto* name = label(patientName, dragBar_, Qt::white, 13, true);
    // The small minimum lets the layout shrink the label below its text. The name is shortened
    // once, which is enough because the panel has a fixed size; the 80 pixels held back leave room
    // for the handle, the button and the margins.
    name->setMinimumWidth(10);
    name->setText(name->fontMetrics().elidedText(patientName, Qt::ElideRight, kWidth - 80));
    top->addWidget(name, 1);
    expand_ = iconButton(dragBar_, u"fullscreen", Qt::white, QStringLiteral("Expand to Fullscreen"), QStringLiteral("panelExpand"), 18);
    top->addWidget(expand_);
    // The bar is a plain widget with no drag signal of its own, so eventFilter() reads its mouse
    // events.
    dragBar_->installEventFilter(this);
    layout->addWidget(dragBar_);

    auto* middle = new QWidget(this);
    auto* ml = new QVBoxLayout(middle);
    ml->addStretch();
    ml->addWidget(label(QStringLiteral("Call open in the browser"), middle, QColor(0xCFD8DC), 12), 0, Qt::AlignCenter);
    ml->addStretch();
    layout->addWidget(middle, 1);

    auto* bottomBar = new QWidget(this);
    bottomBar->setAutoFillBackground(true);
    bottomBar->setPalette(bar);
    auto* bottom = new QHBoxLayout(bottomBar);
    bottom->setContentsMargins(6, 2, 6, 2);
    // The call's microphone and camera belong to the browser: a switch here would mute nothing.
    microphone_ = iconButton(bottomBar, u"mic", Qt::white, QString::fromLatin1(DoctorConsultationRoomScreen::kBrowserControlled),
                             QStringLiteral("panelMicrophone"));
    microphone_->setIcon(deviceIcon(false));
    // iconButton() made the tip the accessible name, and both device buttons have the same tip.
    // The prefix tells them apart.
    microphone_->setAccessibleName(QStringLiteral("Microphone: ") + QString::fromLatin1(DoctorConsultationRoomScreen::kBrowserControlled));
    microphone_->setEnabled(false);
    camera_ = iconButton(bottomBar, u"videocam", Qt::white, QString::fromLatin1(DoctorConsultationRoomScreen::kBrowserControlled),
                         QStringLiteral("panelCamera"));
    camera_->setIcon(deviceIcon(true));
    camera_->setAccessibleName(QStringLiteral("Camera: ") + QString::fromLatin1(DoctorConsultationRoomScreen::kBrowserControlled));
    camera_->setEnabled(false);
    prescription_ = iconButton(bottomBar, u"edit_note", kGreen, QStringLiteral("Write Prescription"), QStringLiteral("panelPrescription"));
    end_ = iconButton(bottomBar, u"call_end", kRed, QStringLiteral("End Consultation"), QStringLiteral("panelEnd"));
    for (QToolButton* b : {microphone_, camera_, prescription_, end_}) {
        bottom->addStretch();
        bottom->addWidget(b);
    }
    bottom->addStretch();
    layout->addWidget(bottomBar);
}

// Turns mouse moves on the drag bar into dragged() steps. The panel doesn't move itself: the room
// adds each step to its stored position and places the panel within its bounds. Events of other
// watched objects, and moves without a drag, go on to QWidget.
bool FloatingCallPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dragBar_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                // dragFrom_ is set only while a drag runs, so a press of another button starts
                // none. Global coordinates are used because the panel moves under the pointer,
                // which would shift local ones.
                if (e->button() == Qt::LeftButton) dragFrom_ = e->globalPosition().toPoint();
                return true;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!dragFrom_) break;
                const QPoint now = e->globalPosition().toPoint();
                const QPoint delta = now - *dragFrom_;
                // Each step is measured from the last one and not from the press: going from (500,
                // 300) to (512, 295) emits (12, -5), and the next move counts from (512, 295).
                // Without this update the room would add the same distance again.
                dragFrom_ = now;
                if (!delta.isNull()) Q_EMIT dragged(delta);
                return true;
            }
            case QEvent::MouseButtonRelease: dragFrom_.reset(); return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingCallPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 2 pixels wide reaches 1 pixel to each side of its path, so the path is drawn in by 1
    // to keep the whole border inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(path, kDark);
    p.setPen(QPen(kGreen, 2));
    p.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// The room

QPoint DoctorConsultationRoomScreen::clampedPanelPosition(QPoint stored, QSize window) {
    // std::clamp needs a lower bound no greater than the upper one. The inner clamps see to that:
    // in a window narrower than the panel plus 16 pixels, maxLeft becomes 8 and the panel stays at
    // the left margin.
    const int maxLeft = std::clamp(window.width() - (FloatingCallPanel::kWidth + 8), 8, 9999);
    const int maxTop = std::clamp(window.height() - (FloatingCallPanel::kHeight + 60), 60, 9999);
    // The top bound of 60 equals the header's fixed height, so the panel can't cover the header's
    // buttons. A stored (0, 0) is shown at (8, 60).
    return {std::clamp(stored.x(), 8, maxLeft), std::clamp(stored.y(), 60, maxTop)};
}

DoctorConsultationRoomScreen::DoctorConsultationRoomScreen(ServiceRegistry& services, QString clinicId, Json appointment, QString joinLink,
                                                           QWidget* parent)
    : QWidget(parent),
      services_(services),
      clinicId_(std::move(clinicId)),
      appointment_(std::move(appointment)),
      joinLink_(std::move(joinLink)) {
    setObjectName(QStringLiteral("DoctorConsultationRoomScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDark);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header reads appointment_ for its title and the call page reads joinLink_, so both
    // members must be set before the widgets are built.
    layout->addWidget(buildHeader());

    // Two stacks are nested: body_ switches between the call and the workspace, and workspace_
    // between the starting, preparing and ready pages. The ready page is missing here because it
    // needs a case id; syncWorkspace() adds it later.
    body_ = new QStackedWidget(this);
    video_ = buildVideoArea(body_, false);
    body_->addWidget(video_);
    workspace_ = new QStackedWidget(body_);
    workspace_->setObjectName(QStringLiteral("clinicalWorkspace"));
    workspace_->setAutoFillBackground(true);
    QPalette wp = workspace_->palette();
    wp.setColor(QPalette::Window, AppTheme::current().colors.surface);
    workspace_->setPalette(wp);

    startingPage_ = ProgressRing::centredPage(workspace_, kTeal);
    workspace_->addWidget(startingPage_);

    preparingPage_ = new QWidget(workspace_);
    preparingPage_->setObjectName(QStringLiteral("casePreparing"));
    auto* pl = new QVBoxLayout(preparingPage_);
    pl->addStretch();
    pl->addWidget(MaterialIcons::label(u"notes", kTeal, 48, preparingPage_), 0, Qt::AlignCenter);
    pl->addWidget(label(QString::fromLatin1(kPreparingText), preparingPage_, AppTheme::current().colors.onSurface, 15), 0, Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry Starting Case"), preparingPage_);
    retry->setObjectName(QStringLiteral("retryCaseStart"));
    retry->setProperty("variant", QStringLiteral("filled"));
    // The button sits on the page shown when there is no case yet. ensureCaseStarted() swaps that
    // page for the progress ring and returns at once if a request is already running.
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(ensureCaseStarted()); });
    pl->addWidget(retry, 0, Qt::AlignCenter);
    pl->addStretch();
    workspace_->addWidget(preparingPage_);
    body_->addWidget(workspace_);
    layout->addWidget(body_, 1);

    // The panel is a child of the room but belongs to no layout, so it can float over the pages;
    // placePanel() alone decides where it stands.
    panel_ = new FloatingCallPanel(patientName(), this);
    panel_->hide();
    connect(panel_, &FloatingCallPanel::dragged, this, &DoctorConsultationRoomScreen::dragPanel);
    connect(panel_->expandButton(), &QToolButton::clicked, this, [this] { setWorkspaceShown(false); });
    connect(panel_->prescriptionButton(), &QToolButton::clicked, this, [this] { openPrescriptionDialog(); });
    // A prescription is sent for its appointment; without an id it would go nowhere.
    if (json::str(appointment_, "id").trimmed().isEmpty()) {
        panel_->prescriptionButton()->setEnabled(false);
        panel_->prescriptionButton()->setToolTip(QString::fromLatin1(kNoAppointmentText));
    }
    connect(panel_->endButton(), &QToolButton::clicked, this, [this] { fireAndForget(leave()); });

    // The room closes only through the leave question.
    // Escape here; Alt+Left, the Back key and the mouse's back button through the navigator, which
    // owns those keys for every page.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the focus is in the room or its child widgets, but not in a
    // separate window such as a dialog, which keeps Escape for itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { fireAndForget(leave()); });
    Navigator::onBack(this, [this] { fireAndForget(leave()); });

    // These calls come last because they use the widgets made above: syncMode() the header's
    // buttons and the panel, initCall() the call page's text and link fallback.
    // ensureCaseStarted() then replaces the page that syncWorkspace() has just chosen with the
    // progress ring.
    syncMode();
    syncWorkspace();
    initCall();
    fireAndForget(ensureCaseStarted());
    FormKeys::focusOnShow(this);
}

DoctorConsultationRoomScreen::~DoctorConsultationRoomScreen() = default;

QString DoctorConsultationRoomScreen::patientName() const { return json::str(appointment_, "patient_name", QStringLiteral("Patient")); }

QWidget* DoctorConsultationRoomScreen::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("roomHeader"));
    header->setFixedHeight(60);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, QColor(0x0B1117));
    header->setPalette(hp);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(8, 4, 12, 4);
    QToolButton* back = iconButton(header, u"arrow_back", Qt::white, QStringLiteral("Back"), QStringLiteral("roomBack"));
    connect(back, &QToolButton::clicked, this, [this] { fireAndForget(leave()); });
    h->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = label(patientName(), header, Qt::white, 16, true);
    title->setObjectName(QStringLiteral("roomTitle"));
    title->setMinimumWidth(40);
    titles->addWidget(title);
    titles->addWidget(label(QStringLiteral("Live Secure Consultation • Recording & Encrypted"), header, kGreen, 11));
    h->addLayout(titles, 1);

    // The icon button gets no tip and the button beside it no text here, since both change with
    // the mode; syncMode() fills them in before the constructor ends.
    modeIcon_ = iconButton(header, u"open_in_new", Qt::white, QString(), QStringLiteral("modeIcon"));
    connect(modeIcon_, &QToolButton::clicked, this, [this] { setWorkspaceShown(!workspaceShown_); });
    h->addWidget(modeIcon_);
    modeButton_ = new QPushButton(header);
    modeButton_->setObjectName(QStringLiteral("modeButton"));
    modeButton_->setProperty("variant", QStringLiteral("filled"));
    connect(modeButton_, &QPushButton::clicked, this, [this] { setWorkspaceShown(!workspaceShown_); });
    h->addWidget(modeButton_);
    QToolButton* end = iconButton(header, u"call_end", kRed, QStringLiteral("End Consultation"), QStringLiteral("endConsultation"), 22);
    connect(end, &QToolButton::clicked, this, [this] { fireAndForget(leave()); });
    h->addWidget(end);
    return header;
}

QWidget* DoctorConsultationRoomScreen::buildVideoArea(QWidget* parent, bool) {
    // No call is shown inside the client: the meeting runs in the browser, which holds the camera
    // and microphone. The area says so and offers the link again instead of waiting for ever.
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("videoArea"));
    auto* l = new QVBoxLayout(area);
    l->addStretch();
    l->addWidget(MaterialIcons::label(u"videocam", kTeal, 56, area), 0, Qt::AlignCenter);
    callText_ = label(QString::fromLatin1(kCallOpenText), area, Qt::white, 18, true);
    callText_->setObjectName(QStringLiteral("callText"));
    l->addWidget(callText_, 0, Qt::AlignCenter);
    auto* note = label(QStringLiteral("Camera and microphone are controlled there.\nKeep this room open for the case notes and the prescription."),
                       area, QColor(0xB0BEC5), 13);
    note->setAlignment(Qt::AlignCenter);
    l->addWidget(note, 0, Qt::AlignCenter);
    auto* again = new QPushButton(QStringLiteral("Open Call in Browser Again"), area);
    again->setObjectName(QStringLiteral("openCallAgain"));
    again->setProperty("variant", QStringLiteral("outlined"));
    // The button stays disabled when the link is no web address, as pressing it could open
    // nothing.
    again->setEnabled(UrlLauncher::isWebLink(QUrl(joinLink_.trimmed(), QUrl::StrictMode)));
    connect(again, &QPushButton::clicked, this, &DoctorConsultationRoomScreen::openMeetingAgain);
    l->addWidget(again, 0, Qt::AlignCenter);
    callFallback_ = new LinkFallback(services_.find<Clipboard>(), area);
    callFallback_->setMaximumWidth(520);
    l->addWidget(callFallback_, 0, Qt::AlignCenter);
    l->addStretch();
    return area;
}

void DoctorConsultationRoomScreen::initCall() { openCall(); }

void DoctorConsultationRoomScreen::openMeetingAgain() { openCall(); }

// Serves the first opening and each later try. The text follows the launcher's answer, and a try
// that succeeds also hides the link left on show by an earlier failure.
void DoctorConsultationRoomScreen::openCall() {
    const bool opened = services_.get<UrlLauncher>().openWebLink(joinLink_);
    callText_->setText(QString::fromLatin1(opened ? kCallOpenText : kCallNotOpenedText));
    // Only a web address is offered for copying; anything else is no meeting link.
    if (!opened && UrlLauncher::isWebLink(QUrl(joinLink_.trimmed(), QUrl::StrictMode))) callFallback_->showFor(joinLink_);
    else callFallback_->hide();
}

// Builds the tabs for a known case. It reads *caseId_ without a test, so it may run only once the
// id is set; syncWorkspace() checks that before calling.
QWidget* DoctorConsultationRoomScreen::buildReadyWorkspace() {
    auto* page = new QWidget(workspace_);
    page->setObjectName(QStringLiteral("caseReady"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* banner = new QPushButton(page);
    banner->setObjectName(QStringLiteral("returnToCallBanner"));
    banner->setText(QStringLiteral("📞 Consultation Active • Tap here to return to full video call      ⤢ Full Call"));
    banner->setAccessibleName(QStringLiteral("Return to full video call"));
    banner->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: bold; text-align: left; padding: 10px 16px; border: none;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #00796B, stop:1 #26A69A); }"));
    connect(banner, &QPushButton::clicked, this, [this] { setWorkspaceShown(false); });
    l->addWidget(banner);

    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("clinicalTabs"));
    tabs->setDocumentMode(true);
    auto scroll = [&](QWidget* content) {
        auto* area = new QScrollArea(tabs);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // The scroll area itself takes no focus, so the Tab key goes straight to the fields inside
        // it.
        area->setFocusPolicy(Qt::NoFocus);
        // setWidget() makes the area the owner of the content, which is why the form and the panel
        // below are created without a parent.
        area->setWidget(content);
        return area;
    };
    auto* notes = new NarrativeNotesForm(services_, clinicId_, *caseId_);
    tabs->addTab(scroll(notes), MaterialIcons::icon(u"checklist", kTeal, 18), QStringLiteral("Case Taking Notes"));
    // The callback is stored in the panel and may be called at any later time, so it holds a
    // guarded pointer that turns null when the room is destroyed.
    QPointer<DoctorConsultationRoomScreen> self(this);
    auto* panel = new RepertorizationPanel(services_, clinicId_, *caseId_, [self](const Json& remedy) {
        if (self) self->openPrescriptionDialog(json::optStr(remedy, "name"));
    });
    // A single "&" would mark a shortcut letter in a tab's text; the doubled one shows as one "&".
    tabs->addTab(scroll(panel), MaterialIcons::icon(u"account_tree", kTeal, 18), QStringLiteral("Kent Rubrics && Totality"));
    l->addWidget(tabs, 1);
    return page;
}

// Chooses the page from startingCase_ and caseId_, in that order: a running request shows the
// ring, no id shows the retry page, and otherwise the tabs appear. Call it after changing either
// member.
void DoctorConsultationRoomScreen::syncWorkspace() {
    if (startingCase_) {
        workspace_->setCurrentWidget(startingPage_);
    } else if (!caseId_) {
        workspace_->setCurrentWidget(preparingPage_);
    } else {
        // The tabs are built once and then kept, so what was typed in them survives a switch to
        // the call and back.
        if (!readyPage_) {
            readyPage_ = buildReadyWorkspace();
            workspace_->addWidget(readyPage_);
        }
        workspace_->setCurrentWidget(readyPage_);
    }
}

// Brings the widgets in line with workspaceShown_. The buttons name what a click will do and not
// the present state: with the call in view they offer "Start Case Taking", with the workspace in
// view "Expand Video".
void DoctorConsultationRoomScreen::syncMode() {
    const AppColors& c = AppTheme::current().colors;
    Q_UNUSED(c);
    body_->setCurrentWidget(workspaceShown_ ? static_cast<QWidget*>(workspace_) : video_);
    modeIcon_->setIcon(MaterialIcons::icon(workspaceShown_ ? u"fullscreen" : u"picture_in_picture", Qt::white, 20));
    const QString tip = workspaceShown_ ? QStringLiteral("Expand to Fullscreen") : QStringLiteral("Minimize to Floating Overlay");
    modeIcon_->setToolTip(tip);
    modeIcon_->setAccessibleName(tip);
    modeButton_->setText(workspaceShown_ ? QStringLiteral("Expand Video") : QStringLiteral("Start Case Taking"));
    modeButton_->setIcon(MaterialIcons::icon(workspaceShown_ ? u"fullscreen" : u"edit_note", Qt::white, 18));
    panel_->setVisible(workspaceShown_);
    if (workspaceShown_) {
        // The panel is placed again on each showing and raised above its sibling widgets, since
        // the page under it fills the same area.
        placePanel();
        panel_->raise();
    }
}

void DoctorConsultationRoomScreen::setWorkspaceShown(bool shown) {
    if (workspaceShown_ == shown) return;
    workspaceShown_ = shown;
    syncMode();
}

// Only the shown position is bounded; panelPosition_ keeps the wished one.
void DoctorConsultationRoomScreen::placePanel() { panel_->move(clampedPanelPosition(panelPosition_, size())); }

void DoctorConsultationRoomScreen::dragPanel(QPoint delta) {
    // The stored point is never clamped: a panel dragged past an edge stays at the edge until
    // it has come back by the same distance.
    panelPosition_ += delta;
    // With the left bound at 8, a stored x of 20 dragged by -50 becomes -30 and is shown at 8.
    // Dragging back by 30 gives 0, still shown at 8; the panel moves again once the stored x
    // passes 8.
    placePanel();
}

void DoctorConsultationRoomScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Bounds depend on the room's size. As the stored point is untouched, a panel pushed inwards
    // by a smaller window returns to its place when the window grows.
    placePanel();
}

// Asks the server to start the appointment's case and shows the result. A failed request, or a
// reply without "case_id", leaves caseId_ empty, so the retry page comes up and the doctor can try
// again.
QCoro::Task<void> DoctorConsultationRoomScreen::ensureCaseStarted() {
    if (startingCase_) co_return;
    QPointer<DoctorConsultationRoomScreen> self(this);
    // Set before the first suspension, so a second call during the request returns above and no
    // second case start is sent.
    startingCase_ = true;
    syncWorkspace();
    // The temporary repository lives until the whole statement ends, and so through the wait.
    // attempt() hands back an outcome to test, so a failure is handled below.
    auto outcome = co_await attempt(OnlineDoctorsRepository(services_).startCase(json::str(appointment_, "id")));
    // The room may have been closed during the request. Nothing of it may be read after the wait
    // until this test has passed.
    if (!self) co_return;
    startingCase_ = false;
    if (outcome.ok()) {
        const QString id = json::str(*outcome.value, "case_id");
        // The case id is never cleared once known.
        if (!id.isEmpty() && !caseId_) caseId_ = id;
    }
    syncWorkspace();
}

QCoro::Task<bool> DoctorConsultationRoomScreen::confirmLeave() {
    co_return co_await CallRoom::askToLeave(this, QStringLiteral("Are you sure you want to exit the video call? Tapping Leave will "
                                                                 "end your consultation session."));
}

// Reached from the header, the panel, Escape and the navigator's back keys. leaving_ keeps a
// second trigger from putting another question on top of the open one.
QCoro::Task<void> DoctorConsultationRoomScreen::leave() {
    if (leaving_) co_return;
    QPointer<DoctorConsultationRoomScreen> self(this);
    leaving_ = true;
    const bool yes = co_await confirmLeave();
    if (!self) co_return;
    // Reset before the answer is looked at, so a doctor who chose to stay can be asked again
    // later.
    leaving_ = false;
    if (!yes) co_return;
    // Nothing goes to the server: the consultation stays open until it is marked completed.
    if (Navigator* navigator = Navigator::of(this)) navigator->popPage(this);
}

// Opened by the panel's button without a name, or by the repertorization tab with the chosen
// remedy's name. The tab's path doesn't pass the disabled button, so the appointment id is tested
// here as well.
void DoctorConsultationRoomScreen::openPrescriptionDialog(std::optional<QString> remedyName) {
    const QString id = json::str(appointment_, "id").trimmed();
    if (id.isEmpty()) {
        MessageBar::showError(this, QString::fromLatin1(kNoAppointmentText));
        return;
    }
    // The repository is handed over by value, so the dialog doesn't depend on one kept by the
    // room. The dialog gets the trimmed id that was just tested.
    auto* dialog = new HomeoPrescriptionDialog(OnlineDoctorsRepository(services_), services_.get<TimerIntervals>(), clinicId_, id,
                                               std::move(remedyName), this);
    dialog->setObjectName(QStringLiteral("roomPrescriptionDialog"));
    // Nobody waits for it: with an appointment id the dialog shares the prescription itself.
    fireAndForget([](HomeoPrescriptionDialog* d) -> QCoro::Task<void> { co_await HomeoPrescriptionDialog::run(d); }(dialog));
}
