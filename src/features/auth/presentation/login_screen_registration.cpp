// The "New Registration" mode of LoginScreen: the profile form, the two verification codes and
// the account creation. The sign-in half and the page frame are in login_screen.cpp.

#include "core/widgets/accessible_names.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/availability_check.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/resend_countdown.h"
#include "core/widgets/uppercase_validator.h"
#include "core/widgets/visibility.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/auth/presentation/indian_states.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/sign_in_widgets.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// QColor's constructor from a 0xAARRGGBB number ignores the alpha byte and gives an opaque colour.
// A translucent tint would need QColor::fromRgba() instead.
const QColor kFieldIcon(0xFF64748B);
const QColor kVerifiedGreen(0xFF16A34A);

// The field belongs to `parent` through Qt's object tree, so callers keep the plain pointer and
// never delete it.
QLineEdit* textField(QWidget* parent, const QString& objectName, const QString& hint, QStringView icon) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    SignInUi::addLeadingIcon(field, icon, kFieldIcon);
    return field;
}

// Leading zeros count as digits: "012345" passes, while "12345" and "12 345" fail. The expression
// is static, so it is compiled once and reused. Callers trim the text first.
bool isSixDigits(const QString& text) {
    static const QRegularExpression kSix(QStringLiteral("^[0-9]{6}$"));
    return kSix.match(text).hasMatch();
}



// The request for a registration code over `channel`; the e-mail code's request names the
// number as well.
Json codeRequest(const char* channel, const QString& phone, const std::optional<QString>& email = std::nullopt) {
    Json body = Json::object();
    // Without an address the "email" key is left out of the body altogether rather than sent
    // empty.
    if (email) body["email"] = json::toStd(*email);
    body["phone_number"] = json::toStd(phone);
    body["channel"] = channel;
    body["purpose"] = "registration";
    return body;
}

// The tinted box above one channel's code field: the channel's icon, a title, where the code
// went, and a tick that refresh() shows once the code is verified.
struct CodeBoxSpec {
    QString boxName;
    QString titleName;
    QString sentToName;
    QString verifiedName;
    // A view owns no characters, so the icon name has to outlive the spec. The specs in this file
    // pass string literals, which live as long as the program.
    QStringView icon;
    QColor iconColor;
    QString title;
    QColor titleColor;
};

// The parts of a built box that refresh() changes later. The pointers do not own anything: the
// labels are children of `frame`, and `frame` is a child of the page it was built for.
struct CodeBox {
    QFrame* frame = nullptr;
    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    QLabel* sentTo = nullptr;
    QLabel* verified = nullptr;
};

// Builds the box as one row: icon, a column with title and destination, then the tick. The caller
// adds `frame` to its own layout and copies the labels it needs into members, because the returned
// struct is a temporary.
CodeBox codeBox(QWidget* parent, const CodeBoxSpec& spec) {
    CodeBox out;
    out.frame = new QFrame(parent);
    out.frame->setObjectName(spec.boxName);
    out.frame->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(out.frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    out.icon = MaterialIcons::label(spec.icon, spec.iconColor, 22, out.frame);
    row->addWidget(out.icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    out.title = SignInUi::plainLabel(spec.title, out.frame, spec.titleName, 14, 700, spec.titleColor);
    texts->addWidget(out.title);
    // Empty at first, since the address and number are not known when the page is built. refresh()
    // writes the text from the form fields.
    out.sentTo = SignInUi::plainLabel(QString(), out.frame, spec.sentToName, 12, 400, QColor(0xFF334155));
    texts->addWidget(out.sentTo);
    // The stretch of 1 gives the texts the spare width, which keeps the tick at the far end of the
    // row.
    row->addLayout(texts, 1);
    out.verified = MaterialIcons::label(u"check_circle", kVerifiedGreen, 22, out.frame);
    out.verified->setObjectName(spec.verifiedName);
    row->addWidget(out.verified, 0, Qt::AlignVCenter);
    return out;
}

OtpCodeField* codeField(QWidget* parent, const QString& objectName, const QString& placeholder) {
    auto* field = new OtpCodeField(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    return field;
}

}  // namespace

// Full years completed on `today`, or nullopt without a valid birth date. The difference of the
// years is one too high until the birthday comes round. Born 15 June 2000: on 14 June 2024 the
// difference is 24, the month is equal and 14 < 15, so the age is 23; a day later it is 24.
// Someone born on 29 February moves up on 1 March in a common year, as 28 < 29 still holds the day
// before.
std::optional<int> LoginScreen::ageOn(const std::optional<QDate>& birth, const QDate& today) {
    if (!birth || !birth->isValid()) return std::nullopt;
    int age = today.year() - birth->year();
    if (today.month() < birth->month() || (today.month() == birth->month() && today.day() < birth->day())) --age;
    return age;
}

QString LoginScreen::regEmail() const { return regEmailField_->text().trimmed().toLower(); }
QString LoginScreen::regPhone() const { return regPhoneField_->text().trimmed(); }
// Index -1 means that nothing is chosen yet; the result is then empty, which
// validateRegistration() reports as a missing state.
QString LoginScreen::regStateText() const {
    return regStateField_->currentIndex() >= 0 ? regStateField_->currentText().trimmed() : QString();
}

// Builds the form on first need; later calls return at once, so the signals below are connected a
// single time. Until this has run, the registration widgets do not exist, and refresh() therefore
// tests registrationForm_ before it touches them.
void LoginScreen::ensureRegistrationForm() {
    if (registrationForm_) return;
    registrationForm_ = buildRegistrationForm(card_);
    // Hidden until refresh() decides, so a form built while the card shows does not flash.
    registrationForm_->hide();
    cardLayout_->addWidget(registrationForm_);
    // These connections need the fields that buildRegistrationForm() has just created, so they
    // cannot move above it. The checks receive the text as typed, without the trimming that
    // regEmail() and regPhone() do, and textChanged also fires when the text is set by code.
    connect(regEmailField_, &QLineEdit::textChanged, emailCheck_, &AvailabilityCheck::setText);
    connect(regPhoneField_, &QLineEdit::textChanged, phoneCheck_, &AvailabilityCheck::setText);
    FormKeys::focusOnShow(regDetails_, regNameField_);
    FormKeys::focusOnShow(regCodes_, regEmailOtpField_);
    // The new widgets were appended to the end of the Tab order.
    chainTabOrder();
}

// Creates both pages of the form together, details and codes, under one heading. refresh() shows
// one of them at a time, chosen by regOtpSent_, so switching pages keeps what was typed on the
// other.
QWidget* LoginScreen::buildRegistrationForm(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("registrationForm"));
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* headingRow = new QHBoxLayout();
    headingRow->setSpacing(10);
    headingRow->addWidget(SignInUi::plainLabel(QStringLiteral("Registration for Online Consultation and Pharmacy"), form,
                                               QStringLiteral("registrationHeading"), 18, 800, QColor(0xFF102A43)),
                          1);
    col->addLayout(headingRow);
    col->addWidget(SignInUi::pill(QStringLiteral("Online Consultation & Pharmacy"), u"medical_services", colors.primary,
                                  QColor(0xFFE7EFFF), form, QStringLiteral("registrationBadge")),
                   0, Qt::AlignLeft);
    col->addWidget(SignInUi::plainLabel(QStringLiteral("Create your account for online doctor consultations and direct medicine "
                                                       "orders. Email verification is mandatory."),
                                        form, QStringLiteral("registrationIntro"), 13, 400, colors.onSurfaceVariant));
    regDetails_ = buildRegistrationDetails(form);
    col->addWidget(regDetails_);
    regCodes_ = buildRegistrationCodes(form);
    col->addWidget(regCodes_);
    return form;
}

// Builds the profile page. Each mandatory input with an error line is registered under a short key
// such as "name" or "dob". validateRegistration() returns the same keys, and refresh() uses them
// to show or hide the error lines, so a key has to be changed in both places.
QWidget* LoginScreen::buildRegistrationDetails(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    auto* details = new QWidget(parent);
    details->setObjectName(QStringLiteral("registrationDetails"));
    auto* col = new QVBoxLayout(details);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);
    const auto gap = [col] { col->addSpacing(8); };

    // Full name.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("Full Name *"), details));
    regNameField_ = textField(details, QStringLiteral("regNameField"), QStringLiteral("Enter your full name"), u"person");
    addTextFieldWithError(col, regNameField_, QStringLiteral("name"), QStringLiteral("Name is required"), QStringLiteral("regNameError"));
    gap();

    // E-mail.
    auto* emailCaption = new QHBoxLayout();
    emailCaption->setSpacing(4);
    emailCaption->addWidget(SignInUi::fieldCaption(QStringLiteral("Email Address * "), details));
    emailCaption->addWidget(SignInUi::plainLabel(QStringLiteral("(Mandatory for OTP)"), details, QStringLiteral("emailMandatoryNote"),
                                                 12, 600, colors.primary, false));
    emailCaption->addStretch(1);
    col->addLayout(emailCaption);
    regEmailField_ = textField(details, QStringLiteral("regEmailField"), QStringLiteral("Enter your email address"), u"mail");
    regEmailField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    addTextFieldWithError(col, regEmailField_, QStringLiteral("email"), QStringLiteral("Valid email is required for verification"),
                          QStringLiteral("regEmailError"));
    gap();

    // Mobile number.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("10-Digit Mobile Number *"), details));
    regPhoneField_ = textField(details, QStringLiteral("regPhoneField"), QStringLiteral("Enter 10-digit mobile number"), u"phone");
    // The validator is parented to the field and goes away with it. It acts while typing; a number
    // that is still too short is caught by the test for exactly 10 characters in
    // validateRegistration().
    regPhoneField_->setValidator(new DigitsOnlyValidator(10, regPhoneField_));
    regPhoneField_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addTextFieldWithError(col, regPhoneField_, QStringLiteral("phone"), QStringLiteral("Valid 10-digit mobile number required"),
                          QStringLiteral("regPhoneError"));
    gap();

    // Gender.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("Gender *"), details));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    genderGroup_ = new QButtonGroup(details);
    genderGroup_->setExclusive(true);
    for (const QString& gender : {QStringLiteral("Female"), QStringLiteral("Male"), QStringLiteral("Other")}) {
        auto* chip = new QPushButton(gender, details);
        // The object names become "genderFemale", "genderMale" and "genderOther".
        chip->setObjectName(QStringLiteral("gender") + gender);
        chip->setProperty("variant", "chip");
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        genderGroup_->addButton(chip);
        chips->addWidget(chip);
        // regGender_ holds the choice, and refresh() sets the chips from it by comparing their
        // text. Listening to clicked rather than toggled matters: setChecked() does not emit
        // clicked, so the refresh cannot call back into this handler.
        connect(chip, &QPushButton::clicked, this, [this, gender] {
            regGender_ = gender;
            refresh();
        });
    }
    chips->addStretch(1);
    col->addLayout(chips);
    gap();

    // Date of birth.
    auto* dobCaption = new QHBoxLayout();
    dobCaption->setSpacing(8);
    dobCaption->addWidget(SignInUi::fieldCaption(QStringLiteral("Date of Birth *"), details));
    ageTag_ = SignInUi::plainLabel(QString(), details, QStringLiteral("ageTag"), 11, 700, {}, false);
    // Drops any style sheet set on the label itself, which leaves its look to the style sheets of
    // its parents and the application.
    ageTag_->setStyleSheet(QString());
    dobCaption->addWidget(ageTag_);
    dobCaption->addStretch(1);
    col->addLayout(dobCaption);
    // A button with its own layout stands in for an input field: the whole box can be clicked, and
    // the keyboard reaches it like any other button. The text inside is a label that refresh()
    // fills.
    dobBox_ = new QPushButton(details);
    dobBox_->setObjectName(QStringLiteral("dobBox"));
    dobBox_->setCursor(Qt::PointingHandCursor);
    auto* dobRow = new QHBoxLayout(dobBox_);
    dobRow->setContentsMargins(12, 0, 12, 0);
    dobRow->setSpacing(10);
    auto* cake = MaterialIcons::label(u"cake", kFieldIcon, 20, dobBox_);
    dobText_ = SignInUi::plainLabel(QString(), dobBox_, QStringLiteral("dobText"), 15, 400, {}, false);
    auto* calendar = MaterialIcons::label(u"calendar_today", colors.primary, 20, dobBox_);
    // The labels lie on top of the button and would otherwise take the mouse events themselves.
    // Being transparent to the mouse, they let a click anywhere in the box reach dobBox_.
    for (QWidget* w : {static_cast<QWidget*>(cake), static_cast<QWidget*>(dobText_), static_cast<QWidget*>(calendar)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    dobRow->addWidget(cake);
    dobRow->addWidget(dobText_, 1);
    dobRow->addWidget(calendar);
    addInputWithError(col, dobBox_, QStringLiteral("dob"), QStringLiteral("Date of birth is required to personalize your health features"),
                      QStringLiteral("regDobError"));
    // pickRegDob() is a coroutine and nobody awaits it here, so an exception that leaves it ends
    // in this handler as a log line.
    connect(dobBox_, &QPushButton::clicked, this,
            [this] { fireAndForget(pickRegDob(), [](std::exception_ptr) { qWarning("The date picker failed."); }); });
    gap();

    // City and state side by side.
    auto* place = new QHBoxLayout();
    place->setSpacing(12);
    auto* cityCol = new QVBoxLayout();
    cityCol->setSpacing(6);
    cityCol->addWidget(SignInUi::fieldCaption(QStringLiteral("City *"), details));
    regCityField_ = textField(details, QStringLiteral("regCityField"), QStringLiteral("Enter city"), u"location_city");
    addTextFieldWithError(cityCol, regCityField_, QStringLiteral("city"), QStringLiteral("City is required"), QStringLiteral("regCityError"));
    // The stretch keeps caption and field at the top when the neighbouring column grows by an
    // error line; the state column does the same.
    cityCol->addStretch(1);
    auto* stateCol = new QVBoxLayout();
    stateCol->setSpacing(6);
    stateCol->addWidget(SignInUi::fieldCaption(QStringLiteral("State *"), details));
    regStateField_ = new QComboBox(details);
    regStateField_->setObjectName(QStringLiteral("regStateField"));
    regStateField_->setPlaceholderText(QStringLiteral("Select State / Union Territory"));
    regStateField_->addItems(kIndianStates());
    // Starts with no state chosen. The placeholder is visible and the user has to make a choice,
    // instead of submitting the first entry of the list by accident.
    regStateField_->setCurrentIndex(-1);
    // The long placeholder and entries must not widen the half-width field; the chosen entry
    // is cut with an ellipsis instead.
    regStateField_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    regStateField_->setMinimumContentsLength(8);
    regStateField_->setMinimumWidth(120);
    // Ignored makes the layout disregard the width hint, so city and state share the row by their
    // equal stretch factors. The minimum width of 120 still applies as the floor.
    regStateField_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* stateList = new QListView(regStateField_);
    stateList->setTextElideMode(Qt::ElideRight);
    stateList->setObjectName(QStringLiteral("regStateList"));
    // The combo box takes ownership of the view. A view of our own is needed to set the elide mode
    // and the object name of the drop-down list.
    regStateField_->setView(stateList);
    auto* mapIcon = MaterialIcons::label(u"map", kFieldIcon, 20, regStateField_);
    // The icon is laid over the combo box at a fixed position, outside any layout. It has to let
    // clicks through, or pressing on it would not open the list.
    mapIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    mapIcon->move(12, 14);
    addInputWithError(stateCol, regStateField_, QStringLiteral("state"), QStringLiteral("State is required"), QStringLiteral("regStateError"));
    stateCol->addStretch(1);
    // Choosing a state clears its error at once, without waiting for the next submit. A change to
    // -1 means no choice and leaves the error as it is.
    connect(regStateField_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) removeFieldError(QStringLiteral("state"));
    });
    place->addLayout(cityCol, 1);
    place->addLayout(stateCol, 1);
    col->addLayout(place);
    gap();

    // Pincode.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("Pincode *"), details));
    regPincodeField_ = textField(details, QStringLiteral("regPincodeField"), QStringLiteral("Enter 6-digit pincode"), u"location_on");
    regPincodeField_->setValidator(new DigitsOnlyValidator(6, regPincodeField_));
    regPincodeField_->setInputMethodHints(Qt::ImhDigitsOnly);
    addTextFieldWithError(col, regPincodeField_, QStringLiteral("pincode"), QStringLiteral("6 digits required"),
                          QStringLiteral("regPincodeError"));
    gap();

    // Password.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("Password (Min. 8 characters) *"), details));
    regPasswordField_ =
        textField(details, QStringLiteral("regPasswordField"), QStringLiteral("Enter password (min. 8 characters)"), u"lock");
    regPasswordField_->setEchoMode(QLineEdit::Password);
    SignInUi::addVisibilityToggle(regPasswordField_, QStringLiteral("regPasswordVisibility"), kFieldIcon);
    addTextFieldWithError(col, regPasswordField_, QStringLiteral("regPassword"), QStringLiteral("Password must be at least 8 characters"),
                          QStringLiteral("regPasswordError"));
    gap();

    // Referral code.
    col->addWidget(SignInUi::fieldCaption(QStringLiteral("Friend's Referral Code (Optional)"), details));
    regReferralField_ =
        textField(details, QStringLiteral("regReferralField"), QStringLiteral("e.g. VL123456 (Get 30 Free Coins)"), u"card_giftcard");
    // The code is optional, so it has no error key and validateRegistration() does not look at it.
    // completePatientRegistration() trims and upper-cases the text again before sending it.
    regReferralField_->setValidator(new UppercaseValidator(regReferralField_));
    regReferralField_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    col->addWidget(regReferralField_);
    col->addSpacing(12);

    regSubmitButton_ = new ProgressButton(QStringLiteral("Submit"), details);
    regSubmitButton_->setObjectName(QStringLiteral("regSubmitButton"));
    regSubmitButton_->setIdleIcon(MaterialIcons::icon(u"check_circle", Qt::white, 18));
    col->addWidget(regSubmitButton_);

    // sendRegistrationOtp() catches failed requests itself and tells the user, so this handler is
    // for whatever else escapes from the coroutine.
    const auto report = [](std::exception_ptr) { qWarning("The registration step could not be handled."); };
    connect(regSubmitButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendRegistrationOtp(), report); });
    // The last two fields submit; the others move on to the next field, as the keyboard's "next"
    // action does.
    FormKeys::returnRuns(details, regSubmitButton_, {regPasswordField_, regReferralField_});
    // Six fields give five links, since the loop stops at i + 1 == 6: name to e-mail, e-mail to
    // phone, phone to city, city to pincode, pincode to password. The date and the state are not
    // line edits and are passed over. The cast below is unchecked, so anything added to this list
    // has to be a QLineEdit.
    const QList<QWidget*> order = {regNameField_, regEmailField_, regPhoneField_, regCityField_, regPincodeField_, regPasswordField_};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order.at(i + 1);
        // `next` is also the context object of the connection, so Qt drops the link when that
        // field is destroyed and the captured pointer is not used afterwards.
        connect(static_cast<QLineEdit*>(order.at(i)), &QLineEdit::returnPressed, next,
                [next] { next->setFocus(Qt::TabFocusReason); });
    }
    return details;
}

// Builds the second page, which refresh() shows once regOtpSent_ is set. The widgets whose text,
// icon or state depends on the channel, the countdown or the verification are kept in members for
// refresh(); the rest are left to the Qt parent.
QWidget* LoginScreen::buildRegistrationCodes(QWidget* parent) {
    const AppColors& colors = AppTheme::current().colors;
    auto* codes = new QWidget(parent);
    codes->setObjectName(QStringLiteral("registrationCodes"));
    auto* col = new QVBoxLayout(codes);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(8);

    // E-mail code.
    const CodeBox email = codeBox(codes, {.boxName = QStringLiteral("emailCodeBox"),
                                          .titleName = QStringLiteral("emailCodeTitle"),
                                          .sentToName = QStringLiteral("emailSentTo"),
                                          .verifiedName = QStringLiteral("emailVerifiedIcon"),
                                          .icon = u"mail",
                                          .iconColor = colors.primary,
                                          .title = QStringLiteral("1. Email Verification Code"),
                                          .titleColor = QColor(0xFF173D79)});
    emailSentTo_ = email.sentTo;
    emailVerifiedIcon_ = email.verified;
    col->addWidget(email.frame);
    regEmailOtpField_ = codeField(codes, QStringLiteral("regEmailOtpField"), QStringLiteral("Email OTP (6 digits)"));
    addInputWithError(col, regEmailOtpField_, QStringLiteral("regEmailOtp"), QStringLiteral("Enter 6-digit email code"),
                      QStringLiteral("regEmailOtpError"));
    col->addSpacing(6);

    // Mobile code: refresh() gives the box the icon, title and colours of the channel in use.
    const CodeBox mobile = codeBox(codes, {.boxName = QStringLiteral("mobileBox"),
                                           .titleName = QStringLiteral("mobileCodeTitle"),
                                           .sentToName = QStringLiteral("mobileSentTo"),
                                           .verifiedName = QStringLiteral("phoneVerifiedIcon"),
                                           .icon = u"chat",
                                           .iconColor = QColor(0xFF15803D),
                                           .title = QString(),
                                           .titleColor = QColor()});
    mobileBox_ = mobile.frame;
    mobileBoxIcon_ = mobile.icon;
    mobileBoxTitle_ = mobile.title;
    mobileSentTo_ = mobile.sentTo;
    phoneVerifiedIcon_ = mobile.verified;
    col->addWidget(mobile.frame);
    regPhoneOtpField_ = codeField(codes, QStringLiteral("regPhoneOtpField"), QStringLiteral("Mobile / WhatsApp OTP (6 digits)"));
    // Added with an empty icon to reserve the place; refresh() puts in the SMS or chat symbol for
    // the channel in use.
    regPhoneOtpIcon_ = AccessibleNames::addDecoration(regPhoneOtpField_, QIcon());
    addInputWithError(col, regPhoneOtpField_, QStringLiteral("regPhoneOtp"), QStringLiteral("Enter 6-digit phone code"),
                      QStringLiteral("regPhoneOtpError"));

    // Edit, SMS and resend.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    auto* edit = SignInUi::flatButton(QStringLiteral("Edit Details"), "link", codes, QStringLiteral("editDetailsButton"));
    edit->setIcon(MaterialIcons::icon(u"edit", colors.primary, 16));
    actions->addWidget(edit);
    actions->addStretch(1);
    sendSmsButton_ = SignInUi::flatButton(QStringLiteral("Send OTP to mobile"), "link", codes, QStringLiteral("sendSmsButton"));
    sendSmsButton_->setIcon(MaterialIcons::icon(u"sms", colors.primary, 16));
    actions->addWidget(sendSmsButton_);
    regResendButton_ = SignInUi::flatButton(QStringLiteral("Resend OTP"), "link", codes, QStringLiteral("regResendButton"));
    actions->addWidget(regResendButton_);
    col->addLayout(actions);
    col->addSpacing(6);

    verifyCreateButton_ = new ProgressButton(QStringLiteral("Verify & Create Account"), codes);
    verifyCreateButton_->setObjectName(QStringLiteral("verifyCreateButton"));
    verifyCreateButton_->setIdleIcon(MaterialIcons::icon(u"shield", Qt::white, 18));
    col->addWidget(verifyCreateButton_);

    const auto report = [](std::exception_ptr) { qWarning("The registration step could not be handled."); };
    // Going back merely changes the page. The typed details and codes stay, and the verified flags
    // are reset when sendRegistrationOtp() next succeeds. The user therefore returns to the codes
    // page by submitting the details again.
    connect(edit, &QPushButton::clicked, this, [this] {
        regOtpSent_ = false;
        refresh();
    });
    connect(sendSmsButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendPhoneOtpViaSms(), report); });
    // Resending runs the same path as Submit: the details are validated again, availability is
    // looked up again, and new codes go out for both e-mail and phone. To renew the phone code
    // alone there is sendPhoneOtpViaSms().
    connect(regResendButton_, &QPushButton::clicked, this, [this, report] { fireAndForget(sendRegistrationOtp(), report); });
    connect(verifyCreateButton_, &QPushButton::clicked, this,
            [this, report] { fireAndForget(completePatientRegistration(), report); });
    FormKeys::returnRuns(codes, verifyCreateButton_, {regPhoneOtpField_});
    // Submitting the e-mail code moves on to the mobile code, and Return there presses the create
    // button, so both codes can be entered without the mouse.
    connect(regEmailOtpField_, &OtpCodeField::submitted, regPhoneOtpField_,
            [this] { regPhoneOtpField_->setFocus(Qt::TabFocusReason); });
    return codes;
}

// Returns the error keys of the invalid inputs, empty when the form may be sent. The keys follow
// the order of the fields on the page, because sendRegistrationOtp() puts the focus on the first
// one: with city and password missing the result is "city", "regPassword", and the city field gets
// the cursor.
QStringList LoginScreen::validateRegistration() const {
    QStringList keys;
    const QString email = regEmail();
    if (regNameField_->text().trimmed().isEmpty()) keys << QStringLiteral("name");
    // A light test that catches an empty or plainly wrong entry. Whether the address really works
    // is shown by the code sent to it.
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) keys << QStringLiteral("email");
    if (regPhone().size() != 10) keys << QStringLiteral("phone");
    if (!regDob_) keys << QStringLiteral("dob");
    if (regCityField_->text().trimmed().isEmpty()) keys << QStringLiteral("city");
    if (regStateText().isEmpty()) keys << QStringLiteral("state");
    if (!isSixDigits(regPincodeField_->text().trimmed())) keys << QStringLiteral("pincode");
    // The password is measured and later sent exactly as typed. Trimming it here would count
    // something other than what completePatientRegistration() submits.
    if (regPasswordField_->text().size() < 8) keys << QStringLiteral("regPassword");
    return keys;
}

// Runs from the details to the sent codes: validate the form, stop on an address or number known
// to be taken, ask the server about both, then request the e-mail code and the phone code. Submit
// and Resend both start it. After every co_await the screen may be gone, so `self` is tested
// before any member is touched.
QCoro::Task<void> LoginScreen::sendRegistrationOtp() {
    // Two flags guard against a second start: registrationRunning_ covers the availability
    // look-up, busy_ covers the sending of the codes.
    if (busy_ || registrationRunning_) co_return;
    QPointer<LoginScreen> self(this);

    const QStringList invalid = validateRegistration();
    if (!invalid.isEmpty()) {
        // Replaces the whole set, so marks from an earlier attempt disappear from fields that have
        // since been corrected.
        fieldErrors_ = QSet<QString>(invalid.begin(), invalid.end());
        snack(QStringLiteral("Please fill all mandatory profile fields correctly before requesting OTP."), true);
        refresh();
        FormKeys::focusNow(fieldErrorWidgets_.value(invalid.first()).input);
        co_return;
    }

    // Copies for the whole run. Look-up, code requests and messages keep using the same values
    // even if a field is edited while a reply is awaited.
    const QString email = regEmail();
    const QString phone = regPhone();

    // An address or number already known to be taken stops here without a request.
    if (emailCheck_->takenError() || phoneCheck_->takenError()) {
        offerSignIn(emailCheck_->takenError() ? *emailCheck_->takenError() : *phoneCheck_->takenError());
        co_return;
    }
    registrationRunning_ = true;
    // Stays something other than an object if the look-up throws. The is_object() test below then
    // skips both checks and the codes are sent.
    Json availability;
    try {
        availability = co_await codes_.checkAvailability(email, phone);
    } catch (...) {
        // The server decides again when the account is created; a failed look-up does not block.
    }
    if (!self) co_return;
    // Reset before the answer is examined, so that leaving because of a taken address does not
    // lock the Submit button's action.
    registrationRunning_ = false;
    // stopIfTaken() opens the dialog itself, and || stops at the first hit. If both address and
    // number are taken, one dialog appears, about the e-mail.
    const bool taken =
        availability.is_object() &&
        (stopIfTaken(availability, *emailCheck_, "email", QStringLiteral("This email is already in use by an existing account.")) ||
         stopIfTaken(availability, *phoneCheck_, "phone",
                     QStringLiteral("This mobile number is already in use by an existing account.")));
    if (taken) co_return;

    fieldErrors_.clear();
    loginError_.reset();
    // Set together with refresh(), which turns the buttons to their busy or disabled state for the
    // time of the two requests.
    busy_ = true;
    refresh();

    // Built before the first request, so the channel is the one in force when the run began.
    const Json phoneBody = codeRequest(regUseSms_ ? "sms" : "phone", phone);
    Json phoneReply;
    std::exception_ptr failure;
    try {
        // The requests run one after the other. If the e-mail request throws, the phone code is
        // not requested at all; if the second one throws, the e-mail code has already gone out,
        // but the page does not switch.
        co_await codes_.sendCode(codeRequest("email", phone, email));
        phoneReply = co_await codes_.sendCode(phoneBody);
    } catch (...) {
        // The exception is kept rather than handled here, so that success and failure both pass
        // the `self` test below before a member is used.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        regOtpSent_ = true;
        // The server may answer that it used SMS although another channel was requested. Taking
        // that over corrects the box, the message below and the channel of the next resend. A
        // reply without that value leaves the choice alone.
        if (phoneReply.is_object() && json::str(phoneReply, "channel") == QStringLiteral("sms")) regUseSms_ = true;
        // New codes have been requested, possibly for a changed address or number. Old input and
        // old ticks would belong to the previous codes, and a verified flag left set would make
        // completePatientRegistration() skip the check.
        regEmailOtpField_->clear();
        regPhoneOtpField_->clear();
        regEmailVerified_ = false;
        regPhoneVerified_ = false;
        countdown_->start();
        // Both codes are typed next, also after a resend, whose button now waits.
        FormKeys::focusNow(regEmailOtpField_);
        // The server's own message wins; the text below is the fallback when the reply has none.
        // It is read after the channel was corrected, so the fallback names the channel really
        // used.
        QString part = json::text(json::at(phoneReply, "message"));
        if (part.isEmpty()) {
            part = regUseSms_ ? QStringLiteral("SMS code sent to %1.").arg(phone) : QStringLiteral("WhatsApp code sent to %1.").arg(phone);
        }
        snack(QStringLiteral("Verification codes sent! %1 Check email for email code.").arg(part));
    } else {
        snack(errorText(failure), true);
    }
    // Reached after success and failure alike. The flag has to fall before refresh(), which reads
    // it to enable the buttons.
    busy_ = false;
    refresh();
}

// Requests just the phone code again, this time by SMS. The e-mail code, its field and its
// verified flag stay untouched, and neither the other details nor the availability are checked
// again.
QCoro::Task<void> LoginScreen::sendPhoneOtpViaSms() {
    if (busy_) co_return;
    QPointer<LoginScreen> self(this);
    const QString phone = regPhone();
    if (phone.size() != 10) {
        snack(QStringLiteral("Please enter a valid 10-digit mobile number."), true);
        co_return;
    }
    busy_ = true;
    // Switched before the request, so refresh() shows the SMS box and hides this button while the
    // request runs. Later calls of sendRegistrationOtp() then ask for SMS too.
    regUseSms_ = true;
    refresh();
    Json reply;
    std::exception_ptr failure;
    try {
        reply = co_await codes_.sendCode(codeRequest("sms", phone));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // One countdown serves both ways of requesting a code, so sending an SMS also makes the
        // resend button wait.
        countdown_->start();
        FormKeys::focusNow(regPhoneOtpField_);
        const QString message = json::text(json::at(reply, "message"));
        snack(message.isEmpty() ? QStringLiteral("Verification code sent via SMS to %1.").arg(phone) : message);
    } else {
        snack(errorText(failure), true);
    }
    busy_ = false;
    refresh();
}

// Verifies the e-mail code, then the phone code, and creates the account when both are accepted.
// Any refusal ends the run with the message already shown by verifyRegistrationCode(); the next
// press resumes at the first code not yet verified.
QCoro::Task<void> LoginScreen::completePatientRegistration() {
    // completionRunning_ covers the verification requests, during which auth_ may not be loading
    // yet; isLoading() covers the account creation itself. Together they keep a second press from
    // starting a parallel run.
    if (completionRunning_ || auth_.isLoading()) co_return;
    QPointer<LoginScreen> self(this);
    // Read before the first co_await, so the address and number sent with the account are the ones
    // whose codes were verified in this run.
    const QString email = regEmail();
    const QString phone = regPhone();
    const QString emailCode = regEmailOtpField_->code();
    const QString phoneCode = regPhoneOtpField_->code();

    completionRunning_ = true;
    // Cleared on every way out, also when the screen is gone (then it is never read again).
    struct Release {
        // Becomes null when the screen is destroyed, so the destructor below does not write into a
        // deleted object.
        QPointer<LoginScreen> screen;
        ~Release() {
            if (screen) screen->completionRunning_ = false;
        }
    } release{self};

    // Each code is checked once: after a refused mobile code, the next press skips the e-mail.
    const CodeCheck checks[] = {
        {.verified = &LoginScreen::regEmailVerified_,
         .idKey = "email",
         .id = email,
         .code = emailCode,
         .errorKey = QStringLiteral("regEmailOtp"),
         .missingText = QStringLiteral("Please enter the 6-digit verification code sent to your email."),
         .failurePrefix = QStringLiteral("Email verification failed: ")},
        {.verified = &LoginScreen::regPhoneVerified_,
         .idKey = "phone_number",
         .id = phone,
         .code = phoneCode,
         .errorKey = QStringLiteral("regPhoneOtp"),
         .missingText = QStringLiteral("Please enter the 6-digit mobile/WhatsApp verification code."),
         .failurePrefix = QStringLiteral("Phone verification failed: ")},
    };
    // Example: the e-mail code is accepted and regEmailVerified_ becomes true, then the mobile
    // code is refused and the run ends. On the next press the first entry is skipped and the
    // mobile code alone goes to the server.
    for (const CodeCheck& check : checks) {
        if (this->*check.verified) continue;
        const bool verified = co_await verifyRegistrationCode(check);
        // `self` has to be tested first, because the next line writes through `this`.
        if (!self || !verified) co_return;
        this->*check.verified = true;
        // Shows the tick of this code straight away, while the next one is still being checked.
        refresh();
    }

    RegistrationInput input;
    input.phoneNumber = phone;
    input.password = regPasswordField_->text();
    input.fullName = regNameField_->text().trimmed();
    input.city = regCityField_->text().trimmed();
    // The request carries the date as 2000-06-15, unlike the 15/06/2000 that refresh() shows to
    // the user.
    input.dateOfBirth = regDob_ ? regDob_->toString(QStringLiteral("yyyy-MM-dd")) : QString();
    input.email = email;
    input.gender = regGender_;
    // The account takes a single code, the e-mail one by preference. The e-mail field can be empty
    // here if its code was verified on an earlier press and then deleted; the phone code is sent
    // in that case.
    input.otpCode = emailCode.isEmpty() ? phoneCode : emailCode;
    input.pincode = regPincodeField_->text().trimmed();
    input.referralCode = regReferralField_->text().trimmed().toUpper();
    input.state = regStateText();
    const bool created = co_await auth_.registerPatient(input);
    if (!self) co_return;
    // On success the session is signed in and the router replaces this screen.
    if (!created && auth_.error()) snack(*auth_.error(), true);
}

// Checks one code with the server and returns true if it was accepted. It shows its own messages
// but leaves the verified flag to the caller. `check` is taken by value so that the coroutine
// holds its own copy across the request. False also stands for a screen that has gone away, which
// is why the caller tests its own pointer as well.
QCoro::Task<bool> LoginScreen::verifyRegistrationCode(CodeCheck check) {
    QPointer<LoginScreen> self(this);
    QWidget* field = fieldErrorWidgets_.value(check.errorKey).input;
    // An empty or partial code is answered here, without a request. The field is marked through
    // fieldErrors_, and marks on other fields are kept.
    if (check.code.size() != OtpCodeField::kDigits) {
        fieldErrors_.insert(check.errorKey);
        snack(check.missingText, true);
        refresh();
        FormKeys::focusNow(field);
        co_return false;
    }
    Json body = Json::object();
    // The id goes under "email" or "phone_number", depending on the check. The purpose has the
    // same value as in codeRequest(), which asked for the code.
    body[check.idKey] = json::toStd(check.id);
    body["code"] = json::toStd(check.code);
    body["purpose"] = "registration";
    std::exception_ptr failure;
    try {
        co_await codes_.verifyCode(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        // A refusal is reported by message with the prefix of the channel concerned, for example
        // "Email verification failed: " and the error text. The focus returns to that field for
        // another try.
        snack(check.failurePrefix + errorText(failure), true);
        refresh();
        FormKeys::focusNow(field);
        co_return false;
    }
    co_return true;
}

// Reads the answer for one field and returns true if the registration has to stop. The keys are
// formed from `field`: "email" gives "email_available" and "email_error". Anything not reported as
// taken counts as free to go on.
bool LoginScreen::stopIfTaken(const Json& availability, AvailabilityCheck& check, std::string_view field, const QString& fallback) {
    const std::string key(field);
    if (!availabilityReportsTaken(availability, key + "_available")) return false;
    const QString text = json::text(json::at(availability, key + "_error"));
    // Recording the message in the check lets the next attempt with the same entry stop at the
    // takenError() test in sendRegistrationOtp(), before any request. It also has to come before
    // the next line, which reads the message back.
    check.setTakenError(text.isEmpty() ? fallback : text);
    offerSignIn(*check.takenError());
    return true;
}

// Starts the dialog without waiting for it, so a plain function such as stopIfTaken() can call it
// and the registration step ends while the dialog is still open.
void LoginScreen::offerSignIn(const QString& message) {
    fireAndForget(showDuplicateAccountDialog(message), [](std::exception_ptr) {});
}

// Lets the user pick the birth date in a modal calendar and stores it in regDob_. Cancelling
// leaves an earlier choice as it was. The dialog is a child of the screen and may be destroyed
// with it during the wait, hence a guarded pointer for each.
QCoro::Task<void> LoginScreen::pickRegDob() {
    QPointer<LoginScreen> self(this);
    // The same clock as for the age tag in refresh(), so the latest date that can be picked gives
    // an age of 0 and not a negative one.
    const QDate today = clock_.todayIst();
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dobPickerDialog"));
    dialog->setWindowTitle(QStringLiteral("Select Date of Birth"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    layout->addWidget(SignInUi::plainLabel(QStringLiteral("Select Date of Birth"), dialog, QStringLiteral("dobPickerHelp"), 13, 600,
                                           QColor(0xFF52647C)));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("dobCalendar"));
    calendar->setMinimumDate(QDate(1920, 1, 1));
    calendar->setMaximumDate(today);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Opens on the date already chosen, otherwise on 1 January 24 years back: in 2025 that is 1
    // January 2001. This saves paging back from the current month.
    calendar->setSelectedDate(regDob_.value_or(QDate(today.year() - 24, 1, 1)));
    layout->addWidget(calendar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("dobCancelButton"));
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("dobOkButton"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The calendar emits activated on a double-click or on Return over a date, which then counts
    // as OK.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);

    const int result = co_await openDialog(dialog);
    // The calendar is a child of the dialog, so its date may be read only while the dialog still
    // exists. Otherwise the invalid QDate() makes the test below give up.
    const QDate picked = dialog ? calendar->selectedDate() : QDate();
    // The dialog's parent is the screen, so without this a used dialog would stay in memory until
    // the screen closes. It comes before the early return so that cancelling frees it too.
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !picked.isValid()) co_return;
    regDob_ = picked;
    fieldErrors_.remove(QStringLiteral("dob"));
    refresh();
}

// Tells the user that the account exists and offers the way to Sign In. `message` is taken by
// value because the coroutine outlives the call in offerSignIn(), whose reference may no longer be
// valid once the dialog is answered.
QCoro::Task<void> LoginScreen::showDuplicateAccountDialog(QString message) {
    QPointer<LoginScreen> self(this);
    const bool goToLogin = co_await SignInUi::askChoice(
        this, {.objectName = QStringLiteral("duplicateAccountDialog"),
               .icon = u"warning",
               .title = QStringLiteral("Account Already Exists"),
               .titleName = QStringLiteral("duplicateTitle"),
               .message = message,
               .messageName = QStringLiteral("duplicateMessage"),
               .textButton = {QStringLiteral("Go to Log In"), QStringLiteral("goToLoginButton"), true},
               .filledButton = {QStringLiteral("OK"), QStringLiteral("duplicateOkButton"), false}});
    if (!self || !goToLogin) co_return;
    // Sign In with the registration's address (or number) filled in; the forms keep their text.
    const QString email = regEmailField_->text().trimmed();
    // Changes the mode through the flag alone; refresh() below then swaps the forms and the
    // checked tab.
    isRegistration_ = false;
    loginIdField_->setText(email.isEmpty() ? regPhoneField_->text().trimmed() : email);
    refresh();
    // The id is there already; what is left to type is the password.
    FormKeys::focusNow(loginPasswordField_);
}

// Brings the widgets in line with the members, for both modes. Handlers change a member and then
// call this instead of setting widgets themselves, so a new piece of visible state belongs here.
// It can run at any time and as often as needed, since it reads state and does not start requests.
void LoginScreen::refresh() {
    const AppColors& colors = AppTheme::current().colors;
    const bool busy = isBusy();

    // Mode switch and forms.
    signInTab_->setChecked(!isRegistration_);
    registerTab_->setChecked(isRegistration_);
    signInTab_->setEnabled(!busy);
    registerTab_->setEnabled(!busy);
    setShown(loginForm_, !isRegistration_);
    if (registrationForm_) setShown(registrationForm_, isRegistration_);

    // Sign in.
    loginHeading_->setText(loginOtpStep_ ? QStringLiteral("Email Verification") : QStringLiteral("Welcome to Velmora"));
    loginIntro_->setText(loginOtpStep_ ? QStringLiteral("Enter the 6-digit verification code sent to your registered email address.")
                                       : QStringLiteral("Sign in with your Mobile Number or Email and Password."));
    loginBanner_->setMessage(loginError_);
    setShown(passwordStep_, !loginOtpStep_);
    setShown(codeStep_, loginOtpStep_);
    loginMainButton_->setIdleText(loginOtpStep_ ? QStringLiteral("Verify & Sign In") : QStringLiteral("Continue with Email OTP"));
    loginMainButton_->setBusy(busy);
    // Both resend buttons wait for the countdown.
    const int left = countdown_->secondsLeft();
    // Enabled when the countdown has reached 0 and no request is running; the icon is grey while
    // seconds are left. With 30 seconds left the registration button reads "Resend (30s)" and
    // cannot be pressed.
    const auto showResend = [&](QPushButton* button, const QString& text) {
        button->setText(text);
        button->setIcon(MaterialIcons::icon(u"refresh", left == 0 ? colors.primary : QColor(0xFF94A3B8), 16));
        button->setEnabled(left == 0 && !busy_);
    };
    if (resendButton_) showResend(resendButton_, countdown_->label(QStringLiteral("Resend Code"), QStringLiteral("Resend in ")));

    // Registration (only once the form exists).
    if (registrationForm_) {
        // Registration, details.
        setShown(regDetails_, !regOtpSent_);
        setShown(regCodes_, regOtpSent_);
        // In an exclusive group Qt ignores setChecked(false) on the checked button; it loses its
        // mark when another one is checked. The order of the chips therefore does not matter, and
        // with no matching text at the start none is marked.
        for (QAbstractButton* chip : genderGroup_->buttons()) chip->setChecked(chip->text() == regGender_);
        if (regDob_) {
            dobText_->setText(regDob_->toString(QStringLiteral("dd/MM/yyyy")));
            dobText_->setStyleSheet(QStringLiteral("font-size: 15px; color: #0F172A; background: transparent;"));
        } else {
            dobText_->setText(QStringLiteral("Select your date of birth"));
            dobText_->setStyleSheet(QStringLiteral("font-size: 15px; color: #94A3B8; background: transparent;"));
        }
        // Worked out anew on each refresh, so it follows both a new choice and a change of day.
        // Without a date there is no age and the tag is hidden.
        const std::optional<int> age = ageOn(regDob_, clock_.todayIst());
        ageTag_->setText(age ? QStringLiteral("%1 yrs old").arg(*age) : QString());
        setShown(ageTag_, age.has_value());
        // This button follows busy_, which spans the sending of codes. The create button further
        // down follows auth_.isLoading() instead, as the account is created by auth_.
        regSubmitButton_->setBusy(busy_);

        // Registration, codes.
        emailSentTo_->setText(QStringLiteral("Sent to: %1 (Check Spam/Junk)").arg(regEmailField_->text().trimmed()));
        setShown(emailVerifiedIcon_, regEmailVerified_);
        setShown(phoneVerifiedIcon_, regPhoneVerified_);
        const QColor mobileInk = regUseSms_ ? QColor(0xFFC2410C) : QColor(0xFF15803D);
        // The "channel" property lets the style sheet tint the box for each channel. The icon and
        // the title are coloured in code below, with the same ink for both.
        AppTheme::setStyleProperty(mobileBox_, "channel", regUseSms_ ? QStringLiteral("sms") : QStringLiteral("whatsapp"));
        mobileBoxIcon_->setPixmap(MaterialIcons::pixmap(regUseSms_ ? u"sms" : u"chat", mobileInk, 22));
        mobileBoxTitle_->setText(regUseSms_ ? QStringLiteral("2. Mobile (SMS) Verification Code")
                                            : QStringLiteral("2. WhatsApp Verification Code"));
        mobileBoxTitle_->setStyleSheet(
            QStringLiteral("font-size: 14px; font-weight: 700; background: transparent; color: %1;").arg(mobileInk.name()));
        mobileSentTo_->setText((regUseSms_ ? QStringLiteral("Sent via SMS to +91 %1") : QStringLiteral("Sent via WhatsApp to +91 %1"))
                                   .arg(regPhoneField_->text().trimmed()));
        regPhoneOtpIcon_->setIcon(MaterialIcons::icon(regUseSms_ ? u"sms" : u"chat", kFieldIcon, 20));
        // The offer to switch to SMS disappears once SMS is in use; from then on the resend button
        // covers it and says so in its label.
        setShown(sendSmsButton_, !regUseSms_);
        sendSmsButton_->setEnabled(!busy_);
        showResend(regResendButton_, left > 0 ? QStringLiteral("Resend (%1s)").arg(left)
                                              : (regUseSms_ ? QStringLiteral("Resend (SMS)") : QStringLiteral("Resend OTP")));
        verifyCreateButton_->setBusy(auth_.isLoading());
    }

    // Field errors.
    for (auto it = fieldErrorWidgets_.begin(); it != fieldErrorWidgets_.end(); ++it) {
        showFieldError(*it, fieldErrors_.contains(it.key()));
    }
}
