/*
 * Builds the registration form and turns its contents into one create request. The constructor
 * lays out captioned inputs with hidden error labels; a save runs validate(), checks the date of
 * birth, then collects the inputs with fields() and shapes them with bodyFor(). The date is kept
 * in dateOfBirth_, not in a widget, and setDateOfBirth() keeps it and the button text in step. The
 * date picker and the save are coroutines, so each checks after its wait that the screen still
 * exists. A successful save closes the page with true; a failed one leaves the form filled for
 * another try.
 */
#include "features/patients/presentation/add_patient_screen.h"
#include "core/widgets/accessible_names.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_button.h"
#include "features/patients/data/health_choices.h"
#include "features/patients/presentation/patient_provider.h"
#include "features/patients/presentation/record_widgets.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    return RecordWidgets::text(text, QStringLiteral("labelLarge"), parent);
}

// Starts hidden and so takes no room in its layout; validate() or save() sets the text and shows
// it.
QLabel* errorLabel(QWidget* parent, const QString& objectName) {
    QLabel* label = RecordWidgets::coloured({}, QStringLiteral("bodySmall"), AppTheme::current().colors.error, parent, objectName);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QLineEdit* lineEdit(QWidget* parent, const QString& objectName, QStringView icon, bool withIcon = true) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    if (withIcon) AccessibleNames::addDecoration(edit, MaterialIcons::icon(icon, AppTheme::current().colors.onSurfaceVariant, 18));
    return edit;
}

QLineEdit* recordEdit(QWidget* parent, const QString& objectName, QStringView icon) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    AccessibleNames::addDecoration(edit, MaterialIcons::icon(icon, AppTheme::current().colors.onSurfaceVariant, 18));
    return edit;
}

QComboBox* dropDown(QWidget* parent, const QString& objectName, const QStringList& items, int itemPixelSize = 0) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItems(items);
    box->setPlaceholderText(QStringLiteral("Select"));
    // Adding items to an empty combo box selects the first one, so the selection is cleared
    // afterwards. Without this, an untouched box would send its first answer; with it, the
    // placeholder shows and chosen() returns an empty string.
    box->setCurrentIndex(-1);
    if (itemPixelSize > 0) {
        QFont f = box->font();
        f.setPixelSize(itemPixelSize);
        // Only the pop-up list gets the smaller font; the closed box keeps its own.
        box->view()->setFont(f);
    }
    return box;
}

QPlainTextEdit* twoLines(QWidget* parent, const QString& objectName) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(objectName);
    // Tab moves to the next field instead of typing a tab character, so the form's tab order also
    // works from the multi-line boxes.
    edit->setTabChangesFocus(true);
    // Room for two text lines plus 42 pixels of padding and frame: with a line spacing of 20 the
    // box is 40 + 32 + 10 = 82 high. Longer text scrolls inside it.
    edit->setFixedHeight(2 * edit->fontMetrics().lineSpacing() + 2 * 16 + 10);
    return edit;
}

// A caption over an input and its message.
QWidget* block(const QString& captionText, QWidget* input, QWidget* parent, QLabel* error = nullptr, QWidget* extra = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(captionText, box));
    input->setParent(box);
    layout->addWidget(input);
    if (error) {
        error->setParent(box);
        layout->addWidget(error);
    }
    if (extra) {
        extra->setParent(box);
        layout->addWidget(extra);
    }
    // The stretch takes any spare height, so when two blocks of unequal height stand side by side
    // both captions stay at the top, even when one of them shows an error.
    layout->addStretch(1);
    return box;
}

// The stretch factors share out the width left after the 12 pixel gap: 3 and 2 on a 512 wide row
// give about 300 and 200, as far as the widgets' minimum sizes allow. The returned layout has no
// parent until the caller adds it to the column.
QHBoxLayout* pair(QWidget* left, int leftStretch, QWidget* right, int rightStretch) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(left, leftStretch);
    row->addWidget(right, rightStretch);
    return row;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* label = RecordWidgets::coloured(text, QStringLiteral("titleSmall"), AppTheme::current().colors.secondary, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Turns "nothing selected" (index -1) into an empty string, which bodyFor() reads as a key to
// leave out.
QString chosen(const QComboBox* box) { return box->currentIndex() >= 0 ? box->currentText() : QString(); }

}  // namespace

// The words shown are also the words sent, because fields() takes the box's current text.
// Rewording an entry here or in languages() changes the data that reaches the server.
const QStringList& AddPatientScreen::genders() {
    static const QStringList list = {"Male", "Female", "Other", "Prefer not to say"};
    return list;
}

const QStringList& AddPatientScreen::languages() {
    static const QStringList list = {"English", "Hindi",   "Telugu",   "Tamil",   "Kannada", "Malayalam",
                                     "Marathi", "Bengali", "Gujarati", "Punjabi", "Urdu"};
    return list;
}

// Pure function of the fields, with no widget access. Name, phone and address are written even
// when empty, since validate() is what demands them; a missing date of birth leaves its key out.
Json AddPatientScreen::bodyFor(const Fields& f) {
    Json body = Json::object();
    body["full_name"] = json::toStd(f.fullName.trimmed());
    body["phone"] = json::toStd(f.phone.trimmed());
    body["address"] = json::toStd(f.address.trimmed());
    if (f.dateOfBirth) body["date_of_birth"] = json::toStd(f.dateOfBirth->toString(QStringLiteral("yyyy-MM-dd")));
    // For drop-down values, which come from fixed lists and need no trimming.
    const auto chosenKey = [&body](const char* key, const QString& value) {
        if (!value.isEmpty()) body[key] = json::toStd(value);
    };
    // For typed values: outer spaces are cut and a blank text counts as no value, so " 170 " is
    // sent as "170" and "   " sends no key. Height and weight go out as text, not as numbers.
    const auto typedKey = [&body](const char* key, const QString& value) {
        if (!value.trimmed().isEmpty()) body[key] = json::toStd(value.trimmed());
    };
    chosenKey("gender", f.gender);
    chosenKey("preferred_language", f.preferredLanguage);
    typedKey("email", f.email);
    typedKey("emergency_contact", f.emergencyContact);
    typedKey("notes", f.notes);
    typedKey("height", f.height);
    typedKey("weight", f.weight);
    chosenKey("blood_group", f.bloodGroup);
    chosenKey("diabetes", f.diabetes);
    chosenKey("blood_pressure", f.bloodPressure);
    chosenKey("thyroid", f.thyroid);
    chosenKey("cholesterol", f.cholesterol);
    return body;
}

// The year difference counts one too many until the birthday has come round. Born 1990-06-15 and
// asked on 2024-06-14, the difference is 34, the month is equal and 14 < 15, so the age is 33; a
// day later it is 34.
int AddPatientScreen::ageOn(const QDate& birth, const QDate& today) {
    int age = today.year() - birth.year();
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day())) --age;
    return age;
}

QString AddPatientScreen::shownDate(const QDate& birth, const QDate& today) {
    return birth.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  (Age: ") + QString::number(ageOn(birth, today)) +
           QStringLiteral(" yrs)");
}

// Inputs are created in the order in which they appear, as children of the scrolled column. The
// connections come last, once every widget they use exists.
AddPatientScreen::AddPatientScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), provider_(services.get<PatientProvider>()), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("addPatientScreen"));
    // A plain QWidget subclass paints no style sheet background without this attribute. The class
    // name in the selector below keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("AddPatientScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Add Patient (Clinic Registration)"), this);
    bar->addBackButton();
    page->addWidget(bar);
    const ScrollColumn scroll = scrollColumn(this, 760, QMargins(16, 16, 16, 16));
    page->addWidget(scroll.scroll, 1);
    QWidget* form = scroll.column;
    QVBoxLayout* column = scroll.layout;
    column->setSpacing(14);

    fullName_ = lineEdit(form, QStringLiteral("patientFullName"), u"person");
    fullNameError_ = errorLabel(form, QStringLiteral("patientFullNameError"));
    column->addWidget(block(QStringLiteral("Full name *"), fullName_, form, fullNameError_));

    // A button stands in for a date input: it shows the date and opens the picker, so no date can
    // be typed in a wrong format.
    dateBox_ = new QPushButton(MaterialIcons::icon(u"cake", c.onSurfaceVariant, 18), QStringLiteral("Tap to select"), form);
    dateBox_->setObjectName(QStringLiteral("patientDateOfBirth"));
    dateBox_->setProperty("variant", QStringLiteral("outlined"));
    dateBox_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 400; }"));
    dateBox_->setCursor(Qt::PointingHandCursor);
    dateBox_->setMinimumHeight(54);
    gender_ = dropDown(form, QStringLiteral("patientGender"), genders());
    // The date gets the wider share (3 to 2) because its text grows to hold the age as well, as in
    // "1990-01-01  (Age: 34 yrs)".
    column->addLayout(pair(block(QStringLiteral("Date of birth *"), dateBox_, form), 3,
                           block(QStringLiteral("Gender"), gender_, form), 2));

    phone_ = lineEdit(form, QStringLiteral("patientPhone"), u"phone");
    phone_->setMaxLength(10);
    // Accepts digits only, from none to ten, so that a half-typed number and an emptied field stay
    // possible while editing. The demand for exactly ten digits is made by validate() at save
    // time.
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), phone_));
    phone_->setInputMethodHints(Qt::ImhDigitsOnly);
    phoneError_ = errorLabel(form, QStringLiteral("patientPhoneError"));
    phoneCounter_ = RecordWidgets::coloured(QStringLiteral("0/10"), QStringLiteral("bodySmall"), c.onSurfaceVariant, form,
                                            QStringLiteral("patientPhoneCounter"));
    phoneCounter_->setAlignment(Qt::AlignRight);
    bloodGroup_ = dropDown(form, QStringLiteral("patientBloodGroup"), HealthChoices::bloodGroups());
    // The counter goes in as the block's extra widget, so it sits below the error message when one
    // is shown.
    column->addLayout(pair(block(QStringLiteral("Phone number *"), phone_, form, phoneError_, phoneCounter_), 1,
                           block(QStringLiteral("Blood Group"), bloodGroup_, form), 1));

    column->addWidget(sectionTitle(QStringLiteral("Physical Vitals & Body Metrics"), form));
    height_ = recordEdit(form, QStringLiteral("patientHeight"), u"straighten");
    weight_ = recordEdit(form, QStringLiteral("patientWeight"), u"monitor_weight");
    column->addLayout(pair(block(QStringLiteral("Height (cm)"), height_, form), 1, block(QStringLiteral("Weight (kg)"), weight_, form), 1));

    column->addWidget(sectionTitle(QStringLiteral("Health History & Comorbidities (Optional)"), form));
    // The four conditions share one answer list, and their pop-ups use a 12 pixel font.
    diabetes_ = dropDown(form, QStringLiteral("patientDiabetes"), HealthChoices::conditionAnswers(), 12);
    bloodPressure_ = dropDown(form, QStringLiteral("patientBloodPressure"), HealthChoices::conditionAnswers(), 12);
    thyroid_ = dropDown(form, QStringLiteral("patientThyroid"), HealthChoices::conditionAnswers(), 12);
    cholesterol_ = dropDown(form, QStringLiteral("patientCholesterol"), HealthChoices::conditionAnswers(), 12);
    column->addLayout(pair(block(QStringLiteral("Diabetes"), diabetes_, form), 1, block(QStringLiteral("Blood Pressure"), bloodPressure_, form), 1));
    column->addLayout(pair(block(QStringLiteral("Thyroid"), thyroid_, form), 1, block(QStringLiteral("Cholesterol"), cholesterol_, form), 1));

    address_ = twoLines(form, QStringLiteral("patientAddress"));
    addressError_ = errorLabel(form, QStringLiteral("patientAddressError"));
    column->addWidget(block(QStringLiteral("Address *"), address_, form, addressError_));
    language_ = dropDown(form, QStringLiteral("patientLanguage"), languages());
    column->addWidget(block(QStringLiteral("Preferred language"), language_, form));
    email_ = lineEdit(form, QStringLiteral("patientEmail"), u"mail");
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(block(QStringLiteral("Email"), email_, form));
    emergency_ = recordEdit(form, QStringLiteral("patientEmergencyContact"), u"contact_phone");
    emergency_->setMaxLength(10);
    emergency_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), emergency_));
    column->addWidget(block(QStringLiteral("Emergency contact number"), emergency_, form));
    notes_ = twoLines(form, QStringLiteral("patientNotes"));
    column->addWidget(block(QStringLiteral("Clinical notes / Observation"), notes_, form));

    error_ = errorLabel(form, QStringLiteral("addPatientError"));
    column->addWidget(error_);
    save_ = new ProgressButton(QStringLiteral("Save & Register Patient"), form);
    save_->setObjectName(QStringLiteral("savePatientButton"));
    save_->setIdleIcon(MaterialIcons::icon(u"check", c.onPrimary, 18));
    save_->setRingColor(Qt::white);
    save_->setMinimumHeight(52);
    // The disabled rule repeats the normal colours, so the button does not turn grey when it is
    // disabled.
    save_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: 700; }"
                                        "QPushButton:disabled { background-color: %1; color: white; }")
                             .arg(AppTheme::cssColor(c.secondary)));
    column->addWidget(save_);
    column->addStretch(1);

    // Follows textChanged, which also fires when the text is set by code, so the counter matches
    // the field either way.
    connect(phone_, &QLineEdit::textChanged, this,
            [this](const QString& text) { phoneCounter_->setText(QString::number(text.size()) + QStringLiteral("/10")); });
    connect(dateBox_, &QPushButton::clicked, this, [this] { fireAndForget(pickDate()); });
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    FormKeys::focusOnShow(this, fullName_);
    // Lists the inputs in their order on the page. A new input must be added here in its place as
    // well as in the layout.
    FormKeys::tabOrder({fullName_, dateBox_, gender_, phone_, bloodGroup_, height_, weight_, diabetes_, bloodPressure_,
                        thyroid_, cholesterol_, address_, language_, email_, emergency_, notes_, save_});
    FormKeys::returnRuns(this, save_);
}

// The clock gives UTC, so the time is converted to local time before the date is taken; near
// midnight the two dates can differ, which would move the calendar's limit and the age by a day.
QDate AddPatientScreen::today() const { return services_.get<Clock>().nowUtc().toLocalTime().date(); }

// The only place that writes dateOfBirth_, so the stored date and the text on the button cannot
// drift apart. The age is worked out once, at the moment of picking. The bold weight sets a chosen
// date apart from the "Tap to select" prompt.
void AddPatientScreen::setDateOfBirth(const QDate& date) {
    dateOfBirth_ = date;
    dateBox_->setText(shownDate(date, today()));
    dateBox_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 700; }"));
}

// Cancelling leaves an earlier date as it was. The stored date changes only when the dialog ends
// as accepted.
QCoro::Task<void> AddPatientScreen::pickDate() {
    QPointer<AddPatientScreen> self(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dateOfBirthPicker"));
    dialog->setWindowTitle(QStringLiteral("Date of birth"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(RecordWidgets::text(QStringLiteral("Date of birth"), QStringLiteral("titleMedium"), dialog));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("dateOfBirthCalendar"));
    calendar->setMinimumDate(QDate(1900, 1, 1));
    // Limits the choice to dates from 1900 up to the current local day, so the age is never
    // negative.
    calendar->setMaximumDate(today());
    // A start in 1990 saves paging back from the present month. It counts as selected from the
    // outset, so OK without a click takes 1990-01-01.
    calendar->setSelectedDate(QDate(1990, 1, 1));
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click or Enter on a day picks it and closes the dialog, with no need to press OK.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    calendar->setFocus();
    QPointer<QDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    // The dialog is a child of the screen and goes with it. If either was destroyed during the
    // wait, neither the calendar nor the members may be touched.
    if (!self || !guard) co_return;
    if (result == QDialog::Accepted) setDateOfBirth(calendar->selectedDate());
    // The calendar belongs to the dialog, so its date is read before the dialog is let go. Focus
    // then returns to the button, from where Tab goes on to the next field.
    guard->deleteLater();
    dateBox_->setFocus();
}

// A plain copy of the inputs as they stand, neither trimmed nor checked; bodyFor() does the
// trimming. The date comes from dateOfBirth_ because the button only holds display text.
AddPatientScreen::Fields AddPatientScreen::fields() const {
    Fields f;
    f.fullName = fullName_->text();
    f.phone = phone_->text();
    f.address = address_->toPlainText();
    f.dateOfBirth = dateOfBirth_;
    f.gender = chosen(gender_);
    f.preferredLanguage = chosen(language_);
    f.email = email_->text();
    f.emergencyContact = emergency_->text();
    f.notes = notes_->toPlainText();
    f.height = height_->text();
    f.weight = weight_->text();
    f.bloodGroup = chosen(bloodGroup_);
    f.diabetes = chosen(diabetes_);
    f.bloodPressure = chosen(bloodPressure_);
    f.thyroid = chosen(thyroid_);
    f.cholesterol = chosen(cholesterol_);
    return f;
}

// Checks the three typed fields that are required and shows or clears the message under each. The
// date of birth is not part of this; save() checks it afterwards and reports it in the general
// error label.
bool AddPatientScreen::validate() {
    // An empty message means the field is valid: it clears the error look, hides the label and
    // returns true, so one call both marks a field and undoes an earlier mark.
    const auto mark = [](QWidget* field, QLabel* label, const QString& message) {
        AppTheme::setStyleProperty(field, "error", !message.isEmpty());
        label->setText(message);
        label->setVisible(!message.isEmpty());
        return message.isEmpty();
    };
    bool ok = mark(fullName_, fullNameError_, fullName_->text().trimmed().isEmpty() ? QStringLiteral("Required") : QString());
    // mark() stands before "&& ok" so that it runs even after an earlier failure. The other way
    // round, an empty name would stop the phone and address from being marked in the same pass.
    ok = mark(phone_, phoneError_,
              phone_->text().trimmed().size() != 10 ? QStringLiteral("Enter a valid 10-digit phone number") : QString()) && ok;
    ok = mark(address_, addressError_, address_->toPlainText().trimmed().isEmpty() ? QStringLiteral("Required") : QString()) && ok;
    return ok;
}

// Checks run from cheap to costly and the request is sent only when all have passed. saving_ turns
// away a second click or Return while the first request is under way.
QCoro::Task<void> AddPatientScreen::save() {
    if (saving_) co_return;
    if (!validate()) co_return;
    // Reached only when the typed fields are valid, so a missing date is reported after their
    // messages have been dealt with.
    if (!dateOfBirth_) {
        error_->setText(QStringLiteral("Date of birth is required."));
        error_->show();
        co_return;
    }
    QPointer<AddPatientScreen> self(this);
    saving_ = true;
    save_->setBusy(true);
    // Clears the message of an earlier attempt, which would otherwise stay visible during the new
    // request.
    error_->hide();
    // The body is built before the wait begins, so typing during the request does not alter what
    // is sent.
    const bool created = co_await provider_.createPatient(clinicId_, bodyFor(fields()));
    // The user may have left the page during the request; then no member may be touched, not even
    // to reset saving_.
    if (!self) co_return;
    if (created) {
        // saving_ stays true on this path, so a further click while the page closes cannot
        // register the patient a second time.
        if (Navigator* navigator = Navigator::of(this)) navigator->popPage(this, true);
        co_return;
    }
    // Only a failure gets here. The inputs are left as they were and the button is released for
    // another try.
    saving_ = false;
    save_->setBusy(false);
    error_->setText(provider_.error().value_or(QStringLiteral("Could not register the patient.")));
    error_->show();
}
