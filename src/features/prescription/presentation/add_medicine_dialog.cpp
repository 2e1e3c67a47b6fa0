/*
 * Builds the dosing form in code and keeps choice_ in step with it: the choice boxes and chips
 * open on the values in choice_, and change signals write each edit straight back, so accepting
 * has nothing left to gather. Numbers pass through the parsers of DoseChoice, which give a blank
 * field its meaning. The four time-of-day toggles come from timeChip and write through pointers
 * into choice_. Cancelling leaves the edits in choice_ too, so the caller has to look at the
 * dialog's result before reading it.
 */
#include "features/prescription/presentation/add_medicine_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// current has to be one of values: a box that can't be edited ignores a text it doesn't hold and
// stays on its first entry, while choice_ would go on holding the other value. The selection is
// made before the caller connects its handler, so opening the dialog writes nothing back.
QComboBox* choiceBox(const QString& name, const QStringList& values, const QString& current, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(values);
    box->setCurrentText(current);
    return box;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("labelMedium"));
    return label;
}

}  // namespace

AddMedicineDialog::AddMedicineDialog(const Json& remedy, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addMedicineDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Add to Cart"));
    // Set before the potency box is built, since the box opens on this value and its handler runs
    // only on a later change.
    choice_.potency = Prescribing::initialPotency(remedy);
    const AppColors& c = AppTheme::current().colors;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* name = new QLabel(json::str(remedy, "name"), this);
    name->setObjectName(QStringLiteral("addMedicineName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    layout->addWidget(name);
    auto* abbreviation = new QLabel(json::str(remedy, "abbreviation"), this);
    abbreviation->setObjectName(QStringLiteral("addMedicineAbbreviation"));
    abbreviation->setTextFormat(Qt::PlainText);
    abbreviation->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::cssColor(c.outline)));
    layout->addWidget(abbreviation);

    layout->addWidget(caption(QStringLiteral("Potency"), this));
    potency_ = choiceBox(QStringLiteral("potencyChoice"), Prescribing::potencies(), choice_.potency, this);
    potency_->setAccessibleName(QStringLiteral("Potency"));
    layout->addWidget(potency_);
    connect(potency_, &QComboBox::currentTextChanged, this, [this](const QString& v) { choice_.potency = v; });

    auto* doseRow = new QHBoxLayout();
    doseRow->setSpacing(10);
    auto* qtyColumn = new QVBoxLayout();
    qtyColumn->addWidget(caption(QStringLiteral("Qty per dose"), this));
    // This literal matches the default of pillsPerDose; change both together, as the handler
    // connected below doesn't run for the opening text.
    auto* quantity = new QLineEdit(QStringLiteral("3"), this);
    quantity->setObjectName(QStringLiteral("quantityField"));
    quantity->setAccessibleName(QStringLiteral("Qty per dose"));
    quantity->setValidator(new QIntValidator(0, 999999, quantity));
    quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    qtyColumn->addWidget(quantity);
    doseRow->addLayout(qtyColumn, 1);
    auto* unitColumn = new QVBoxLayout();
    unitColumn->addWidget(caption(QStringLiteral("Unit"), this));
    auto* unit = choiceBox(QStringLiteral("unitChoice"), Prescribing::doseUnits(), choice_.unit, this);
    unit->setAccessibleName(QStringLiteral("Unit"));
    unitColumn->addWidget(unit);
    doseRow->addLayout(unitColumn, 1);
    layout->addLayout(doseRow);
    // Runs on each keystroke: deleting "12" digit by digit moves the value from 12 to 1 to 3,
    // though the emptied field stays blank on screen.
    connect(quantity, &QLineEdit::textChanged, this, [this](const QString& t) { choice_.pillsPerDose = Prescribing::DoseChoice::quantityFrom(t); });
    connect(unit, &QComboBox::currentTextChanged, this, [this](const QString& v) { choice_.unit = v; });

    auto* when = new QLabel(QStringLiteral("When to take:"), this);
    when->setTextFormat(Qt::PlainText);
    when->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(when);
    auto* chipRow = new QWidget(this);
    auto* chips = new FlowLayout(chipRow, 6, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> chipButtons;
    // The order fixes both the chips on screen and the indexes 0 to 3 that the tab order below
    // uses, so dropping a row means changing that call as well. The pointers lead into a member of
    // the dialog and hold for as long as it lives.
    const QList<std::pair<QString, bool*>> times = {{QStringLiteral("Morning"), &choice_.morning},
                                                    {QStringLiteral("Afternoon"), &choice_.afternoon},
                                                    {QStringLiteral("Evening"), &choice_.evening},
                                                    {QStringLiteral("Night"), &choice_.night}};
    for (const auto& [label, flag] : times) {
        // Copied out so that the lambda holds the address of the flag itself; times is a local and
        // is gone by the time a chip is clicked.
        bool* target = flag;
        QPushButton* chip = timeChip(label, *flag, [target](bool on) { *target = on; });
        chips->addWidget(chip);
        chipButtons << chip;
    }
    layout->addWidget(chipRow);

    layout->addWidget(caption(QStringLiteral("Relation to food"), this));
    auto* food = choiceBox(QStringLiteral("foodChoice"), Prescribing::foodRelations(), choice_.foodRelation, this);
    food->setAccessibleName(QStringLiteral("Relation to food"));
    layout->addWidget(food);
    connect(food, &QComboBox::currentTextChanged, this, [this](const QString& v) { choice_.foodRelation = v; });

    layout->addWidget(caption(QStringLiteral("Duration (days, optional)"), this));
    auto* duration = new QLineEdit(this);
    duration->setObjectName(QStringLiteral("durationField"));
    duration->setAccessibleName(QStringLiteral("Duration (days, optional)"));
    duration->setPlaceholderText(QStringLiteral("Leave blank unless the doctor specifies a duration"));
    duration->setValidator(new QIntValidator(0, 999999, duration));
    duration->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(duration);
    // Clearing the field takes the value back to none, which keeps duration_days out of the
    // request, whereas a typed 0 is a number and is sent.
    connect(duration, &QLineEdit::textChanged, this, [this](const QString& t) { choice_.durationDays = Prescribing::DoseChoice::durationFrom(t); });

    layout->addWidget(caption(QStringLiteral("Special instructions (optional)"), this));
    auto* instructions = new QPlainTextEdit(this);
    instructions->setObjectName(QStringLiteral("instructionsField"));
    instructions->setAccessibleName(QStringLiteral("Special instructions (optional)"));
    // Tab would otherwise be typed into the text, and keyboard users could not move on from here
    // with it. Return still breaks the line, since the editor takes that key before the dialog
    // does.
    instructions->setTabChangesFocus(true);
    instructions->setFixedHeight(instructions->fontMetrics().lineSpacing() * 2 + 32);
    layout->addWidget(instructions);
    connect(instructions, &QPlainTextEdit::textChanged, this, [this, instructions] { choice_.instructions = instructions->toPlainText(); });

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("addMedicineCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // A button in a dialog is auto-default unless told otherwise and would take Return while
    // focused; this leaves Return to the add button.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    auto* add = new QPushButton(QStringLiteral("Add to Cart"), this);
    add->setObjectName(QStringLiteral("addMedicineConfirm"));
    add->setProperty("variant", QStringLiteral("filled"));
    add->setDefault(true);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);

    FormKeys::tabOrder({potency_, quantity, unit, chipButtons[0], chipButtons[1], chipButtons[2], chipButtons[3], food, duration, instructions, add,
                        cancel});
    FormKeys::focusOnShow(this, potency_);
    setMinimumWidth(360);
}

QPushButton* AddMedicineDialog::timeChip(const QString& label, bool on, std::function<void(bool)> toggled) {
    const AppColors& c = AppTheme::current().colors;
    auto* chip = new QPushButton(label, this);
    chip->setObjectName(QStringLiteral("timeChip") + label);
    chip->setCheckable(true);
    chip->setChecked(on);
    // A chip is a toggle, never the dialog's default: Return keeps adding the line.
    chip->setAutoDefault(false);
    chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px; background: transparent; color: %2; }"
                                       "QPushButton:checked { background: %3; border-color: %3; color: %4; }")
                            .arg(AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.onSurface), AppTheme::cssColor(c.primary),
                                 AppTheme::cssColor(c.onPrimary)));
    const QIcon check = MaterialIcons::icon(u"check", c.onPrimary, 16);
    // Captures by value, because the copy kept in the connection below outlives this call.
    const auto mark = [chip, check](bool checked) { chip->setIcon(checked ? check : QIcon()); };
    // setChecked ran before the handler was connected, so a chip that opens checked, as Night
    // does, needs its tick set here.
    mark(on);
    connect(chip, &QPushButton::toggled, this, [mark, toggled = std::move(toggled)](bool checked) {
        mark(checked);
        toggled(checked);
    });
    return chip;
}
