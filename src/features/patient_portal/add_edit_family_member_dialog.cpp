/*
 * Shows a modal form for one family member and sends what was entered to the repository as JSON.
 * The constructor builds the inputs and, when it was given a member, fills them from it. Pressing
 * save runs save(), which checks the name, reads the inputs through fields(), turns them into a
 * body with bodyFor() and lets send() pick the repository call. The dialog is accepted only after
 * that call succeeds, so a failed request leaves the form open with its input intact.
 */
#include "features/patient_portal/add_edit_family_member_dialog.h"
#include "core/widgets/accessible_names.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/patient_portal/data/portal_records.h"
#include "features/patients/data/health_choices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Plain text format makes the label show its text literally; by default QLabel renders text that
// looks like markup as rich text.
QLabel* plain(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", style);
    return label;
}

// With startEmpty false the first item is the initial choice, because a combo box selects the
// first entry added to it. The order of items therefore decides the default.
QComboBox* choices(QWidget* parent, const QString& objectName, const QStringList& items, bool startEmpty) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItems(items);
    // Adding the items has already selected index 0, so the index goes back to -1 afterwards; the
    // placeholder shows only while nothing is selected.
    if (startEmpty) {
        box->setPlaceholderText(QStringLiteral("Select"));
        box->setCurrentIndex(-1);
    }
    return box;
}

// Selects the stored value. One that is not among the choices (a relation, gender or answer the
// server holds from elsewhere) is added as an extra entry and stays chosen, so opening and saving
// a member never rewrites what the user did not change.
void preselect(QComboBox* box, const std::optional<QString>& value) {
    // A missing and an empty value are treated alike: the box ends up with no selection, whatever
    // it held before.
    if (!value || value->isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // The match is exact and case-sensitive. A stored "male" is not found among the three genders,
    // so it is appended at index 3 and selected there, next to "Male".
    int at = box->findText(*value);
    if (at < 0) {
        box->addItem(*value);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

// Stacks caption, input and optional error label in one cell widget, which becomes the parent of
// all three. A hidden error label takes no room in the layout, so the cell grows only while an
// error is visible.
QWidget* labelled(const QString& caption, QWidget* input, QWidget* parent, QLabel* error = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(plain(caption, QStringLiteral("labelLarge"), box));
    input->setParent(box);
    layout->addWidget(input);
    if (error) {
        error->setParent(box);
        layout->addWidget(error);
    }
    return box;
}

// An empty string stands for "nothing selected", so an untouched optional box reaches bodyFor() in
// the same form as an empty line edit.
QString chosen(const QComboBox* box) { return box->currentIndex() >= 0 ? box->currentText() : QString(); }

}  // namespace

// Built on the first call and shared afterwards. The first entry is the default for a new member,
// and "Other" must stay spelled as in the constructor's fallback, or preselect() would append a
// second variant of it.
const QStringList& AddEditFamilyMemberDialog::relations() {
    static const QStringList list = {"Spouse (Wife/Husband)", "Wife", "Husband", "Son", "Daughter", "Mother",
                                     "Father", "Brother", "Sister", "Grandparent", "Other"};
    return list;
}

// "Female" comes first and so is the default for a new member; the constructor also falls back to
// it when the stored gender is empty.
const QStringList& AddEditFamilyMemberDialog::genders() {
    static const QStringList list = {"Female", "Male", "Other"};
    return list;
}

// Writes each key on every call, whether or not the field was filled in, so a field the user has
// cleared is still part of the request instead of silently missing from it. Relation and gender
// skip textOrNull because their boxes always hold a value.
Json AddEditFamilyMemberDialog::bodyFor(const Fields& f) {
    using PortalRecords::textOrNull;
    Json body = Json::object();
    body["full_name"] = json::toStd(f.fullName.trimmed());
    body["relation"] = json::toStd(f.relation);
    body["gender"] = json::toStd(f.gender);
    bool ok = false;
    // Parsing decides between number and null: " 42 " gives 42, "007" gives 7 and "0" stays 0,
    // while an empty text fails to parse and is sent as null.
    const int age = f.age.trimmed().toInt(&ok);
    body["age"] = ok ? Json(age) : Json(nullptr);
    body["height"] = textOrNull(f.height);
    body["weight"] = textOrNull(f.weight);
    body["blood_group"] = textOrNull(f.bloodGroup);
    body["diabetes"] = textOrNull(f.diabetes);
    body["blood_pressure"] = textOrNull(f.bloodPressure);
    body["thyroid"] = textOrNull(f.thyroid);
    body["cholesterol"] = textOrNull(f.cholesterol);
    body["allergies"] = textOrNull(f.allergies);
    return body;
}

AddEditFamilyMemberDialog::AddEditFamilyMemberDialog(FamilyMemberRepository repository, std::optional<FamilyMemberModel> member,
                                                     QString clinicId, QString patientId, QWidget* parent)
    : QDialog(parent), repository_(repository), member_(std::move(member)), clinicId_(std::move(clinicId)), patientId_(std::move(patientId)) {
    setObjectName(QStringLiteral("addEditFamilyMemberDialog"));
    const AppColors& c = AppTheme::current().colors;
    // The parameter was moved into member_ by the initializer list, so the constructor body reads
    // only the field.
    const QString title = member_ ? QStringLiteral("Edit Family Member") : QStringLiteral("Add Family Member");
    setWindowTitle(title);
    setModal(true);
    resize(560, 640);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"person_add", c.primary, 24, this));
    QLabel* heading = plain(title, QStringLiteral("titleLarge"), this);
    heading->setObjectName(QStringLiteral("familyDialogTitle"));
    head->addWidget(heading, 1);
    outer->addLayout(head);

    auto* scroll = new QScrollArea(this);
    // Lets the form follow the width of the viewport instead of keeping its own preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("familyDialogContent"));
    // The form lies on the dialog's own surface, not on the page colour of a scroll area.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#familyDialogContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The scroll area takes all spare height, which keeps the heading and the buttons in view
    // while the fields scroll.
    outer->addWidget(scroll, 1);
    auto* form = new QGridLayout(content);
    form->setContentsMargins(0, 0, 4, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);

    QLabel* hint = plain(QStringLiteral("Record a dependant's details so one account can manage several member profiles."),
                         QStringLiteral("bodySmall"), content);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    hint->setWordWrap(true);
    form->addWidget(hint, 0, 0, 1, 2);

    name_ = new QLineEdit(content);
    name_->setObjectName(QStringLiteral("familyName"));
    AccessibleNames::addDecoration(name_, MaterialIcons::icon(u"person", c.onSurfaceVariant, 18));
    nameError_ = plain({}, QStringLiteral("bodySmall"), content);
    nameError_->setObjectName(QStringLiteral("familyNameError"));
    nameError_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.error)));
    nameError_->hide();
    form->addWidget(labelled(QStringLiteral("Full Name *"), name_, content, nameError_), 1, 0, 1, 2);

    // Relation and gender start on their first entry, so a new member has both without any action
    // by the user; the optional boxes below start empty.
    relation_ = choices(content, QStringLiteral("familyRelation"), relations(), false);
    gender_ = choices(content, QStringLiteral("familyGender"), genders(), false);
    form->addWidget(labelled(QStringLiteral("Relation *"), relation_, content), 2, 0);
    form->addWidget(labelled(QStringLiteral("Gender *"), gender_, content), 2, 1);

    age_ = new QLineEdit(content);
    age_->setObjectName(QStringLiteral("familyAge"));
    // Typing is limited to at most three digits, without sign or decimals, so a typed age lies
    // between 0 and 999 and cannot overflow the integer parse in bodyFor().
    age_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), age_));
    age_->setInputMethodHints(Qt::ImhDigitsOnly);
    bloodGroup_ = choices(content, QStringLiteral("familyBloodGroup"), HealthChoices::bloodGroups(), true);
    form->addWidget(labelled(QStringLiteral("Age (Years)"), age_, content), 3, 0);
    form->addWidget(labelled(QStringLiteral("Blood Group"), bloodGroup_, content), 3, 1);

    height_ = new QLineEdit(content);
    height_->setObjectName(QStringLiteral("familyHeight"));
    weight_ = new QLineEdit(content);
    weight_->setObjectName(QStringLiteral("familyWeight"));
    form->addWidget(labelled(QStringLiteral("Height (cm)"), height_, content), 4, 0);
    form->addWidget(labelled(QStringLiteral("Weight (kg)"), weight_, content), 4, 1);

    form->addWidget(plain(QStringLiteral("Medical History / Chronic Conditions (Optional)"), QStringLiteral("titleSmall"), content),
                    5, 0, 1, 2);
    diabetes_ = choices(content, QStringLiteral("familyDiabetes"), HealthChoices::conditionAnswers(), true);
    bloodPressure_ = choices(content, QStringLiteral("familyBloodPressure"), HealthChoices::conditionAnswers(), true);
    thyroid_ = choices(content, QStringLiteral("familyThyroid"), HealthChoices::conditionAnswers(), true);
    cholesterol_ = choices(content, QStringLiteral("familyCholesterol"), HealthChoices::conditionAnswers(), true);
    form->addWidget(labelled(QStringLiteral("Diabetes"), diabetes_, content), 6, 0);
    form->addWidget(labelled(QStringLiteral("Blood Pressure"), bloodPressure_, content), 6, 1);
    form->addWidget(labelled(QStringLiteral("Thyroid"), thyroid_, content), 7, 0);
    form->addWidget(labelled(QStringLiteral("Cholesterol"), cholesterol_, content), 7, 1);

    allergies_ = new QLineEdit(content);
    allergies_->setObjectName(QStringLiteral("familyAllergies"));
    form->addWidget(labelled(QStringLiteral("Known Allergies / Sensitivities"), allergies_, content), 8, 0, 1, 2);
    // The empty row below the last field absorbs leftover height, so the fields stay together at
    // the top.
    form->setRowStretch(9, 1);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("familyCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    actions->addWidget(cancel);
    save_ = new ProgressButton(QStringLiteral("Save Member"), this);
    save_->setObjectName(QStringLiteral("familySave"));
    save_->setRingColor(Qt::white);
    // The disabled state repeats the normal colours, so the button keeps its look when it is
    // disabled. The single argument fills both %1 places.
    save_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }"
                                        "QPushButton:disabled { background-color: %1; color: white; }")
                             .arg(AppTheme::cssColor(c.secondary)));
    actions->addWidget(save_);
    outer->addLayout(actions);

    // Runs after all inputs exist. Without a member this is skipped and the inputs keep their
    // starting state.
    if (member_) {
        name_->setText(member_->fullName);
        // Both always hold a value: an empty stored text takes the first-time defaults.
        preselect(relation_, member_->relation.isEmpty() ? QStringLiteral("Other") : member_->relation);
        const QString gender = member_->gender.value_or(QString());
        preselect(gender_, gender.isEmpty() ? QStringLiteral("Female") : gender);
        // An unknown age becomes an empty field, which bodyFor() turns back into null, so saving
        // unchanged does not invent a 0.
        age_->setText(member_->age ? QString::number(*member_->age) : QString());
        height_->setText(member_->height.value_or(QString()));
        weight_->setText(member_->weight.value_or(QString()));
        allergies_->setText(member_->allergies.value_or(QString()));
        preselect(bloodGroup_, member_->bloodGroup);
        preselect(diabetes_, member_->diabetes);
        preselect(bloodPressure_, member_->bloodPressure);
        preselect(thyroid_, member_->thyroid);
        preselect(cholesterol_, member_->cholesterol);
    }

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // save() is a coroutine and a click handler cannot await it, so it is started here and reports
    // its own errors.
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    save_->setDefault(true);
    FormKeys::focusOnShow(this, name_);
    // Follows the grid row by row, left before right, then the buttons. A new input needs its
    // place in this list as well as in the grid.
    FormKeys::tabOrder({name_, relation_, gender_, age_, bloodGroup_, height_, weight_, diabetes_, bloodPressure_, thyroid_,
                        cholesterol_, allergies_, cancel, save_});
    FormKeys::returnRuns(this, save_);
}

// Takes the texts as typed; trimming and conversion are left to bodyFor(). Relation and gender are
// read directly, since neither box is ever without a selection.
AddEditFamilyMemberDialog::Fields AddEditFamilyMemberDialog::fields() const {
    Fields f;
    f.fullName = name_->text();
    f.relation = relation_->currentText();
    f.gender = gender_->currentText();
    f.age = age_->text();
    f.height = height_->text();
    f.weight = weight_->text();
    f.bloodGroup = chosen(bloodGroup_);
    f.diabetes = chosen(diabetes_);
    f.bloodPressure = chosen(bloodPressure_);
    f.thyroid = chosen(thyroid_);
    f.cholesterol = chosen(cholesterol_);
    f.allergies = allergies_->text();
    return f;
}

QCoro::Task<void> AddEditFamilyMemberDialog::save() {
    // Ignores a second trigger while a request is running. Nothing suspends between this test and
    // setting saving_, so two quick presses cannot both pass.
    if (saving_) co_return;
    // A name of blanks only counts as missing, in line with the trimming in bodyFor().
    const bool nameMissing = name_->text().trimmed().isEmpty();
    // Text, visibility and error style are set on each attempt, not just on failure, so a
    // corrected name clears the earlier message.
    nameError_->setText(nameMissing ? QStringLiteral("Required") : QString());
    nameError_->setVisible(nameMissing);
    AppTheme::setStyleProperty(name_, "error", nameMissing);
    if (nameMissing) co_return;

    QPointer<AddEditFamilyMemberDialog> self(this);
    saving_ = true;
    save_->setBusy(true);
    // The body is built before the coroutine suspends, so edits made while the request runs do not
    // change what is sent.
    const Json body = bodyFor(fields());
    auto outcome = co_await attempt(send(body));
    // The dialog can be destroyed while the request is pending. The guarded pointer is then null,
    // and no member may be touched any more.
    if (!self) co_return;
    // Reset before the error is examined, so the user can try again after a failure.
    saving_ = false;
    save_->setBusy(false);
    if (outcome.error) {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    accept();
}

// Takes the body by value because a coroutine can outlive its caller's variables. The clinic route
// needs both ids; with only one of them set, the call goes on to the add or update below.
QCoro::Task<Json> AddEditFamilyMemberDialog::send(Json body) {
    // The clinic side only ever adds, under its own patient.
    if (!clinicId_.isEmpty() && !patientId_.isEmpty()) {
        co_return co_await repository_.addToClinicPatient(clinicId_, patientId_, std::move(body));
    }
    // Returning here for a new member guarantees that member_ holds a value when the update reads
    // its id.
    if (!member_) co_return co_await repository_.add(std::move(body));
    co_return co_await repository_.update(member_->id, std::move(body));
}
