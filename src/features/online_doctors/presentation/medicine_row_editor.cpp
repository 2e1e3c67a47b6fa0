/*
 * Builds and runs one remedy card: a code name, a remedy name with suggestions, and three fields
 * with preset menus. The line edits themselves hold the row's data, so state() only reads them
 * back and nothing has to be kept in step. Typing in the name field goes through onNameChanged(),
 * which refreshes the suggestions at once and may start the delay timer; when that fires, search()
 * asks the repository, stores the reply in remote_ and refreshes again. A name chosen from the
 * completer or the picker dialog goes through takeName() instead, which starts no search. The
 * searches and the picker are coroutines that can outlive the card, so they check a QPointer after
 * each wait before touching a member.
 */
#include "features/online_doctors/presentation/medicine_row_editor.h"

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/progress_ring.h"
#include "features/online_doctors/data/remedy_names.h"
#include "features/online_doctors/presentation/remedy_picker_dialog.h"
#include "core/widgets/material_icons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace MedicinePresets {

QStringList potencies() {
    return {QStringLiteral("30C"), QStringLiteral("200C"), QStringLiteral("1M"), QStringLiteral("10M"), QStringLiteral("6C"),
            QStringLiteral("LM 1"), QStringLiteral("Q (Mother Tincture)")};
}

QStringList dosages() {
    return {QStringLiteral("3 pills twice daily"),          QStringLiteral("3 pills thrice daily"),
            QStringLiteral("3 pills once daily"),           QStringLiteral("3 pills at bedtime"),
            QStringLiteral("5 drops twice daily in water"), QStringLiteral("5 drops thrice daily in water"),
            QStringLiteral("As directed by physician")};
}

QStringList quantities() {
    return {QStringLiteral("1 dram (approx. 15 doses)"), QStringLiteral("2 drams (approx. 30 doses)"), QStringLiteral("1 bottle globules"),
            QStringLiteral("15 ml liquid"), QStringLiteral("30 ml liquid"), QStringLiteral("10 doses"), QStringLiteral("20 doses")};
}

}  // namespace MedicinePresets

namespace {

// Plain text format keeps a caption that contains markup characters from being rendered as rich
// text. The caller still has to set the buddy and place the label in a layout.
QLabel* fieldCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("labelMedium"));
    return label;
}

}  // namespace

// The row's texts go in through constructors and setText(), which do not emit textEdited, so
// opening a filled card starts no search. The last three calls give the card a complete default
// state: first in the list, offline mode, no remove button. An owner that needs anything else sets
// it afterwards.
MedicineRowEditor::MedicineRowEditor(OnlineDoctorsRepository repository, const TimerIntervals& intervals, const QString& clinicId,
                                     const MedicineRowState& row, QWidget* parent)
    : QFrame(parent), repository_(repository), clinicId_(clinicId) {
    setObjectName(QStringLiteral("medicineRow"));
    setProperty("card", true);
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 14);
    layout->setSpacing(6);

    auto* head = new QHBoxLayout();
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("medicineRowHeader"));
    header_->setProperty("textStyle", QStringLiteral("titleSmall"));
    header_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::cssColor(c.primary)));
    head->addWidget(header_, 1);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("removeMedicine"));
    remove_->setIcon(MaterialIcons::icon(u"delete", c.error, 20));
    remove_->setToolTip(QStringLiteral("Remove remedy"));
    remove_->setAccessibleName(QStringLiteral("Remove remedy"));
    remove_->setAutoRaise(true);
    connect(remove_, &QToolButton::clicked, this, &MedicineRowEditor::removeRequested);
    head->addWidget(remove_);
    layout->addLayout(head);

    codeLabel_ = fieldCaption(QStringLiteral("Code Name (shown to patient)"), this);
    layout->addWidget(codeLabel_);
    code_ = new QLineEdit(row.codeName, this);
    code_->setObjectName(QStringLiteral("medicineCodeName"));
    code_->setPlaceholderText(QStringLiteral("e.g., Remedy A, Bottle 1, Morning Dose"));
    codeLabel_->setBuddy(code_);
    layout->addWidget(code_);

    nameLabel_ = fieldCaption(QString(), this);
    layout->addWidget(nameLabel_);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    name_ = new QLineEdit(row.originalName, this);
    name_->setObjectName(QStringLiteral("medicineName"));
    name_->setPlaceholderText(QStringLiteral("Type remedy name (e.g., Arnica, Nux Vomica)"));
    nameLabel_->setBuddy(name_);
    // Lets eventFilter() see the key presses of the name field before the line edit handles them.
    name_->installEventFilter(this);
    nameRow->addWidget(name_, 1);
    picker_ = new QToolButton(this);
    picker_->setObjectName(QStringLiteral("openRemedyPicker"));
    picker_->setIcon(MaterialIcons::icon(u"local_pharmacy", c.primary, 20));
    const QString pickerTip = QStringLiteral("Search & Select Remedy (%1 available)").arg(RemedyNames::roundedCountText());
    picker_->setToolTip(pickerTip);
    picker_->setAccessibleName(pickerTip);
    picker_->setAutoRaise(true);
    connect(picker_, &QToolButton::clicked, this, [this] { fireAndForget(showPicker()); });
    nameRow->addWidget(picker_);
    // The idle icon and the progress ring share the end of the row; refreshIndicator() shows one
    // and hides the other, depending on whether a search is running.
    searchIcon_ = MaterialIcons::label(u"search", c.onSurfaceVariant, 18, this);
    searchIcon_->setObjectName(QStringLiteral("remedySearchIdle"));
    nameRow->addWidget(searchIcon_);
    searching_ = new ProgressRing(18, this);
    searching_->setObjectName(QStringLiteral("remedySearching"));
    searching_->setAccessibleName(QStringLiteral("Searching remedies"));
    searching_->hide();
    nameRow->addWidget(searching_);
    layout->addLayout(nameRow);

    optionsModel_ = new QStringListModel(this);
    completer_ = new QCompleter(optionsModel_, this);
    // The model already holds the finished suggestion list. A filtering mode would match it
    // against the typed text a second time and drop names that do not begin with it.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(6);  // about 200 pixels of entries
    completer_->setWidget(name_);
    name_->setCompleter(completer_);
    // A completion counts as a choice of the doctor, so it passes through takeName() and can also
    // fill an empty code name.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) { takeName(text); });

    presets_ = new QGridLayout();
    presets_->setHorizontalSpacing(10);
    presets_->setVerticalSpacing(4);
    // presetField() hands the caption back through its last argument, because placePresets() needs
    // the caption and the field as separate grid items. All three pairs must exist before
    // placePresets() runs.
    potency_ = presetField(QStringLiteral("Potency"), MedicinePresets::potencies(), QStringLiteral("e.g. 30C"), "medicinePotency", &potencyLabel_);
    potency_->setText(row.potency);
    dosage_ = presetField(QStringLiteral("Dosage / Regimen"), MedicinePresets::dosages(), QStringLiteral("e.g. 3 pills twice daily"),
                          "medicineDosage", &dosageLabel_);
    dosage_->setText(row.dosage);
    quantity_ = presetField(QStringLiteral("Quantity"), MedicinePresets::quantities(), QStringLiteral("e.g. 1 dram"), "medicineQuantity",
                            &quantityLabel_);
    quantity_->setText(row.quantity);
    layout->addLayout(presets_);
    placePresets();

    debounce_ = new QTimer(this);
    debounce_->setObjectName(QStringLiteral("remedySearchDelay"));
    // Single shot and restarted by each edit: with an unscaled delay of 280 ms, edits at 0 and 200
    // ms lead to one search at 480 ms.
    debounce_->setSingleShot(true);
    debounce_->setInterval(intervals.scaledMs(kSearchDelayMs));
    // The text is read when the timer fires, not when it was started, and is trimmed the same way
    // as in the comparison search() makes after its reply.
    connect(debounce_, &QTimer::timeout, this, [this] { fireAndForget(search(name_->text().trimmed())); });
    // textEdited reports only the user's edits. With textChanged, the setText() in takeName()
    // would start a search for a name that has just been chosen.
    connect(name_, &QLineEdit::textEdited, this, &MedicineRowEditor::onNameChanged);

    // Chains the whole card in the wide order, which matches the initial wide_ = true.
    // placePresets() later redoes only the part from potency to the remove button.
    setTabOrder(code_, name_);
    setTabOrder(name_, picker_);
    setTabOrder(picker_, potency_);
    setTabOrder(potency_, dosage_);
    setTabOrder(dosage_, quantity_);
    setTabOrder(quantity_, remove_);
    setIndex(0);
    setPurchaseMode(MedicinePurchaseMode::offline);
    setCanRemove(false);
}

// Makes a free text field whose trailing arrow opens a menu of presets. The caption is returned
// through the caption argument, which must not be null. The menu is a child of the field and is
// deleted with it.
QLineEdit* MedicineRowEditor::presetField(const QString& label, const QStringList& presets, const QString& hint, const char* name,
                                          QLabel** caption) {
    const AppColors& c = AppTheme::current().colors;
    *caption = fieldCaption(label, this);
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    (*caption)->setBuddy(field);
    QAction* open = field->addAction(MaterialIcons::icon(u"arrow_drop_down", c.onSurfaceVariant, 20), QLineEdit::TrailingPosition);
    open->setObjectName(QString::fromLatin1(name) + QStringLiteral("Options"));
    open->setToolTip(QStringLiteral("Common options"));
    auto* menu = new QMenu(field);
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    for (const QString& preset : presets) {
        QAction* choice = menu->addAction(preset);
        connect(choice, &QAction::triggered, field, [field, preset] {
            // A preset replaces the whole text, and the focus returns to the field so that the
            // doctor can go on to adjust it.
            field->setText(preset);
            field->setFocus();
        });
    }
    connect(open, &QAction::triggered, field, [field, menu] { menu->popup(field->mapToGlobal(QPoint(0, field->height()))); });
    // The menu is stored on the field so that eventFilter() can open the right one for whichever
    // field has the key press. It is stored as a QObject pointer because the filter reads that
    // exact type from the variant before casting it back.
    field->setProperty("presetMenu", QVariant::fromValue(static_cast<QObject*>(menu)));
    field->installEventFilter(this);
    return field;
}

// Moves the six widgets to the arrangement wide_ asks for. Taking a widget out of the grid neither
// hides nor deletes it, and on the first call, when none is in the grid yet, the removal does
// nothing.
void MedicineRowEditor::placePresets() {
    for (QWidget* w : {static_cast<QWidget*>(potencyLabel_), static_cast<QWidget*>(potency_), static_cast<QWidget*>(dosageLabel_),
                       static_cast<QWidget*>(dosage_), static_cast<QWidget*>(quantityLabel_), static_cast<QWidget*>(quantity_)})
        presets_->removeWidget(w);
    // Stretch belongs to the column, not to the widgets in it. Without this reset, the third
    // column would keep its stretch of 2 in the narrow arrangement and hold space while empty.
    for (int col = 0; col < 3; ++col) presets_->setColumnStretch(col, 0);
    if (wide_) {
        presets_->addWidget(potencyLabel_, 0, 0);
        presets_->addWidget(potency_, 1, 0);
        presets_->addWidget(dosageLabel_, 0, 1);
        presets_->addWidget(dosage_, 1, 1);
        presets_->addWidget(quantityLabel_, 0, 2);
        presets_->addWidget(quantity_, 1, 2);
        // The shares are 2:3:2, so in a grid 720 wide, less two gaps of 10, the columns get 200,
        // 300 and 200 as long as no minimum width intervenes.
        presets_->setColumnStretch(0, 2);
        presets_->setColumnStretch(1, 3);
        presets_->setColumnStretch(2, 2);
    } else {
        presets_->addWidget(potencyLabel_, 0, 0);
        presets_->addWidget(potency_, 1, 0);
        presets_->addWidget(quantityLabel_, 0, 1);
        presets_->addWidget(quantity_, 1, 1);
        // Dosage spans both columns on a line of its own, below potency and quantity, so here it
        // comes last in the tab order too.
        presets_->addWidget(dosageLabel_, 2, 0, 1, 2);
        presets_->addWidget(dosage_, 3, 0, 1, 2);
        presets_->setColumnStretch(0, 1);
        presets_->setColumnStretch(1, 1);
    }
    // Tab follows the reading order of either arrangement.
    if (wide_) {
        setTabOrder(potency_, dosage_);
        setTabOrder(dosage_, quantity_);
        setTabOrder(quantity_, remove_);
    } else {
        setTabOrder(potency_, quantity_);
        setTabOrder(quantity_, dosage_);
        setTabOrder(dosage_, remove_);
    }
}

// Returns the texts exactly as entered, without trimming. The code name is included in offline
// mode as well, although its field is hidden then.
MedicineRowState MedicineRowEditor::state() const {
    MedicineRowState s;
    s.codeName = code_->text();
    s.originalName = name_->text();
    s.potency = potency_->text();
    s.dosage = dosage_->text();
    s.quantity = quantity_->text();
    return s;
}

// Setting an equal text would still move the cursor to the end and clear the selection and undo
// history, so it is left alone.
void MedicineRowEditor::setCodeName(const QString& codeName) {
    if (code_->text() != codeName) code_->setText(codeName);
}

QString MedicineRowEditor::headerText() const { return header_->text(); }

// The index counts from zero and the header from one: index 0 shows "Remedy #1". takeName() uses
// the same index for the default code name.
void MedicineRowEditor::setIndex(int index) {
    index_ = index;
    header_->setText(QStringLiteral("Remedy #%1").arg(index + 1));
}

// Leaving the ship mode only hides the code name; its text stays and is shown again on return. The
// accessible name of the remedy field is taken from the caption, so it has to be set after the
// caption changes.
void MedicineRowEditor::setPurchaseMode(MedicinePurchaseMode mode) {
    mode_ = mode;
    const bool ship = mode == MedicinePurchaseMode::ship;
    codeLabel_->setVisible(ship);
    code_->setVisible(ship);
    nameLabel_->setText(ship ? QStringLiteral("Original Homeopathic Medicine (Private to Dispensary)")
                             : QStringLiteral("Homeopathic Medicine Name *"));
    name_->setAccessibleName(nameLabel_->text());
}

void MedicineRowEditor::setCanRemove(bool canRemove) { remove_->setVisible(canRemove); }

void MedicineRowEditor::setWide(bool wide) {
    // An unchanged width class returns early, which spares the grid and the tab chain a rebuild.
    if (wide_ == wide) return;
    wide_ = wide;
    placePresets();
}

QStringList MedicineRowEditor::options() const { return optionsModel_->stringList(); }

void MedicineRowEditor::takeName(const QString& name) {
    name_->setText(name);
    name_->setCursorPosition(static_cast<int>(name.size()));
    // Any text, even blanks, is a code name the doctor chose.
    if (mode_ == MedicinePurchaseMode::ship && code_->text().isEmpty()) code_->setText(defaultCodeName(index_ + 1));
}

// Under two characters, the timer stays stopped and the clinic's names are dropped: "a" clears
// them, "ar" starts the wait. From two characters on, the names of the previous reply stay until
// the next one arrives, and refreshOptions() combines them with the new text meanwhile.
void MedicineRowEditor::onNameChanged(const QString& text) {
    debounce_->stop();
    const QString query = text.trimmed();
    // The clinic's search runs in the clinic's path; without a clinic the table alone answers.
    if (query.size() >= 2 && !clinicId_.isEmpty()) {
        debounce_->start();
    } else if (query.size() < 2) {
        remote_.clear();
    }
    refreshOptions();
}

// The text is taken by value because the coroutine still needs it after the caller's temporary is
// gone.
QCoro::Task<void> MedicineRowEditor::search(QString text) {
    QPointer<MedicineRowEditor> self(this);
    // A count rather than a flag, because searches can overlap: when the first of two returns, one
    // is still pending and the ring has to stay.
    ++pendingSearches_;
    refreshIndicator();
    QStringList names;
    bool failed = false;
    try {
        names = co_await repository_.searchRemedies(clinicId_, text);
    } catch (...) {
        // A failed search is not reported; it counts as one without results, so the suggestions
        // fall back to the built-in table.
        failed = true;
    }
    // The card may have been deleted during the wait, so this check has to come before the first
    // use of a member.
    if (!self) co_return;
    --pendingSearches_;
    // A reply for a text the doctor has since changed would offer names for the old text.
    if (name_->text().trimmed() == text) remote_ = failed ? QStringList() : names;
    refreshIndicator();
    refreshOptions();
}

void MedicineRowEditor::refreshIndicator() {
    searching_->setVisible(pendingSearches_ > 0);
    searchIcon_->setVisible(pendingSearches_ == 0);
}

// Rebuilds the options from the current text and remote_, at most kMaxOptions of them, and then
// brings the popup in line. It runs after an edit and again after each search reply.
void MedicineRowEditor::refreshOptions() {
    const QStringList options = RemedyNames::suggestions(name_->text(), remote_, kMaxOptions);
    const bool changed = options != optionsModel_->stringList();
    // An equal list is not set again, since resetting the model would lose the entry highlighted
    // in the popup.
    if (changed) optionsModel_->setStringList(options);
    // A reply can arrive after the doctor has moved to another field; the list is then updated
    // without opening a popup there.
    if (!name_->hasFocus()) return;
    if (options.isEmpty()) {
        completer_->popup()->hide();
    } else if (changed || !completer_->popup()->isVisible()) {
        // Shown again so that the popup takes the height of the names that just arrived.
        completer_->complete();
    }
}

// The dialog is a child of the card, so deleting the card during the wait deletes the dialog too.
// The guard catches that before the choice is read, and the choice is copied out before the dialog
// is scheduled for deletion.
QCoro::Task<void> MedicineRowEditor::showPicker() {
    QPointer<MedicineRowEditor> self(this);
    auto* picker = new RemedyPickerDialog(name_->text().trimmed(), this);
    QPointer<RemedyPickerDialog> guard(picker);
    const int result = co_await openDialog(picker);
    if (!guard) co_return;
    const QString chosen = picker->chosenName();
    picker->deleteLater();
    if (!self) co_return;
    // Cancelling, or accepting without a name, leaves the field as it was. The focus returns to it
    // in either case.
    if (result == QDialog::Accepted && !chosen.isEmpty()) takeName(chosen);
    name_->setFocus();
}

// Gives the arrow and picker buttons a keyboard equivalent: F4 or Alt+Down opens the picker from
// the name field and the preset menu from the other three. Returning true keeps the line edit from
// handling the key as well; everything else goes on to the base class.
bool MedicineRowEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the Alt bit is tested, so further modifiers held with it do not matter.
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        if (altDown || key->key() == Qt::Key_F4) {
            if (watched == name_) {
                fireAndForget(showPicker());
                return true;
            }
            auto* field = qobject_cast<QLineEdit*>(watched);
            auto* menu = field ? qobject_cast<QMenu*>(field->property("presetMenu").value<QObject*>()) : nullptr;
            if (menu) {
                menu->popup(field->mapToGlobal(QPoint(0, field->height())));
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
