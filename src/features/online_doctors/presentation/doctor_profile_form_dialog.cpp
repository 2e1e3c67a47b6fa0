/*
 * Creates a doctor's online profile or edits a stored one, in a dialog that gathers credentials,
 * photo, fee and consultation hours. The combo boxes, the online box and the time windows write to
 * form_ at once, while the text fields are copied in by readFields() when save() starts. The
 * window rows are disposable views of form_.windows, so a change to that list is followed by
 * buildWindows(). save() checks the form, stores the profile, then uploads the photo under the
 * profile's id. The pickers and save() are coroutines that test a QPointer to the dialog after
 * each wait, because it may be destroyed meanwhile.
 */
#include "features/online_doctors/presentation/doctor_profile_form_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/images/remote_image_loader.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/doctor_shifts.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>

using namespace doctor_profiles;

namespace {

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kTeal(0x00, 0x79, 0x6b);
const QColor kRed(0xc6, 0x28, 0x28);

// Fields side by side while the row is at least 440 pixels wide, else one under the other.
class ResponsiveRow : public QWidget {
public:
    explicit ResponsiveRow(QWidget* parent) : QWidget(parent) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(10);
    }
    // The stretch factors share out the length in the current direction. A window row uses 2, 2
    // and 1, so side by side the Remove button gets about a fifth of the width.
    void add(QWidget* w, int stretch = 1) { box_->addWidget(w, stretch); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Decided anew on each resize: a row 440 wide stays side by side, one 439 wide is stacked.
        const auto direction = width() >= 440 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (box_->direction() != direction) box_->setDirection(direction);
    }

private:
    QBoxLayout* box_ = nullptr;
};

// Puts a caption above a field and returns the box around both, so hiding the box hides the
// caption too. The box becomes the field's parent and thus its owner, which is why callers may
// create fields without a parent. The caption also serves as the accessible name.
QWidget* labelled(QWidget* parent, const QString& label, QWidget* field) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setBuddy(field);
    field->setParent(box);
    field->setAccessibleName(label);
    l->addWidget(caption);
    l->addWidget(field);
    return box;
}

// Draws at twice the logical size for sharp edges on dense screens. For size 16 the pixmap has 32
// by 32 pixels, yet the painter still works in 16 by 16 units: the circle's centre is (8, 8), one
// hand ends at (8, 5) and the other at (10.5, 8).
QPixmap clockIcon(const QColor& color, int size = 16) {
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.5));
    const QRectF r(1.5, 1.5, size - 3, size - 3);
    p.drawEllipse(r);
    const QPointF c = r.center();
    p.drawLine(c, QPointF(c.x(), r.top() + 3.5));
    p.drawLine(c, QPointF(r.right() - 4, c.y()));
    return pm;
}

// Passed to RemoteImageView as its placeholder painter. The corner radius of 10 matches the one
// set on that view, and the offset of 14 is half the icon's 28, which centres it.
void paintPersonPlaceholder(QPainter& p, const QRect& rect) {
    const AppColors& c = AppTheme::current().colors;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, 10, 10);
    p.fillPath(clip, c.primaryContainer);
    p.drawPixmap(rect.center() - QPoint(14, 14), MaterialIcons::pixmap(u"person", c.primary, 28));
}

// Turns a stored time into minutes after midnight, always giving the dialog and the cells
// something to show. The remainder keeps a result of 1440 within the day by making it 0, and text
// that cannot be parsed falls back to 600, which is 10:00.
int minutesOf(const QString& text) {
    try {
        return shiftTimeMinutes(text) % 1440;
    } catch (const std::exception&) {
        return 600;
    }
}

}  // namespace

// ---- ShiftTimeDialog ----

ShiftTimeDialog::ShiftTimeDialog(const QString& label, int minutes, QWidget* parent) : QDialog(parent) {
    // The minutes count from midnight and must not be negative. 570 gives hour 9 and minute 30;
    // 1440 gives hour 24, which the remainder turns into 0.
    setObjectName(QStringLiteral("shiftTimeDialog"));
    setWindowTitle(label);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    hour_ = new QSpinBox(this);
    hour_->setObjectName(QStringLiteral("shiftHour"));
    hour_->setRange(0, 23);
    // Stepping up from 23 goes to 0, and the minutes likewise go from 59 to 0. The two boxes are
    // independent, so wrapping the minutes does not change the hour.
    hour_->setWrapping(true);
    hour_->setValue(minutes / 60 % 24);
    hour_->setAccessibleName(QStringLiteral("Hour (0-23)"));
    minute_ = new QSpinBox(this);
    minute_->setObjectName(QStringLiteral("shiftMinute"));
    minute_->setRange(0, 59);
    minute_->setWrapping(true);
    minute_->setValue(minutes % 60);
    minute_->setAccessibleName(QStringLiteral("Minute"));
    auto* hourLabel = new QLabel(QStringLiteral("&Hour (0-23)"), this);
    hourLabel->setBuddy(hour_);
    auto* minuteLabel = new QLabel(QStringLiteral("&Minute"), this);
    minuteLabel->setBuddy(minute_);
    row->addWidget(hourLabel);
    row->addWidget(hour_);
    row->addSpacing(12);
    row->addWidget(minuteLabel);
    row->addWidget(minute_);
    layout->addLayout(row);
    auto* preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("shiftTimePreview"));
    // The preview is worked out from both boxes: 9 and 30 make 9 * 60 + 30 = 570, which
    // clockText() turns into words.
    auto sync = [this, preview] { preview->setText(clockText(hour_->value() * 60 + minute_->value())); };
    connect(hour_, &QSpinBox::valueChanged, this, sync);
    connect(minute_, &QSpinBox::valueChanged, this, sync);
    // The values were set before the signals were connected, so the first preview has to be filled
    // in by hand.
    sync();
    layout->addWidget(preview);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    hour_->setFocus();
    // With the hour selected, the first digit typed replaces it instead of being added to it.
    hour_->selectAll();
}

QString ShiftTimeDialog::timeText() const {
    // Pads both parts to two digits, so 7 and 5 give "07:05". pickTime() stores this text in the
    // window unchanged.
    return QStringLiteral("%1:%2").arg(hour_->value(), 2, 10, QLatin1Char('0')).arg(minute_->value(), 2, 10, QLatin1Char('0'));
}

// ---- DoctorProfileFormDialog ----

DoctorProfileFormDialog::DoctorProfileFormDialog(OnlineDoctorsRepository repository, FileDialogs& files, RemoteImageLoader& images,
                                                 QString clinicId, std::optional<Json> existing,
                                                 std::vector<Json> offeredDoctors, QWidget* parent)
    : QDialog(parent), repository_(repository), files_(files), images_(images), clinicId_(std::move(clinicId)),
      existing_(std::move(existing)), offered_(std::move(offeredDoctors)),
      form_(existing_ ? ProfileForm::forEdit(*existing_) : ProfileForm::forCreate()) {
    // form_ was built from the member existing_, since the parameter of that name had already been
    // moved from. This relies on existing_ being declared before form_ in the class, because
    // members are initialised in declaration order.
    setObjectName(QStringLiteral("doctorProfileForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("formTitle"));
    AppTheme::applyTextStyle(title_, AppTheme::current().text.titleMedium);
    title_->setContentsMargins(20, 16, 20, 8);
    outer->addWidget(title_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(kMaxContentWidth);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 12);
    col->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Staff doctor and stream (creating).
    staff_ = new QComboBox;
    staff_->setObjectName(QStringLiteral("staffDoctor"));
    // Row 0 is a prompt with an empty id, so going back to it clears form_.staffId. It also shifts
    // the doctors by one: combo row 1 is offered_[0].
    staff_->addItem(QStringLiteral("Choose a staff doctor"), QString());
    for (const Json& row : offered_) staff_->addItem(staffLabel(row), json::text(json::at(row, "id")));
    staff_->setMinimumContentsLength(20);
    // Sizes the box for about 20 characters instead of its longest entry, so a long staff label
    // cannot force the form wider.
    staff_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    staffRow_ = labelled(content, QStringLiteral("Select staff doctor *"), staff_);
    col->addWidget(staffRow_);
    connect(staff_, &QComboBox::currentIndexChanged, this, [this](int index) {
        form_.staffId = staff_->itemData(index).toString();
        // Fills only an empty display name, so a name already in the field survives a change of
        // doctor. The test for index > 0 keeps the prompt row, and -1 for no selection, away from
        // the lookup at index - 1.
        if (index > 0 && name_->text().isEmpty()) {
            name_->setText(json::text(json::at(offered_.at(size_t(index - 1)), "full_name")));
        }
    });

    stream_ = new QComboBox;
    stream_->setObjectName(QStringLiteral("doctorStream"));
    for (DoctorStream s : {DoctorStream::homeopathy, DoctorStream::allopathy, DoctorStream::ayurveda}) {
        stream_->addItem(DoctorStreams::label(s), DoctorStreams::value(s));
    }
    // Selected before the signal is connected. Otherwise the handler could run syncMode() here,
    // while several of the widgets it touches do not exist yet.
    stream_->setCurrentIndex(stream_->findData(DoctorStreams::value(form_.stream)));
    streamRow_ = labelled(content, QStringLiteral("Doctor stream *"), stream_);
    col->addWidget(streamRow_);
    connect(stream_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Entries are stored by their text value and turned back into the enum; a value that does
        // not convert counts as homeopathy.
        form_.stream = DoctorStreams::fromValue(stream_->itemData(index).toString()).value_or(DoctorStream::homeopathy);
        // The stream decides whether the registration fields are shown.
        syncMode();
    });

    // Credentials (editing).
    credentialsBox_ = new QFrame(content);
    credentialsBox_->setObjectName(QStringLiteral("credentialsBox"));
    credentialsBox_->setStyleSheet(QStringLiteral("QFrame#credentialsBox { background: #e8f5e9; border: 1px solid #a5d6a7;"
                                                  " border-radius: 10px; }"));
    auto* credentialsRow = new QHBoxLayout(credentialsBox_);
    credentialsRow->setContentsMargins(10, 10, 10, 10);
    credentialsRow->addWidget(MaterialIcons::label(u"verified_user", QColor(0xFF2E7D32), 22, credentialsBox_), 0, Qt::AlignTop);
    credentials_ = new QLabel(credentialsBox_);
    credentials_->setObjectName(QStringLiteral("credentialsPanel"));
    // Plain text keeps a degree or registration number that contains markup characters from being
    // read as HTML.
    credentials_->setTextFormat(Qt::PlainText);
    credentials_->setWordWrap(true);
    credentials_->setStyleSheet(QStringLiteral("QLabel { color: #1b5e20; }"));
    credentialsRow->addWidget(credentials_, 1);
    col->addWidget(credentialsBox_);

    // Photo row.
    photoButton_ = new QPushButton(content);
    photoButton_->setObjectName(QStringLiteral("photoRow"));
    photoButton_->setAccessibleName(QStringLiteral("Doctor profile photo"));
    // The style sheet's 76 pixels of content plus a 1 pixel border above and below make up this
    // 78; change them together.
    photoButton_->setFixedHeight(78);
    photoButton_->setStyleSheet(QStringLiteral("QPushButton#photoRow { background: transparent; border: 1px solid %1;"
                                               " border-radius: 12px; padding: 0; min-height: 76px; max-height: 76px; }"
                                               "QPushButton#photoRow:hover { background: %2; }")
                                    .arg(AppTheme::current().colors.outlineVariant.name(),
                                         AppTheme::current().colors.hoverOverlay.name(QColor::HexArgb)));
    photoButton_->setCursor(Qt::PointingHandCursor);
    auto* pl = new QHBoxLayout(photoButton_);
    pl->setContentsMargins(8, 8, 8, 8);
    // Two views share one place in the row: picked_ shows a photo chosen in this dialog, stored_
    // the one already on the profile. pickPhoto() swaps them, so only one is visible at a time.
    picked_ = new QLabel(photoButton_);
    picked_->setObjectName(QStringLiteral("pickedPhoto"));
    picked_->setFixedSize(58, 58);
    picked_->hide();
    stored_ = new RemoteImageView(images_, paintPersonPlaceholder, photoButton_);
    stored_->setObjectName(QStringLiteral("storedPhoto"));
    stored_->setFixedSize(58, 58);
    stored_->setCornerRadius(10);
    // Everything laid over the button lets mouse events through; without this, a click on the
    // picture or the text would not reach photoButton_.
    stored_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picked_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (existing_) stored_->setSource(json::text(json::at(*existing_, "photo_url")));
    pl->addWidget(picked_);
    pl->addWidget(stored_);
    auto* texts = new QLabel(QStringLiteral("<b>Doctor profile photo</b><br><span style='color:gray'>JPG, PNG or WEBP • Tap to crop &amp; adjust</span>"),
                             photoButton_);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    pl->addWidget(texts, 1);
    auto* cam = MaterialIcons::label(u"photo_camera", QColor(0xFF00796B), 20, photoButton_);
    cam->setAttribute(Qt::WA_TransparentForMouseEvents);
    pl->addWidget(cam);
    col->addWidget(photoButton_);
    // The click handler cannot wait for a coroutine, so the task is started and left to run by
    // itself.
    connect(photoButton_, &QPushButton::clicked, this, [this] { fireAndForget(pickPhoto()); });

    // Makes a line edit with no parent, to be adopted by labelled(). The object name identifies
    // the field, and the text comes from form_ as it stands when the dialog is built.
    auto field = [&](const QString& name, const QString& text) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setText(text);
        return e;
    };
    name_ = field(QStringLiteral("displayName"), form_.name);
    col->addWidget(labelled(content, QStringLiteral("Display name *"), name_));
    qualification_ = field(QStringLiteral("qualification"), form_.qualification);
    qualification_->setPlaceholderText(QStringLiteral("Enter qualification / degree (BHMS, MD, MBBS, etc.)"));
    qualificationRow_ = labelled(content, QStringLiteral("Qualification / Degree *"), qualification_);
    col->addWidget(qualificationRow_);

    // The three registration fields share one container, so syncMode() can show or hide them in a
    // single call.
    registrationRows_ = new QWidget(content);
    auto* rl = new QVBoxLayout(registrationRows_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    regNumber_ = field(QStringLiteral("registrationNumber"), form_.registrationNumber);
    regCouncil_ = field(QStringLiteral("registrationCouncil"), form_.registrationCouncil);
    regState_ = field(QStringLiteral("registrationState"), form_.registrationState);
    rl->addWidget(labelled(registrationRows_, QStringLiteral("Medical registration number"), regNumber_));
    rl->addWidget(labelled(registrationRows_, QStringLiteral("Registration council"), regCouncil_));
    rl->addWidget(labelled(registrationRows_, QStringLiteral("Registration state"), regState_));
    col->addWidget(registrationRows_);

    auto* numbers = new ResponsiveRow(content);
    experience_ = field(QStringLiteral("experience"), form_.experience);
    // Accepts nothing or up to three digits, so 0 to 999 can be typed but no sign or decimal
    // point.
    experience_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), experience_));
    fee_ = field(QStringLiteral("fee"), form_.fee);
    // Up to seven digits, then an optional point with at most two decimals: 1500.50 can be typed,
    // 1500.505 cannot. An empty field also matches, so the validator does not make the fee
    // required.
    fee_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), fee_));
    numbers->add(labelled(numbers, QStringLiteral("Experience (yrs)"), experience_));
    numbers->add(labelled(numbers, QStringLiteral("Fee ₹ / session *"), fee_));
    col->addWidget(numbers);

    languages_ = field(QStringLiteral("languages"), form_.languages);
    col->addWidget(labelled(content, QStringLiteral("Languages"), languages_));
    specialization_ = field(QStringLiteral("specialization"), form_.specialization);
    col->addWidget(labelled(content, QStringLiteral("Specialization (optional)"), specialization_));

    // Windows.
    auto* heading = new QHBoxLayout;
    auto* shiftTitle = new QLabel(QStringLiteral("Shift Timings & Slots"), content);
    AppTheme::applyTextStyle(shiftTitle, AppTheme::current().text.titleSmall);
    heading->addWidget(shiftTitle, 1);
    roundTheClock_ = new QPushButton(QStringLiteral("∞  24/7 Preset"), content);
    roundTheClock_->setObjectName(QStringLiteral("roundTheClockPreset"));
    roundTheClock_->setAccessibleName(QStringLiteral("24/7 Preset"));
    roundTheClock_->setProperty("variant", QStringLiteral("outlined"));
    heading->addWidget(roundTheClock_);
    col->addLayout(heading);
    // Presets and the add button change form_ first and then redraw every row from it; the rows
    // are never edited in place.
    connect(roundTheClock_, &QPushButton::clicked, this, [this] {
        form_.setRoundTheClock();
        buildWindows();
    });
    auto* note = new QLabel(QStringLiteral("Overlapping shifts merge when saved. An end time before the start continues overnight."), content);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: gray;"));
    col->addWidget(note);
    auto* chipsBox = new QWidget(content);
    auto* chips = new FlowLayout(chipsBox, 6, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    for (Preset preset : {Preset::Morning, Preset::Afternoon, Preset::Evening, Preset::Night}) {
        auto* chip = new QPushButton(presetLabel(preset), chipsBox);
        chip->setObjectName(QStringLiteral("preset%1").arg(int(preset)));
        chip->setProperty("variant", QStringLiteral("chip"));
        presets_ << chip;
        chips->addWidget(chip);
        // The loop variable is captured by value, so each chip keeps its own preset after the loop
        // has ended.
        connect(chip, &QPushButton::clicked, this, [this, preset] {
            form_.applyPreset(preset);
            buildWindows();
        });
    }
    col->addWidget(chipsBox);

    windowsBox_ = new QWidget(content);
    windowsBox_->setObjectName(QStringLiteral("windows"));
    windowsLayout_ = new QVBoxLayout(windowsBox_);
    windowsLayout_->setContentsMargins(0, 0, 0, 0);
    windowsLayout_->setSpacing(8);
    col->addWidget(windowsBox_);
    addWindow_ = new QPushButton(QStringLiteral("+  Add custom time slot"), content);
    addWindow_->setObjectName(QStringLiteral("addWindow"));
    addWindow_->setAccessibleName(QStringLiteral("Add custom time slot"));
    addWindow_->setProperty("variant", QStringLiteral("outlined"));
    col->addWidget(addWindow_);
    connect(addWindow_, &QPushButton::clicked, this, [this] {
        form_.addCustomWindow();
        buildWindows();
    });

    online_ = new QCheckBox(QStringLiteral("Enable Online Consultation"), content);
    online_->setObjectName(QStringLiteral("onlineEnabled"));
    // Set before toggled is connected, so the handler does not run here and syncOnline() is called
    // once below to apply the first colours.
    online_->setChecked(form_.onlineEnabled);
    col->addWidget(online_);
    auto* onlineNote = new QLabel(QStringLiteral("Patients can book this doctor online across Homeopathy, Allopathy & Ayurveda"), content);
    onlineNote->setWordWrap(true);
    auto syncOnline = [this, onlineNote] {
        const QString colour = online_->isChecked() ? kGreen.name() : QStringLiteral("gray");
        onlineNote->setStyleSheet(QStringLiteral("color: %1; margin-left: 24px;").arg(colour));
        online_->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: 600; }").arg(colour));
    };
    connect(online_, &QCheckBox::toggled, this, [this, syncOnline](bool on) {
        form_.onlineEnabled = on;
        syncOnline();
    });
    syncOnline();
    col->addWidget(onlineNote);
    col->addStretch();

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(20, 8, 20, 16);
    actions->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setProperty("variant", QStringLiteral("outlined"));
    submit_ = new ProgressButton(QString(), this);
    submit_->setObjectName(QStringLiteral("submit"));
    submit_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(submit_);
    outer->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, &DoctorProfileFormDialog::reject);
    connect(submit_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });

    // Must come after all the widgets above exist: buildWindows() runs the Tab order through to
    // the Cancel and submit buttons, and syncMode() sets their texts and the visibility of the
    // rows.
    buildWindows();
    syncMode();

    // Fits the window it opens over: 16 pixels from the sides, 24 from top and bottom.
    QSize room(1280, 720);
    if (parent && parent->window()) room = parent->window()->size();
    // For a parent window of 1000 by 700 the limits are 968 wide and 652 high. The lower bounds of
    // 320 and 360 win over the margins when the parent is very small.
    const int width = std::min(kMaxContentWidth + 40, std::max(320, room.width() - 32));
    const int height = std::max(360, room.height() - 48);
    // Opens at most 900 high, but the maximum set next lets the user drag it taller: over a window
    // 1400 high it opens at 900 and can grow to 1352.
    resize(width, std::min(height, 900));
    setMaximumSize(std::max(320, room.width() - 32), height);
    // When editing, the staff box is hidden and cannot take the focus, so the name field gets it.
    QWidget* first = form_.editing() ? static_cast<QWidget*>(name_) : staff_;
    first->setFocus();
}

// Brings titles, button texts and visible rows into line with form_. It runs at the start, on each
// change of stream, and when a new profile was stored but its photo was refused, which turns an
// open Create form into an Edit form.
void DoctorProfileFormDialog::syncMode() {
    const bool editing = form_.editing();
    title_->setText(editing ? QStringLiteral("Edit Doctor Profile") : QStringLiteral("Create Doctor Profile"));
    setWindowTitle(title_->text());
    submit_->setIdleText(editing ? QStringLiteral("Save") : QStringLiteral("Create"));
    submit_->setBusyText(editing ? QStringLiteral("Saving…") : QStringLiteral("Creating…"));
    staffRow_->setVisible(!editing);
    streamRow_->setVisible(!editing);
    credentialsBox_->setVisible(editing);
    // Normally fixed once the profile exists; the field stays open only while the stored profile
    // has no qualification, and readFields() uses the same condition to decide whether to read it.
    qualificationRow_->setVisible(!editing || form_.qualificationMissing);
    // Homeopathy needs no registration rows, and an existing profile shows its registration number
    // in the credentials panel instead.
    registrationRows_->setVisible(!editing && form_.stream != DoctorStream::homeopathy);
    if (editing) {
        QString line = QStringLiteral("Stream: ") + DoctorStreams::value(form_.stream).toUpper() + QStringLiteral(" • Degree: ") +
                       (form_.qualification.isEmpty() ? QStringLiteral("Verified") : form_.qualification);
        if (!form_.registrationNumber.isEmpty()) line += QStringLiteral(" • Reg: ") + form_.registrationNumber;
        credentials_->setText(QStringLiteral("Verified Doctor Credentials (Immutable)\n") + line +
                              QStringLiteral("\nMedical stream, qualification degree, and registration are verified credentials and cannot be modified."));
    }
}

// Builds the button for one end of a window. A window without the key shows 10:00 as its start or
// 13:00 as its end; pickTime() uses the same defaults, so the picker opens on the time shown here.
QWidget* DoctorProfileFormDialog::timeCell(int index, bool start) {
    const Window& w = form_.windows.at(index);
    const QString label = start ? QStringLiteral("Start") : QStringLiteral("End");
    const QString text = w.value(start ? QStringLiteral("start") : QStringLiteral("end"),
                                 start ? QStringLiteral("10:00") : QStringLiteral("13:00"));
    const QString shown = label + QStringLiteral(": ") + clockText(minutesOf(text));
    auto* cell = new QPushButton(QIcon(clockIcon(AppTheme::current().colors.primary)), shown);
    // Names such as "window0Start" are how buildWindows() and pickTime() find the cell again after
    // a rebuild has replaced it.
    cell->setObjectName(QStringLiteral("window%1%2").arg(index).arg(start ? QStringLiteral("Start") : QStringLiteral("End")));
    cell->setAccessibleName(shown);
    cell->setProperty("variant", QStringLiteral("outlined"));
    // The row number is fixed in the handler. It stays right because a change to the list rebuilds
    // every row with fresh numbers.
    connect(cell, &QPushButton::clicked, this, [this, index, start] { fireAndForget(pickTime(index, start)); });
    return cell;
}

// Throws away all window rows and makes them again from form_.windows, then restores the keyboard
// focus and the Tab order. It is often called from a click on a button inside one of those rows,
// which decides how the old ones are removed.
void DoctorProfileFormDialog::buildWindows() {
    QWidget* focused = focusWidget();
    // Remember the focused widget by name, since the widget itself is about to go. The name stays
    // empty when the focus is outside the rows, and then the focus is left alone.
    const QString focusName = focused && windowsBox_->isAncestorOf(focused) ? focused->objectName() : QString();
    while (QLayoutItem* item = windowsLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            // Detached at once so the findChild and findChildren calls below cannot pick up old
            // rows whose names the new ones reuse.
            old->setParent(nullptr);
            // Deletion waits for the event loop because the button whose click is being handled
            // may be in this row.
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from its widget and has to be
        // freed here.
        delete item;
    }
    for (int i = 0; i < form_.windows.size(); ++i) {
        const Window& w = form_.windows.at(i);
        // A round-the-clock window has no times to edit, so it gets a banner with a close button
        // that stays enabled even when it is the only window.
        if (isRoundTheClock(w)) {
            auto* box = new QFrame(windowsBox_);
            box->setObjectName(QStringLiteral("window%1").arg(i));
            // The selector names this very frame. QLabel is itself a QFrame, so a bare QFrame rule
            // would also reach the text inside.
            box->setStyleSheet(QStringLiteral("QFrame#%1 { background: #e0f2f1; border: 1px solid %2; border-radius: 10px; }")
                                   .arg(box->objectName(), kTeal.name()));
            auto* l = new QHBoxLayout(box);
            auto* text = new QLabel(kRoundTheClockText, box);
            text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; border: none;").arg(kTeal.name()));
            l->addWidget(text, 1);
            auto* close = new QPushButton(box);
            close->setIcon(MaterialIcons::icon(u"close", kRed, 18));
            close->setObjectName(QStringLiteral("window%1Remove").arg(i));
            close->setToolTip(QStringLiteral("Remove round the clock"));
            close->setAccessibleName(close->toolTip());
            close->setProperty("variant", QStringLiteral("text"));
            connect(close, &QPushButton::clicked, this, [this, i] {
                form_.removeWindow(i);
                buildWindows();
            });
            l->addWidget(close);
            windowsLayout_->addWidget(box);
            continue;
        }
        auto* row = new ResponsiveRow(windowsBox_);
        row->setObjectName(QStringLiteral("window%1").arg(i));
        row->add(timeCell(i, true), 2);
        row->add(timeCell(i, false), 2);
        auto* remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("window%1Remove").arg(i));
        remove->setToolTip(QStringLiteral("Remove this shift"));
        remove->setAccessibleName(remove->toolTip());
        remove->setProperty("variant", QStringLiteral("text"));
        remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: #bdbdbd; }").arg(kRed.name()));
        // The last ordinary window cannot be removed from here, so at least one row with times
        // remains.
        remove->setEnabled(form_.windows.size() > 1);
        connect(remove, &QPushButton::clicked, this, [this, i] {
            form_.removeWindow(i);
            buildWindows();
        });
        row->add(remove, 1);
        windowsLayout_->addWidget(row);
    }
    if (!focusName.isEmpty()) {
        // Removing the middle of three windows moves the focus to the Remove button of the row now
        // numbered 1. Removing one of two leaves a single row whose button is disabled or a name
        // that no longer exists, so the focus goes to the add button instead of getting lost.
        if (auto* again = windowsBox_->findChild<QWidget*>(focusName); again && again->isEnabled()) again->setFocus();
        else addWindow_->setFocus();
    }
    // The Tab order follows the rows as they now stand.
    QWidget* previous = specialization_;
    auto chain = [&previous](QWidget* w) {
        if (!w) return;
        QWidget::setTabOrder(previous, w);
        previous = w;
    };
    chain(roundTheClock_);
    for (QPushButton* p : presets_) chain(p);
    // Children are found row by row in the order they were added, so an ordinary row gives Start,
    // End and Remove.
    for (QPushButton* b : windowsBox_->findChildren<QPushButton*>()) chain(b);
    chain(addWindow_);
    chain(online_);
    chain(cancel_);
    chain(submit_);
}

// Copies the text fields into form_ for checkForm(). Staff doctor, stream, windows and the online
// flag are left out because their handlers have already stored them.
void DoctorProfileFormDialog::readFields() {
    form_.name = name_->text();
    if (!form_.editing() || form_.qualificationMissing) form_.qualification = qualification_->text();
    form_.experience = experience_->text();
    form_.fee = fee_->text();
    form_.languages = languages_->text();
    form_.specialization = specialization_->text();
    // Registration is read only while creating, so form_ keeps the values loaded from an existing
    // profile.
    if (!form_.editing()) {
        form_.registrationNumber = regNumber_->text();
        form_.registrationCouncil = regCouncil_->text();
        form_.registrationState = regState_->text();
    }
}

// Lets the user choose a new time for one end of a window. Cancelling leaves the window as it was.
QCoro::Task<void> DoctorProfileFormDialog::pickTime(int windowIndex, bool start) {
    QPointer<DoctorProfileFormDialog> self(this);
    if (windowIndex < 0 || windowIndex >= form_.windows.size()) co_return;
    const QString key = start ? QStringLiteral("start") : QStringLiteral("end");
    const QString text = form_.windows.at(windowIndex).value(key, start ? QStringLiteral("10:00") : QStringLiteral("13:00"));
    QPointer<ShiftTimeDialog> dialog = new ShiftTimeDialog(start ? QStringLiteral("Start") : QStringLiteral("End"), minutesOf(text), this);
    const int result = co_await openDialog(dialog);
    // Either dialog may have been destroyed during the wait; past this point both pointers can be
    // used.
    if (!self || !dialog) co_return;
    // Read before the dialog is given up for deletion.
    const QString picked = dialog->timeText();
    dialog->deleteLater();
    // The list may have become shorter while the picker was open, so the row number is checked a
    // second time before it is used.
    if (result != QDialog::Accepted || windowIndex >= form_.windows.size()) co_return;
    form_.windows[windowIndex].insert(key, picked);
    buildWindows();
    // The rebuild replaced the cell that was clicked, so its successor is looked up by name and
    // focused.
    if (auto* cell = windowsBox_->findChild<QWidget*>(QStringLiteral("window%1%2").arg(windowIndex).arg(start ? QStringLiteral("Start") : QStringLiteral("End")))) {
        cell->setFocus();
    }
}

// Runs the file picker and then the cropper; leaving either one keeps the earlier photo. Nothing
// is sent here: the cropped bytes wait in photoBytes_ until save() has a profile id to upload them
// to.
QCoro::Task<void> DoctorProfileFormDialog::pickPhoto() {
    QPointer<DoctorProfileFormDialog> self(this);
    const QList<PickedFile> picked =
        co_await files_.pickFiles(this, QStringLiteral("Choose doctor photo"),
                                  {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, false);
    if (!self || picked.isEmpty()) co_return;
    const std::optional<QByteArray> cropped =
        co_await ImageCropperDialog::crop(this, picked.first().bytes, QStringLiteral("Adjust & Crop Doctor Photo"));
    if (!self || !cropped) co_return;
    // Name and bytes are set together because save() needs both: the upload's media type is worked
    // out from the file name.
    photoName_ = picked.first().name;
    photoBytes_ = *cropped;
    // 116 is twice the label's 58, and the pixel ratio of 2 below makes the picture fill the label
    // at double density.
    if (auto image = RemoteImageLoader::decode(*cropped, QSize(116, 116))) {
        QPixmap pm(QPixmap::fromImage(*image).scaled(116, 116, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        pm.setDevicePixelRatio(2.0);
        picked_->setPixmap(pm);
    }
    picked_->show();
    stored_->hide();
    photoButton_->setFocus();
}

// Cancel, Escape and the window's close button all arrive here. While a save is running they do
// nothing, so the form stays to show the result.
void DoctorProfileFormDialog::reject() {
    if (saving_) return;
    QDialog::reject();
}

// Checks the form, creates or updates the profile, then uploads a chosen photo. The dialog closes
// when all of that succeeds, or when a create was accepted without a usable reply; after any other
// failure it stays open with its contents for another try.
QCoro::Task<void> DoctorProfileFormDialog::save() {
    // The flag is set below before the first wait, so a second press during a save ends here and
    // sends nothing.
    if (saving_) co_return;
    QPointer<DoctorProfileFormDialog> self(this);
    readFields();
    // Gives either a refusal to show or the body to send. A refusal returns before the form is
    // marked busy, so there is nothing to undo.
    const FormOutcome checked = checkForm(form_);
    if (checked.refusal) {
        MessageBar::showError(this, *checked.refusal);
        co_return;
    }
    saving_ = true;
    submit_->setBusy(true);
    cancel_->setEnabled(false);
    // Noted now because form_.profileId is filled in further down, after which editing() no longer
    // tells how this save began.
    const bool creating = !form_.editing();
    // The lambda captures nothing and takes its arguments by value, so they live in the
    // coroutine's own frame and the request does not depend on the dialog still existing.
    auto outcome = co_await attempt([](OnlineDoctorsRepository repository, QString clinicId, ProfileForm form,
                                       Json body) -> QCoro::Task<QString> {
        if (!form.editing()) {
            const Json reply = co_await repository.createDoctorProfile(clinicId, body);
            co_return json::text(json::at(reply, "id"));
        }
        co_await repository.updateDoctorProfile(clinicId, *form.profileId, body);
        // An update returns the id it already had, so the code below handles both cases alike.
        co_return *form.profileId;
    }(repository_, clinicId_, form_, checked.body));
    if (!self) co_return;
    // Applies to creating only. An update can be sent again without making a second profile, so
    // there the same error goes through the ordinary failure branch.
    if (!outcome.ok() && creating && AcceptedReplyError::is(outcome.error)) {
        // The profile exists but its id is unknown: another Create would make a second one, so
        // the form closes and the list is read again; a photo chosen here is added by editing it.
        saving_ = false;
        created_ = everCreated_ = true;
        // The message needs a window that stays open, since this dialog closes first. Without a
        // parent there is none and no message is shown.
        QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        Q_EMIT profileStored();
        accept();
        if (photoBytes_ && over) MessageBar::showError(over, QString::fromLatin1(AcceptedReplyError::kText));
        co_return;
    }
    // Ordinary failure: the flag, the busy state and Cancel are all restored, since otherwise the
    // form could be neither sent again nor closed.
    if (!outcome.ok()) {
        saving_ = false;
        submit_->setBusy(false);
        cancel_->setEnabled(true);
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    const QString id = *outcome.value;
    if (creating) {
        // Remembers that this dialog made the profile, even if the save that finally closes it is
        // an update after a refused photo.
        everCreated_ = true;
        // A second press must update this profile, not make another.
        if (!id.isEmpty()) {
            form_.profileId = id;
            // Keeps the qualification field open for later saves if the profile was stored without
            // one; spaces alone count as missing.
            form_.qualificationMissing = form_.qualification.trimmed().isEmpty();
        }
    }
    // The upload is addressed by profile id, so it has to come after the profile is stored and is
    // skipped when the id is empty.
    if (photoBytes_ && !id.isEmpty()) {
        auto upload = co_await attempt(
            repository_.uploadDoctorPhoto(clinicId_, id, *photoBytes_, *photoName_, photoMediaType(*photoName_)));
        if (!self) co_return;
        if (!upload.ok()) {
            saving_ = false;
            submit_->setBusy(false);
            cancel_->setEnabled(true);
            // The profile is stored even though its photo was refused. After a create, the form
            // now switches to Edit, and the next press updates the profile and sends the same
            // photo again.
            syncMode();
            // Listeners are told now because the profile has already been stored, and the user may
            // still cancel the form.
            Q_EMIT profileStored();
            MessageBar::showError(this, QStringLiteral("Error: ") + errorText(upload.error));
            co_return;
        }
    }
    saving_ = false;
    // Takes the remembered flag, not creating: a create whose photo failed, followed by a
    // successful second press, still counts as created.
    created_ = everCreated_;
    Q_EMIT profileStored();
    accept();
}
