/*
 * Shows the health and diet questionnaire as three steps that share one set of answers and sends
 * it to the repository. The stored profile is turned into answers_, the controls start from those
 * answers, and their handlers write changes straight back, so nothing is collected from the
 * widgets at the end. sync() then shows or hides follow-up questions from the answers, while
 * showStep() draws whatever step_ says. The constructor builds all the steps before it calls
 * either. Leaving the first step and saving both go through checkFirstStep(), and a successful
 * save ends with the completion callback.
 */
#include "features/diet/presentation/diet_intake_view.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/multi_select_sheet.h"
#include "core/widgets/progress_button.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace dp = diet_profile;

namespace {

// The choice that stands for no entry. The vitamin and disease fields are told of it, and the
// detail cards skip it; it has to match the text used in the option lists.
const QString kNone = QStringLiteral("None");

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    TextStyle style = AppTheme::current().text.titleMedium;
    style.color = diet_ui::accent();
    return diet_ui::label(text, style, parent);
}

// A buddy ties the caption to its control, which lets Qt offer the caption as the control's label
// to assistive technology.
QLabel* caption(const QString& text, QWidget* parent, QWidget* buddy = nullptr) {
    QLabel* l = diet_ui::label(text, AppTheme::current().text.labelLarge, parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

// A labelled question: the caption over the control.
QWidget* question(const QString& text, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption(text, box, control));
    // The control may have been created under another parent, such as the card. Moving it into the
    // box means that hiding the returned widget hides the caption and the control together, which
    // sync() relies on for the follow-up questions.
    control->setParent(box);
    column->addWidget(control);
    return box;
}

// Returns the card and hands its layout back through column, which must not be null. The layout
// belongs to the card.
QFrame* stepCard(QWidget* parent, QVBoxLayout** column) {
    QFrame* card = diet_ui::card(parent);
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(20, 18, 20, 18);
    (*column)->setSpacing(12);
    return card;
}

}  // namespace

// The order must match the pages added to steps_ in the constructor, because showStep() uses the
// same index for the label and the page.
QStringList ComprehensiveDietIntakeView::stepTitles() {
    return {QStringLiteral("1. Vitals & Medical"), QStringLiteral("2. Routine & Fitness"), QStringLiteral("3. Living & Habits")};
}

// answers_ is filled in the initialiser list because the build methods called below read their
// starting values from it.
ComprehensiveDietIntakeView::ComprehensiveDietIntakeView(ServiceRegistry& services, Json profile,
                                                         std::function<void()> onCompleted, QWidget* parent)
    : QWidget(parent), repository_(services), onCompleted_(std::move(onCompleted)),
      answers_(dp::populate(profile)) {
    setObjectName(QStringLiteral("dietIntakeView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollColumn page = scrollColumn(this, 900, QMargins(20, 16, 20, 28));
    outer->addWidget(page.scroll);
    QVBoxLayout* column = page.layout;
    column->setSpacing(14);

    auto* banner = new QFrame(page.column);
    banner->setObjectName(QStringLiteral("intakeBanner"));
    // The rule names the object because QLabel derives from QFrame: a plain QFrame selector would
    // paint the gradient behind the icon and the texts as well.
    banner->setStyleSheet(QStringLiteral("QFrame#intakeBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 #004D40, stop:1 #26A69A); border-radius: 18px; }"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 16, 20, 16);
    bannerRow->setSpacing(14);
    auto* bannerIcon = new QLabel(banner);
    MaterialIcons::setOn(bannerIcon, u"assignment_turned_in", Qt::white, 36);
    bannerRow->addWidget(bannerIcon);
    auto* bannerText = new QVBoxLayout();
    TextStyle white = AppTheme::current().text.titleLarge;
    white.color = Qt::white;
    bannerText->addWidget(diet_ui::label(QStringLiteral("Update Health & Diet Profile"), white, banner, QStringLiteral("dietIntakeTitle")));
    TextStyle whiteBody = AppTheme::current().text.bodyMedium;
    whiteBody.color = QColor(0xE0, 0xF2, 0xF1);
    bannerText->addWidget(
        diet_ui::label(QStringLiteral("Required to generate your tailored clinical & fitness food plan"), whiteBody, banner));
    bannerRow->addLayout(bannerText, 1);
    column->addWidget(banner);

    auto* labels = new QHBoxLayout();
    labels->setSpacing(8);
    for (const QString& title : stepTitles()) {
        auto* l = new QLabel(title, page.column);
        l->setObjectName(QStringLiteral("stepLabel"));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(36);
        labels->addWidget(l, 1);
        stepLabels_ << l;
    }
    column->addLayout(labels);

    steps_ = new QStackedWidget(page.column);
    // The position in the stack is the step number: 0, 1 and 2 here are the values that step_
    // takes.
    steps_->addWidget(buildStep0());
    steps_->addWidget(buildStep1());
    steps_->addWidget(buildStep2());
    column->addWidget(steps_);

    // Sits below the stack rather than inside a page, so the same label serves whichever step is
    // shown. It starts hidden and checkFirstStep() fills it.
    stepError_ = diet_ui::label(QString(), AppTheme::current().text.bodyMedium, page.column, QStringLiteral("intakeStepError"));
    stepError_->setStyleSheet(QStringLiteral("QLabel { color: #B71C1C; background: #FDECEA; border-radius: 10px; padding: 8px 12px; }"));
    stepError_->hide();
    column->addWidget(stepError_);

    auto* nav = new QHBoxLayout();
    previous_ = diet_ui::outlinedButton(QStringLiteral("Previous"), page.column, QStringLiteral("intakePrevious"));
    previous_->setIcon(MaterialIcons::icon(u"arrow_back", diet_ui::accent(), 18));
    next_ = diet_ui::filledButton(QStringLiteral("Next Step"), page.column, QStringLiteral("intakeNext"));
    next_->setIcon(MaterialIcons::icon(u"arrow_forward", Qt::white, 18));
    // Right-to-left layout places the arrow after the text, on the side the form moves towards.
    next_->setLayoutDirection(Qt::RightToLeft);
    save_ = new ProgressButton(QStringLiteral("Save & Generate Nutrition Plan"), page.column);
    save_->setObjectName(QStringLiteral("intakeSave"));
    save_->setIdleIcon(MaterialIcons::icon(u"check_circle", Qt::white, 18));
    save_->setBusyText(QStringLiteral("Compiling Nutrition Plan..."));
    save_->setRingColor(Qt::white);
    // The disabled look repeats the normal colours, so the button does not turn grey while it is
    // disabled.
    save_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 10px;"
                                        " padding: 8px 16px; font-weight: 600; }"
                                        "QPushButton:disabled { background-color: %1; color: white; }")
                             .arg(diet_ui::accent().name()));
    nav->addWidget(previous_);
    nav->addStretch(1);
    nav->addWidget(next_);
    nav->addWidget(save_);
    column->addLayout(nav);
    column->addStretch(1);
    connect(previous_, &QPushButton::clicked, this, &ComprehensiveDietIntakeView::previousStep);
    connect(next_, &QPushButton::clicked, this, &ComprehensiveDietIntakeView::nextStep);
    // submitIntake() is a coroutine and a click has nothing to wait with, so it is started and
    // left to report its own result in a message bar.
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(submitIntake()); });

    // Return in a field or a closed dropdown moves on (or saves on the last step).
    for (QWidget* w : findChildren<QWidget*>()) {
        // The search covers widgets that exist at this moment, so it has to follow the building of
        // the steps. The custom condition field is left out because Return there adds the typed
        // condition instead of moving on.
        if ((qobject_cast<QLineEdit*>(w) && w != customCondition_) || qobject_cast<QComboBox*>(w)) w->installEventFilter(this);
    }
    // The follow-up questions are hidden first, so that showStep() sizes the stack for what is
    // really visible.
    sync();
    showStep();
}

// Turns Return into a step forward for the fields the constructor registered. Other keys, and
// Return with a modifier such as Shift, go on to the widget unchanged.
bool ComprehensiveDietIntakeView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // While a dropdown's list is open, Return belongs to the list, where it picks an
            // entry. combo is null for a line edit, which therefore passes straight through.
            if (!combo || !combo->view()->isVisible()) {
                // Steps 0 and 1 use the same path as the Next button, checks included. On step 2
                // the save button is clicked only when enabled, so Return cannot do what the mouse
                // could not.
                if (step_ < 2) nextStep();
                else if (save_->isEnabled()) save_->click();
                // Reports the key as handled, which keeps it from the field itself.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds a dropdown whose choice is written by onChosen and then reflected by sync(). The caller's
// handler has to store the answer at once, since sync() reads answers_ directly afterwards.
QComboBox* ComprehensiveDietIntakeView::choice(QWidget* parent, const QString& name, const QStringList& options,
                                               const QString& current, std::function<void(const QString&)> onChosen) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(options);
    // An answer that is none of the options shows no choice and stays the answer until one is chosen.
    box->setPlaceholderText(QStringLiteral("Select"));
    // indexOf gives -1 for an answer that is not in the list, which leaves the box without a
    // selection and brings up the placeholder.
    box->setCurrentIndex(options.indexOf(current));
    // activated fires when the user picks an entry, not when code sets the index, so filling the
    // box does not write to the answers. Picking the entry already shown fires it too.
    connect(box, &QComboBox::activated, this, [this, box, onChosen](int index) {
        if (index < 0) return;
        onChosen(box->itemText(index));
        sync();
    });
    return box;
}

// Builds a yes/no row with title and explanation on the left and a checkbox on the right. onChange
// stores the answer before sync() shows or hides what depends on it.
QWidget* ComprehensiveDietIntakeView::switchRow(QWidget* parent, const QString& name, const QString& title,
                                                const QString& subtitle, bool value, std::function<void(bool)> onChange) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* t = diet_ui::label(title, AppTheme::current().text.titleSmall, row);
    texts->addWidget(t);
    TextStyle small = AppTheme::current().text.bodySmall;
    small.color = AppTheme::current().colors.onSurfaceVariant;
    texts->addWidget(diet_ui::label(subtitle, small, row));
    layout->addLayout(texts, 1);
    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(name);
    // The checkbox carries no text of its own, so without this a screen reader would have no name
    // for it.
    toggle->setAccessibleName(title);
    // Set before the signal is connected, so the starting value does not run onChange or call
    // sync() while the form is still being built.
    toggle->setChecked(value);
    toggle->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 22px; height: 22px; }"
                                         "QCheckBox::indicator:checked { background: %1; border-radius: 4px; }")
                              .arg(diet_ui::accent().name()));
    layout->addWidget(toggle);
    connect(toggle, &QCheckBox::toggled, this, [this, onChange](bool on) {
        onChange(on);
        sync();
    });
    return row;
}

// Builds the vitals and medical page. age_ and gender_ are created just for what the stored
// profile lacks; checkFirstStep() and the focus choice at the end test these pointers to learn
// which fields exist.
QWidget* ComprehensiveDietIntakeView::buildStep0() {
    QVBoxLayout* column = nullptr;
    QFrame* card = stepCard(this, &column);
    card->setObjectName(QStringLiteral("intakeStep0"));

    auto* account = new QFrame(card);
    account->setObjectName(QStringLiteral("accountBanner"));
    account->setStyleSheet(QStringLiteral("QFrame#accountBanner { background: #E0F2F1; border-radius: 12px; }"));
    auto* accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(14, 10, 14, 10);
    auto* shield = new QLabel(account);
    MaterialIcons::setOn(shield, u"verified_user", diet_ui::accent(), 24);
    accountRow->addWidget(shield);
    auto* accountText = new QVBoxLayout();
    accountText->addWidget(diet_ui::label(QStringLiteral("Primary User Account Profile"), AppTheme::current().text.titleSmall, account));
    accountLine_ = diet_ui::label(QString(), AppTheme::current().text.bodySmall, account, QStringLiteral("accountLine"));
    accountText->addWidget(accountLine_);
    accountRow->addLayout(accountText, 1);
    column->addWidget(account);
    const dp::Answers& a = answers_;
    QString line;
    // Both flags have to be set before age and gender are dereferenced. If one is missing, the
    // other branch names what is lacking: with a stored gender but no age, the line asks for the
    // age alone.
    if (a.ageFromProfile && a.genderFromProfile) {
        line = QStringLiteral("Age: ") + QString::number(*a.age) + QStringLiteral(" Years  •  Gender: ") + *a.gender +
               QStringLiteral(" (Sourced from verified account profile)");
    } else {
        line = QStringLiteral("Your profile does not hold your ") +
               (!a.ageFromProfile && !a.genderFromProfile ? QStringLiteral("age and gender")
                : !a.ageFromProfile                       ? QStringLiteral("age")
                                                          : QStringLiteral("gender")) +
               QStringLiteral(" yet: please add them below.");
    }
    accountLine_->setText(line);
    // Asked only where the stored profile lacks them: never an invented age or gender.
    if (!a.ageFromProfile || !a.genderFromProfile) {
        auto* row = new QHBoxLayout();
        if (!a.ageFromProfile) {
            age_ = new QLineEdit(card);
            age_->setObjectName(QStringLiteral("intakeAge"));
            // Limits typing to three digits at most. An empty field is still accepted here, so a
            // missing age has to be caught by the step check.
            age_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), age_));
            age_->setPlaceholderText(QStringLiteral("Years"));
            connect(age_, &QLineEdit::textChanged, this, [this](const QString& text) {
                // Keeps the optional in step with the text: "42" stores 42, while clearing the
                // field makes the conversion fail and sets the age back to none, instead of
                // leaving the last number behind.
                bool ok = false;
                const qint64 value = text.toLongLong(&ok);
                answers_.age = ok ? std::optional<qint64>(value) : std::nullopt;
            });
            row->addWidget(question(QStringLiteral("Age (Years) *"), age_, card), 1);
        }
        if (!a.genderFromProfile) {
            // The current value is passed as an empty text, so no gender is preselected and the
            // user has to pick one.
            gender_ = choice(card, QStringLiteral("intakeGender"), dp::genders(), QString(),
                             [this](const QString& g) { answers_.gender = g; });
            row->addWidget(question(QStringLiteral("Gender *"), gender_, card), 1);
        }
        column->addLayout(row);
    }

    column->addWidget(sectionTitle(QStringLiteral("1. Basic Vitals & Body Measurements"), card));
    column->addWidget(caption(QStringLiteral("Height *"), card));
    auto* height = new QHBoxLayout();
    QStringList feet;
    for (const QString& f : dp::feetOptions()) feet << f + QStringLiteral(" ft");
    QStringList inches;
    for (const QString& i : dp::inchOptions()) inches << i + QStringLiteral(" in");
    // The unit is part of the option text, so the starting value gets the same suffix to be found
    // in the list, and the handler takes the part before the space: "5 ft" is stored as 5.
    // Changing the suffix in one place would break the match.
    feet_ = choice(card, QStringLiteral("intakeFeet"), feet, QString::number(a.heightFeet) + QStringLiteral(" ft"),
                   [this](const QString& f) { answers_.heightFeet = f.section(QLatin1Char(' '), 0, 0).toLongLong(); });
    // Works as the feet do: "11 in" is stored as 11. The box needs no member, because nothing
    // outside this method refers to it.
    QComboBox* inch = choice(card, QStringLiteral("intakeInches"), inches, QString::number(a.heightInches) + QStringLiteral(" in"),
                             [this](const QString& i) { answers_.heightInches = i.section(QLatin1Char(' '), 0, 0).toLongLong(); });
    height->addWidget(question(QStringLiteral("Feet"), feet_, card), 1);
    height->addWidget(question(QStringLiteral("Inches"), inch, card), 1);
    column->addLayout(height);
    weight_ = new QLineEdit(a.weightText, card);
    weight_->setObjectName(QStringLiteral("intakeWeight"));
    weight_->setPlaceholderText(QStringLiteral("kg"));
    // A hint for on-screen keyboards and not a filter: with a hardware keyboard letters can still
    // be typed.
    weight_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The weight is kept as the typed text and not converted here, so an unfinished entry such as
    // "72." is not altered while the user is typing.
    connect(weight_, &QLineEdit::textChanged, this, [this](const QString& text) { answers_.weightText = text; });
    column->addWidget(question(QStringLiteral("Weight in kg *"), weight_, card));

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("2. Chronic Medical Conditions"), card));
    column->addWidget(switchRow(card, QStringLiteral("intakeDiabetic"), QStringLiteral("Diabetic Patient?"),
                                QStringLiteral("Select Yes if diagnosed with any stage of diabetes"), a.isDiabetic,
                                [this](bool on) { answers_.isDiabetic = on; }));
    // Holds the whole labelled question, so sync() can hide it when the switch is off. The stage
    // itself is not cleared by the switch, and turning it on again brings the earlier choice back.
    diabetesStage_ = question(QStringLiteral("Stage / Type of Diabetes *"),
                              choice(card, QStringLiteral("intakeDiabetesStage"), dp::diabetesStages(), a.diabetesStage,
                                     [this](const QString& s) { answers_.diabetesStage = s; }),
                              card);
    column->addWidget(diabetesStage_);
    column->addWidget(question(QStringLiteral("Blood Pressure (BP) *"),
                               choice(card, QStringLiteral("intakeBloodPressure"), dp::bloodPressures(), a.bloodPressure,
                                      [this](const QString& s) { answers_.bloodPressure = s; }),
                               card));
    column->addWidget(switchRow(card, QStringLiteral("intakeThyroid"), QStringLiteral("Thyroid Condition?"),
                                QStringLiteral("Such as hypothyroidism, hyperthyroidism or autoimmune thyroiditis"),
                                a.hasThyroid, [this](bool on) { answers_.hasThyroid = on; }));
    // Follows the thyroid switch in the way the diabetes stage follows its own.
    thyroidType_ = question(QStringLiteral("Thyroid Diagnosis *"),
                            choice(card, QStringLiteral("intakeThyroidType"), dp::thyroidTypes(), a.thyroidType,
                                   [this](const QString& s) { answers_.thyroidType = s; }),
                            card);
    column->addWidget(thyroidType_);

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("3. Vitamin & Mineral Deficiencies"), card));
    column->addWidget(diet_ui::label(QStringLiteral("Select all diagnosed or suspected vitamin/mineral deficiencies:"),
                                     AppTheme::current().text.bodyMedium, card));
    vitamins_ = new MultiSelectField(QStringLiteral("Vitamin & Mineral Deficiencies"),
                                     QStringLiteral("Tap to select deficiencies with checkboxes..."), QStringLiteral("medication"),
                                     dp::vitaminOptions(), kNone, diet_ui::accent(), card);
    vitamins_->setObjectName(QStringLiteral("intakeVitamins"));
    // Chosen before the signal is connected; the cards for these starting values are built by the
    // explicit call at the end of this method.
    vitamins_->setChosen(a.vitaminDeficiencies);
    connect(vitamins_, &MultiSelectField::chosenChanged, this, [this](const QStringList& chosen) {
        // The answers are updated first, because rebuildVitaminCards() draws from answers_ and not
        // from the list the signal carries.
        dp::chooseVitamins(answers_, chosen);
        rebuildVitaminCards();
    });
    column->addWidget(vitamins_);
    // The cards get a host widget of their own, so that a rebuild can empty this layout without
    // touching the rest of the page.
    auto* vitaminHost = new QWidget(card);
    vitaminCards_ = new QVBoxLayout(vitaminHost);
    vitaminCards_->setContentsMargins(0, 0, 0, 0);
    vitaminCards_->setSpacing(8);
    column->addWidget(vitaminHost);

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("4. Existing Diagnosed Diseases / Conditions"), card));
    column->addWidget(diet_ui::label(QStringLiteral("Select all conditions to formulate clinical food contraindications:"),
                                     AppTheme::current().text.bodyMedium, card));
    // The options come from the answers rather than from a fixed list, since conditions the user
    // types are offered here as well.
    diseases_ = new MultiSelectField(QStringLiteral("Existing Diagnosed Conditions"),
                                     QStringLiteral("Tap to select medical conditions with checkboxes..."),
                                     QStringLiteral("healing"), answers_.diseaseOptions, kNone, diet_ui::accent(), card);
    diseases_->setObjectName(QStringLiteral("intakeDiseases"));
    diseases_->setChosen(a.existingDiseases);
    connect(diseases_, &MultiSelectField::chosenChanged, this, [this](const QStringList& chosen) {
        dp::chooseDiseases(answers_, chosen);
        rebuildDiseaseCards();
    });
    column->addWidget(diseases_);
    auto* typed = new QHBoxLayout();
    customCondition_ = new QLineEdit(card);
    customCondition_->setObjectName(QStringLiteral("intakeCustomCondition"));
    customCondition_->setPlaceholderText(QStringLiteral("Add another condition (e.g. Celiac, Fatty Liver)"));
    auto* add = diet_ui::outlinedButton(QStringLiteral("Add"), card, QStringLiteral("intakeAddCondition"));
    typed->addWidget(customCondition_, 1);
    typed->addWidget(add);
    column->addLayout(typed);
    // Shared by the Add button and Return in the field. When addTypedCondition() refuses the text,
    // nothing changes and the text stays for correction.
    auto addTyped = [this] {
        if (!dp::addTypedCondition(answers_, customCondition_->text())) return;
        customCondition_->clear();
        // The options go in before the selection, so that the new condition is already among them
        // when it is marked as chosen. The cards are then rebuilt from the same answers.
        diseases_->setOptions(answers_.diseaseOptions);
        diseases_->setChosen(answers_.existingDiseases);
        rebuildDiseaseCards();
    };
    connect(add, &QPushButton::clicked, this, addTyped);
    connect(customCondition_, &QLineEdit::returnPressed, this, addTyped);
    diseaseHeading_ = diet_ui::label(QStringLiteral("Condition Severity & Duration Details:"), AppTheme::current().text.titleSmall, card);
    column->addWidget(diseaseHeading_);
    auto* diseaseHost = new QWidget(card);
    diseaseCards_ = new QVBoxLayout(diseaseHost);
    diseaseCards_->setContentsMargins(0, 0, 0, 0);
    diseaseCards_->setSpacing(8);
    column->addWidget(diseaseHost);
    // Both rebuilds have to wait until here: they need the card layouts, and the disease one also
    // sets the visibility of diseaseHeading_.
    rebuildVitaminCards();
    rebuildDiseaseCards();
    column->addStretch(1);
    // The focus goes to the first question that needs an answer: the age if it is asked, else the
    // gender if that is asked, else the feet.
    FormKeys::focusOnShow(card, age_ ? static_cast<QWidget*>(age_) : gender_ ? static_cast<QWidget*>(gender_) : feet_);
    return card;
}

// Discards the cards and draws one for each chosen deficiency. What the user entered survives,
// because it is held in vitaminDetails under the deficiency's name and not in the widgets.
void ComprehensiveDietIntakeView::rebuildVitaminCards() {
    LayoutItems::discardWidgets(vitaminCards_);
    for (const QString& v : answers_.vitaminDeficiencies) {
        if (v == kNone) continue;
        auto* card = new QFrame(vitaminCards_->parentWidget());
        card->setObjectName(QStringLiteral("vitaminCard"));
        card->setAccessibleName(v);
        card->setStyleSheet(QStringLiteral("QFrame#vitaminCard { background: #E8F5E9; border-radius: 12px; }"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 10, 12, 10);
        auto* head = new QHBoxLayout();
        auto* icon = new QLabel(card);
        MaterialIcons::setOn(icon, u"medication", diet_ui::accent(), 18);
        head->addWidget(icon);
        head->addWidget(diet_ui::label(v, AppTheme::current().text.titleSmall, card), 1);
        column->addLayout(head);
        auto* row = new QHBoxLayout();
        // value() returns a default detail for a name that has no entry and adds nothing to the
        // map. An entry is created by the handlers below when the user first changes something.
        const dp::VitaminDetail detail = answers_.vitaminDetails.value(v);
        // The handler captures its own copy of the name, because v is a reference that ends with
        // the loop while the dropdown lives on.
        QComboBox* severity = choice(card, QStringLiteral("vitaminSeverity"), dp::vitaminSeverities(), detail.severity,
                                     [this, v](const QString& s) { answers_.vitaminDetails[v].severity = s; });
        row->addWidget(question(QStringLiteral("Severity"), severity, card), 1);
        auto* supplement = new QCheckBox(QStringLiteral("Taking Supplements?"), card);
        supplement->setObjectName(QStringLiteral("vitaminSupplement"));
        supplement->setChecked(detail.takingSupplement);
        connect(supplement, &QCheckBox::toggled, this, [this, v](bool on) { answers_.vitaminDetails[v].takingSupplement = on; });
        row->addWidget(supplement, 1);
        column->addLayout(row);
        vitaminCards_->addWidget(card);
    }
}

// Works like the vitamin cards, with two dropdowns per condition, and also decides whether the
// heading above them is shown.
void ComprehensiveDietIntakeView::rebuildDiseaseCards() {
    LayoutItems::discardWidgets(diseaseCards_);
    bool any = false;
    for (const QString& c : answers_.existingDiseases) {
        if (c == kNone) continue;
        any = true;
        auto* card = new QFrame(diseaseCards_->parentWidget());
        card->setObjectName(QStringLiteral("diseaseCard"));
        card->setAccessibleName(c);
        card->setStyleSheet(QStringLiteral("QFrame#diseaseCard { background: #FFF8E1; border-radius: 12px; }"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 10, 12, 10);
        auto* head = new QHBoxLayout();
        auto* icon = new QLabel(card);
        MaterialIcons::setOn(icon, u"healing", QColor(0xE6, 0x51, 0x00), 18);
        head->addWidget(icon);
        head->addWidget(diet_ui::label(c, AppTheme::current().text.titleSmall, card), 1);
        column->addLayout(head);
        auto* row = new QHBoxLayout();
        // A copy used to preset the two dropdowns. Their handlers write to the entry in answers_
        // by name, since a change to this copy would be lost.
        const dp::DiseaseDetail detail = answers_.diseaseDetails.value(c);
        row->addWidget(question(QStringLiteral("Severity Level"),
                                choice(card, QStringLiteral("diseaseSeverity"), dp::diseaseSeverities(), detail.severity,
                                       [this, c](const QString& s) { answers_.diseaseDetails[c].severity = s; }),
                                card),
                       1);
        row->addWidget(question(QStringLiteral("Duration Diagnosed"),
                                choice(card, QStringLiteral("diseaseDuration"), dp::diseaseDurations(), detail.duration,
                                       [this, c](const QString& s) { answers_.diseaseDetails[c].duration = s; }),
                                card),
                       1);
        column->addLayout(row);
        diseaseCards_->addWidget(card);
    }
    // With nothing chosen, or just the "None" entry, no card was drawn and the heading would stand
    // over an empty space.
    diseaseHeading_->setVisible(any);
}

// Builds the routine page: the workout type, the questions that depend on it, and the profession.
QWidget* ComprehensiveDietIntakeView::buildStep1() {
    QVBoxLayout* column = nullptr;
    QFrame* card = stepCard(this, &column);
    card->setObjectName(QStringLiteral("intakeStep1"));
    const dp::Answers& a = answers_;
    column->addWidget(sectionTitle(QStringLiteral("1. Workout & Exercise Routine"), card));
    workoutType_ = choice(card, QStringLiteral("intakeWorkoutType"), dp::workoutTypes(), a.workoutType,
                          [this](const QString& s) { answers_.workoutType = s; });
    column->addWidget(question(QStringLiteral("Do you go to the Gym or workout at home?"), workoutType_, card));
    // One container for the three workout questions, so that sync() shows or hides them in one go.
    // Hiding them leaves their answers in place.
    gymQuestions_ = new QWidget(card);
    auto* gym = new QVBoxLayout(gymQuestions_);
    gym->setContentsMargins(0, 0, 0, 0);
    gym->setSpacing(12);
    gym->addWidget(question(QStringLiteral("How many days per week do you workout? *"),
                            choice(gymQuestions_, QStringLiteral("intakeWorkoutDays"), dp::workoutDays(), a.workoutDaysPerWeek,
                                   [this](const QString& s) { answers_.workoutDaysPerWeek = s; }),
                            gymQuestions_));
    gym->addWidget(question(QStringLiteral("Primary Fitness Goal *"),
                            choice(gymQuestions_, QStringLiteral("intakeFitnessGoal"), dp::fitnessGoals(), a.fitnessGoal,
                                   [this](const QString& s) { answers_.fitnessGoal = s; }),
                            gymQuestions_));
    gym->addWidget(question(QStringLiteral("Workout Intensity Level"),
                            choice(gymQuestions_, QStringLiteral("intakeIntensity"), dp::workoutIntensities(), a.workoutIntensity,
                                   [this](const QString& s) { answers_.workoutIntensity = s; }),
                            gymQuestions_));
    column->addWidget(gymQuestions_);
    column->addWidget(divider(card));
    // What the dropdown shows never changes the answer: a stored text stays until one is chosen.
    QComboBox* profession = choice(card, QStringLiteral("intakeProfession"), dp::professions(), dp::professionShown(a.profession),
                                   [this](const QString& s) { answers_.profession = s; });
    column->addWidget(sectionTitle(QStringLiteral("2. Daily Profession & Activity Level *"), card));
    column->addWidget(profession);
    column->addStretch(1);
    // The workout type is the first question on this page and is shown whatever the answers are,
    // so it can take the focus.
    FormKeys::focusOnShow(card, workoutType_);
    return card;
}

// Builds the page on living situation, food and habits. Its conditional parts are kept in members
// and get their first visibility from the sync() call at the end of the constructor.
QWidget* ComprehensiveDietIntakeView::buildStep2() {
    QVBoxLayout* column = nullptr;
    QFrame* card = stepCard(this, &column);
    card->setObjectName(QStringLiteral("intakeStep2"));
    const dp::Answers& a = answers_;
    column->addWidget(sectionTitle(QStringLiteral("1. Living Situation & Cooking Setup *"), card));
    column->addWidget(diet_ui::label(QStringLiteral("Important: Food options will be strictly adapted to your actual kitchen "
                                                    "and cooking resources:"),
                                     AppTheme::current().text.bodyMedium, card));
    // One choice sets two answers: the living situation and, where cookingCapacityFor() knows one
    // for it, the cooking capacity. Where it gives none, the earlier capacity stays.
    living_ = choice(card, QStringLiteral("intakeLiving"), dp::livingSituations(), a.livingSituation, [this](const QString& s) {
        answers_.livingSituation = s;
        if (auto capacity = dp::cookingCapacityFor(s)) answers_.cookingCapacity = *capacity;
    });
    column->addWidget(living_);
    // Created empty: sync() supplies the text for the current living situation, at the start and
    // after each choice made through choice().
    livingInfo_ = diet_ui::label(QString(), AppTheme::current().text.bodyMedium, card, QStringLiteral("intakeLivingInfo"));
    livingInfo_->setStyleSheet(QStringLiteral("QLabel { background: #E3F2FD; border-radius: 10px; padding: 10px; }"));
    column->addWidget(livingInfo_);

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("2. Food Preference *"), card));
    column->addWidget(choice(card, QStringLiteral("intakeFoodPreference"), dp::foodPreferences(), a.foodPreference,
                             [this](const QString& s) { answers_.foodPreference = s; }));
    // Wraps the day question and its tinted background so that both disappear together when the
    // food preference does not call for it.
    nonVegBox_ = new QFrame(card);
    nonVegBox_->setObjectName(QStringLiteral("nonVegBox"));
    nonVegBox_->setStyleSheet(QStringLiteral("QFrame#nonVegBox { background: #FFF8E1; border-radius: 12px; }"));
    auto* nonVeg = new QVBoxLayout(nonVegBox_);
    nonVeg->setContentsMargins(12, 10, 12, 10);
    nonVeg->addWidget(diet_ui::label(QStringLiteral("On which days do you prefer to eat non-veg?"),
                                     AppTheme::current().text.bodyMedium, nonVegBox_));
    nonVegDays_ = new MultiSelectField(QStringLiteral("Non-Veg Consumption Days"), QStringLiteral("Tap to select days with checkboxes..."),
                                       QStringLiteral("calendar_month"), dp::weekDays(), QString(), diet_ui::accent(), nonVegBox_);
    nonVegDays_->setObjectName(QStringLiteral("intakeNonVegDays"));
    nonVegDays_->setChosen(a.nonVegDays);
    // The chosen days replace the stored list as they are. Nothing else on the form depends on
    // them, so neither a rebuild nor sync() follows.
    connect(nonVegDays_, &MultiSelectField::chosenChanged, this, [this](const QStringList& chosen) { answers_.nonVegDays = chosen; });
    nonVeg->addWidget(nonVegDays_);
    column->addWidget(nonVegBox_);

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("3. Regional Cuisine Style Preference *"), card));
    column->addWidget(diet_ui::label(QStringLiteral("Select your preferred Indian or Global cooking style for daily meal recommendations:"),
                                     AppTheme::current().text.bodyMedium, card));
    column->addWidget(choice(card, QStringLiteral("intakeCuisine"), dp::cuisines(), a.cuisinePreference,
                             [this](const QString& s) { answers_.cuisinePreference = s; }));

    column->addWidget(divider(card));
    column->addWidget(sectionTitle(QStringLiteral("4. Habits & Detox Nutrition"), card));
    column->addWidget(switchRow(card, QStringLiteral("intakeSmokes"), QStringLiteral("Do you smoke cigarettes?"),
                                QStringLiteral("We calculate antioxidant and Vitamin C compensation"), a.smokes,
                                [this](bool on) { answers_.smokes = on; }));
    // Shown while the smoking switch is on. The frequency stays in the answers when it is switched
    // off, so it is body() that decides what is sent.
    smokingFrequency_ = question(QStringLiteral("Smoking Frequency"),
                                 choice(card, QStringLiteral("intakeSmokingFrequency"), dp::smokingFrequencies(), a.smokingFrequency,
                                        [this](const QString& s) { answers_.smokingFrequency = s; }),
                                 card);
    column->addWidget(smokingFrequency_);
    column->addWidget(switchRow(card, QStringLiteral("intakeAlcohol"), QStringLiteral("Do you consume alcohol?"),
                                QStringLiteral("We factor hepatic recovery and hydration requirements"), a.consumesAlcohol,
                                [this](bool on) { answers_.consumesAlcohol = on; }));
    // The alcohol question's counterpart, shown and hidden by its own switch independently of
    // smoking.
    alcoholFrequency_ = question(QStringLiteral("Alcohol Frequency"),
                                 choice(card, QStringLiteral("intakeAlcoholFrequency"), dp::alcoholFrequencies(), a.alcoholFrequency,
                                        [this](const QString& s) { answers_.alcoholFrequency = s; }),
                                 card);
    column->addWidget(alcoholFrequency_);
    column->addStretch(1);
    FormKeys::focusOnShow(card, living_);
    return card;
}

// Derives visibility and the living hint from answers_ and changes no answer, so it can be called
// as often as needed. A new follow-up question needs a line here, or it stays visible whatever is
// answered. The null checks let it run while a part has not been built.
void ComprehensiveDietIntakeView::sync() {
    const dp::Answers& a = answers_;
    if (diabetesStage_) diabetesStage_->setVisible(a.isDiabetic);
    if (thyroidType_) thyroidType_->setVisible(a.hasThyroid);
    if (gymQuestions_) gymQuestions_->setVisible(dp::isGymGoer(a.workoutType));
    if (livingInfo_) livingInfo_->setText(dp::livingInfo(a.livingSituation));
    // The comparison is with the exact option texts, so a renamed entry in foodPreferences() has
    // to be renamed here too, or the day question no longer appears for it.
    if (nonVegBox_)
        nonVegBox_->setVisible(a.foodPreference == QLatin1String("Non-Vegetarian") || a.foodPreference == QLatin1String("Eggetarian"));
    if (smokingFrequency_) smokingFrequency_->setVisible(a.smokes);
    if (alcoholFrequency_) alcoholFrequency_->setVisible(a.consumesAlcohol);
}

// Brings the page, the labels and the buttons in line with step_. Callers change step_ first and
// then call this; it does no checking of its own.
void ComprehensiveDietIntakeView::showStep() {
    steps_->setCurrentIndex(step_);
    // The stack takes the height of the step shown, not of its tallest step.
    for (int i = 0; i < steps_->count(); ++i) {
        // A page with the Ignored policy drops out of the stack's size hint. Without this a short
        // page would be followed by empty space down to the height of the longest one.
        steps_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == step_ ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    steps_->adjustSize();
    for (int i = 0; i < stepLabels_.size(); ++i) {
        const QString accent = diet_ui::accent().name();
        QString style;
        // Three looks tell the steps apart. With step_ at 1, label 0 is tinted as done, label 1 is
        // filled as current and label 2 stays white as still to come.
        if (i == step_) style = QStringLiteral("background: %1; color: white; font-weight: 700; border-radius: 10px;").arg(accent);
        else if (i < step_)
            style = QStringLiteral("background: #E0F2F1; color: %1; border: 1px solid %1; border-radius: 10px;").arg(accent);
        else style = QStringLiteral("background: white; color: #78909C; border: 1px solid #CFD8DC; border-radius: 10px;");
        stepLabels_[i]->setStyleSheet(QStringLiteral("QLabel { %1 padding: 6px; }").arg(style));
    }
    // Step 0 offers Next alone, step 1 Previous and Next, and step 2 Previous and Save, so Next
    // and Save are not visible together.
    previous_->setVisible(step_ > 0);
    next_->setVisible(step_ < 2);
    save_->setVisible(step_ == 2);
    FormKeys::tabOrder({previous_, next_, save_});
}

// Returns true when the first step can be left. Otherwise it shows the problem, goes back to that
// step if necessary and leads the user to the field concerned. It serves both nextStep() and
// submitIntake().
bool ComprehensiveDietIntakeView::checkFirstStep() {
    const auto problem = dp::firstStepProblem(answers_);
    stepError_->setVisible(problem.has_value());
    // Without a problem the text is emptied as well as hidden, so an old message cannot reappear.
    stepError_->setText(problem.value_or(QString()));
    if (!problem) return true;
    // A save starts from the last step, where the field in question is on a hidden page. The first
    // page has to be shown before revealError() can bring the field into view.
    if (step_ != 0) {
        step_ = 0;
        showStep();
    }
    // The weight is the fallback, and a missing age goes before a missing gender. The pointer is
    // tested as well, because those two fields exist just when the stored profile lacked the
    // value.
    QWidget* field = weight_;
    if (!answers_.age && age_) field = age_;
    else if (!answers_.gender && gender_) field = gender_;
    FormKeys::revealError(stepError_, field);
    return false;
}

// Going back needs no check and loses nothing, since the answers are stored as they are entered.
void ComprehensiveDietIntakeView::previousStep() {
    if (step_ == 0) return;
    --step_;
    showStep();
}

void ComprehensiveDietIntakeView::nextStep() {
    // Keeps step_ within 0 to 2, the pages that exist.
    if (step_ >= 2) return;
    // The first step is the one that is checked; from step 1 the form moves on whatever has been
    // answered.
    if (step_ == 0 && !checkFirstStep()) return;
    stepError_->hide();
    ++step_;
    showStep();
}

// Checks the answers, sends them and reports the result. The button shows that it is busy during
// the request, and the view stays usable if it fails.
QCoro::Task<void> ComprehensiveDietIntakeView::submitIntake() {
    // Set before the wait and cleared after it, so a second click or Return during a save does not
    // send the profile twice.
    if (submitting_) co_return;
    // The weight, age and gender are refused, never sent as made-up values.
    if (!checkFirstStep()) co_return;
    QPointer<ComprehensiveDietIntakeView> self(this);
    submitting_ = true;
    save_->setBusy(true);
    // The request body is fixed here, before the wait: a change made on the form while the save is
    // running is not part of it.
    const Json profile = dp::body(answers_);
    auto outcome = co_await attempt(repository_.saveDietProfile(profile));
    // The view may have been destroyed during the wait. self is a guarded pointer that has then
    // become null, and no member may be touched.
    if (!self) co_return;
    // Cleared ahead of the error check, so that after a failure the button works again and the
    // user can retry with the answers still in place.
    submitting_ = false;
    save_->setBusy(false);
    if (outcome.error) {
        MessageBar::showError(this, QStringLiteral("Error saving profile: ") + errorText(outcome.error));
        co_return;
    }
    MessageOptions options;
    options.background = diet_ui::accent();
    options.durationMs = 4000;
    MessageBar::show(this, QStringLiteral("🎉 Health & Diet Profile Saved! Your customized nutrition plan is ready."), options);
    // Comes last because the callback may replace or delete this view; no member is used after it.
    if (onCompleted_) onCompleted_();
}
