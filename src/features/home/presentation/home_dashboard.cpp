/*
 * Shows the start page for the selected clinic and leads to the other screens. The constructor
 * creates the cards once and registers them in controls_ under their labels; the same label later
 * picks the icon, the visible tools and, in open, the screen to push. Changes of AuthProvider or
 * ClinicProvider run refresh, which updates the title, greeting and roles, regrids the clinic
 * tools and fetches the logo when the clinic has changed. Requests run as coroutines, which check
 * a QPointer to the page before they touch its widgets after a wait.
 */
#include "features/home/presentation/home_dashboard.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "features/appointments/presentation/appointments_screen.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/followups/presentation/follow_ups_screen.h"
#include "core/widgets/material_icons.h"
#include "features/home/data/home_repository.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/onboarding/data/doctor_setup_repository.h"
#include "features/onboarding/doctor_first_time_setup_dialog.h"
#include "features/online_doctors/doctor_online_consultations_screen.h"
#include "features/online_doctors/doctor_profiles_screen.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "features/patients/presentation/unified_patient_records_screen.h"
#include "features/repertorization/presentation/repertorization_screen.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/settings/data/clinic_profile_repository.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/staff/presentation/dispensary_screen.h"
#include "features/staff/presentation/staff_screen.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// These texts are both what a card shows and the key under which it is found in iconFor, controls_
// and the screens of open. Use the constant: a label typed again elsewhere with one different
// character would find no screen.
const QString kOnlineOpd = QStringLiteral("Online OPD");
const QString kOfflineOpd = QStringLiteral("Offline OPD");
const QString kAllPatients = QStringLiteral("All Patients");
const QString kPatientRecords = QStringLiteral("Patient Records");
const QString kRepertory = QStringLiteral("Repertory & Rubrics");
const QString kDispensary = QStringLiteral("Dispensary");
const QString kMyAppointments = QStringLiteral("My Appointments");
const QString kCaseHistory = QStringLiteral("Case History");
const QString kInventory = QStringLiteral("Inventory & POS");
const QString kFollowUps = QStringLiteral("Follow-ups (WhatsApp)");
const QString kDoctorProfiles = QStringLiteral("Doctor Profiles");
const QString kStaff = QStringLiteral("Staff Management");
const QString kSales = QStringLiteral("Sales Reports");
const QString kSettings = QStringLiteral("Clinic Settings");
const QString kToggle = QStringLiteral("Toggle Availability");

const QString kBannerText = QStringLiteral(
    "Doctor Profile setup is incomplete. Tap here to set consultation fees and shift availability.");
// Compared as a whole with the clinic's address in isOnlineOnly, so it must match the address from
// the server letter for letter.
const QString kOnlineOnlyAddress = QStringLiteral("Online Video Consultation Practice");

constexpr int kContentMaxWidth = 960;
const QColor kOnlineBlue(0xFF1E63D6);
const QColor kOfflineGreen(0xFF2E7D32);
const QColor kOnlineMessage(0xFF2E7D32);
const QColor kOfflineMessage(0xFF424242);

// A tool that depends on the user's role. needsOfflinePractice drops it for clinics that work
// online only.
struct ClinicTool {
    QString label;
    QStringList roles;
    bool needsOfflinePractice;
};

// The order of the rows is the order of the cards on the page. A tool is shown when the user has
// at least one of its roles. Adding a tool means a row here, an icon in iconFor and a screen or a
// branch in open.
const QList<ClinicTool>& clinicToolTable() {
    static const QList<ClinicTool> table = {
        {kInventory, {QStringLiteral("owner"), QStringLiteral("doctor"), QStringLiteral("medical_staff")}, true},
        {kFollowUps, {QStringLiteral("owner"), QStringLiteral("doctor"), QStringLiteral("receptionist")}, false},
        {kDoctorProfiles, {QStringLiteral("owner")}, false},
        {kStaff, {QStringLiteral("owner")}, true},
        {kSales, {QStringLiteral("owner")}, true},
        {kSettings, {QStringLiteral("owner")}, false},
        {kToggle, {QStringLiteral("doctor")}, false},
    };
    return table;
}

// An unknown label falls back to the folder icon instead of an empty name. The views point at
// string literals, which outlive the cards that store them.
QStringView iconFor(const QString& label) {
    static const QHash<QString, QStringView> icons = {
        {kAllPatients, u"people"},   {kPatientRecords, u"folder_shared"},
        {kRepertory, u"menu_book"},       {kDispensary, u"medication"},
        {kMyAppointments, u"calendar_today"}, {kCaseHistory, u"history"},
        {kInventory, u"inventory"},  {kFollowUps, u"chat"},
        {kDoctorProfiles, u"badge"}, {kStaff, u"groups"},
        {kSales, u"bar_chart"},          {kSettings, u"settings"},
        {kToggle, u"toggle_on"},
    };
    return icons.value(label, u"folder_shared");
}

QColor blend(const QColor& base, const QColor& over, qreal amount) {
    const auto mix = [amount](int a, int b) { return qRound(a + (b - a) * amount); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

QFont fontOf(const TextStyle& style) { return style.font(AppTheme::current().fontFamily); }

// Return and Enter press a card as Space does: a card is the page's one action where it stands.
bool clickOnReturn(QAbstractButton* button, QKeyEvent* event) {
    // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out first; with
    // Ctrl, Shift or Alt held the result is false and the press goes on to the base class.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    button->click();
    return true;
}

// A card of fixed height that is one button as a whole; it lights up under the mouse and with
// the keyboard focus.
class CardButton : public QAbstractButton {
public:
    // The hint's height becomes the fixed height, while its width is only a wish: the card grows
    // with its cell and may shrink to minimumWidth.
    CardButton(const QString& label, const QString& objectName, QSize hint, int minimumWidth, QWidget* parent)
        : QAbstractButton(parent), hint_(hint), minimumWidth_(minimumWidth) {
        setText(label);
        setAccessibleName(label);
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        // WA_Hover makes Qt repaint the card when the mouse enters or leaves, which underMouse in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(hint.height());
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return {minimumWidth_, hint_.height()}; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!clickOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) final {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), underMouse() || hasFocus());
    }
    // `box` lies on the pixel centres so a 1 px border stays sharp; `hot` while the mouse is over
    // the card or it has the keyboard focus.
    virtual void paintCard(QPainter& p, const QRectF& box, bool hot) = 0;

private:
    QSize hint_;
    int minimumWidth_;
};

// One tool of a grid: a tinted icon, a label of at most two lines and a chevron.
class ToolCard : public CardButton {
public:
    ToolCard(const QString& label, QStringView icon, const QColor& tint, QWidget* parent)
        : CardButton(label, QStringLiteral("dashboardTool"), {220, 76}, 140, parent), icon_(icon), tint_(tint) {}

protected:
    void paintCard(QPainter& p, const QRectF& box, bool hot) override {
        const AppColors& c = AppTheme::current().colors;
        p.setPen(QPen(hot ? AppTheme::withOpacity(tint_, 0.45) : c.outlineVariant, 1));
        // Pressed wins over highlighted: 8% tint while the button is down, 4% when hot, the plain
        // surface otherwise.
        p.setBrush(isDown() ? blend(c.surface, tint_, 0.08) : hot ? blend(c.surface, tint_, 0.04) : c.surface);
        p.drawRoundedRect(box, 16, 16);

        // Below 200 px the padding, badge and icon shrink and the chevron goes, which leaves more
        // room for the label.
        const bool compact = width() < 200;
        const int pad = compact ? 12 : 16;
        const int badge = compact ? 38 : 44;
        const QRectF badgeBox(pad, (height() - badge) / 2.0, badge, badge);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(tint_, 0.12));
        p.drawRoundedRect(badgeBox, 12, 12);
        const int iconSize = compact ? 20 : 22;
        p.drawPixmap(QPointF(badgeBox.center().x() - iconSize / 2.0, badgeBox.center().y() - iconSize / 2.0),
                     MaterialIcons::pixmap(icon_, tint_, iconSize, devicePixelRatioF()));

        const int chevron = compact ? 0 : 18;
        if (chevron > 0) {
            p.drawPixmap(QPointF(width() - pad - chevron, (height() - chevron) / 2.0),
                         MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, chevron, devicePixelRatioF()));
        }
        const qreal left = badgeBox.right() + (compact ? 10 : 14);
        // The label gets what is left between badge and chevron. At 300 px the badge ends at 60,
        // left is 74, and 300 − 74 − 16 − 26 leaves 184 px. At 160 px, without a chevron, it is
        // 160 − 60 − 12 = 88 px.
        const QRectF textBox(left, 8, width() - left - pad - (chevron ? chevron + 8 : 0), height() - 16);
        const TextStyle& style = AppTheme::current().text.titleSmall;
        QFont font = fontOf(style);
        if (compact) font.setPixelSize(qMax(12, font.pixelSize() - 1));
        p.setFont(font);
        p.setPen(c.onSurface);
        // At most two lines; a longer label is cut on the second.
        const QFontMetricsF fm(font);
        QString shown = text();
        QRectF needed = fm.boundingRect(textBox, Qt::TextWordWrap | Qt::AlignVCenter, shown);
        // The wrapped height tells whether two lines are enough; the extra 1 allows for rounding.
        // The cut text gets the width of two lines less 8 px, since wrapping at words can leave
        // the first line short: 184 px gives 2 × 184 − 8 = 360 px.
        if (needed.height() > fm.lineSpacing() * 2 + 1) shown = fm.elidedText(shown, Qt::ElideRight, textBox.width() * 2 - 8);
        p.drawText(textBox, Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QStringView icon_;
    QColor tint_;
};

// One of the two consultation desks: a coloured card with an icon, a title and two lines.
class OpdCard : public CardButton {
public:
    OpdCard(const QString& title, const QString& subText, QStringView icon, const QColor& color, QWidget* parent)
        : CardButton(title, QStringLiteral("opdCard"), {260, 168}, 150, parent), subText_(subText), icon_(icon), color_(color) {}

protected:
    void paintCard(QPainter& p, const QRectF& box, bool hot) override {
        const AppColors& c = AppTheme::current().colors;
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        // The tint fades from the top left to the bottom right corner; pressing and hovering
        // strengthen both ends, and since blend returns opaque colours the page does not show
        // through.
        fill.setColorAt(0, blend(c.surface, color_, isDown() ? 0.20 : hot ? 0.16 : 0.12));
        fill.setColorAt(1, blend(c.surface, color_, isDown() ? 0.08 : hot ? 0.06 : 0.03));
        p.setPen(QPen(AppTheme::withOpacity(color_, hot ? 0.55 : 0.28), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 20, 20);

        const bool compact = width() < 230;
        const int pad = compact ? 16 : 20;
        const int badge = compact ? 44 : 52;
        const QRectF badgeBox(pad, pad, badge, badge);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(badgeBox, 14, 14);
        const int iconSize = compact ? 24 : 28;
        p.drawPixmap(QPointF(badgeBox.center().x() - iconSize / 2.0, badgeBox.center().y() - iconSize / 2.0),
                     MaterialIcons::pixmap(icon_, Qt::white, iconSize, devicePixelRatioF()));
        p.drawPixmap(QPointF(width() - pad - 20, pad + (badge - 20) / 2.0),
                     MaterialIcons::pixmap(u"chevron_right", color_, 20, devicePixelRatioF()));

        const TextStyle& titleStyle = AppTheme::current().text.titleMedium;
        QFont titleFont = fontOf(titleStyle);
        titleFont.setWeight(QFont::Bold);
        titleFont.setPixelSize(compact ? 16 : 18);
        p.setFont(titleFont);
        p.setPen(blend(color_, Qt::black, 0.25));
        const qreal titleTop = badgeBox.bottom() + 14;
        const QFontMetricsF tfm(titleFont);
        p.drawText(QRectF(pad, titleTop, width() - 2 * pad, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tfm.elidedText(text(), Qt::ElideRight, width() - 2 * pad));

        QFont subFont = fontOf(AppTheme::current().text.bodySmall);
        subFont.setPixelSize(compact ? 12 : 13);
        p.setFont(subFont);
        p.setPen(c.onSurfaceVariant);
        const QFontMetricsF sfm(subFont);
        qreal y = titleTop + tfm.height() + 4;
        // The subtitle is split at its line breaks and each part is drawn and cut on its own, so a
        // long first line cannot push the second one down.
        for (const QString& line : subText_.split(QLatin1Char('\n'))) {
            p.drawText(QRectF(pad, y, width() - 2 * pad, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sfm.elidedText(line.trimmed(), Qt::ElideRight, width() - 2 * pad));
            y += sfm.lineSpacing();
        }
    }

private:
    QString subText_;
    QStringView icon_;
    QColor color_;
};

// The welcome card at the top: a deep gradient with the heading, the greeting and the roles.
class HeaderCard : public QWidget {
public:
    explicit HeaderCard(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("dashboardHeader")); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, c.primary);
        fill.setColorAt(1, blend(c.primary, c.secondary, 0.75));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 24, 24);
        // Two soft circles give the card some depth.
        p.setBrush(QColor(255, 255, 255, 22));
        p.drawEllipse(QPointF(width() - 60, 10), 120, 120);
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawEllipse(QPointF(width() - 10, height() + 20), 90, 90);
    }
};

// The tappable warning shown while the online doctor profile awaits its first setting.
class SetupBanner : public QAbstractButton {
public:
    explicit SetupBanner(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("doctorSetupBanner"));
        setText(kBannerText);
        setAccessibleName(kBannerText);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Without this the layout would use the size hint's height, which is measured for 600 px, at
    // every width.
    bool hasHeightForWidth() const override { return true; }
    // The banner grows with its wrapped text. At 600 px the text has 600 − 52 − 44 = 504 px; 28 px
    // of vertical space are added to its height, and the result is at least 56. Font and side
    // widths must equal those in paintEvent, or the drawn text would wrap differently from the
    // measured one.
    int heightForWidth(int width) const override {
        const QFontMetrics fm(textFont());
        const int textWidth = qMax(60, width - kLeft - 44);
        return qMax(56, fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text()).height() + 28);
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    QSize minimumSizeHint() const override { return {200, 56}; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!clickOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor amber(0xFFB45309);
        p.setPen(QPen(QColor(0xFFF3C77A), 1));
        p.setBrush(underMouse() ? QColor(0xFFFFEBCC) : QColor(0xFFFFF4E2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.drawPixmap(QPointF(16, (height() - 22) / 2.0), MaterialIcons::pixmap(u"warning", amber, 22, devicePixelRatioF()));
        p.drawPixmap(QPointF(width() - 34, (height() - 18) / 2.0),
                     MaterialIcons::pixmap(u"chevron_right", amber, 18, devicePixelRatioF()));
        p.setFont(textFont());
        p.setPen(QColor(0xFF7A3E00));
        p.drawText(QRectF(kLeft, 0, width() - kLeft - 44, height()), Qt::TextWordWrap | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kLeft = 52;
    QFont textFont() const {
        QFont f = fontOf(AppTheme::current().text.bodyMedium);
        f.setWeight(QFont::Medium);
        return f;
    }
};

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("dashboardSection"));
    label->setProperty("textStyle", QStringLiteral("titleMedium"));
    label->setStyleSheet(QStringLiteral("font-weight: 700; padding-top: 8px;"));
    return label;
}

}  // namespace

const QStringList& HomeDashboard::commonTools() {
    static const QStringList tools = {kAllPatients, kPatientRecords, kRepertory, kDispensary, kMyAppointments, kCaseHistory};
    return tools;
}

// Walks the tool table, so the result keeps the table's order whatever the order of the roles. The
// break after the first match stops a tool from appearing twice for a user with two fitting roles.
// A doctor in an online-only practice gets the follow-ups and the availability switch, but not the
// inventory.
QStringList HomeDashboard::clinicToolsFor(const QStringList& roles, bool onlineOnlyPractice) {
    QStringList out;
    for (const ClinicTool& tool : clinicToolTable()) {
        if (tool.needsOfflinePractice && onlineOnlyPractice) continue;
        for (const QString& role : tool.roles) {
            if (roles.contains(role)) {
                out << tool.label;
                break;
            }
        }
    }
    return out;
}

// The loop copies each role before changing it, so the caller's list stays as it was: {owner,
// medical_staff} becomes "OWNER + MEDICAL STAFF". No roles give an empty text, and refresh hides
// the label then.
QString HomeDashboard::roleLine(const QStringList& roles) {
    QStringList shown;
    for (QString role : roles) shown << role.replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
    return shown.join(QStringLiteral(" + "));
}

QString HomeDashboard::welcomeText(const QString& userName) {
    return userName.isEmpty() ? QStringLiteral("Welcome, Doctor") : QStringLiteral("Welcome, Dr. ") + userName;
}

// One sign is enough: the address text, the clinic's type or the user's own flag. A true result
// removes the tools marked needsOfflinePractice.
bool HomeDashboard::isOnlineOnly(const Json& clinic, const Json& user) {
    return json::str(clinic, "address") == kOnlineOnlyAddress ||
           json::str(clinic, "clinic_type") == QLatin1String("online_only") || json::isTrue(user, "online_only");
}

QString HomeDashboard::titleFor(const Json& clinic) {
    const QString name = json::str(clinic, "name");
    return name.isEmpty() ? QStringLiteral("Velmora") : name;
}

// Builds the whole page before the first refresh, because refresh writes to the title bar, the
// labels and the clinic grid. The card presses are connected in one loop near the end, once
// controls_ holds all of them.
HomeDashboard::HomeDashboard(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      auth_(services.get<AuthProvider>()),
      clinics_(services.get<ClinicProvider>()) {
    setObjectName(QStringLiteral("homeDashboard"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    setStyleSheet(QStringLiteral("HomeDashboard { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Title bar: the clinic's logo and name, and the sign-out.
    bar_ = new AppBar(QString(), this);
    logo_ = new QLabel();
    logo_->setObjectName(QStringLiteral("clinicLogo"));
    logo_->setFixedSize(28, 28);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setPixmap(AppLogo::pixmap(24, devicePixelRatioF()));
    logo_->setStyleSheet(QStringLiteral("background-color: white; border-radius: 6px;"));
    bar_->setLeading(logo_);
    auto* logout = new QToolButton();
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setToolTip(QStringLiteral("Logout"));
    logout->setAccessibleName(QStringLiteral("Logout"));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setIcon(MaterialIcons::icon(u"logout", c.onSurfaceVariant, 22));
    logout->setIconSize(QSize(22, 22));
    bar_->addAction(logout);
    connect(logout, &QToolButton::clicked, this, [this] {
        // The router shows the sign-in and resets the clinic state once the session has ended.
        fireAndForget(auth_.logout());
    });
    page->addWidget(bar_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Tab goes from card to card; the area scrolls the focused card into view by itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    page->addWidget(scroll, 1);

    auto* content = new CenteredColumn(kContentMaxWidth, 16, 20, 32);
    scroll->setWidget(content);
    QVBoxLayout* column = content->column();
    column->setSpacing(14);

    // Header card.
    auto* header = new HeaderCard(content);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 22, 24, 22);
    headerLayout->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("Doctor Dashboard"), header);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    heading->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 13px; font-weight: 600;"));
    headerLayout->addWidget(heading);
    welcome_ = new QLabel(header);
    welcome_->setObjectName(QStringLiteral("dashboardWelcome"));
    welcome_->setTextFormat(Qt::PlainText);
    welcome_->setWordWrap(true);
    welcome_->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 700;"));
    headerLayout->addWidget(welcome_);
    roles_ = new QLabel(header);
    roles_->setObjectName(QStringLiteral("dashboardRoles"));
    roles_->setTextFormat(Qt::PlainText);
    roles_->setStyleSheet(QStringLiteral("color: white; background-color: rgba(255,255,255,0.18); border-radius: 11px; "
                                         "padding: 4px 12px; font-size: 12px; font-weight: 700;"));
    headerLayout->addSpacing(4);
    headerLayout->addWidget(roles_, 0, Qt::AlignLeft);
    column->addWidget(header);

    auto* banner = new SetupBanner(content);
    banner->hide();
    banner_ = banner;
    // Registered like a card so that control finds it, but left out of the loop below, as it opens
    // the setup dialog and not a screen.
    controls_.insert(kBannerText, banner);
    connect(banner, &QAbstractButton::clicked, this, [this] { fireAndForget(onBannerTapped()); });
    column->addWidget(banner);

    // Consultation desks.
    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Consultation Management"), content));
    auto* opdRow = new QHBoxLayout();
    opdRow->setSpacing(12);
    auto* online = new OpdCard(kOnlineOpd, QStringLiteral("Appointments • Video •\nE-Prescriptions"), u"videocam",
                               kOnlineBlue, content);
    auto* offline = new OpdCard(kOfflineOpd, QStringLiteral("Walk-ins • Queue •\nClinic visits"), u"local_hospital",
                                kOfflineGreen, content);
    opdRow->addWidget(online);
    opdRow->addWidget(offline);
    column->addLayout(opdRow);
    controls_.insert(kOnlineOpd, online);
    controls_.insert(kOfflineOpd, offline);
    // The first desk, not the sign-out at the top, takes the focus: Return must never sign out.
    FormKeys::focusOnShow(this, online);

    // Common tools.
    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Common Doctor Tools"), content));
    auto* commonGrid = new QGridLayout();
    commonGrid->setHorizontalSpacing(12);
    commonGrid->setVerticalSpacing(12);
    commonGrid->setColumnStretch(0, 1);
    commonGrid->setColumnStretch(1, 1);
    for (int i = 0; i < commonTools().size(); ++i) {
        auto* card = new ToolCard(commonTools().at(i), iconFor(commonTools().at(i)), c.primary, content);
        commonGrid->addWidget(card, i / 2, i % 2);
        controls_.insert(commonTools().at(i), card);
    }
    column->addLayout(commonGrid);

    // Clinic tools, chosen by role.
    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Clinic Management & More"), content));
    clinicSection_ = new QWidget(content);
    clinicGrid_ = new QGridLayout(clinicSection_);
    clinicGrid_->setContentsMargins(0, 0, 0, 0);
    clinicGrid_->setHorizontalSpacing(12);
    clinicGrid_->setVerticalSpacing(12);
    clinicGrid_->setColumnStretch(0, 1);
    clinicGrid_->setColumnStretch(1, 1);
    // All clinic tools are made here, hidden, whatever the role; relayoutClinicTools later only
    // moves, shows and hides them, so a change of clinic creates no cards. clinicToolOrder_
    // remembers the table's order for that.
    for (const ClinicTool& tool : clinicToolTable()) {
        auto* card = new ToolCard(tool.label, iconFor(tool.label), c.secondary, clinicSection_);
        card->hide();
        controls_.insert(tool.label, card);
        clinicToolOrder_ << tool.label;
    }
    clinicFiller_ = new QWidget(clinicSection_);
    clinicFiller_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(clinicSection_);
    noClinicTools_ = new QLabel(QStringLiteral("No clinic tools for your role in this clinic."), content);
    noClinicTools_->setObjectName(QStringLiteral("noClinicTools"));
    noClinicTools_->setProperty("textStyle", QStringLiteral("bodyMedium"));
    noClinicTools_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    noClinicTools_->hide();
    column->addWidget(noClinicTools_);
    column->addStretch(1);

    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        if (it.key() == kBannerText) continue;
        // The handler captures a copy of the label, not the iterator, which does not outlive the
        // loop.
        const QString label = it.key();
        connect(it.value(), &QAbstractButton::clicked, this, [this, label] { open(label); });
    }

    // Both providers feed the page: user name and roles come from one, the selected clinic from
    // the other. The direct call to refresh fills the page from the state at hand, without waiting
    // for a signal.
    connect(&auth_, &AuthProvider::changed, this, &HomeDashboard::refresh);
    connect(&clinics_, &ClinicProvider::changed, this, &HomeDashboard::refresh);
    refresh();
    fireAndForget(checkDoctorSetup());
}

// Brings the page in line with the two providers. It runs on each change signal, so it reuses the
// widgets, and the logo is fetched only when the clinic id differs from the last one.
void HomeDashboard::refresh() {
    const Json& clinic = clinics_.selectedClinic();
    const QString clinicId = clinics_.selectedClinicId().value_or(QString());
    bar_->setTitle(titleFor(clinic));
    welcome_->setText(welcomeText(auth_.userName()));
    // Roles belong to a clinic, so without a selected one there are none and the clinic tools give
    // way to the notice.
    const QStringList roles = clinicId.isEmpty() ? QStringList() : auth_.rolesForClinic(clinicId);
    roles_->setText(roleLine(roles));
    roles_->setVisible(!roles.isEmpty());
    relayoutClinicTools(clinicToolsFor(roles, isOnlineOnly(clinic, auth_.user())));
    if (clinicId != logoClinicId_) {
        // Set before the request starts, so a further change signal for the same clinic during the
        // wait does not fetch the logo again.
        logoClinicId_ = clinicId;
        fireAndForget(loadLogo(clinicId));
    }
}

// Takes all clinic cards and the filler out of the grid and then places the visible ones in their
// order without gaps. removeWidget only frees the cell; the cards stay children of clinicSection_.
// With three tools the cells are (0,0), (0,1) and (1,0), and the filler takes (1,1).
void HomeDashboard::relayoutClinicTools(const QStringList& visible) {
    for (const QString& label : clinicToolOrder_) {
        QAbstractButton* card = controls_.value(label);
        clinicGrid_->removeWidget(card);
        card->setVisible(false);
    }
    clinicGrid_->removeWidget(clinicFiller_);
    int index = 0;
    for (const QString& label : visible) {
        QAbstractButton* card = controls_.value(label);
        clinicGrid_->addWidget(card, index / 2, index % 2);
        card->setVisible(true);
        ++index;
    }
    // An odd last card keeps the width of the cards above: an empty cell would drop the gap.
    if (index % 2 == 1) clinicGrid_->addWidget(clinicFiller_, index / 2, 1);
    clinicSection_->setVisible(index > 0);
    noClinicTools_->setVisible(index == 0);
}

QStringList HomeDashboard::visibleClinicTools() const {
    QStringList out;
    for (const QString& label : clinicToolOrder_) {
        // isHidden reflects the card's own setVisible, while isVisible would be false for all
        // cards as long as the page itself is not on screen.
        if (!controls_.value(label)->isHidden()) out << label;
    }
    return out;
}

QAbstractButton* HomeDashboard::control(const QString& label) const { return controls_.value(label, nullptr); }

// Handles a press on a card. Without a selected clinic nothing happens, as the screens are made
// with its id; the toggle sends requests instead of opening a page.
void HomeDashboard::open(const QString& label) {
    const auto id = clinics_.selectedClinicId();
    if (!id) return;
    if (label == kToggle) {
        fireAndForget(toggleAvailability());
        return;
    }
    ServiceRegistry& s = services_;
    const QString clinicId = *id;
    // The table is static and shared by all presses, so its functions capture nothing and get the
    // registry and clinic id at each call. Two pairs of cards lead to the same kind of screen:
    // Offline OPD with My Appointments, and Patient Records with Case History.
    static const QHash<QString, std::function<QWidget*(ServiceRegistry&, const QString&)>> screens = {
        {kOnlineOpd, [](ServiceRegistry& r, const QString& c) { return new DoctorOnlineConsultationsScreen(r, c); }},
        {kOfflineOpd, [](ServiceRegistry& r, const QString& c) { return new AppointmentsScreen(r, c); }},
        {kAllPatients, [](ServiceRegistry& r, const QString& c) { return new PatientSearchScreen(r, c); }},
        {kPatientRecords, [](ServiceRegistry& r, const QString& c) { return new UnifiedPatientRecordsScreen(r, c); }},
        {kRepertory, [](ServiceRegistry& r, const QString& c) { return new RepertorizationScreen(r, c); }},
        {kDispensary, [](ServiceRegistry& r, const QString& c) { return new DispensaryScreen(r, c); }},
        {kMyAppointments, [](ServiceRegistry& r, const QString& c) { return new AppointmentsScreen(r, c); }},
        {kCaseHistory, [](ServiceRegistry& r, const QString& c) { return new UnifiedPatientRecordsScreen(r, c); }},
        {kInventory, [](ServiceRegistry& r, const QString& c) { return new InventoryScreen(r, c); }},
        {kFollowUps, [](ServiceRegistry& r, const QString& c) { return new FollowUpsScreen(r, c); }},
        {kDoctorProfiles, [](ServiceRegistry& r, const QString& c) { return new DoctorProfilesScreen(r, c); }},
        {kStaff, [](ServiceRegistry& r, const QString& c) { return new StaffScreen(r, c); }},
        {kSales, [](ServiceRegistry& r, const QString& c) { return new ReportsScreen(r, c); }},
        {kSettings, [](ServiceRegistry& r, const QString& c) { return new SettingsScreen(r, c); }},
    };
    // value gives an empty function for an unknown label. Both checks come before the factory
    // runs, so no screen is created that nobody would take over.
    const auto factory = screens.value(label);
    // The task from push goes into the small coroutine below as a parameter, which lives in its
    // frame; a capture would vanish with the lambda while the page is still open.
    Navigator* navigator = Navigator::of(this);
    if (!factory || !navigator) return;
    // Nothing is reloaded when the page closes; nobody waits for it.
    fireAndForget([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(
        navigator->push(factory(s, clinicId), label)));
}

void HomeDashboard::setDoctorSetupRequired(bool required) {
    doctorSetupRequired_ = required;
    banner_->setVisible(required);
}

// Asks the server whether the doctor's setup is still open and adjusts flag and banner. A failed
// request leaves both as they were, while a null reply or one without the sign clears them.
QCoro::Task<void> HomeDashboard::checkDoctorSetup() {
    // The page can be deleted while a coroutine waits; the QPointer then turns null, and no member
    // may be touched after that.
    QPointer<HomeDashboard> self(this);
    Json me;
    try {
        // The temporary repository lasts until the end of the full expression, so it is still
        // there when the reply comes.
        me = co_await DoctorSetupRepository(services_).me();
    } catch (...) {
        co_return;  // the flag keeps its value
    }
    if (!self) co_return;
    if (!me.is_null() && json::isTrue(me, "first_time_setup_required")) {
        setDoctorSetupRequired(true);
        // Opens the dialog from the event loop, so it cannot start inside the constructor even if
        // the first reply is at hand at once. With the page as context the call is dropped if the
        // page is gone by then.
        QTimer::singleShot(0, this, [this] { fireAndForget(showSetupDialog()); });
    } else if (doctorSetupRequired_) {
        setDoctorSetupRequired(false);
    }
}

// Asks again after a completed dialog, so the server's answer decides whether the banner goes; if
// it still reports an open setup, checkDoctorSetup shows the dialog once more. A dialog that was
// not completed ends the chain.
QCoro::Task<void> HomeDashboard::showSetupDialog() {
    QPointer<HomeDashboard> self(this);
    const bool completed = co_await DoctorFirstTimeSetupDialog::checkAndShow(this, services_);
    if (!self || !completed) co_return;
    co_await checkDoctorSetup();
}

QCoro::Task<void> HomeDashboard::onBannerTapped() {
    QPointer<HomeDashboard> self(this);
    const bool completed = co_await DoctorFirstTimeSetupDialog::checkAndShow(this, services_);
    if (!self || !completed) co_return;
    co_await checkDoctorSetup();
}

// Reads the clinic's doctor list, switches the first profile over and shows the state that the
// reply reports, not an assumed one. togglingAvailability_ spans both requests, so a second press
// during them is ignored; otherwise two presses could switch the state there and back. The paths
// that end with the page alive clear the flag.
QCoro::Task<void> HomeDashboard::toggleAvailability() {
    if (togglingAvailability_) co_return;
    const auto clinicId = clinics_.selectedClinicId();
    if (!clinicId) co_return;
    QPointer<HomeDashboard> self(this);
    HomeRepository repository(services_);
    togglingAvailability_ = true;
    try {
        const Json doctors = co_await repository.clinicDoctors(*clinicId);
        // Thrown inside the try so that a reply of the wrong shape ends in the same kind of
        // message as a failed request.
        if (!doctors.is_array()) throw FormatError(QStringLiteral("The doctor list is not a list."));
        if (doctors.empty()) {
            if (self) {
                togglingAvailability_ = false;
                MessageOptions options;
                options.durationMs = 4000;
                MessageBar::show(this, QStringLiteral("No doctor profile found. Ask the owner to create one."), options);
            }
            co_return;
        }
        // The first profile of the server's list is switched, whichever doctor it belongs to.
        const QString profileId = json::text(json::at(doctors.front(), "id"));
        const Json reply = co_await repository.toggleAvailability(profileId);
        if (!self) co_return;
        togglingAvailability_ = false;
        const bool online = json::isTrue(reply, "online_enabled");
        MessageOptions options;
        options.background = online ? kOnlineMessage : kOfflineMessage;
        MessageBar::show(this,
                         online ? QStringLiteral("You are now online and accepting patient consultations.")
                                : QStringLiteral("You are now offline and not accepting patient consultations."),
                         options);
    } catch (...) {
        if (self) {
            togglingAvailability_ = false;
            MessageBar::showError(this, QStringLiteral("Error: ") + errorText(std::current_exception()));
        }
    }
}

// Shows the application's logo at once and replaces it when the clinic's own has arrived. So the
// previous clinic's logo does not linger, and a failed, empty or unreadable reply leaves the
// application's logo.
QCoro::Task<void> HomeDashboard::loadLogo(QString clinicId) {
    QPointer<HomeDashboard> self(this);
    // Numbers the requests so that only the newest may draw: if clinic A is request 1 and B is
    // request 2, A's late reply finds logoRequest_ at 2 and is dropped. It is raised before the
    // empty check, so deselecting the clinic also discards a running load.
    const quint64 request = ++logoRequest_;
    logo_->setPixmap(AppLogo::pixmap(24, devicePixelRatioF()));
    logo_->setStyleSheet(QStringLiteral("background-color: white; border-radius: 6px;"));
    if (clinicId.isEmpty()) co_return;
    QByteArray bytes;
    try {
        bytes = co_await ClinicProfileRepository(services_).logo(clinicId);
    } catch (...) {
        co_return;  // the application's logo stays
    }
    if (!self || request != logoRequest_ || bytes.isEmpty()) co_return;
    QImage image;
    if (!image.loadFromData(bytes)) co_return;
    // Scaled to at most 48 × 48 pixels and marked with a ratio of 2, so it fits 24 × 24 in the
    // layout and stays sharp on dense screens; a 200 × 100 logo becomes 48 × 24 pixels and shows
    // as 24 × 12.
    const qreal dpr = 2.0;
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(24, 24) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    logo_->setPixmap(pixmap);
    logo_->setStyleSheet(QStringLiteral("background-color: white; border-radius: 6px; border: 1px solid %1;")
                             .arg(AppTheme::cssColor(AppTheme::current().colors.outlineVariant)));
}
