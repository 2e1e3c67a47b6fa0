/*
 * Shows a modal form that a doctor has to complete before it closes: photo, online fee, slot
 * length, shifts and payout account. checkAndShow() asks the server whether setup is needed and
 * opens at most one dialog; the constructor builds the form and then starts loading the stored
 * profile into it. save() validates, uploads a cropped photo, sends the profile and only then sets
 * mayClose_, the flag that reject() and closeEvent() obey. The coroutines hold a QPointer to the
 * dialog, because it may be destroyed while a request is under way.
 */
#include "features/onboarding/doctor_first_time_setup_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/json/json_util.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/doctor_shifts.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/uppercase_validator.h"
#include "features/onboarding/data/doctor_setup_repository.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// What a shift card starts with. The times are text in the same form as timeOptions(), because
// they are selected in the combo boxes by their wording.
struct ShiftDefault {
    const char* name;
    QStringView icon;
    QColor colour;
    bool on;
    const char* from;
    const char* to;
};

// The position in this table is the shift's index in shifts_ as well, so both must keep the same
// order and length. buildShiftCard() and refreshShifts() look entries up by that index.
const std::array<ShiftDefault, 4>& shiftDefaults() {
    static const std::array<ShiftDefault, 4> defaults{{
        {"Morning Shift", u"wb_sunny", QColor(245, 158, 11), true, "08:00 AM", "01:00 PM"},
        {"Afternoon Shift", u"wb_twilight", QColor(234, 88, 12), false, "01:00 PM", "05:00 PM"},
        {"Evening Shift", u"nightlight", QColor(79, 70, 229), true, "05:00 PM", "09:00 PM"},
        {"Night Shift", u"bed", QColor(30, 58, 138), false, "09:00 PM", "06:00 AM"},
    }};
    return defaults;
}

// The buddy ties the label to its field for assistive technology and mnemonics; plain text keeps
// any markup in the caption from being interpreted.
QLabel* fieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    label->setProperty("textStyle", QStringLiteral("labelLarge"));
    return label;
}

QLineEdit* lineField(const QString& name, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

}  // namespace

// The round photo: the picture cropped in this dialog, else the one at the profile's address,
// else a person outline.
class SetupAvatar : public QWidget {
public:
    // The loader may be null; then no remote view exists and paintEvent() draws the person outline
    // itself.
    SetupAvatar(RemoteImageLoader* loader, QWidget* parent) : QWidget(parent) {
        setFixedSize(96, 96);
        if (loader) {
            remote_ = new RemoteImageView(*loader, [](QPainter& p, const QRect& r) { paintPerson(p, r); }, this);
            remote_->setGeometry(rect());
            // Half of the 96 pixel side, which turns the square view into a circle.
            remote_->setCornerRadius(48);
            // Lets mouse events pass through the picture to the avatar beneath.
            remote_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    // The remote view is a child and paints above this widget, so it must be hidden for the
    // cropped picture to be seen. A null image brings the remote view back.
    void setCropped(const QImage& image) {
        cropped_ = image;
        if (remote_) remote_->setVisible(cropped_.isNull());
        update();
    }
    void setSource(const QString& address) {
        if (remote_) remote_->setSource(address);
    }
    bool showsCropped() const { return !cropped_.isNull(); }

    // Static so that the remote view's placeholder and paintEvent() share one drawing. The icon is
    // half the width of the circle and is moved back by a quarter to centre it: at 96 pixels it is
    // 48 wide and starts at 47 - 24 = 23.
    static void paintPerson(QPainter& p, const QRect& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 232, 240));
        p.drawEllipse(r);
        const QPixmap person = MaterialIcons::pixmap(u"person", QColor(100, 116, 139), r.width() / 2);
        p.drawPixmap(r.center() - QPoint(r.width() / 4, r.height() / 4), person);
    }

protected:
    // With a remote view and no cropped picture this paints nothing, because the child view fills
    // the whole area.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!cropped_.isNull()) {
            QPainterPath clip;
            clip.addEllipse(QRectF(rect()));
            p.setClipPath(clip);
            p.drawImage(rect(), cropped_);
        } else if (!remote_) {
            paintPerson(p, rect());
        }
    }

private:
    RemoteImageView* remote_ = nullptr;
    QImage cropped_;
};

// Lists the day in half-hour steps from "12:00 AM" to "11:30 PM", 48 entries in order. Step 25,
// for example, is hour 12 with an odd half, which gives "12:30 PM".
QStringList DoctorFirstTimeSetupDialog::timeOptions() {
    QStringList options;
    for (int half = 0; half < 48; ++half) {
        const int hour = half / 2;
        // Hours 0 and 12 both read as 12 on a 12-hour clock; the others are the remainder, so 17
        // becomes 5.
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        options.append(QStringLiteral("%1:%2 %3")
                           .arg(shown, 2, 10, QLatin1Char('0'))
                           .arg(half % 2 ? QStringLiteral("30") : QStringLiteral("00"))
                           .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM")));
    }
    return options;
}

// Turns a clock text into minutes after midnight by keeping only digits and colons and applying AM
// or PM afterwards. "09:30 PM" becomes 21 * 60 + 30 = 1290. Without a marker the hour is taken as
// a 24-hour value, so "17:00" gives 1020.
int DoctorFirstTimeSetupDialog::timeToMinutes(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString lower = trimmed.toLower();
    const bool pm = lower.contains(QLatin1String("pm"));
    const bool am = lower.contains(QLatin1String("am"));
    QString kept;
    for (QChar c : trimmed)
        if (c.isDigit() || c == QLatin1Char(':')) kept.append(c);
    const QStringList parts = kept.split(QLatin1Char(':'));
    // Splitting an empty text still yields one empty part, so it is the check on kept that catches
    // input without digits or colons.
    if (kept.isEmpty() || parts.isEmpty()) return 0;
    int hour = parts.at(0).toInt();
    const int minute = parts.size() > 1 ? parts.at(1).toInt() : 0;
    // Noon and midnight are the special cases: 12 PM stays 12, while 12 AM becomes 0.
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    return hour * 60 + minute;
}

// Builds the header, the scrolling body and the footer, then sets the initial shift view, tab
// order and size. The profile request comes last, when every field it fills exists.
DoctorFirstTimeSetupDialog::DoctorFirstTimeSetupDialog(ServiceRegistry& services, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("doctorFirstTimeSetupDialog"));
    setWindowTitle(QStringLiteral("Complete Doctor Profile Setup"));
    setModal(true);
    // No close button in the title bar: the only way out is a successful save.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    const AppColors& theme = AppTheme::current().colors;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(MaterialIcons::label(u"shield", theme.primary, 32, header), 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("Complete Doctor Profile Setup"), header);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    auto* subtitle = new QLabel(QStringLiteral("Set your consultation fees, shift availability, and profile photo."), header);
    subtitle->setWordWrap(true);
    headerText->addWidget(title);
    headerText->addWidget(subtitle);
    headerRow->addLayout(headerText, 1);
    outer->addWidget(header);

    // Body.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(12);

    error_ = new QLabel(body);
    error_->setObjectName(QStringLiteral("setupError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("QLabel{color:#b91c1c;background:#fee2e2;border-radius:8px;padding:10px;}"));
    error_->hide();
    column->addWidget(error_);

    auto* photoBox = new QVBoxLayout();
    photoBox->setSpacing(4);
    // find() may give no loader, a case the avatar handles.
    avatar_ = new SetupAvatar(services.find<RemoteImageLoader>(), body);
    avatar_->setObjectName(QStringLiteral("setupAvatar"));
    // Created after the remote view inside the avatar, so it is stacked above the picture and
    // receives its own clicks.
    auto* badge = new QPushButton(avatar_);
    badge->setObjectName(QStringLiteral("setupCameraBadge"));
    badge->setIcon(MaterialIcons::icon(u"photo_camera", Qt::white, 14));
    badge->setToolTip(QStringLiteral("Upload & Crop Profile Photo"));
    badge->setAccessibleName(badge->toolTip());
    badge->setFocusPolicy(Qt::NoFocus);  // the text button below is the keyboard's way
    badge->setFixedSize(28, 28);
    // 68 + 28 = 96, so the badge sits flush in the avatar's lower right corner.
    badge->move(68, 68);
    // Style sheet widths leave out the border: 24 plus 2 on either side makes the fixed 28.
    badge->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:14px;border:2px solid white;padding:0;"
                                        "min-width:24px;max-width:24px;min-height:24px;max-height:24px;}")
                             .arg(theme.primary.name()));
    photoBox->addWidget(avatar_, 0, Qt::AlignHCenter);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard mnemonic. The
    // accessible name is plain text and needs no doubling.
    photoButton_ = new QPushButton(MaterialIcons::icon(u"crop", theme.primary, 18),
                                   QStringLiteral("Upload && Crop Profile Photo"), body);
    photoButton_->setObjectName(QStringLiteral("setupPhotoButton"));
    photoButton_->setProperty("variant", QStringLiteral("text"));
    photoButton_->setAccessibleName(QStringLiteral("Upload & Crop Profile Photo"));
    photoBox->addWidget(photoButton_, 0, Qt::AlignHCenter);
    column->addLayout(photoBox);
    connect(badge, &QPushButton::clicked, this, [this] { fireAndForget(pickAndCropAvatar()); });
    connect(photoButton_, &QPushButton::clicked, this, [this] { fireAndForget(pickAndCropAvatar()); });

    online_ = new QCheckBox(QStringLiteral("Enable Online Consultations"), body);
    online_->setObjectName(QStringLiteral("setupOnline"));
    online_->setChecked(true);
    column->addWidget(online_);
    auto* onlineLine = new QLabel(QStringLiteral("Display your doctor profile in online patient booking directory"), body);
    onlineLine->setWordWrap(true);
    onlineLine->setStyleSheet(QStringLiteral("color:%1;").arg(theme.onSurfaceVariant.name()));
    column->addWidget(onlineLine);

    fee_ = lineField(QStringLiteral("setupFee"), QStringLiteral("Enter consultation fee"), body);
    // Accepts digits only, but also an empty text, so the field can be cleared. save() therefore
    // still has to check for a missing fee.
    fee_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fee_));
    fee_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(fieldLabel(QStringLiteral("Online Consultation Fee (₹) *"), fee_, body));
    auto* feeRow = new QHBoxLayout();
    feeRow->setSpacing(6);
    feeRow->addWidget(new QLabel(QStringLiteral("₹ "), body));
    feeRow->addWidget(fee_, 1);
    column->addLayout(feeRow);

    auto* slotLabel = new QLabel(QStringLiteral("Consultation Slot Duration"), body);
    slotLabel->setProperty("textStyle", QStringLiteral("labelLarge"));
    column->addWidget(slotLabel);
    auto* slotRow = new QHBoxLayout();
    slotRow->setSpacing(8);
    slotGroup_ = new QButtonGroup(this);
    slotGroup_->setExclusive(true);
    for (int minutes : {15, 30, 45, 60}) {
        auto* chip = new QPushButton(QString::number(minutes) + QStringLiteral(" Mins"), body);
        chip->setObjectName(QStringLiteral("slot%1").arg(minutes));
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(minutes == slotMinutes_);
        // The button's id is its length in minutes, so idClicked hands slotMinutes_ its new value
        // directly. The initial check mark comes from slotMinutes_ itself.
        slotGroup_->addButton(chip, minutes);
        slotRow->addWidget(chip);
    }
    slotRow->addStretch(1);
    column->addLayout(slotRow);
    connect(slotGroup_, &QButtonGroup::idClicked, this, [this](int minutes) { slotMinutes_ = minutes; });

    auto* shiftHead = new QHBoxLayout();
    auto* shiftTitle = new QLabel(QStringLiteral("Shift Timings & Availability"), body);
    shiftTitle->setProperty("textStyle", QStringLiteral("titleSmall"));
    shiftHead->addWidget(shiftTitle, 1);
    roundTheClock_ = new QPushButton(QStringLiteral("🌟 24/7 Available"), body);
    roundTheClock_->setObjectName(QStringLiteral("setupRoundTheClock"));
    roundTheClock_->setProperty("variant", QStringLiteral("chip"));
    roundTheClock_->setCheckable(true);
    shiftHead->addWidget(roundTheClock_);
    column->addLayout(shiftHead);

    roundTheClockNote_ = new QLabel(QStringLiteral("24/7 Round-the-Clock availability is active. Patients can book slots across "
                                                   "all hours without time constraints."),
                                    body);
    roundTheClockNote_->setObjectName(QStringLiteral("setupRoundTheClockNote"));
    roundTheClockNote_->setWordWrap(true);
    roundTheClockNote_->setStyleSheet(QStringLiteral("QLabel{background:#ecfdf5;color:#065f46;border-radius:8px;padding:10px;}"));
    column->addWidget(roundTheClockNote_);

    shiftCards_ = new QWidget(body);
    auto* cards = new QVBoxLayout(shiftCards_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    // Each call fills the widget pointers of one entry in shifts_; refreshShifts(), the tab order
    // and save() depend on all four being set.
    for (int i = 0; i < 4; ++i) cards->addWidget(buildShiftCard(shifts_[size_t(i)], i));
    column->addWidget(shiftCards_);
    connect(roundTheClock_, &QPushButton::toggled, this, [this] { refreshShifts(); });

    auto* payout = new QFrame(body);
    payout->setObjectName(QStringLiteral("setupPayout"));
    // The selector names this one frame. QLabel is a QFrame too, so a general frame rule would
    // draw borders around the labels inside.
    payout->setStyleSheet(QStringLiteral("QFrame#setupPayout{border:1px solid %1;border-radius:10px;}").arg(theme.outlineVariant.name()));
    auto* payoutColumn = new QVBoxLayout(payout);
    payoutColumn->setContentsMargins(14, 12, 14, 14);
    payoutColumn->setSpacing(6);
    auto* payoutTitle = new QLabel(QStringLiteral("Bank Account & Payout Details *"), payout);
    payoutTitle->setProperty("textStyle", QStringLiteral("titleSmall"));
    payoutColumn->addWidget(payoutTitle);
    auto* payoutLine = new QLabel(QStringLiteral("Required to transfer consultation fee payments directly to you."), payout);
    payoutLine->setWordWrap(true);
    payoutColumn->addWidget(payoutLine);
    // The validator belongs to the field it checks and is deleted with it.
    const auto digits = [](QLineEdit* field) {
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    };
    holder_ = lineField(QStringLiteral("setupHolder"), QStringLiteral("Enter name as on bank account"), payout);
    account_ = lineField(QStringLiteral("setupAccount"), QStringLiteral("Enter account number"), payout);
    digits(account_);
    account_->setEchoMode(QLineEdit::Password);
    confirm_ = lineField(QStringLiteral("setupConfirm"), QStringLiteral("Re-enter account number (both must match)"), payout);
    digits(confirm_);
    ifsc_ = lineField(QStringLiteral("setupIfsc"), QStringLiteral("e.g. HDFC0001234"), payout);
    ifsc_->setValidator(new UppercaseValidator(ifsc_));
    ifsc_->setInputMethodHints(Qt::ImhUppercaseOnly);
    upi_ = lineField(QStringLiteral("setupUpi"), QStringLiteral("e.g. doctor@okbank"), payout);
    const std::pair<const char*, QLineEdit*> rows[] = {{"Account Holder Name *", holder_},
                                                       {"Bank Account Number *", account_},
                                                       {"Confirm Bank Account Number *", confirm_},
                                                       {"IFSC Code *", ifsc_},
                                                       {"UPI ID (Optional)", upi_}};
    for (const auto& [text, field] : rows) {
        payoutColumn->addWidget(fieldLabel(QString::fromUtf8(text), field, payout));
        payoutColumn->addWidget(field);
    }
    column->addWidget(payout);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(24, 8, 24, 16);
    saveButton_ = new ProgressButton(QStringLiteral("Save & Enter Dashboard"), this);
    saveButton_->setObjectName(QStringLiteral("setupSave"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    saveButton_->setAccessibleName(QStringLiteral("Save & Enter Dashboard"));
    saveButton_->setDefault(true);
    saveButton_->setAutoDefault(true);
    footer->addWidget(saveButton_, 1);
    outer->addLayout(footer);
    connect(saveButton_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });

    // The check boxes got their defaults before their signals were connected, so the matching
    // visibility and colours are set here once.
    refreshShifts();

    // Tab follows the form from top to bottom.
    QList<QWidget*> order{photoButton_, online_, fee_};
    for (QAbstractButton* chip : slotGroup_->buttons()) order.append(chip);
    order.append(roundTheClock_);
    for (const Shift& s : shifts_) order << s.enabled << s.from << s.to;
    order << holder_ << account_ << confirm_ << ifsc_ << upi_ << saveButton_;
    // setTabOrder() links two widgets at a time, so the chain is built from neighbouring pairs.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));

    const QRect screen = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Leaves 40 pixels of the screen free in each direction: with 600 available in height the
    // dialog opens 560 high, and on a large screen it stops at 720.
    resize(std::min(560, screen.width() - 40), std::min(720, screen.height() - 40));
    setMaximumSize(560, 720);
    // Lets eventFilter() see the close event of the window this dialog belongs to.
    if (parent && parent->window()) parent->window()->installEventFilter(this);

    fee_->setFocus();
    // Not awaited: the form can be used with its defaults while the request runs, which is why
    // loading fills only text fields that are still empty.
    fireAndForget(loadExistingProfile());
}

DoctorFirstTimeSetupDialog::~DoctorFirstTimeSetupDialog() = default;

// Builds one shift's card and stores its widgets in the given entry. The entry is taken by
// reference, so it must be the element of shifts_ at the same index.
QWidget* DoctorFirstTimeSetupDialog::buildShiftCard(Shift& shift, int index) {
    const ShiftDefault& d = shiftDefaults()[size_t(index)];
    shift.name = QString::fromLatin1(d.name);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("shiftCard%1").arg(index));
    card->setStyleSheet(QStringLiteral("QFrame#shiftCard%1{border:1px solid %2;border-radius:10px;}")
                            .arg(index)
                            .arg(AppTheme::current().colors.outlineVariant.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    auto* head = new QHBoxLayout();
    shift.icon = new QLabel(card);
    shift.title = new QLabel(shift.name, card);
    shift.enabled = new QCheckBox(card);
    shift.enabled->setObjectName(QStringLiteral("shiftOn%1").arg(index));
    shift.enabled->setAccessibleName(shift.name);
    shift.enabled->setChecked(d.on);
    head->addWidget(shift.icon);
    head->addWidget(shift.title, 1);
    head->addWidget(shift.enabled);
    column->addLayout(head);
    shift.times = new QWidget(card);
    auto* row = new QHBoxLayout(shift.times);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList options = timeOptions();
    const auto combo = [&](const QString& which, const char* value) {
        auto* box = new QComboBox(shift.times);
        box->setObjectName(QStringLiteral("shift%1%2").arg(which).arg(index));
        box->addItems(options);
        // These boxes are not editable, so the call selects an entry only when the text matches
        // one exactly. The default times must therefore be written as timeOptions() writes them.
        box->setCurrentText(QString::fromLatin1(value));
        box->setAccessibleName(shift.name + QLatin1Char(' ') + which);
        box->setMaxVisibleItems(12);
        return box;
    };
    shift.from = combo(QStringLiteral("From"), d.from);
    shift.to = combo(QStringLiteral("To"), d.to);
    auto* fromLabel = new QLabel(QStringLiteral("From"), shift.times);
    fromLabel->setBuddy(shift.from);
    auto* toLabel = new QLabel(QStringLiteral("To"), shift.times);
    toLabel->setBuddy(shift.to);
    row->addWidget(fromLabel);
    row->addWidget(shift.from, 1);
    row->addWidget(new QLabel(QStringLiteral("to"), shift.times));
    row->addWidget(toLabel);
    row->addWidget(shift.to, 1);
    column->addWidget(shift.times);
    // Connected after the default is set. A signal during construction would run refreshShifts()
    // over cards whose widgets do not exist yet.
    connect(shift.enabled, &QCheckBox::toggled, this, [this] { refreshShifts(); });
    return card;
}

// Derives the whole shift area from the check boxes. 24/7 hides the cards but leaves their
// switches and times as they were, so turning it off brings the earlier choices back.
void DoctorFirstTimeSetupDialog::refreshShifts() {
    const bool allDay = roundTheClock_->isChecked();
    roundTheClockNote_->setVisible(allDay);
    shiftCards_->setVisible(!allDay);
    for (size_t i = 0; i < shifts_.size(); ++i) {
        Shift& s = shifts_[i];
        const bool on = s.enabled->isChecked();
        const QColor colour = on ? shiftDefaults()[i].colour : QColor(148, 163, 184);
        // The pixel ratio keeps the icon sharp on high-density screens.
        s.icon->setPixmap(MaterialIcons::pixmap(shiftDefaults()[i].icon, colour, 22, devicePixelRatioF()));
        s.title->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(on ? QStringLiteral("#0f172a") : QStringLiteral("#94a3b8")));
        s.times->setVisible(on);
    }
}

// isVisible() is false for as long as the dialog itself is not shown, so the text is tested too; a
// message set before showing can still be read.
QString DoctorFirstTimeSetupDialog::errorText() const { return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString(); }

// An empty text clears the message and hides its box.
void DoctorFirstTimeSetupDialog::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

void DoctorFirstTimeSetupDialog::refuseClose() {
    MessageOptions options;
    options.durationMs = 3000;
    MessageBar::show(this, QString::fromLatin1(kRefusedCloseText), options);
}

// Escape arrives here through QDialog, so the key is refused in the same way as a close request
// until mayClose_ is set.
void DoctorFirstTimeSetupDialog::reject() {
    if (mayClose_) {
        QDialog::reject();
        return;
    }
    refuseClose();
}

// Ignoring the event keeps the window open, and the base class is not called on that path.
void DoctorFirstTimeSetupDialog::closeEvent(QCloseEvent* event) {
    if (mayClose_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    refuseClose();
}

bool DoctorFirstTimeSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window ends the application; the dialog goes with it rather than keep it
    // alive.
    if (event->type() == QEvent::Close && parentWidget() && watched == parentWidget()->window() && isVisible()) {
        // Set before done(), so that a reject or close event that follows is let through. The
        // watched window's event is not consumed and goes on to close that window.
        mayClose_ = true;
        done(QDialog::Rejected);
    }
    return QDialog::eventFilter(watched, event);
}

// Fills the form from the stored profile without replacing text the doctor has typed during the
// request. A failed request or a reply that is not an object leaves the defaults.
QCoro::Task<void> DoctorFirstTimeSetupDialog::loadExistingProfile() {
    QPointer<DoctorFirstTimeSetupDialog> self(this);
    Json me;
    try {
        me = co_await DoctorSetupRepository(services_).me();
    } catch (...) {
        co_return;  // the form keeps its defaults
    }
    // The dialog is checked first, because no member may be touched once it has been destroyed
    // during the wait.
    if (!self || !me.is_object()) co_return;
    if (const auto url = json::optStr(me, "photo_url")) {
        photoUrl_ = *url;
    } else {
        photoUrl_.clear();
    }
    // A picture cropped while the request ran takes precedence over the stored one.
    if (!croppedPhoto_) avatar_->setSource(photoUrl_);
    const Json& fee = json::at(me, "consultation_fee");
    // The field takes whole numbers only, so the stored fee is rounded: 499.5 is shown as 500.
    // Zero and negative fees are left out.
    if (fee.is_number() && fee.get<double>() > 0 && fee_->text().isEmpty())
        fee_->setText(QString::number(qint64(std::llround(fee.get<double>()))));
    // If the key is absent, the box keeps its current state.
    if (json::has(me, "online_enabled")) online_->setChecked(json::isTrue(me, "online_enabled"));
    const QString account = json::str(me, "bank_account_number");
    if (!account.isEmpty() && account_->text().isEmpty()) {
        // Both boxes are filled, so a stored account passes the comparison in save() without being
        // typed again.
        account_->setText(account);
        confirm_->setText(account);
    }
    const std::pair<const char*, QLineEdit*> rest[] = {
        {"bank_account_holder_name", holder_}, {"bank_ifsc_code", ifsc_}, {"bank_upi_id", upi_}};
    for (const auto& [key, field] : rest) {
        const QString value = json::str(me, key);
        if (!value.isEmpty() && field->text().isEmpty()) field->setText(value);
    }
}

// Re-encodes the picture, sends it and returns the address from the reply. Failures are thrown, so
// both callers wrap the call in attempt().
QCoro::Task<QString> DoctorFirstTimeSetupDialog::uploadPhoto(QByteArray bytes) {
    // The cropper hands back PNG; the platform stores the photo as the JPEG it is named.
    QByteArray jpeg;
    if (QImage image = QImage::fromData(bytes); !image.isNull()) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG has no transparency, so the picture is first drawn onto white; this fixes the
        // colour that transparent areas end up with.
        if (image.hasAlphaChannel()) {
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            // The painter is a temporary that ends with this statement, so it has let go of flat
            // before the image is assigned and encoded.
            QPainter(&flat).drawImage(0, 0, image);
            image = flat;
        }
        image.save(&buffer, "JPEG", 90);
    }
    // If the bytes could not be decoded or encoded, they are sent as they came.
    if (jpeg.isEmpty()) jpeg = bytes;
    const Json reply = co_await DoctorSetupRepository(services_).uploadPhoto(jpeg);
    co_return json::str(reply, "photo_url");
}

// Picks a file, crops it, shows the result at once and uploads it. Each step waits, so the dialog
// is checked again before its members are used.
QCoro::Task<void> DoctorFirstTimeSetupDialog::pickAndCropAvatar() {
    QPointer<DoctorFirstTimeSetupDialog> self(this);
    std::optional<QByteArray> cropped;
    try {
        const QList<PickedFile> files = co_await services_.get<FileDialogs>().pickFiles(
            this, QStringLiteral("Choose a profile photo"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, false);
        // Nothing picked is a quiet end, not an error.
        if (files.isEmpty() || !self) co_return;
        cropped = co_await ImageCropperDialog::crop(this, files.front().bytes, QStringLiteral("Adjust Doctor Profile Photo"));
    } catch (...) {
        if (self) {
            // The leading colons choose the free function, since the member errorText() hides it
            // inside this class.
            MessageBar::showError(this, QStringLiteral("Could not pick photo: ") + ::errorText(std::current_exception()));
        }
        co_return;
    }
    if (!self || !cropped) co_return;
    // Kept before the upload starts, so save() can send the picture again even if this attempt
    // fails.
    croppedPhoto_ = *cropped;
    avatar_->setCropped(QImage::fromData(*cropped));
    const Outcome<QString> upload = co_await attempt(uploadPhoto(*cropped));
    if (!self) co_return;
    if (upload.ok()) {
        // An empty address in the reply leaves the earlier one in place.
        if (!upload.value->isEmpty()) photoUrl_ = *upload.value;
        MessageOptions options;
        options.durationMs = 4000;
        MessageBar::show(this, QStringLiteral("Doctor profile photo updated successfully!"), options);
    } else {
        MessageOptions options;
        options.background = QColor(245, 124, 0);
        MessageBar::show(this, QStringLiteral("Photo uploaded to local view. Will finalize on save: ") + ::errorText(upload.error),
                         options);
    }
}

// Checks the form from top to bottom and stops at the first problem with one message. Fee and
// shifts are required only for online consultations, the bank details in either case. The dialog
// closes only after the profile has been accepted.
QCoro::Task<void> DoctorFirstTimeSetupDialog::save() {
    // Ignores a second click while a save runs. There is no wait between this check and setting
    // saving_, so two calls cannot both get past it.
    if (saving_) co_return;
    const bool online = online_->isChecked();
    const QString feeText = fee_->text().trimmed();
    bool feeOk = false;
    double fee = feeText.toDouble(&feeOk);
    // Text that is no number, or not a finite one, counts as 0. With online consultations off this
    // lets an empty fee through, and 0 is sent.
    if (!feeOk || !std::isfinite(fee)) fee = 0;
    const bool allDay = roundTheClock_->isChecked();
    const bool anyShift = std::any_of(shifts_.begin(), shifts_.end(), [](const Shift& s) { return s.enabled->isChecked(); });

    if (feeText.isEmpty() && online) {
        setError(QStringLiteral("Please enter your consultation fee."));
        co_return;
    }
    if (!(fee > 0) && online) {
        setError(QStringLiteral("Please enter a valid consultation fee greater than 0."));
        co_return;
    }
    if (!allDay && !anyShift && online) {
        setError(QStringLiteral("Please enable at least one shift timing or select 24/7 availability."));
        co_return;
    }
    QList<QMap<QString, QString>> windows;
    if (allDay) {
        // One window covers the day, from minute 0 to minute 1439. Its end is not among the
        // half-hour options, so it is written out here.
        windows.append({{QStringLiteral("start"), QStringLiteral("12:00 AM")}, {QStringLiteral("end"), QStringLiteral("11:59 PM")}});
    } else {
        // Windows follow the order of the cards. With the untouched defaults there are two: 08:00
        // AM to 01:00 PM and 05:00 PM to 09:00 PM.
        for (const Shift& s : shifts_)
            if (s.enabled->isChecked())
                windows.append({{QStringLiteral("start"), s.from->currentText()}, {QStringLiteral("end"), s.to->currentText()}});
    }
    try {
        // The result replaces the list, so the slots sent below are the normalized ones. A
        // FormatError becomes the form's message and nothing is sent.
        windows = normalizeDoctorShifts(windows);
    } catch (const FormatError& e) {
        setError(e.message());
        co_return;
    }
    const QString account = account_->text().trimmed();
    const QString confirmation = confirm_->text().trimmed();
    const QString holder = holder_->text().trimmed();
    // Uppercased here as well, so the value sent does not depend on how the field was filled.
    const QString ifsc = ifsc_->text().trimmed().toUpper();
    if (account.isEmpty()) {
        setError(QStringLiteral("Please enter your bank account number."));
        co_return;
    }
    if (confirmation.isEmpty()) {
        setError(QStringLiteral("Please re-enter your account number in the confirmation box."));
        co_return;
    }
    // Compared as text, so leading zeros count: "0123" and "123" do not match.
    if (account != confirmation) {
        setError(QStringLiteral("Bank account numbers do not match! Both boxes must have the exact same account number."));
        co_return;
    }
    if (holder.isEmpty()) {
        setError(QStringLiteral("Please enter the bank account holder name."));
        co_return;
    }
    if (ifsc.isEmpty()) {
        setError(QStringLiteral("Please enter the bank IFSC code."));
        co_return;
    }

    // Taken before the first wait; everything above runs without interruption.
    QPointer<DoctorFirstTimeSetupDialog> self(this);
    saving_ = true;
    saveButton_->setBusy(true);
    setError({});
    if (croppedPhoto_) {
        // The outcome does not decide the save: after a failure photoUrl_ keeps its value and the
        // profile is still sent.
        const Outcome<QString> upload = co_await attempt(uploadPhoto(*croppedPhoto_));
        if (!self) co_return;
        if (upload.ok() && !upload.value->isEmpty()) photoUrl_ = *upload.value;
    }
    Json slots = Json::array();
    for (const auto& w : windows)
        slots.push_back(Json{{"start", w.value(QStringLiteral("start")).toStdString()}, {"end", w.value(QStringLiteral("end")).toStdString()}});
    Json body;
    body["consultation_fee"] = double(fee);
    body["online_enabled"] = online;
    // The chosen slot length applies to all windows, and is_24x7 tells the full-day window apart
    // from ordinary shifts.
    body["available_timings"] = Json{{"format", "12h"}, {"is_24x7", allDay}, {"slots", slots}, {"slot_duration_minutes", slotMinutes_}};
    body["bank_account_number"] = account.toStdString();
    body["bank_account_holder_name"] = holder.toStdString();
    body["bank_ifsc_code"] = ifsc.toStdString();
    body["bank_upi_id"] = upi_->text().trimmed().toStdString();
    const auto put = co_await attempt(DoctorSetupRepository(services_).saveMe(std::move(body)));
    if (!self) co_return;
    // Released before the result is examined, so the doctor can correct the form and try again
    // after a failure.
    saving_ = false;
    saveButton_->setBusy(false);
    if (!put.ok()) {
        setError(::errorText(put.error));
        co_return;
    }
    // Looked up before accept(), because the message is shown on the window that remains and the
    // closing dialog should not be needed for it.
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // Has to come before accept(), so that the guards no longer refuse to close.
    mayClose_ = true;
    accept();
    if (over) {
        MessageOptions options;
        options.durationMs = 4000;
        MessageBar::show(over, QStringLiteral("Doctor consultation profile configured successfully!"), options);
    }
}

// One shared pointer for the whole application. Being a QPointer it turns null when the dialog is
// deleted, which allows a later call to open a new one.
QPointer<DoctorFirstTimeSetupDialog>& DoctorFirstTimeSetupDialog::current() {
    static QPointer<DoctorFirstTimeSetupDialog> dialog;
    return dialog;
}

// Null when no dialog exists.
DoctorFirstTimeSetupDialog* DoctorFirstTimeSetupDialog::showing() { return current().data(); }

// Returns true only when the dialog was shown and saved. A failed request, setup not required, a
// screen that is gone or hidden, an open copy and a rejected dialog all give false.
QCoro::Task<bool> DoctorFirstTimeSetupDialog::checkAndShow(QWidget* context, ServiceRegistry& services) {
    QPointer<QWidget> screen(context);
    bool required = false;
    try {
        const Json me = co_await DoctorSetupRepository(services).me();
        required = me.is_object() && json::isTrue(me, "first_time_setup_required");
    } catch (...) {
        co_return false;
    }
    // The check of the open copy and its registration follow each other without a wait, so two
    // overlapping calls show one dialog.
    if (!required || !screen || !screen->isVisible() || current()) co_return false;
    // Parented to the top-level window, not to the screen, so replacing the screen inside that
    // window does not delete the dialog.
    auto* dialog = new DoctorFirstTimeSetupDialog(services, screen->window());
    current() = dialog;
    QPointer<DoctorFirstTimeSetupDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    // The parent window may have deleted the dialog during the wait, hence the guard.
    // deleteLater() postpones deletion to the event loop, so code of the dialog that is still
    // running can finish.
    if (guard) guard->deleteLater();
    co_return result == QDialog::Accepted;
}
