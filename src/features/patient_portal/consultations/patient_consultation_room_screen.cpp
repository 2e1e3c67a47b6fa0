/*
 * Builds the dark screen that accompanies a meeting held in the browser, and hands the meeting
 * link over. The first show event queues initCall, which tries the link while the connecting cover
 * is up and then swaps in the body with its retry button, failure text and copyable link. The
 * header's two buttons, the back keys and the mouse's back button all end in handleLeave, where
 * leaving_ admits one question at a time and a yes pops the page from the navigator.
 */
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/link_fallback.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/online_doctors/presentation/call_room_parts.h"
#include "features/patient_portal/consultations/consultation_records.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QColor made from a plain number ignores the alpha byte, so these six-digit values come out
// fully opaque.
const QColor kNavy(0x0B1A2E);
const QColor kGreen(0x2ECC71);
const QColor kRed(0xE53935);
const QColor kGreyBlue(0x9FB3C8);

using CallRoom::label;

// The sizes follow from side: 72 gives a corner radius of 18 and asks for a logo of 64, while 32
// gives 8 and 24. If the logo pixmap is null, an icon of two thirds of the side takes its place,
// 48 or 21.
QLabel* logoTile(int side, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: white; border-radius: %1px;").arg(side / 4));
    const QPixmap logo = AppLogo::pixmap(side - 8, tile->devicePixelRatioF());
    if (!logo.isNull()) tile->setPixmap(logo);
    else tile->setPixmap(MaterialIcons::pixmap(u"medical_services", QColor(0x1565C0), side * 2 / 3));
    return tile;
}

}  // namespace

PatientConsultationRoomScreen::PatientConsultationRoomScreen(UrlLauncher& urls, Json appointment, QString doctorName,
                                                             QString meetingLink, QWidget* parent)
    : QWidget(parent), urls_(urls), appointment_(std::move(appointment)), doctorName_(std::move(doctorName)),
      meetingLink_(std::move(meetingLink)) {
    setObjectName(QStringLiteral("PatientConsultationRoomScreen"));
    // A child widget does not fill itself with its palette's window colour by default, so the navy
    // set below needs this flag.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kNavy);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header takes its text from title(), which reads doctorName_ and appointment_, so both
    // have to be set in the initialiser list.
    layout->addWidget(buildHeader());

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setAlignment(Qt::AlignCenter);
    bodyLayout->setSpacing(14);
    auto* camera = new QLabel(body);
    camera->setPixmap(MaterialIcons::pixmap(u"videocam", kGreen, 64));
    camera->setAlignment(Qt::AlignCenter);
    bodyLayout->addWidget(camera, 0, Qt::AlignHCenter);
    bodyLayout->addWidget(label(QStringLiteral("Consultation in progress"), body, Qt::white, 18, true), 0, Qt::AlignHCenter);
    auto* again = new QPushButton(MaterialIcons::icon(u"public", Qt::white, 18), QStringLiteral("Open in Browser"), body);
    again->setObjectName(QStringLiteral("roomOpenInBrowser"));
    again->setStyleSheet(QStringLiteral("QPushButton { background: #2ECC71; color: white; border-radius: 8px; padding: 10px 22px; "
                                        "font-weight: bold; } QPushButton:focus { border: 2px solid white; }"));
    again->setDefault(true);
    connect(again, &QPushButton::clicked, this, &PatientConsultationRoomScreen::openInBrowser);
    bodyLayout->addWidget(again, 0, Qt::AlignHCenter);
    // Stays hidden until openInBrowser reports a link that was not opened.
    notOpened_ = label(QString::fromLatin1(kNotOpenedText), body, QColor(0xFFCC80), 14, true);
    notOpened_->setObjectName(QStringLiteral("roomNotOpened"));
    notOpened_->hide();
    bodyLayout->addWidget(notOpened_, 0, Qt::AlignHCenter);
    // Kept because setClipboard adds the copyable link to the end of this widget's layout later
    // on.
    body_ = body;
    // The connecting cover stands in front of the body until the link has been handed over.
    stack_ = new QStackedWidget(this);
    // The body has to be added first: initCall switches to it by index 0, and the cover becomes
    // index 1.
    stack_->addWidget(body);
    layout->addWidget(stack_, 1);
    connectingLayer_ = new QWidget(stack_);
    connectingLayer_->setObjectName(QStringLiteral("roomConnecting"));
    connectingLayer_->setAutoFillBackground(true);
    connectingLayer_->setPalette(pal);
    auto* cover = new QVBoxLayout(connectingLayer_);
    cover->setAlignment(Qt::AlignCenter);
    cover->setSpacing(12);
    cover->addWidget(logoTile(72, connectingLayer_), 0, Qt::AlignHCenter);
    cover->addWidget(label(QStringLiteral("Connecting Secure Telehealth..."), connectingLayer_, Qt::white, 16, true), 0, Qt::AlignHCenter);
    cover->addWidget(label(QStringLiteral("Please allow Camera & Microphone if prompted"), connectingLayer_, kGreyBlue, 13), 0,
                     Qt::AlignHCenter);
    auto* ring = new ProgressRing(28, connectingLayer_);
    ring->setColor(kGreen);
    cover->addWidget(ring, 0, Qt::AlignHCenter);
    stack_->addWidget(connectingLayer_);
    // A stacked widget starts on the first page it was given, here the body, so the cover must be
    // selected explicitly.
    stack_->setCurrentWidget(connectingLayer_);

    // Alt+Left, the Back key and the mouse's back button reach the room through the navigator,
    // which owns those keys for every page: they ask first, like the back arrow.
    Navigator::onBack(this, [this] { fireAndForget(handleLeave()); });
    // Focus given to the room goes to the "Open in Browser" button, so the keyboard can retry at
    // once.
    setFocusProxy(again);
}

QWidget* PatientConsultationRoomScreen::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("roomHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(10);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("roomBack"));
    back->setIcon(MaterialIcons::icon(u"arrow_back", Qt::white, 22));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(QStringLiteral("Leave Call"));
    back->setAccessibleName(QStringLiteral("Leave Call"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { fireAndForget(handleLeave()); });
    row->addWidget(back);
    row->addWidget(logoTile(32, header));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* name = label(title(), header, Qt::white, 15, true);
    name->setObjectName(QStringLiteral("roomDoctorName"));
    name->setMinimumWidth(40);
    // The name's own width is ignored, so a long doctor name cannot widen the window; it takes
    // whatever the row leaves, down to 40 pixels.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(name);
    names->addWidget(label(QStringLiteral("Live Secure Consultation"), header, kGreen, 11));
    row->addLayout(names, 1);
    auto* end = new QToolButton(header);
    end->setObjectName(QStringLiteral("roomEndCall"));
    end->setIcon(MaterialIcons::icon(u"phone", kRed, 22));
    end->setIconSize(QSize(22, 22));
    end->setToolTip(QStringLiteral("End Call"));
    end->setAccessibleName(QStringLiteral("End Call"));
    end->setStyleSheet(QStringLiteral("QToolButton { background: rgba(229,57,53,0.15); border-radius: 8px; padding: 6px; }"
                                      "QToolButton:focus { border: 2px solid white; }"));
    connect(end, &QToolButton::clicked, this, [this] { fireAndForget(handleLeave()); });
    row->addWidget(end);
    return header;
}

QString PatientConsultationRoomScreen::title() const { return patient_consultations::roomDoctorName(doctorName_, appointment_); }

void PatientConsultationRoomScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once, for example after being minimised. Only the first show
    // may start the call, otherwise the browser would open again each time.
    if (started_) return;
    started_ = true;
    // After the first frame, so the connecting cover is seen while the browser starts.
    QTimer::singleShot(0, this, &PatientConsultationRoomScreen::initCall);
}

void PatientConsultationRoomScreen::keyPressEvent(QKeyEvent* event) {
    // The back keys ask first, like the back arrow; the room's buttons leave them to it.
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    // The modifiers are compared exactly, so Ctrl+Alt+Left or Shift+Esc falls through to the base
    // class, while the Back key counts with any modifier.
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (escape || altLeft || event->key() == Qt::Key_Back) {
        event->accept();
        fireAndForget(handleLeave());
        return;
    }
    QWidget::keyPressEvent(event);
}

void PatientConsultationRoomScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        event->accept();
        fireAndForget(handleLeave());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The cover gives way whether or not the link was opened, because the failure text and the retry
// button are on the body behind it.
void PatientConsultationRoomScreen::initCall() {
    openInBrowser();
    connecting_ = false;
    stack_->setCurrentIndex(0);
}

// The first call wins, even one with null: it creates the fallback, and later calls return without
// changing its clipboard. The cast relies on the constructor having given body_ a QVBoxLayout.
void PatientConsultationRoomScreen::setClipboard(Clipboard* clipboard) {
    if (fallback_) return;
    fallback_ = new LinkFallback(clipboard, body_);
    fallback_->setMaximumWidth(520);
    static_cast<QVBoxLayout*>(body_->layout())->addWidget(fallback_, 0, Qt::AlignHCenter);
}

void PatientConsultationRoomScreen::openInBrowser() {
    // Only a web address is handed over, and only a web address is offered for copying.
    const bool opened = urls_.openWebLink(meetingLink_);
    // Set on every try, so a retry that works also clears the message left by an earlier failure.
    notOpened_->setVisible(!opened);
    if (!fallback_) setClipboard(nullptr);
    // The copyable link needs both a failed opening and a web address. For any other link only the
    // failure text shows, and a successful retry hides the fallback again.
    if (!opened && UrlLauncher::isWebLink(QUrl(meetingLink_.trimmed(), QUrl::StrictMode))) fallback_->showFor(meetingLink_);
    else fallback_->hide();
}

QCoro::Task<bool> PatientConsultationRoomScreen::confirmLeave() {
    co_return co_await CallRoom::askToLeave(this, QString::fromLatin1(kLeaveText));
}

QCoro::Task<void> PatientConsultationRoomScreen::handleLeave() {
    // One question at a time: a second Esc while it shows asks nothing more.
    if (leaving_) co_return;
    // The room may be destroyed while the question is open. The guarded pointer then turns null,
    // and no member may be touched after the await until it has been checked.
    QPointer<PatientConsultationRoomScreen> self(this);
    leaving_ = true;
    const bool yes = co_await confirmLeave();
    if (!self) co_return;
    leaving_ = false;
    if (!yes) co_return;
    leaving_ = true;  // closing: no further question
    if (Navigator* navigator = Navigator::of(this)) navigator->popPage(this);
}

QCoro::Task<void> openPatientConsultationRoom(QWidget* from, ServiceRegistry& services, Json appointment, QString doctorName,
                                              QString meetingLink) {
    // Looked up before the room is created, so without a navigator no parentless widget is left
    // behind.
    Navigator* navigator = Navigator::of(from);
    if (!navigator) co_return;
    auto* room = new PatientConsultationRoomScreen(services.get<UrlLauncher>(), std::move(appointment), std::move(doctorName),
                                                   std::move(meetingLink));
    // Must come before the push: the first show tries the link, and openInBrowser would by then
    // have made a fallback without a clipboard.
    room->setClipboard(services.find<Clipboard>());
    co_await navigator->push(room, QStringLiteral("patient-consultation-room"));
}
