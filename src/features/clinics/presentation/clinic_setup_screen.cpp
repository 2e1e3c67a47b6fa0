/*
 * The constructor builds the whole form once, and ClinicProvider then decides which part of it is
 * on screen. syncWithProvider() runs at the end of construction and again on every changed signal,
 * switching between the input fields with their submit button and a row with a retry and a
 * sign-out button. A submission passes through fields(), validate() and showErrors(), and only a
 * form without errors reaches bodyFor() and createClinicFull(). Loading state and server errors
 * are not copied here but read from the provider at each sync. Validation and body building are
 * static and work on plain Fields values, so they need no widgets.
 */
#include "features/clinics/presentation/clinic_setup_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_button.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/clinics/presentation/clinic_provider.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kCardMaxWidth = 560;

// Reloads the signed-in user, whose roles in the new clinic the dashboard reads.
QCoro::Task<void> refreshRoles(AuthProvider* auth) { co_await auth->refreshCurrentUser(); }

// The theme colour is resolved to text here, once per label, when the style sheet is put together.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("labelLarge"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurface)));
    return label;
}

// The label starts hidden and empty; setFieldError() is what fills and shows it.
QLabel* errorLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // With automatic format detection, a message that looks like markup would be rendered as rich
    // text; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("bodySmall"));
    label->setStyleSheet(QStringLiteral("color: %1; padding-left: 4px;")
                             .arg(AppTheme::cssColor(AppTheme::current().colors.error)));
    label->hide();
    return label;
}

// A caption, the input and its message, stacked.
QVBoxLayout* fieldBlock(const QString& captionText, QWidget* input, QLabel* error, QWidget* parent) {
    // The layout has no parent yet. It gets one when the caller adds it to another layout, while
    // the widgets in it belong to the given parent from the start.
    auto* block = new QVBoxLayout();
    block->setSpacing(6);
    block->addWidget(caption(captionText, parent));
    block->addWidget(input);
    // A hidden widget takes no room in a box layout, so the block grows only while a message is
    // shown.
    block->addWidget(error);
    return block;
}

QLineEdit* lineEdit(QWidget* parent, const QString& objectName, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// One call both raises and clears an error: nullopt resets the style property, empties the label
// and hides it.
void setFieldError(QWidget* field, QLabel* label, const std::optional<QString>& message) {
    AppTheme::setStyleProperty(field, "error", message.has_value());
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

}  // namespace

// The value is what goes into the request body, the label only what the user reads. The first
// entry matches the default of Fields::clinicType and is the one the combo box starts on.
const QList<ClinicSetupScreen::ClinicTypeOption>& ClinicSetupScreen::clinicTypes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ClinicTypeOption> types = {
        {QStringLiteral("individual"), QStringLiteral("Individual practice")},
        {QStringLiteral("multi_doctor"), QStringLiteral("Multi-doctor clinic")},
        {QStringLiteral("home_based"), QStringLiteral("Home-based practice")},
        {QStringLiteral("hospital"), QStringLiteral("Hospital / clinic")},
    };
    return types;
}

// These texts are both shown and sent, since fields() reads the current text of the box. The list
// has to contain defaultState(), or the constructor could not preselect it.
const QStringList& ClinicSetupScreen::states() {
    static const QStringList list = {
        QStringLiteral("Andhra Pradesh"), QStringLiteral("Telangana"),     QStringLiteral("Karnataka"),
        QStringLiteral("Tamil Nadu"),     QStringLiteral("Kerala"),        QStringLiteral("Maharashtra"),
        QStringLiteral("Gujarat"),        QStringLiteral("Rajasthan"),     QStringLiteral("Uttar Pradesh"),
        QStringLiteral("Madhya Pradesh"), QStringLiteral("Bihar"),         QStringLiteral("West Bengal"),
        QStringLiteral("Delhi"),          QStringLiteral("Punjab"),        QStringLiteral("Haryana"),
        QStringLiteral("Odisha"),         QStringLiteral("Assam"),         QStringLiteral("Other"),
    };
    return list;
}

// Checks every field and collects all the errors instead of stopping at the first. Name, address
// and city count as missing when they hold only spaces. Type and state are not checked because
// bodyFor() puts a default in place of a blank one.
ClinicSetupScreen::FieldErrors ClinicSetupScreen::validate(const Fields& f) {
    FieldErrors e;
    const QString required = QStringLiteral("Required");
    if (f.name.trimmed().isEmpty()) e.name = required;
    // An empty email fails this test too, having no @ in it.
    if (!f.email.contains(QLatin1Char('@'))) e.email = QStringLiteral("Enter a valid email");
    // Length is all that is tested here, as with the PIN code below; the validators on the two
    // inputs keep other characters than digits out. Typing 98765 gives a size of 5 and therefore
    // the message.
    if (f.phone.size() != 10) e.phone = QStringLiteral("Enter a 10-digit number");
    if (f.address.trimmed().isEmpty()) e.address = required;
    if (f.city.trimmed().isEmpty()) e.city = required;
    if (f.pinCode.size() != 6) e.pinCode = QStringLiteral("6 digits");
    return e;
}

Json ClinicSetupScreen::bodyFor(const Fields& f) {
    Json body = Json::object();
    body["name"] = json::toStd(f.name.trimmed());
    body["email"] = json::toStd(f.email.trimmed());
    body["phone_number"] = json::toStd(f.phone.trimmed());
    body["address"] = json::toStd(f.address.trimmed());
    body["city"] = json::toStd(f.city.trimmed());
    body["pin_code"] = json::toStd(f.pinCode.trimmed());
    // A blank type is sent as "individual" and, in the next line, a blank state as the default
    // state, so neither key goes out with an empty text.
    body["clinic_type"] = json::toStd(f.clinicType.trimmed().isEmpty() ? QStringLiteral("individual") : f.clinicType.trimmed());
    body["state"] = json::toStd(f.state.trimmed().isEmpty() ? defaultState() : f.state.trimmed());
    return body;
}

// The provider and the auth object are kept as references, so both must outlive the screen.
ClinicSetupScreen::ClinicSetupScreen(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      clinics_(services.get<ClinicProvider>()),
      auth_(services.get<AuthProvider>()) {
    setObjectName(QStringLiteral("clinicSetupScreen"));
    // A subclass of QWidget does not paint the background from its style sheet unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    // The class name as selector limits the colour to the screen itself; a bare declaration would
    // be passed on to the child widgets.
    setStyleSheet(QStringLiteral("ClinicSetupScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppBar(QStringLiteral("Set up your clinic"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("clinicSetupScroll"));
    // Lets the content follow the width of the viewport; otherwise it would keep its own size
    // whatever the window does.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area from being a stop of its own when the user tabs through the form.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The selector reaches the viewport and the content widget, which lets the screen's background
    // show through. The card lies one level deeper and is not matched.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    page->addWidget(scroll, 1);

    auto* content = new CenteredColumn(kCardMaxWidth, 16, 28, 32);
    // The content was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(content);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("clinicSetupCard"));
    card->setProperty("card", true);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(28, 28, 28, 28);
    form->setSpacing(18);
    content->column()->addWidget(card);
    // The stretch takes up the spare height, so on a tall window the card stays at the top instead
    // of being pulled apart.
    content->column()->addStretch(1);

    // Header: the icon, the heading and the note.
    auto* header = new QHBoxLayout();
    header->setSpacing(16);
    auto* badge = new QLabel(card);
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::pixmap(u"location_city", c.primary, 26, 2.0));
    badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 14px;").arg(AppTheme::cssColor(c.primaryContainer)));
    // Holds the icon level with the heading when the note beside it wraps onto more lines.
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout();
    headerText->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Clinic account details"), card);
    heading->setObjectName(QStringLiteral("clinicSetupHeading"));
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    headerText->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("Clinic setup is kept separate from the doctor profile. Add or edit doctor "
                                           "professional details later from Doctor Profiles."),
                            card);
    note->setWordWrap(true);
    note->setProperty("textStyle", QStringLiteral("bodyMedium"));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    headerText->addWidget(note);
    header->addLayout(headerText, 1);
    form->addLayout(header);

    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    form->addWidget(divider);

    // The fields: offered only once the clinic list is known to hold no clinic.
    fieldsBox_ = new QWidget(card);
    fieldsBox_->setObjectName(QStringLiteral("clinicSetupFields"));
    auto* fields = new QVBoxLayout(fieldsBox_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(18);
    form->addWidget(fieldsBox_);

    name_ = lineEdit(fieldsBox_, QStringLiteral("clinicName"), QStringLiteral("e.g. Sunrise Homoeopathy Clinic"));
    nameError_ = errorLabel(fieldsBox_, QStringLiteral("clinicNameError"));
    fields->addLayout(fieldBlock(QStringLiteral("Clinic name *"), name_, nameError_, fieldsBox_));

    type_ = new QComboBox(fieldsBox_);
    type_->setObjectName(QStringLiteral("clinicType"));
    // The value travels as item data and comes back through currentData() in fields(), so a label
    // can be reworded without changing the request.
    for (const ClinicTypeOption& option : clinicTypes()) type_->addItem(option.label, option.value);
    // No pointer to this message label is kept, as validate() has no error for the type. It only
    // fills the third place of the block, as does the one for the state.
    fields->addLayout(fieldBlock(QStringLiteral("Clinic type *"), type_, errorLabel(fieldsBox_, {}), fieldsBox_));

    email_ = lineEdit(fieldsBox_, QStringLiteral("clinicEmail"), QStringLiteral("clinic@example.com"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    emailError_ = errorLabel(fieldsBox_, QStringLiteral("clinicEmailError"));
    fields->addLayout(fieldBlock(QStringLiteral("Clinic email *"), email_, emailError_, fieldsBox_));

    phone_ = lineEdit(fieldsBox_, QStringLiteral("clinicPhone"), QStringLiteral("10-digit mobile number"));
    phone_->setMaxLength(10);
    // The pattern accepts every length up to ten, the empty text included. QLineEdit holds back
    // returnPressed while its input is not acceptable, so an exact length here would silence it on
    // a short number; validate() reports the length instead.
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), phone_));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneError_ = errorLabel(fieldsBox_, QStringLiteral("clinicPhoneError"));
    fields->addLayout(fieldBlock(QStringLiteral("Contact number *"), phone_, phoneError_, fieldsBox_));

    address_ = new QPlainTextEdit(fieldsBox_);
    address_->setObjectName(QStringLiteral("clinicAddress"));
    address_->setPlaceholderText(QStringLiteral("Building, street and area"));
    // Without this, Tab would insert a tab character and the keyboard could not move on to the
    // city.
    address_->setTabChangesFocus(true);
    {
        const int line = address_->fontMetrics().lineSpacing();
        // Room for two lines of text plus a fixed allowance: with a line spacing of 20 the height
        // is 40 + 32 + 10 = 82 pixels.
        address_->setFixedHeight(2 * line + 2 * 16 + 10);
    }
    addressError_ = errorLabel(fieldsBox_, QStringLiteral("clinicAddressError"));
    fields->addLayout(fieldBlock(QStringLiteral("Address *"), address_, addressError_, fieldsBox_));

    auto* cityRow = new QHBoxLayout();
    cityRow->setSpacing(16);
    city_ = lineEdit(fieldsBox_, QStringLiteral("clinicCity"), QStringLiteral("City"));
    cityError_ = errorLabel(fieldsBox_, QStringLiteral("clinicCityError"));
    auto* cityBlock = fieldBlock(QStringLiteral("City *"), city_, cityError_, fieldsBox_);
    pinCode_ = lineEdit(fieldsBox_, QStringLiteral("clinicPinCode"), QStringLiteral("6 digits"));
    pinCode_->setMaxLength(6);
    pinCode_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), pinCode_));
    pinCode_->setInputMethodHints(Qt::ImhDigitsOnly);
    pinCodeError_ = errorLabel(fieldsBox_, QStringLiteral("clinicPinCodeError"));
    auto* pinBlock = fieldBlock(QStringLiteral("PIN code *"), pinCode_, pinCodeError_, fieldsBox_);
    // Both blocks get the height of the taller one. The stretches collect the difference at the
    // bottom, so a message under one field does not move the caption or the input of the other.
    cityBlock->addStretch(1);
    pinBlock->addStretch(1);
    // City and PIN code share the width 3 to 2: a row of 516 pixels, less the gap of 16, gives
    // about 300 and 200.
    cityRow->addLayout(cityBlock, 3);
    cityRow->addLayout(pinBlock, 2);
    fields->addLayout(cityRow);

    state_ = new QComboBox(fieldsBox_);
    state_->setObjectName(QStringLiteral("clinicState"));
    state_->addItems(states());
    // Has to come after addItems(), because a box that is not editable ignores a text it has no
    // item for. Without it the first state in the list would be selected.
    state_->setCurrentText(defaultState());
    state_->setMaxVisibleItems(10);
    fields->addLayout(fieldBlock(QStringLiteral("State"), state_, errorLabel(fieldsBox_, {}), fieldsBox_));

    // A child of the card and not of fieldsBox_, so that a failed load can still be explained
    // while the fields are hidden.
    providerError_ = new QLabel(card);
    providerError_->setObjectName(QStringLiteral("clinicSetupError"));
    providerError_->setTextFormat(Qt::PlainText);
    providerError_->setWordWrap(true);
    providerError_->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 10px; padding: 10px 12px;")
                                      .arg(AppTheme::cssColor(c.error), AppTheme::cssColor(AppTheme::withOpacity(c.error, 0.08))));
    providerError_->hide();
    form->addWidget(providerError_);

    submit_ = new ProgressButton(QStringLiteral("Create clinic"), card);
    submit_->setObjectName(QStringLiteral("createClinicButton"));
    submit_->setBusyText(QStringLiteral("Creating clinic…"));
    submit_->setIdleIcon(MaterialIcons::icon(u"check_circle", c.onPrimary, 18));
    submit_->setRingColor(c.onPrimary);
    submit_->setMinimumHeight(52);
    // While busy the button keeps its colour; only the ring and the words change.
    submit_->setStyleSheet(QStringLiteral("QPushButton[busy=\"true\"]:disabled { background-color: %1; color: %2; }")
                               .arg(AppTheme::cssColor(c.primary), AppTheme::cssColor(c.onPrimary)));
    form->addSpacing(4);
    form->addWidget(submit_);

    // When the clinic list could not be loaded nothing says that the user has no clinic: the way
    // out is another try or signing out, never a second clinic made by mistake.
    loadFailure_ = new QWidget(card);
    loadFailure_->setObjectName(QStringLiteral("clinicListFailure"));
    auto* failureRow = new QHBoxLayout(loadFailure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->setSpacing(12);
    retry_ = new QPushButton(QStringLiteral("Try Again"), loadFailure_);
    retry_->setObjectName(QStringLiteral("clinicListRetry"));
    retry_->setProperty("variant", QStringLiteral("filled"));
    retry_->setMinimumHeight(48);
    signOut_ = new QPushButton(QStringLiteral("Sign out"), loadFailure_);
    signOut_->setObjectName(QStringLiteral("clinicSetupSignOut"));
    signOut_->setProperty("variant", QStringLiteral("outlined"));
    signOut_->setMinimumHeight(48);
    failureRow->addWidget(retry_, 1);
    failureRow->addWidget(signOut_, 1);
    form->addWidget(loadFailure_);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // A click that arrives while a load or a creation is running is dropped, so requests do
        // not overlap.
        if (!clinics_.isLoading()) fireAndForget(clinics_.loadClinics());
    });
    connect(signOut_, &QPushButton::clicked, this, [this] {
        // Disabled before the logout starts, so a second click cannot start another one.
        signOut_->setEnabled(false);
        fireAndForget(auth_.logout());
    });

    connect(submit_, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    // Return in a one-line field creates the clinic; in the address it starts the second line.
    FormKeys::returnRuns(this, submit_, {name_, email_, phone_, city_, pinCode_});
    // The fields and the two failure buttons are in one chain although they are not shown
    // together; focus passes over hidden widgets.
    FormKeys::tabOrder({name_, type_, email_, phone_, address_, city_, pinCode_, state_, submit_, retry_, signOut_});
    connect(&clinics_, &ClinicProvider::changed, this, &ClinicSetupScreen::syncWithProvider);
    // Changes made before the connection sent no signal here, so the present state is fetched once
    // by hand. Every widget the sync touches must exist by now.
    syncWithProvider();
    // The target is chosen once, from the state at construction: the name field if the form is
    // offered, otherwise the retry button.
    FormKeys::focusOnShow(this, clinics_.hasLoadedList() ? static_cast<QWidget*>(name_) : retry_);
}

// Returns the texts as typed; trimming is left to bodyFor(). The type is the item's value, so
// choosing "Hospital / clinic" yields "hospital".
ClinicSetupScreen::Fields ClinicSetupScreen::fields() const {
    Fields f;
    f.name = name_->text();
    f.clinicType = type_->currentData().toString();
    f.email = email_->text();
    f.phone = phone_->text();
    f.address = address_->toPlainText();
    f.city = city_->text();
    f.pinCode = pinCode_->text();
    f.state = state_->currentText();
    return f;
}

// Goes through the fields without an error as well, which removes the marks left by an earlier
// attempt.
void ClinicSetupScreen::showErrors(const FieldErrors& e) {
    setFieldError(name_, nameError_, e.name);
    setFieldError(email_, emailError_, e.email);
    setFieldError(phone_, phoneError_, e.phone);
    setFieldError(address_, addressError_, e.address);
    setFieldError(city_, cityError_, e.city);
    setFieldError(pinCode_, pinCodeError_, e.pinCode);
}

// The form appears only after a successful load. Until then, also while the first load is still
// running, the failure row is shown, with its retry button disabled as long as something is
// loading.
void ClinicSetupScreen::syncWithProvider() {
    const bool offerCreation = clinics_.hasLoadedList();
    fieldsBox_->setVisible(offerCreation);
    submit_->setVisible(offerCreation);
    loadFailure_->setVisible(!offerCreation);
    retry_->setEnabled(!clinics_.isLoading());
    // isLoading() covers list loads as well as creations, so the button is also busy while the
    // list is loaded again.
    submit_->setBusy(clinics_.isLoading());
    const auto& error = clinics_.error();
    providerError_->setText(error.value_or(QString()));
    providerError_->setVisible(error.has_value());
}

// The result of the creation is not examined: a refusal sets the provider's error(), which
// syncWithProvider() displays. Nothing after the co_await touches the screen, which may be gone by
// then.
QCoro::Task<void> ClinicSetupScreen::submit() {
    const Fields f = fields();
    const FieldErrors errors = validate(f);
    showErrors(errors);
    if (!errors.ok()) {
        // The first field to correct, in the order of the form.
        const std::pair<const std::optional<QString>*, QWidget*> order[] = {
            {&errors.name, name_}, {&errors.email, email_}, {&errors.phone, phone_},
            {&errors.address, address_}, {&errors.city, city_}, {&errors.pinCode, pinCode_}};
        // Only the first error takes the focus: with the email and the city both wrong, the cursor
        // goes to the email. The pointers refer to the local errors, which outlives the loop.
        for (const auto& [error, field] : order) {
            if (error->has_value()) {
                FormKeys::focusNow(field);
                break;
            }
        }
        co_return;
    }
    // Asked again at the moment of submission, so that no creation starts beside a running request
    // or before the list is known.
    if (clinics_.isLoading() || !clinics_.hasLoadedList()) co_return;
    // The local pointer lets the lambda capture auth instead of this. It calls refreshRoles(),
    // whose coroutine frame holds its own copy of the pointer; a lambda that was itself a
    // coroutine would reach its captures through the closure object, which has to stay alive
    // across each suspension.
    AuthProvider* auth = &auth_;
    // The roles are refreshed inside the creation, before the new clinic is selected: the
    // dashboard that replaces this screen then shows the right tools from its first frame, and
    // the refresh does not depend on this screen still being shown.
    co_await clinics_.createClinicFull(bodyFor(f), [auth] { return refreshRoles(auth); });
}
