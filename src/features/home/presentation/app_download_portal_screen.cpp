/*
 * Builds a scrolling page with one card per build on offer and opens the chosen link in the
 * browser. The constructor lays out the header, the cards made from platforms() and the closing
 * note once; after that only the grid changes, when placeCards switches between one and two
 * columns as the page is resized. A press on a card's button goes to launchDownload, which stores
 * the preference first, then tries the link and reports a failure with the card's short name and
 * the text from fileNameOf.
 */
#include "features/home/presentation/app_download_portal_screen.h"

#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/theme/velmora_3d_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Width left for the cards themselves; the constructor asks for 1040 + 2 × 20 = 1080 because the
// column's side padding of kShadowRoom is taken from it.
constexpr int kColumnMaxWidth = 1040;
// Compared with the page's own width, not the column's: 879 px gives one column of cards, 880 px
// gives two.
constexpr int kTwoColumnsFrom = 880;
constexpr int kShadowRoom = 20;

// Keeps the alpha channel in the name, so a translucent tint survives the trip into a style sheet;
// opaque 0xFF10B981 becomes "#ff10b981".
QString hex(const QColor& c) { return c.name(QColor::HexArgb); }

// Makes a label styled by its own sheet. The value is taken as plain text, so "<0.5% Battery Step
// Tracking" shows its "<" instead of being tested for markup. Pass wrap = false where the label
// must stay on one line, as in the badge and the pills.
QLabel* text(const QString& value, QWidget* parent, const QString& objectName, int px, int weight, const QColor& color,
             bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(wrap);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3; background: transparent;")
                             .arg(px)
                             .arg(weight)
                             .arg(hex(color)));
    return label;
}

}  // namespace

// The order matters: cards_ has to be filled and grid_ in place before placeCards runs, since that
// method moves exactly those cards within that grid.
AppDownloadPortalScreen::AppDownloadPortalScreen(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), urls_(services.get<UrlLauncher>()) {
    setObjectName(QStringLiteral("AppDownloadPortalScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The buttons' shared look is selected by the dynamic property "download"; buildPlatformCard
    // sets that property and adds just the background colours in the button's own sheet.
    setStyleSheet(QStringLiteral(
        "QWidget#AppDownloadPortalScreen { background: #F4F7FB; }"
        "QScrollArea#portalScroll, QWidget#portalScrollContent { background: transparent; border: none; }"
        "QPushButton[download=\"true\"] { color: #FFFFFF; border: none; border-radius: 12px; padding: 12px 16px;"
        " font-size: 14px; font-weight: 700; min-height: 20px; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Download Velmora Apps"), this);
    bar->addBackButton();
    outer->addWidget(bar);

    // The column's padding leaves room for the cards' shadows, which the column clips.
    const ScrollColumn frame = scrollColumn(this, kColumnMaxWidth + 2 * kShadowRoom, QMargins(kShadowRoom, 0, kShadowRoom, 0),
                                            QMargins(0, 20, 0, 32));
    frame.scroll->setObjectName(QStringLiteral("portalScroll"));
    frame.content->setObjectName(QStringLiteral("portalScrollContent"));
    outer->addWidget(frame.scroll, 1);
    QWidget* column = frame.column;
    QVBoxLayout* col = frame.layout;
    col->setSpacing(20);
    col->addWidget(buildHeaderCard(column));
    col->addWidget(text(QStringLiteral("Select Your Operating System"), column, QStringLiteral("platformsHeading"), 20, 800,
                        QColor(0xFF102A43)));
    // The cards are children of the column and arranged by a nested layout: a wrapper widget
    // would clip their shadows.
    grid_ = new QGridLayout();
    grid_->setHorizontalSpacing(20);
    grid_->setVerticalSpacing(20);
    const QList<DownloadPlatform> all = platforms();
    // The index becomes part of the object names (platformCard0, downloadButton0 and so on), and
    // the place in cards_ decides the cell in the grid.
    for (int i = 0; i < all.size(); ++i) cards_.append(buildPlatformCard(all.at(i), i, column));
    col->addLayout(grid_);
    col->addWidget(buildSafetyNote(column));
    col->addStretch(1);
    // columns_ is still 0 here, so placeCards cannot return early and the cards get their first
    // cells before any resize.
    placeCards();
    // No fields: the first button takes the focus, so Tab and Space work at once.
    FormKeys::focusOnShow(this);
}

// The entries are filled by position, so the values must stay in the order of DownloadPlatform's
// fields. Package links are the configured download address, a "/" and the file name; the last two
// entries take their whole link from AppConfig. The icon names are views of string literals, which
// live as long as the program, so copies of an entry stay valid.
QList<DownloadPlatform> AppDownloadPortalScreen::platforms() {
    const QString folder = AppConfig::downloadsUrl() + QLatin1Char('/');
    const QString android = QStringLiteral("v2026.5.5+10 • Android 8.0 to 15+");
    return {
        {QStringLiteral("ONLINE CONSULTATION & PHARMACY"), QColor(0xFF10B981), QStringLiteral("Online Consultation & Pharmacy App (.APK)"),
         android,
         QStringLiteral("Direct installer for video doctor consultations, prescription medicine delivery, and 13-region dietary "
                        "nutrition tracking."),
         u"medical_information", QColor(0xFF10B981), u"download", QStringLiteral("Download Consultation & Pharmacy APK"),
         QStringLiteral("💡 How to install: Open downloaded .apk file → Allow 'Install unknown apps' if prompted → Log in."),
         folder + QStringLiteral("velmora.apk"), QStringLiteral("Consultation & Pharmacy APK")},
        {QStringLiteral("FOR DOCTORS & CLINICS"), QColor(0xFF0284C7), QStringLiteral("Doctor & Clinic Practice App (.APK)"), android,
         QStringLiteral("Complete clinical ERP suite. Unified patient records, classical repertorization with automatic remedy "
                        "suggestions and a live receptionist queue."),
         u"medical_services", QColor(0xFF0284C7), u"download", QStringLiteral("Download Doctor & Clinic APK"),
         QStringLiteral("💡 For homeopathic practitioners, receptionists, and dispensary staff."),
         folder + QStringLiteral("velmora-doctor.apk"), QStringLiteral("Doctor & Clinic APK")},
        {QStringLiteral("FOR BHMS & MD SCHOLARS"), QColor(0xFF7C3AED), QStringLiteral("Student & Scholar Learning App (.APK)"), android,
         QStringLiteral("Interactive learning platform with AI Virtual Patient case simulator, AIAPGET timed mock test papers, and "
                        "Materia Medica flashcards."),
         u"school", QColor(0xFF7C3AED), u"download", QStringLiteral("Download Student & Scholar APK"),
         QStringLiteral("💡 Interactive medical education suite for homeopathic college students and exam aspirants."),
         folder + QStringLiteral("velmora-student.apk"), QStringLiteral("Student & Scholar APK")},
        {QStringLiteral("FOR CLINICS & DESKTOPS"), QColor(0xFF0284C7), QStringLiteral("Windows Native Desktop (.exe)"),
         QStringLiteral("Windows 10 / 11 64-bit • Standalone Executable"),
         QStringLiteral("Built for clinic front desks, doctors, and desktop users. Includes multi-window consultation mode, instant "
                        "thermal bill printing, and offline caching."),
         u"desktop_windows", QColor(0xFF0284C7), u"file_download", QStringLiteral("Download Windows App (.exe)"),
         QStringLiteral("💡 Run 'velmora-setup.exe' to install. Direct portable ZIP also available below."),
         folder + QStringLiteral("velmora-setup.exe"), QStringLiteral("Windows App")},
        {QStringLiteral("APPLE iOS & iPADOS"), QColor(0xFF475569), QStringLiteral("Apple iOS Native & TestFlight"),
         QStringLiteral("iOS 15.0+ • iPhone & iPad"),
         QStringLiteral("Access Velmora on iPhone with CMPedometer hardware coprocessor integration and Apple HealthKit sync."),
         u"apple", QColor(0xFF0F172A), u"open_in_new", QStringLiteral("Open TestFlight Beta / Install Guide"),
         QStringLiteral("💡 Quick iOS Web App: Open Safari → Tap the Share icon (square with arrow) → Tap 'Add to Home Screen' for "
                        "an instant full-screen app experience."),
         AppConfig::iosBetaUrl(), QStringLiteral("iOS TestFlight")},
        {QStringLiteral("NO DOWNLOAD NEEDED"), QColor(0xFFD97706), QStringLiteral("Progressive Web App (PWA)"),
         QStringLiteral("Chrome, Edge, Safari, Firefox"),
         QStringLiteral("Use Velmora instantly on any browser with offline caching and background service worker updates."),
         u"public", QColor(0xFFD97706), u"launch", QStringLiteral("Use Cloud Web App"),
         QStringLiteral("💡 To install as PWA: In Chrome/Edge, click the 'Install App' icon at the right edge of the address bar."),
         AppConfig::webAppBaseUrl(), QStringLiteral("Web App")},
    };
}

// Chooses the text by the URL's path: with "/files/velmora.apk" the result is "velmora.apk", while
// an empty path or a bare "/" has no file name and gives the host. The split works on the whole
// link, so a query after the name would stay in the result.
QString AppDownloadPortalScreen::fileNameOf(const QString& link) {
    const QUrl url(link);
    const QString path = url.path();
    if (path.isEmpty() || path == QStringLiteral("/")) return url.host();
    return link.section(QLatin1Char('/'), -1);
}

QWidget* AppDownloadPortalScreen::buildHeaderCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("portalHeaderCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the card because QLabel is a QFrame too: a rule for plain QFrame would also
    // reach the labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#portalHeaderCard { border-radius: 24px; background: qlineargradient(x1:0, y1:0, "
                                       "x2:1, y2:1, stop:0 #0B3B3A, stop:0.55 #115E59, stop:1 #0F766E); }"));
    // The radius of 24 repeats the one in the style above so that the shadow follows the card's
    // corners; change both together.
    new BoxShadowCaster(card, {BoxShadow{QColor::fromRgba(0x22073E35), QPointF(0, 10), 20}}, 24,
                        BoxShadowCaster::Fill::Opaque);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 26, 28, 28);
    col->setSpacing(12);

    auto* badge = new QFrame(card);
    badge->setObjectName(QStringLiteral("officialBadge"));
    badge->setAttribute(Qt::WA_StyledBackground, true);
    badge->setStyleSheet(QStringLiteral("QFrame#officialBadge { background: rgba(255, 255, 255, 36); border: 1px solid rgba(255, 255, "
                                        "255, 60); border-radius: 13px; }"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 5, 12, 5);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(MaterialIcons::label(u"verified", QColor(0xFF99F6E4), 16, badge));
    badgeRow->addWidget(text(QStringLiteral("Official Apps v2.4.0"), badge, QStringLiteral("officialBadgeText"), 12, 700,
                             QColor(0xFFF0FDFA), false));
    col->addWidget(badge, 0, Qt::AlignLeft);

    col->addWidget(text(QStringLiteral("Get Velmora on All Your Devices"), card, QStringLiteral("portalHeading"), 28, 800, Qt::white));
    col->addWidget(text(QStringLiteral("High-performance native apps with hardware step-counter coprocessor, offline medical data, "
                                       "and real-time clinical dispatch alerts."),
                        card, QStringLiteral("portalLine"), 15, 400, QColor(0xFFCCFBF1)));

    auto* pills = new QWidget(card);
    auto* flow = new FlowLayout(pills, 8, 8);
    const QList<QPair<QString, QStringView>> features = {
        {QStringLiteral("<0.5% Battery Step Tracking"), u"battery_full"},
        {QStringLiteral("Offline Patient Records"), u"offline_bolt"},
        {QStringLiteral("Biometric Login"), u"fingerprint"},
        {QStringLiteral("Live WhatsApp & SMS Alerts"), u"notifications"},
    };
    for (int i = 0; i < features.size(); ++i) {
        auto* pill = new QFrame(pills);
        pill->setObjectName(QStringLiteral("featurePill%1").arg(i));
        pill->setAttribute(Qt::WA_StyledBackground, true);
        pill->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255, 255, 255, 28); border-radius: 14px; }").arg(pill->objectName()));
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(10, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(MaterialIcons::label(features.at(i).second, QColor(0xFF5EEAD4), 16, pill));
        row->addWidget(text(features.at(i).first, pill, pill->objectName() + QStringLiteral("Text"), 12, 600, Qt::white, false));
        flow->addWidget(pill);
    }
    col->addSpacing(4);
    col->addWidget(pills);
    return card;
}

// Fills a card from top to bottom: icon tile beside badge, title and subtitle, then description,
// button and tip. The platform is used only during the call, apart from the copies that the
// button's handler keeps.
QWidget* AppDownloadPortalScreen::buildPlatformCard(const DownloadPlatform& p, int index, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("platformCard%1").arg(index));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 20px; }")
                            .arg(card->objectName()));
    new BoxShadowCaster(card, Care3DShadows::cardMd, 20, BoxShadowCaster::Fill::Opaque);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);

    auto* top = new QHBoxLayout();
    top->setSpacing(14);
    auto* tile = new QFrame(card);
    tile->setObjectName(QStringLiteral("platformIconTile"));
    tile->setFixedSize(52, 52);
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setStyleSheet(QStringLiteral("QFrame#platformIconTile { background: %1; border-radius: 15px; }")
                            .arg(hex(AppTheme::withOpacity(p.iconColor, 0.12))));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(MaterialIcons::label(p.icon, p.iconColor, 28, tile), 0, Qt::AlignCenter);
    top->addWidget(tile, 0, Qt::AlignTop);
    auto* heads = new QVBoxLayout();
    heads->setSpacing(3);
    auto* badge = text(p.badge, card, QStringLiteral("platformBadge"), 11, 800, p.badgeColor);
    heads->addWidget(badge);
    heads->addWidget(text(p.title, card, QStringLiteral("platformTitle"), 17, 800, QColor(0xFF0F172A)));
    heads->addWidget(text(p.subtitle, card, QStringLiteral("platformSubtitle"), 12, 500, QColor(0xFF64748B)));
    top->addLayout(heads, 1);
    col->addLayout(top);

    col->addWidget(text(p.description, card, QStringLiteral("platformDescription"), 14, 400, QColor(0xFF334155)));
    // Takes the spare height when the neighbour in the grid row is taller, so button and tip stay
    // at the bottom of both cards.
    col->addStretch(1);

    // "&" in a label is a character, not a shortcut marker.
    auto* button = new QPushButton(QString(p.buttonLabel).replace(QLatin1Char('&'), QStringLiteral("&&")), card);
    button->setObjectName(QStringLiteral("downloadButton%1").arg(index));
    button->setProperty("download", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcons::icon(p.buttonIcon, Qt::white, 18));
    button->setIconSize(QSize(18, 18));
    // The button follows the badge colour, not the icon colour; the two differ on the iOS card.
    // darker(115) divides the brightness by 1.15, so for 0xFF0284C7 the value 199 drops to 173
    // under the mouse.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; } QPushButton:hover { background: %2; }")
                              .arg(hex(p.badgeColor), hex(p.badgeColor.darker(115))));
    // The handler needs its own copies: p refers to an entry of a list local to the constructor,
    // which is gone when the button is pressed.
    const QString link = p.link;
    const QString label = p.label;
    connect(button, &QPushButton::clicked, this, [this, link, label] { launchDownload(link, label); });
    col->addWidget(button);

    auto* tipBox = new QFrame(card);
    tipBox->setObjectName(QStringLiteral("tipBox"));
    tipBox->setAttribute(Qt::WA_StyledBackground, true);
    tipBox->setStyleSheet(QStringLiteral("QFrame#tipBox { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto* tipRow = new QHBoxLayout(tipBox);
    tipRow->setContentsMargins(12, 10, 12, 10);
    tipRow->setSpacing(8);
    auto* tip = text(p.tip, tipBox, QStringLiteral("platformTip"), 12, 500, QColor(0xFF475569));
    // Where the system has no emoji font the bulb is drawn instead of showing an empty box.
    const QString bulb = QStringLiteral("💡 ");
    // The emoji is one code point but two UTF-16 units, so with the space bulb.size() is 3 and
    // mid(3) starts at the first word. inFontUcs4 is needed because the code point does not fit in
    // one QChar. The accessible name keeps the full tip.
    if (p.tip.startsWith(bulb) && !QFontMetrics(tip->font()).inFontUcs4(0x1F4A1)) {
        tip->setText(p.tip.mid(bulb.size()));
        tip->setAccessibleName(p.tip);
        tipRow->addWidget(MaterialIcons::label(u"lightbulb", QColor(0xFFD97706), 16, tipBox), 0, Qt::AlignTop);
    }
    tipRow->addWidget(tip, 1);
    col->addWidget(tipBox);
    return card;
}

QWidget* AppDownloadPortalScreen::buildSafetyNote(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("safetyNote"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#safetyNote { background: #ECFDF5; border: 1px solid #A7F3D0; border-radius: 18px; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(MaterialIcons::label(u"shield", QColor(0xFF047857), 28, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(text(QStringLiteral("Safety & Verification"), box, QStringLiteral("safetyTitle"), 15, 800, QColor(0xFF065F46)));
    // The support mail address and the WhatsApp number come from AppConfig, so they change with
    // the configuration and not here.
    texts->addWidget(text(QStringLiteral("All Velmora builds are cryptographically signed and built directly from verified production "
                                         "sources. For enterprise MDM deployment or questions, contact ") +
                              AppConfig::supportEmail() + QStringLiteral(" or WhatsApp ") + AppConfig::supportWhatsApp() +
                              QStringLiteral("."),
                          box, QStringLiteral("safetyText"), 13, 400, QColor(0xFF065F46)));
    row->addLayout(texts, 1);
    return box;
}

// A resize is what can cross the column threshold, so the cards are checked here; placeCards
// returns at once when the count stays the same.
void AppDownloadPortalScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

// Spreads the cards row by row: with two columns card 3 goes to row 1, column 1, with one column
// to row 3, column 0. The cards have to leave the grid before they get new cells, or a card would
// be in the layout twice; removeWidget leaves them children of the column and does not delete
// them.
void AppDownloadPortalScreen::placeCards() {
    const int columns = width() >= kTwoColumnsFrom ? 2 : 1;
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* card : cards_) grid_->removeWidget(card);
    for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_.at(i), i / columns, i % columns);
    // With one column the second gets stretch 0, so it claims no share of the width after a switch
    // down from two.
    for (int c = 0; c < 2; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

// Runs before the link is tried, so the preference records a press on a button and not a finished
// download.
void AppDownloadPortalScreen::markDownloaded() {
    // Nothing reads the preference back, so a store that cannot be written changes nothing.
    QSettings settings;
    settings.setValue(QLatin1String(kDownloadedPreference), true);
    settings.sync();
}

// Runs the press of a download button to its end: preference, attempt, and a message only on
// failure. The label is the card's short name, such as "Windows App", and the file name adds
// "velmora-setup.exe".
void AppDownloadPortalScreen::launchDownload(const QString& link, const QString& label) {
    markDownloaded();
    const QString fileName = fileNameOf(link);
    bool opened = false;
    // A thrown error counts like a plain false from openWebLink: both lead to the same message,
    // and nothing escapes into the click handler.
    try {
        opened = urls_.openWebLink(link);
    } catch (...) {
        opened = false;
    }
    if (opened) return;
    // A link the desktop could not open is reported as such; nothing was downloaded.
    MessageBar::showError(this, QStringLiteral("Could not open %1 (%2). Please check your browser and try again.").arg(label, fileName));
}
