/*
 * Builds the owner settings screen with its clinic tab (logo, UPI, working timings) and support
 * tab (ticket form, recent tickets), and runs their loads and saves as coroutines. Plain members
 * such as workingDays_, slotMinutes_, issueArea_ and issueType_ hold the choices, handlers change
 * them, and the sync methods copy them into the widgets with signals blocked so that no handler
 * runs twice. The two saves on the clinic tab stay off until the matching load has succeeded. The
 * widgets must exist before the loads start, and after a wait a QPointer tells whether the screen
 * is still there.
 */
#include "features/settings/presentation/settings_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/support/support_ticket_repository.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/time_text.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/settings/presentation/admin_ui.h"
#include "features/settings/presentation/clinic_profile_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves both as an entry in the issue lists and as the value that syncIssue and submitSupport
// compare against to ask for a subject typed by hand, so the shown text and the test cannot drift
// apart.
const QString kOther = QStringLiteral("Other");
const QString kLogoNote = QStringLiteral(
    "Upload a logo if available. It is used on the Home page for all roles, prescription PDFs and billing PDFs.");

// One ticket of the recent list: an agent icon, the subject and the status line, and an image mark
// when a screenshot came with it.
class TicketDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width is only a hint, but the height matters: paint places two text lines from the top
    // and centres a 36 px badge in this row, so a larger font or a third line needs more than 78.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, 78}; }
    // The row is drawn from the ticket's JSON on each call and nothing is cached. The cast takes
    // the view's model to be a JsonListModel itself; putting a proxy model between the two would
    // make it invalid.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const JsonListModel*>(index.model());
        const Json& ticket = model->row(index.row());
        const AppColors& c = AppTheme::current().colors;
        // The view uses one painter for its rows, so pen, brush, font and render hint are saved
        // here and restored at the end; otherwise they would leak into the next row.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = AdminUi::paintCardRow(p, option);
        const QRectF badge(box.left() + 14, box.center().y() - 18, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(c.primary, 0.12));
        p->drawEllipse(badge);
        // The icon is 20 px wide, so stepping back 10 from the centre puts it in the middle of the
        // badge. The device pixel ratio is passed on to get a pixmap that fits the screen's
        // density.
        p->drawPixmap(QPointF(badge.center().x() - 10, badge.center().y() - 10),
                      MaterialIcons::pixmap(u"chat", c.primary, 20, p->device()->devicePixelRatioF()));
        const bool shot = json::isTrue(ticket, "has_screenshot");
        const qreal left = badge.right() + 14;
        // With a screenshot the text stops 48 px before the edge. The mark starts at 38 px and is
        // 22 wide, which leaves 10 px between text and mark and 16 px on its right, the same
        // margin that a row without a mark has.
        const qreal right = box.right() - (shot ? 48 : 16);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(c.onSurface);
        const QFontMetricsF fm(bold);
        p->drawText(QRectF(left, box.top() + 12, right - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(json::str(ticket, "subject"), Qt::ElideRight, right - left));
        p->setFont(option.font);
        p->setPen(c.onSurfaceVariant);
        const QFontMetricsF fs(option.font);
        // The second line starts at 16 plus the bold line's height. The first starts at 12, so the
        // gap between them stays 4 px whatever the font size.
        p->drawText(QRectF(left, box.top() + 16 + fm.height(), right - left, fs.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fs.elidedText(SettingsScreen::ticketLine(ticket), Qt::ElideRight, right - left));
        if (shot) {
            // A small picture mark: a frame with a hill and a sun.
            const QRectF mark(box.right() - 38, box.center().y() - 9, 22, 18);
            p->setPen(QPen(c.onSurfaceVariant, 1.6));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(mark, 3, 3);
            QPolygonF hill;
            hill << QPointF(mark.left() + 3, mark.bottom() - 3) << QPointF(mark.left() + 9, mark.top() + 8)
                 << QPointF(mark.left() + 13, mark.bottom() - 6) << QPointF(mark.left() + 16, mark.top() + 10)
                 << QPointF(mark.right() - 3, mark.bottom() - 3);
            p->drawPolyline(hill);
            p->drawEllipse(QPointF(mark.right() - 6, mark.top() + 5), 1.8, 1.8);
        }
        p->restore();
    }
};

// A checkable button whose text is the day itself. syncDays later reads that text to look the day
// up in workingDays_, so it must stay one of the weekDays strings and cannot be shortened or
// translated on its own.
QToolButton* dayChip(const QString& day, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* chip = new QToolButton(parent);
    chip->setObjectName(QStringLiteral("day_") + day);
    chip->setText(day);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumSize(56, 34);
    // The radius of 17 is half the minimum height of 34, which gives round ends. The focus rule
    // stands last so that its border wins over the normal and checked ones, which keeps keyboard
    // focus visible on a checked chip.
    chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 17px; padding: 4px 12px; "
                                       "background: %2; color: %3; }"
                                       "QToolButton:checked { background: %4; border-color: %5; color: %5; font-weight: 700; }"
                                       "QToolButton:focus { border: 2px solid %5; }")
                            .arg(AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.surface),
                                 AppTheme::cssColor(c.onSurface), AppTheme::cssColor(AppTheme::withOpacity(c.primary, 0.14)),
                                 AppTheme::cssColor(c.primary)));
    return chip;
}

QLabel* subHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("labelLarge"));
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

// A "could not be loaded" line with a retry, for a card whose save waits for its load.
QWidget* loadFailureRow(const QString& text, const QString& objectName, QWidget* parent, QPushButton** retry) {
    // The row starts hidden, and a sync method shows it when the load has failed. The retry button
    // goes back through the pointer, which must not be null, and the caller connects it; its
    // object name is the row's name plus "Retry".
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.error)));
    h->addWidget(label, 1);
    *retry = AdminUi::outlinedButton(QStringLiteral("Retry"), row, objectName + QStringLiteral("Retry"));
    h->addWidget(*retry);
    row->hide();
    return row;
}

}  // namespace

// These strings are the chip texts, the entries of workingDays_ and the values sent as
// working_days. setClosedSunday also spells out "Sun", and the constructor relies on Sunday being
// last.
const QStringList& SettingsScreen::weekDays() {
    static const QStringList days = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                                     QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    return days;
}

// The minutes become the item data of the slot box, and setSlot finds an entry by that number, so
// a label can change freely while a changed number alters what is saved.
const QList<SettingsScreen::SlotOption>& SettingsScreen::slotOptions() {
    static const QList<SlotOption> options = {
        {10, QStringLiteral("10 mins per slot")}, {15, QStringLiteral("15 mins per slot (recommended)")},
        {20, QStringLiteral("20 mins per slot")}, {30, QStringLiteral("30 mins per slot")},
        {45, QStringLiteral("45 mins per slot")}, {60, QStringLiteral("60 mins per slot")},
    };
    return options;
}

namespace {
// Maps each issue area to its issues, in the order in which the boxes show them. Each list ends
// with kOther, so a subject can be typed by hand in any area, and the first issue is the one
// preselected when the area is chosen. The texts are also sent with the ticket as issue_area and
// issue_type.
const QList<QPair<QString, QStringList>>& issueTable() {
    static const QList<QPair<QString, QStringList>> table = {
        {QStringLiteral("Login / Account"),
         {QStringLiteral("Login suddenly expired"), QStringLiteral("Cannot log in"), QStringLiteral("OTP / verification issue"), kOther}},
        {QStringLiteral("Appointments / New Patient"),
         {QStringLiteral("New patient details"), QStringLiteral("Appointment time / status"),
          QStringLiteral("Patient phone validation"), kOther}},
        {QStringLiteral("Case Taking / Rubrics"),
         {QStringLiteral("Rubric selection"), QStringLiteral("Narrative / symptoms"), QStringLiteral("Case saving / editing"), kOther}},
        {QStringLiteral("AI Assistance"), {QStringLiteral("AI result"), QStringLiteral("AI explanation"), kOther}},
        {QStringLiteral("Prescription / Doctor"),
         {QStringLiteral("Prescription details"), QStringLiteral("Duration / dosage"), QStringLiteral("Printing prescription"), kOther}},
        {QStringLiteral("Dispensary / Billing"),
         {QStringLiteral("Bill / payment"), QStringLiteral("QR payment"), QStringLiteral("Dispensing / stock"),
          QStringLiteral("Printing bill"), kOther}},
        {QStringLiteral("Inventory / POS"),
         {QStringLiteral("Medicine / remedy"), QStringLiteral("Stock quantity"), QStringLiteral("Counter sale"), kOther}},
        {QStringLiteral("Follow-ups / WhatsApp"),
         {QStringLiteral("Reminder"), QStringLiteral("WhatsApp message"), QStringLiteral("Automation"), kOther}},
        {QStringLiteral("Reports"), {QStringLiteral("Sales report"), QStringLiteral("PDF / export"), kOther}},
        {QStringLiteral("Clinic Profile / Settings"),
         {QStringLiteral("Clinic details"), QStringLiteral("Logo / branding"), QStringLiteral("UPI settings"), kOther}},
        {QStringLiteral("Staff / User Management"),
         {QStringLiteral("Staff account"), QStringLiteral("Permissions / role"), QStringLiteral("Single-device login"), kOther}},
        {QStringLiteral("Printing / PDF"), {QStringLiteral("Prescription PDF"), QStringLiteral("Bill PDF"), kOther}},
        {kOther, {kOther}},
    };
    return table;
}
}  // namespace

const QStringList& SettingsScreen::issueAreas() {
    // Built once from the table on first use, so a new area needs an entry in issueTable only.
    static const QStringList areas = [] {
        QStringList out;
        for (const auto& entry : issueTable()) out << entry.first;
        return out;
    }();
    return areas;
}

QStringList SettingsScreen::issueOptions(const QString& area) {
    for (const auto& entry : issueTable()) {
        if (entry.first == area) return entry.second;
    }
    // An area that is not in the table still yields a usable list, so value(0) in the area handler
    // finds an entry and the form asks for a typed subject.
    return {kOther};
}

// Judges by the ending of the name only and does not look at the bytes. "Scan.final.JPG" is cut
// after the last dot and lowered to "jpg", which gives image/jpeg. A png, a name without a dot and
// an ending not listed here fall through to image/png.
QString SettingsScreen::screenshotContentType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? fileName.mid(dot + 1).toLower() : QString();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

// The parts are joined by position, so an empty one still keeps its separators. It belongs to the
// class rather than to the delegate, which calls it for the second line of each row.
QString SettingsScreen::ticketLine(const Json& ticket) {
    return QStringList{json::str(ticket, "status"), json::str(ticket, "contact_email"), json::str(ticket, "created_at")}.join(
        QStringLiteral(" • "));
}

// workingDays_ starts as Mon to Sat, since mid(0, 6) takes the first six of the seven days. This
// agrees with the "Closed on Sundays" box, which buildClinicTab checks at the start, and it stands
// when the clinic has no stored timings.
SettingsScreen::SettingsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent),
      services_(services),
      repository_(services),
      files_(services.get<FileDialogs>()),
      clinicId_(std::move(clinicId)),
      workingDays_(weekDays().mid(0, 6)) {
    setObjectName(QStringLiteral("settingsScreen"));
    // Must come first: the tab row and the pages below are added to the layout that this call
    // leaves on the widget, and the cast further down takes it to be a QVBoxLayout.
    AdminUi::page(this, QStringLiteral("Owner Settings"), 760, false);
    const AppColors& c = AppTheme::current().colors;

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->addTab(QStringLiteral("Clinic && Logo"));  // "&&" shows one ampersand
    tabs_->addTab(QStringLiteral("Support"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDrawBase(false);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 20px; border: none; color: %1; font-weight: 600; }"
                                        "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
                             .arg(AppTheme::cssColor(c.onSurfaceVariant), AppTheme::cssColor(c.primary)));
    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("settingsTabRow"));
    tabRow->setAttribute(Qt::WA_StyledBackground, true);
    tabRow->setStyleSheet(QStringLiteral("#settingsTabRow { background: %1; border-bottom: 1px solid %2; }")
                              .arg(AppTheme::cssColor(c.surface), AppTheme::cssColor(c.outlineVariant)));
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(12, 0, 12, 0);
    tabLayout->addWidget(tabs_);
    tabLayout->addStretch(1);
    layout()->addWidget(tabRow);

    pages_ = new QStackedWidget(this);
    // The tab index is used directly as the page index, so pages must be added in the same order
    // as the tabs above.
    pages_->addWidget(buildClinicTab());
    pages_->addWidget(buildSupportTab());
    layout()->addWidget(pages_);
    // Gives the pages the height that is left over, so that the scroll areas fill the window below
    // the tab row.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(pages_, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    // Connected after the page switch, and Qt calls slots in the order of connection, so the new
    // page is already current when its first control receives the focus. The casts give both
    // branches of the choice one common type.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        FormKeys::focusNow(index == 0 ? static_cast<QWidget*>(logoButton_) : static_cast<QWidget*>(area_));
    });
    FormKeys::focusOnShow(this, logoButton_);

    const Json& user = services.get<AuthProvider>().user();
    // Fills the contact fields from the signed-in user. They stay editable, and submitSupport
    // checks what they hold at the moment of sending. Both fields are made by buildSupportTab, so
    // this cannot move above it.
    contactNumber_->setText(json::str(user, "phone_number"));
    contactEmail_->setText(json::str(user, "email"));

    // The loads come last because they write to widgets and sync states that both tabs have to
    // create first. They run independently, so one that fails leaves the other cards usable.
    fireAndForget(loadBranding());
    fireAndForget(loadTickets());
    fireAndForget(loadWorkingTimings());
}

// Creates the three cards, connects them and sets the starting values, but asks the server for
// nothing. Signals are connected after the first values are set, or those values are set with
// signals blocked, so building the form does not run the change handlers.
QWidget* SettingsScreen::buildClinicTab() {
    const AppColors& c = AppTheme::current().colors;
    AdminUi::Page tab = AdminUi::scrollBody(this);
    tab.scroll->setObjectName(QStringLiteral("clinicTab"));
    QWidget* host = tab.content;

    // Logo.
    QVBoxLayout* logo = nullptr;
    tab.column->addWidget(AdminUi::card(host, &logo, QStringLiteral("logoCard")));
    logo->addWidget(AdminUi::title(QStringLiteral("Hospital / Clinic logo"), host));
    logo->addWidget(AdminUi::note(kLogoNote, host));
    auto* logoRow = new QHBoxLayout();
    logoRow->setSpacing(16);
    logoPreview_ = new QLabel(host);
    logoPreview_->setObjectName(QStringLiteral("logoPreview"));
    logoPreview_->setFixedSize(150, 100);
    logoPreview_->setAlignment(Qt::AlignCenter);
    logoPreview_->setStyleSheet(QStringLiteral("#logoPreview { border: 1px solid %1; border-radius: 10px; background: %2; }")
                                    .arg(AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.surface)));
    logoRow->addWidget(logoPreview_);
    logoButton_ = AdminUi::outlinedButton(QStringLiteral("Upload logo"), host, QStringLiteral("logoButton"));
    logoRow->addWidget(logoButton_, 0, Qt::AlignVCenter);
    logoRow->addStretch(1);
    logo->addLayout(logoRow);
    // Shows the placeholder until loadBranding brings a picture. It also sets the button's text,
    // so both logoPreview_ and logoButton_ must exist by now.
    showLogo({});
    connect(logoButton_, &QPushButton::clicked, this, [this] { fireAndForget(pickLogo()); });

    // UPI.
    QVBoxLayout* upi = nullptr;
    tab.column->addWidget(AdminUi::card(host, &upi, QStringLiteral("upiCard")));
    upi->addWidget(AdminUi::title(QStringLiteral("UPI bill QR settings"), host));
    upiId_ = AdminUi::labelledField(upi, host, QStringLiteral("Merchant UPI ID"), QStringLiteral("upiId"),
                                    QStringLiteral("clinic@upi"));
    upiName_ = AdminUi::labelledField(upi, host, QStringLiteral("UPI display name"), QStringLiteral("upiName"));
    upi->addWidget(AdminUi::note(
        QStringLiteral("The printed bill QR contains the exact final bill amount. Save the Merchant UPI ID before printing."), host));
    QPushButton* upiRetry = nullptr;
    upiFailure_ = loadFailureRow(QStringLiteral("The UPI settings could not be loaded."), QStringLiteral("upiLoadFailure"), host,
                                 &upiRetry);
    upi->addWidget(upiFailure_);
    upiSave_ = new ProgressButton(QStringLiteral("Save UPI settings"), host);
    upiSave_->setObjectName(QStringLiteral("saveUpi"));
    upiSave_->setProperty("variant", QStringLiteral("filled"));
    upi->addWidget(upiSave_, 0, Qt::AlignLeft);
    connect(upiSave_, &QPushButton::clicked, this, [this] { fireAndForget(saveUpi()); });
    // The retry repeats the whole of loadBranding, so it fetches the logo as well as the UPI
    // fields.
    connect(upiRetry, &QPushButton::clicked, this, [this] { fireAndForget(loadBranding()); });
    FormKeys::returnRuns(host, upiSave_, {upiId_, upiName_});

    // Working timings.
    QVBoxLayout* hours = nullptr;
    tab.column->addWidget(AdminUi::card(host, &hours, QStringLiteral("timingsCard")));
    hours->addWidget(AdminUi::title(QStringLiteral("Offline Clinic Working Timings"), host));
    hours->addWidget(AdminUi::note(QStringLiteral("Set weekly consulting days, morning/evening session hours, and appointment "
                                                  "slot duration for in-clinic patient visits."),
                                   host));
    hours->addWidget(subHeading(QStringLiteral("Operating Days"), host));
    auto* chips = new QWidget(host);
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The chips are created unchecked and syncDays checks them further down. Each handler captures
    // its own copy of the day, as the loop variable is gone by the time a click arrives.
    for (const QString& day : weekDays()) {
        QToolButton* chip = dayChip(day, chips);
        flow->addWidget(chip);
        dayChips_ << chip;
        connect(chip, &QToolButton::toggled, this, [this, day](bool on) { setDay(day, on); });
    }
    hours->addWidget(chips);
    // Builds one session row and hands its two edits back through the pointers, which here are
    // members of the screen. The hint is used twice, as placeholder and as first text, so a clinic
    // without stored timings starts from real times such as 09:00 AM and can save them as they
    // are.
    auto session = [&](const QString& heading, QLineEdit** start, QLineEdit** end, const QString& startHint,
                       const QString& endHint, const QString& prefix) {
        hours->addWidget(subHeading(heading, host));
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* a = new QVBoxLayout();
        auto* b = new QVBoxLayout();
        *start = AdminUi::labelledField(a, host, QStringLiteral("Start Time"), prefix + QStringLiteral("Start"), startHint);
        *end = AdminUi::labelledField(b, host, QStringLiteral("End Time"), prefix + QStringLiteral("End"), endHint);
        (*start)->setText(startHint);
        (*end)->setText(endHint);
        TimeText::attach(*start);
        TimeText::attach(*end);
        row->addLayout(a, 1);
        row->addLayout(b, 1);
        hours->addLayout(row);
    };
    session(QStringLiteral("Morning Session (AM)"), &morningStart_, &morningEnd_, QStringLiteral("09:00 AM"),
            QStringLiteral("01:00 PM"), QStringLiteral("morning"));
    session(QStringLiteral("Evening Session (PM)"), &eveningStart_, &eveningEnd_, QStringLiteral("05:00 PM"),
            QStringLiteral("09:00 PM"), QStringLiteral("evening"));
    {
        auto* block = new QVBoxLayout();
        block->setSpacing(4);
        auto* caption = new QLabel(QStringLiteral("Consultation Slot Duration"), host);
        caption->setProperty("textStyle", QStringLiteral("labelLarge"));
        block->addWidget(caption);
        slot_ = new QComboBox(host);
        slot_->setObjectName(QStringLiteral("slotDuration"));
        for (const SlotOption& option : slotOptions()) slot_->addItem(option.label, option.minutes);
        caption->setBuddy(slot_);
        block->addWidget(slot_);
        hours->addLayout(block);
        // Selects the default and sets slotMinutes_ to the same number, so the box and the value
        // to be saved agree from the start. The items must have been added before, or setSlot
        // would append a second entry for 15.
        setSlot(15);
        // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
        // setSlot has to store slotMinutes_ itself.
        connect(slot_, &QComboBox::activated, this, [this](int index) { slotMinutes_ = slot_->itemData(index).toInt(); });
    }
    closedSunday_ = new QCheckBox(QStringLiteral("Closed on Sundays"), host);
    closedSunday_->setObjectName(QStringLiteral("closedSunday"));
    // Checked before the handler is connected, so setClosedSunday does not run here; workingDays_
    // already leaves Sunday out.
    closedSunday_->setChecked(true);
    hours->addWidget(closedSunday_);
    hours->addWidget(AdminUi::note(QStringLiteral("Appointments cannot be booked for Sunday visits"), host));
    connect(closedSunday_, &QCheckBox::toggled, this, &SettingsScreen::setClosedSunday);
    notes_ = AdminUi::labelledField(hours, host, QStringLiteral("Special Clinic Instructions / Notes"), QStringLiteral("timingNotes"),
                                    QStringLiteral("e.g. Walk-ins available on first-come basis during morning hours"));
    QPushButton* timingsRetry = nullptr;
    timingsFailure_ = loadFailureRow(QStringLiteral("The working timings could not be loaded."),
                                     QStringLiteral("timingsLoadFailure"), host, &timingsRetry);
    hours->addWidget(timingsFailure_);
    timingsSave_ = new ProgressButton(QStringLiteral("Save Working Timings"), host);
    timingsSave_->setObjectName(QStringLiteral("saveTimings"));
    timingsSave_->setProperty("variant", QStringLiteral("filled"));
    timingsSave_->setIdleIcon(MaterialIcons::icon(u"check_circle", c.onPrimary, 18));
    hours->addWidget(timingsSave_, 0, Qt::AlignLeft);
    connect(timingsSave_, &QPushButton::clicked, this, [this] { fireAndForget(saveWorkingTimings()); });
    connect(timingsRetry, &QPushButton::clicked, this, [this] { fireAndForget(loadWorkingTimings()); });
    FormKeys::returnRuns(host, timingsSave_, {morningStart_, morningEnd_, eveningStart_, eveningEnd_, notes_});
    syncDays();

    auto* details = AdminUi::outlinedButton(QStringLiteral("Open full Clinic Details"), host, QStringLiteral("openClinicDetails"));
    details->setIcon(MaterialIcons::icon(u"arrow_forward", c.primary, 18));
    details->setMinimumHeight(46);
    tab.column->addWidget(details);
    tab.column->addStretch(1);
    connect(details, &QPushButton::clicked, this, [this] { fireAndForget(openClinicDetails()); });

    // The order follows the layout from top to bottom. The retry buttons are listed although their
    // rows are hidden at first, because Qt skips hidden widgets when Tab is pressed and they then
    // have their place once a load fails.
    QList<QWidget*> order = {logoButton_, upiId_, upiName_, upiRetry, upiSave_};
    for (QToolButton* chip : dayChips_) order << chip;
    order << morningStart_ << morningEnd_ << eveningStart_ << eveningEnd_ << slot_ << closedSunday_ << notes_
          << timingsRetry << timingsSave_ << details;
    FormKeys::tabOrder(order);
    // Applies the load states to the failure rows and save buttons now that these exist. The load
    // methods call the same functions again at each change.
    syncBrandingState();
    syncTimingsState();
    return tab.scroll;
}

// Builds the ticket form and, below it, four widgets for the recent tickets: progress, failure,
// empty note and list. syncTickets decides which of them are visible. The form's choices live in
// issueArea_ and issueType_, and syncIssue brings the boxes in line with them.
QWidget* SettingsScreen::buildSupportTab() {
    const AppColors& c = AppTheme::current().colors;
    AdminUi::Page tab = AdminUi::scrollBody(this);
    tab.scroll->setObjectName(QStringLiteral("supportTab"));
    QWidget* host = tab.content;

    QVBoxLayout* form = nullptr;
    tab.column->addWidget(AdminUi::card(host, &form, QStringLiteral("ticketCard")));
    form->addWidget(AdminUi::title(QStringLiteral("Create Support Ticket"), host));
    form->addWidget(AdminUi::note(QStringLiteral("Choose the closest issue category and issue. Select Other when the issue is "
                                                 "not listed and enter the subject manually."),
                                  host));
    auto combo = [&](const QString& label, const QString& name) {
        auto* block = new QVBoxLayout();
        block->setSpacing(4);
        auto* caption = new QLabel(label, host);
        caption->setProperty("textStyle", QStringLiteral("labelLarge"));
        block->addWidget(caption);
        auto* box = new QComboBox(host);
        box->setObjectName(name);
        // The table has 13 areas, so the list opens in full without scrolling.
        box->setMaxVisibleItems(14);
        caption->setBuddy(box);
        block->addWidget(box);
        form->addLayout(block);
        return box;
    };
    area_ = combo(QStringLiteral("Issue area"), QStringLiteral("issueArea"));
    area_->addItems(issueAreas());
    // On a box that cannot be edited this selects the entry with the same text and does nothing if
    // there is none. The issue box stays empty here and is filled by syncIssue at the end.
    area_->setCurrentText(issueArea_);
    issue_ = combo(QStringLiteral("Issue"), QStringLiteral("issueType"));
    // Wraps caption and edit in one widget so that syncIssue can hide both with a single call.
    subjectBlock_ = new QWidget(host);
    {
        auto* l = new QVBoxLayout(subjectBlock_);
        l->setContentsMargins(0, 0, 0, 0);
        subject_ = AdminUi::labelledField(l, subjectBlock_, QStringLiteral("Subject *"), QStringLiteral("ticketSubject"));
    }
    form->addWidget(subjectBlock_);
    {
        auto* caption = new QLabel(QStringLiteral("Describe the issue *"), host);
        caption->setProperty("textStyle", QStringLiteral("labelLarge"));
        form->addWidget(caption);
        description_ = new QPlainTextEdit(host);
        description_->setObjectName(QStringLiteral("ticketDescription"));
        // Without this Tab would insert a tab character, and the keyboard could not leave the
        // field for the contact number.
        description_->setTabChangesFocus(true);
        // Six lines high, growing with the text up to twelve, then scrolling.
        auto fit = [this] {
            const int line = description_->fontMetrics().lineSpacing();
            // For a plain text edit the document's height is counted in lines, not pixels. Two
            // lines are raised to 6, nine stay 9 and twenty are cut to 12. With a line spacing of
            // 16 and a margin of 4, nine lines give 9 * 16 + 2 * 4 + 16 = 168 px.
            const int lines = std::clamp(static_cast<int>(description_->document()->size().height()), 6, 12);
            description_->setFixedHeight(lines * line + 2 * static_cast<int>(description_->document()->documentMargin()) + 16);
        };
        fit();
        connect(description_, &QPlainTextEdit::textChanged, this, fit);
        caption->setBuddy(description_);
        form->addWidget(description_);
    }
    contactNumber_ = AdminUi::labelledField(form, host, QStringLiteral("Contact number *"), QStringLiteral("contactNumber"));
    AdminUi::digitsOnly(contactNumber_, 10);
    contactEmail_ = AdminUi::labelledField(form, host, QStringLiteral("Contact email *"), QStringLiteral("contactEmail"));
    attach_ = AdminUi::outlinedButton(QStringLiteral("Attach screenshot (optional)"), host, QStringLiteral("attachScreenshot"));
    attach_->setIcon(MaterialIcons::icon(u"file_download", c.primary, 18));
    form->addWidget(attach_, 0, Qt::AlignLeft);
    submit_ = new ProgressButton(QStringLiteral("Create Support Ticket"), host);
    submit_->setObjectName(QStringLiteral("createTicket"));
    submit_->setProperty("variant", QStringLiteral("filled"));
    submit_->setIdleIcon(MaterialIcons::icon(u"arrow_forward", c.onPrimary, 18));
    submit_->setMinimumHeight(46);
    form->addWidget(submit_);

    tab.column->addWidget(AdminUi::title(QStringLiteral("Recent Tickets"), host));
    ticketsLoading_ = AdminUi::loadingBody(host, QStringLiteral("ticketsLoading"));
    ticketsLoading_->setMinimumHeight(80);
    tab.column->addWidget(ticketsLoading_);
    QPushButton* ticketsRetry = nullptr;
    ticketsFailure_ = loadFailureRow(QStringLiteral("Recent tickets could not be loaded."), QStringLiteral("ticketsLoadFailure"), host,
                                     &ticketsRetry);
    tab.column->addWidget(ticketsFailure_);
    connect(ticketsRetry, &QPushButton::clicked, this, [this] { fireAndForget(loadTickets()); });
    QVBoxLayout* empty = nullptr;
    noTickets_ = AdminUi::card(host, &empty, QStringLiteral("noTickets"), 16);
    empty->addWidget(AdminUi::note(QStringLiteral("No support tickets yet."), host));
    tab.column->addWidget(noTickets_);
    tickets_ = new JsonListModel(this);
    ticketList_ = new FitListView(host);
    ticketList_->setObjectName(QStringLiteral("ticketList"));
    // A view does not take ownership of its delegate or its model, so the delegate gets the list
    // as parent and the model gets the screen, and both are freed with them.
    ticketList_->setItemDelegate(new TicketDelegate(ticketList_));
    ticketList_->setModel(tickets_);
    tab.column->addWidget(ticketList_);
    tab.column->addStretch(1);

    connect(area_, &QComboBox::activated, this, [this](int index) {
        issueArea_ = area_->itemText(index);
        // A new area makes the old issue meaningless, so the first one of the new list is taken:
        // "Reports" selects "Sales report", while "Other" selects "Other" and so brings up the
        // subject field. Both members must be set before syncIssue reads them.
        issueType_ = issueOptions(issueArea_).value(0);
        syncIssue();
    });
    connect(issue_, &QComboBox::activated, this, [this](int index) {
        issueType_ = issue_->itemText(index);
        syncIssue();
    });
    connect(attach_, &QPushButton::clicked, this, [this] { fireAndForget(chooseScreenshot()); });
    connect(submit_, &QPushButton::clicked, this, [this] { fireAndForget(submitSupport()); });
    FormKeys::returnRuns(host, submit_, {subject_, contactNumber_, contactEmail_});
    FormKeys::tabOrder({area_, issue_, subject_, description_, contactNumber_, contactEmail_, attach_, submit_, ticketList_});
    syncIssue();
    syncTickets();
    return tab.scroll;
}

// ---- Clinic tab ----

void SettingsScreen::showLogo(const QByteArray& bytes) {
    // Empty bytes and bytes that do not decode both end as a null image, and so as the placeholder
    // icon with the "Upload logo" text.
    const QImage image = bytes.isEmpty() ? QImage() : AdminUi::decodeImage(bytes);
    hasLogo_ = !image.isNull();
    if (hasLogo_) {
        const qreal dpr = devicePixelRatioF();
        // The target leaves 2 px on each side of the 150 by 100 label. At a ratio of 2 the box is
        // 292 by 192 pixels, so a 600 by 300 image becomes 292 by 146. Setting the ratio
        // afterwards makes it show as 146 by 73; without that it would be drawn twice as large.
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(QSize(146, 96) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(dpr);
        logoPreview_->setPixmap(pixmap);
    } else {
        logoPreview_->setPixmap(MaterialIcons::pixmap(u"location_city", AppTheme::current().colors.onSurfaceVariant, 40,
                                                  devicePixelRatioF()));
    }
    logoButton_->setText(hasLogo_ ? QStringLiteral("Replace logo") : QStringLiteral("Upload logo"));
}

void SettingsScreen::syncBrandingState() {
    // Only a failed load shows the row, so it disappears as soon as a retry sets the state to
    // loading.
    upiFailure_->setVisible(brandingState_ == LoadState::failed);
    upiSave_->setBusy(savingUpi_);
    // Saving before the stored values arrived would write the empty fields over them.
    upiSave_->setActionEnabled(brandingState_ == LoadState::loaded);
}

void SettingsScreen::syncTimingsState() {
    timingsFailure_->setVisible(timingsState_ == LoadState::failed);
    timingsSave_->setBusy(savingTimings_);
    // Held back until the load is done for the same reason as the UPI save: the form starts with
    // default times, and a save at that point would replace the stored ones.
    timingsSave_->setActionEnabled(timingsState_ == LoadState::loaded);
}

// Runs in two steps, first the profile with the UPI fields and then the logo. The card counts as
// loaded after the first, so the UPI save waits neither for the picture nor for its success.
QCoro::Task<void> SettingsScreen::loadBranding() {
    // The screen can be closed during a wait. The QPointer lives in the coroutine and turns null
    // when the widget is destroyed, so it has to be tested after each co_await before a member is
    // touched.
    QPointer<SettingsScreen> self(this);
    brandingState_ = LoadState::loading;
    syncBrandingState();
    const Outcome<Json> outcome = co_await attempt(repository_.profile(clinicId_));
    if (!self) co_return;
    // A reply that is not an object counts as a failure too. Treating it as loaded would leave the
    // fields empty and enable a save over the stored values.
    if (!outcome.ok() || !outcome.value->is_object()) {
        brandingState_ = LoadState::failed;
        syncBrandingState();
        co_return;
    }
    const Json profile = *outcome.value;
    upiId_->setText(json::str(profile, "upi_id"));
    upiName_->setText(json::str(profile, "upi_name"));
    brandingState_ = LoadState::loaded;
    syncBrandingState();
    // A profile without a logo_url needs no second request, and the placeholder stays.
    if (!json::has(profile, "logo_url")) co_return;
    const Outcome<QByteArray> logo =
        co_await attempt(repository_.logo(clinicId_));
    // A failed logo request does not set the card to failed, since the UPI fields already hold
    // their stored values.
    if (!self || !logo.ok()) co_return;
    showLogo(*logo.value);
}

// Fills the form from the stored timings key by key, so a key that is absent leaves the present
// value in its place. Unlike loadBranding, a reply without an object is a success here, and saving
// is enabled with the defaults.
QCoro::Task<void> SettingsScreen::loadWorkingTimings() {
    QPointer<SettingsScreen> self(this);
    timingsState_ = LoadState::loading;
    syncTimingsState();
    const Outcome<Json> outcome =
        co_await attempt(repository_.workingHours(clinicId_));
    if (!self) co_return;
    if (!outcome.ok()) {
        timingsState_ = LoadState::failed;
        syncTimingsState();
        co_return;
    }
    // A clinic that never saved its timings answers with nothing; the defaults stand.
    const Json& hours = *outcome.value;
    if (hours.is_object()) {
        const QList<QPair<const char*, QLineEdit*>> times = {
            {"morning_start", morningStart_}, {"morning_end", morningEnd_}, {"evening_start", eveningStart_}, {"evening_end", eveningEnd_}};
        for (const auto& [key, edit] : times) {
            if (json::has(hours, key)) edit->setText(json::str(hours, key));
        }
        if (json::has(hours, "slot_duration_minutes")) {
            bool ok = false;
            // The length is parsed from its text form. "25" gives 25, which setSlot then adds to
            // the box, while text that is not a whole number gives the default of 15.
            const int minutes = json::str(hours, "slot_duration_minutes").trimmed().toInt(&ok);
            setSlot(ok ? minutes : 15);
        }
        if (json::has(hours, "is_closed_sunday")) {
            isClosedSunday_ = json::isTrue(hours, "is_closed_sunday");
            // Without the blocker a changed check mark would call setClosedSunday, which adds or
            // removes "Sun" in workingDays_. During a load the days are meant to come from the
            // reply's own list, and the flag is set directly.
            const QSignalBlocker block(closedSunday_);
            closedSunday_->setChecked(isClosedSunday_);
        }
        if (json::has(hours, "notes")) notes_->setText(json::str(hours, "notes"));
        const Json& days = json::at(hours, "working_days");
        // An absent or empty list leaves the days as they are. syncDays follows in either case and
        // brings the chips in line with the result.
        if (days.is_array() && !days.empty()) workingDays_ = json::textList(days);
        syncDays();
    }
    timingsState_ = LoadState::loaded;
    syncTimingsState();
}

// Keeps slotMinutes_ and the box in step. For 20 the matching entry is found and selected. For 25,
// which is not among the six options, findData returns -1, an entry "25 mins per slot" is appended
// and index 6 is selected; a later call with 25 finds that entry and adds no second one.
void SettingsScreen::setSlot(int minutes) {
    slotMinutes_ = minutes;
    int index = slot_->findData(minutes);
    if (index < 0) {
        // A stored length the form does not offer stays selectable, so a save keeps it.
        slot_->addItem(QStringLiteral("%1 mins per slot").arg(minutes), minutes);
        index = slot_->count() - 1;
    }
    slot_->setCurrentIndex(index);
}

void SettingsScreen::setDay(const QString& day, bool on) {
    // The check keeps a day from being listed twice. A day is added at the end, so the list
    // follows the order of the clicks: Mon switched off and on again comes after Sat, and a save
    // sends it in that order.
    if (on && !workingDays_.contains(day)) workingDays_.append(day);
    if (!on) workingDays_.removeAll(day);
}

// Changes the flag and the day list together and then redraws the chips. syncDays blocks their
// signals, so the Sunday chip does not come back through setDay.
void SettingsScreen::setClosedSunday(bool closed) {
    isClosedSunday_ = closed;
    const QString sunday = QStringLiteral("Sun");
    if (closed) {
        workingDays_.removeAll(sunday);
    } else if (!workingDays_.contains(sunday)) {
        workingDays_.append(sunday);
    }
    syncDays();
}

// Copies workingDays_ to the chips and never the other way round. The blocker is released at the
// end of each pass, so clicks by the user still reach setDay afterwards.
void SettingsScreen::syncDays() {
    for (QToolButton* chip : dayChips_) {
        const QSignalBlocker block(chip);
        chip->setChecked(workingDays_.contains(chip->text()));
    }
}

QCoro::Task<void> SettingsScreen::saveWorkingTimings() {
    // Repeats the conditions that govern the button, so a second call during a running save, or
    // one before the load has finished, ends here whichever way it was started.
    if (savingTimings_ || timingsState_ != LoadState::loaded) co_return;
    QPointer<SettingsScreen> self(this);
    Json days = Json::array();
    for (const QString& day : workingDays_) days.push_back(json::toStd(day));
    // The body is put together before the first wait, so text typed while the request is running
    // does not end up in it. The times go out as trimmed text, and the slot length comes from
    // slotMinutes_ rather than from the box.
    const Json body = {{"working_days", days},
                       {"morning_start", json::toStd(morningStart_->text().trimmed())},
                       {"morning_end", json::toStd(morningEnd_->text().trimmed())},
                       {"evening_start", json::toStd(eveningStart_->text().trimmed())},
                       {"evening_end", json::toStd(eveningEnd_->text().trimmed())},
                       {"slot_duration_minutes", slotMinutes_},
                       {"is_closed_sunday", isClosedSunday_},
                       {"notes", json::toStd(notes_->text().trimmed())}};
    savingTimings_ = true;
    syncTimingsState();
    const auto outcome = co_await attempt(repository_.saveWorkingHours(clinicId_, body));
    if (!self) co_return;
    // The flag must be cleared on success and on failure alike, or the guard at the top would
    // refuse each later save. The form keeps its contents when the request fails, so the user can
    // try again.
    savingTimings_ = false;
    syncTimingsState();
    if (outcome.ok()) {
        MessageOptions options;
        options.background = AdminUi::kTeal;
        MessageBar::show(this, QStringLiteral("✅ Offline clinic working timings successfully saved!"), options);
    } else {
        MessageBar::showError(this, QStringLiteral("Could not save timings: ") + errorText(outcome.error));
    }
}

QCoro::Task<void> SettingsScreen::saveUpi() {
    if (savingUpi_ || brandingState_ != LoadState::loaded) co_return;
    QPointer<SettingsScreen> self(this);
    savingUpi_ = true;
    syncBrandingState();
    // Both texts are passed as they stand in the fields, without trimming here. The fields are not
    // filled again from the reply.
    const auto outcome = co_await attempt(repository_.saveUpi(clinicId_, upiId_->text(), upiName_->text()));
    if (!self) co_return;
    savingUpi_ = false;
    syncBrandingState();
    if (outcome.ok()) {
        AdminUi::showSuccess(this, QStringLiteral("UPI settings saved."));
    } else {
        MessageBar::showError(this, errorText(outcome.error));
    }
}

// Picks a file, has it cropped, uploads the result and then shows it. Cancelling the file dialog
// or the crop ends the method quietly, and an error along the way leaves the preview as it was.
QCoro::Task<void> SettingsScreen::pickLogo() {
    QPointer<SettingsScreen> self(this);
    const QList<PickedFile> picked = co_await files_.pickFiles(this, QStringLiteral("Choose clinic logo"),
                                                               {QStringLiteral("png"), QStringLiteral("jpg"),
                                                                QStringLiteral("jpeg"), QStringLiteral("webp")},
                                                               false);
    if (!self || picked.isEmpty()) co_return;
    // There are two limits: this one applies to the picked file before it goes to the cropper, the
    // later one to the cropped bytes that are uploaded. The messages state the sizes in words, so
    // a changed constant needs its text changed too.
    if (picked.first().bytes.size() > kMaxPickedLogo) {
        MessageBar::showError(this, QStringLiteral("Please choose a logo image of 8 MB or smaller."));
        co_return;
    }
    ImageCropperDialog::Labels labels;
    labels.accept = QStringLiteral("Use This Crop");
    labels.busy = QStringLiteral("Cropping…");
    labels.cropIcon = true;
    labels.failurePrefix = QStringLiteral("Could not crop logo: ");
    const std::optional<QByteArray> cropped =
        co_await ImageCropperDialog::crop(this, picked.first().bytes, QStringLiteral("Crop clinic logo"), labels);
    if (!self || !cropped) co_return;
    if (cropped->size() > kMaxCroppedLogo) {
        MessageBar::showError(this, QStringLiteral("The cropped logo must be 3 MB or smaller."));
        co_return;
    }
    const auto outcome = co_await attempt(repository_.uploadLogo(clinicId_, *cropped));
    if (!self) co_return;
    if (outcome.ok()) {
        // The preview uses the bytes just uploaded, so no second request is needed. It changes
        // only after the upload has succeeded, and thus does not show a logo that was not
        // accepted.
        showLogo(*cropped);
        AdminUi::showSuccess(this, QStringLiteral("Clinic logo cropped and uploaded."));
    } else {
        MessageBar::showError(this, QStringLiteral("Logo upload failed: ") + errorText(outcome.error));
    }
}

QCoro::Task<void> SettingsScreen::openClinicDetails() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    // No member is used after the wait, so this method needs no QPointer. Code added below this
    // line would need one.
    co_await navigator->push(new ClinicProfileScreen(services_, clinicId_), QStringLiteral("clinic-details"));
}

// ---- Support tab ----

void SettingsScreen::syncIssue() {
    {
        // The boxes are written from the members here, so their signals are blocked while that
        // happens; each blocker acts until the end of its scope.
        const QSignalBlocker block(area_);
        area_->setCurrentText(issueArea_);
    }
    const QStringList issues = issueOptions(issueArea_);
    const QSignalBlocker block(issue_);
    // The list is rebuilt only when it differs, so choosing another issue within the same area
    // leaves the entries alone. The counts are compared first, and || stops there when they
    // differ, so the loop cannot read past the end of issues.
    if (issue_->count() != issues.size() || [&] {
            for (int i = 0; i < issue_->count(); ++i) {
                if (issue_->itemText(i) != issues.at(i)) return true;
            }
            return false;
        }()) {
        issue_->clear();
        issue_->addItems(issues);
    }
    issue_->setCurrentText(issueType_);
    // The same condition as in submitSupport. The two must stay alike, or the form would demand a
    // subject in a field that is hidden.
    subjectBlock_->setVisible(issueArea_ == kOther || issueType_ == kOther);
}

void SettingsScreen::syncTickets() {
    ticketsLoading_->setVisible(loadingTickets_);
    // A failure is not an empty list: the retry row instead of "No support tickets yet".
    ticketsFailure_->setVisible(!loadingTickets_ && ticketsFailed_);
    noTickets_->setVisible(!loadingTickets_ && !ticketsFailed_ && tickets_->rowCount() == 0);
    // Does not depend on ticketsFailed_: when a refresh fails after an earlier success, the old
    // rows stay visible below the retry row. While the progress is shown, the list is hidden.
    ticketList_->setVisible(!loadingTickets_ && tickets_->rowCount() > 0);
}

// Without showProgress the current list stays visible until the new rows arrive, which is how
// submitSupport refreshes it after sending a ticket. A failure sets only the flag and keeps the
// rows.
QCoro::Task<void> SettingsScreen::loadTickets(bool showProgress) {
    QPointer<SettingsScreen> self(this);
    // Lives in the coroutine, not on a caller's stack, so it still exists while the request is
    // running.
    SupportTicketRepository repository(services_);
    if (showProgress) {
        loadingTickets_ = true;
        syncTickets();
    }
    const Outcome<std::vector<Json>> outcome = co_await attempt(repository.clinicTickets(clinicId_));
    if (!self) co_return;
    ticketsFailed_ = !outcome.ok();
    if (outcome.ok()) tickets_->setRows(*outcome.value);
    loadingTickets_ = false;
    syncTickets();
}

QCoro::Task<void> SettingsScreen::chooseScreenshot() {
    QPointer<SettingsScreen> self(this);
    const QList<PickedFile> picked = co_await files_.pickFiles(this, QStringLiteral("Choose screenshot"),
                                                               {QStringLiteral("png"), QStringLiteral("jpg"),
                                                                QStringLiteral("jpeg"), QStringLiteral("webp")},
                                                               false);
    // A cancelled dialog leaves an earlier choice attached, and so does a file that is too large,
    // because screenshot_ is written only at the very end. A new valid choice replaces the old
    // one, so a ticket carries at most one picture.
    if (!self || picked.isEmpty()) co_return;
    const PickedFile& file = picked.first();
    if (file.bytes.size() > kMaxScreenshot) {
        MessageBar::showError(this, QStringLiteral("Screenshot must be 5 MB or smaller."));
        co_return;
    }
    MultipartFile shot;
    shot.bytes = file.bytes;
    shot.fileName = file.name;
    shot.field = QStringLiteral("screenshot");
    shot.contentType = screenshotContentType(file.name);
    screenshot_ = shot;
    attach_->setText(file.name);
}

// Checks the form, sends the ticket and, on success, empties the form and refreshes the list. The
// checks run before sending_ is set, so an early return leaves the form ready for the next
// attempt.
QCoro::Task<void> SettingsScreen::submitSupport() {
    if (sending_) co_return;
    const bool other = issueArea_ == kOther || issueType_ == kOther;
    // Normally the subject is made from the two choices, such as "Reports — Sales report". If
    // either of them is "Other", the typed text is taken instead.
    const QString subject = other ? subject_->text().trimmed() : issueArea_ + QStringLiteral(" — ") + issueType_;
    const QString description = description_->toPlainText().trimmed();
    const QString number = contactNumber_->text().trimmed();
    const QString email = contactEmail_->text().trimmed();
    static const QRegularExpression tenDigits(QStringLiteral("^\\d{10}$"));
    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    QString problem;
    // Only the first problem is reported. The subject can be empty only when it was typed by hand,
    // so its message speaks of "Other" alone.
    if (description.isEmpty()) {
        problem = QStringLiteral("Issue description is mandatory.");
    } else if (!tenDigits.match(number).hasMatch()) {
        problem = QStringLiteral("Enter a valid 10-digit contact number.");
    } else if (!emailPattern.match(email).hasMatch()) {
        problem = QStringLiteral("Enter a valid contact email.");
    } else if (subject.isEmpty()) {
        problem = QStringLiteral("For Other, enter a subject manually.");
    }
    if (!problem.isEmpty()) {
        MessageBar::showError(this, problem);
        co_return;
    }
    const MultipartFields fields = {{QStringLiteral("subject"), subject},
                                    {QStringLiteral("description"), description},
                                    {QStringLiteral("contact_number"), number},
                                    {QStringLiteral("contact_email"), email},
                                    {QStringLiteral("issue_area"), issueArea_},
                                    {QStringLiteral("issue_type"), issueType_}};

    QPointer<SettingsScreen> self(this);
    sending_ = true;
    submit_->setBusy(true);
    SupportTicketRepository repository(services_);
    const Outcome<Json> outcome = co_await attempt(repository.fileClinicTicket(clinicId_, fields, screenshot_));
    if (!self) co_return;
    // Clears what belongs to this one ticket. The contact details and the chosen area and issue
    // stay for the next one, and after a failure everything stays, the screenshot included.
    if (outcome.ok()) {
        subject_->clear();
        description_->clear();
        screenshot_.reset();
        attach_->setText(QStringLiteral("Attach screenshot (optional)"));
        const QString message = json::str(*outcome.value, "message");
        AdminUi::showSuccess(this, message.isEmpty() ? QStringLiteral("Support ticket created.") : message);
        // sending_ is still set during the refresh, so the button stays busy until the new ticket
        // can be in the list. This is a second wait, so the screen has to be checked once more
        // before its members are used.
        co_await loadTickets(false);
        if (!self) co_return;
    } else {
        MessageBar::showError(this, QStringLiteral("Support ticket failed: ") + errorText(outcome.error));
    }
    sending_ = false;
    submit_->setBusy(false);
}
