/*
 * Builds the tracker's three dialogs and turns what the user does in them into plain values. The
 * date picker and the check box list are opened through static coroutines that create the dialog,
 * wait in openDialog, read the result only on acceptance and then schedule the dialog's deletion.
 * The past period form keeps its entries in values_, opens the date picker from its date button
 * and hands the whole set to MenstrualTrackerState::logPastPeriod. Every wait can outlast the
 * dialog, so each coroutine holds a QPointer and checks it before touching the dialog again.
 */
#include "features/diet/presentation/menstrual_dialogs.h"

#include "core/app/async.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kAccent(menstrual::kAccent);

// The button is made without a parent; the layout it is added to gives it one, and with it an
// owner. The :disabled rule matters for "Save Entry", which is switched off while its request runs
// and would otherwise look pressable.
QPushButton* accentButton(const QString& label) {
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 8px 18px; font-weight: 600; }"
                                         "QPushButton:disabled { background: #E5A3C0; }")
                              .arg(kAccent.name()));
    return button;
}

QPushButton* plainButton(const QString& label) {
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #374151; border: 1px solid #D1D5DB;"
                                         " border-radius: 8px; padding: 8px 18px; font-weight: 600; }"));
    return button;
}

// Plain text format keeps characters such as "<" or "&" in a caption as they are, where QLabel's
// automatic detection could read them as markup.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

}  // namespace

CycleDatePickerDialog::CycleDatePickerDialog(const menstrual::PickerRange& range, const QString& helpText,
                                             const QString& confirmText, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("cycleDatePicker"));
    setWindowTitle(helpText);
    auto* column = new QVBoxLayout(this);
    auto* help = new QLabel(helpText);
    help->setObjectName(QStringLiteral("cycleDatePickerHelp"));
    help->setTextFormat(Qt::PlainText);
    help->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; letter-spacing: 0.5px;").arg(kAccent.name()));
    column->addWidget(help);
    calendar_ = new QCalendarWidget;
    calendar_->setObjectName(QStringLiteral("cycleCalendar"));
    calendar_->setAccessibleName(helpText);
    // The range is set before the selection, so the initial date is placed within the limits the
    // user will see. QCalendarWidget ignores a range with an invalid bound, so both ends must be
    // real dates.
    calendar_->setDateRange(range.earliest, range.latest);
    calendar_->setSelectedDate(range.initial);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = plainButton(QStringLiteral("CANCEL"));
    cancel->setObjectName(QStringLiteral("cycleDatePickerCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one takes
    // over Return. With this off, Return still goes to the confirm button while the focus is on
    // Cancel.
    cancel->setAutoDefault(false);
    auto* confirm = accentButton(confirmText);
    confirm->setObjectName(QStringLiteral("cycleDatePickerConfirm"));
    confirm->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // A double click or Return on a day chooses it, as a date field's calendar does.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    // Focus given to the dialog itself lands on the calendar, so the arrow keys move the day
    // without a click first.
    setFocusProxy(calendar_);
    DialogFit::apply(this);
}

// Answers with the highlighted day at any time, confirmed or not; pick() therefore reads it only
// after an accepted result.
QDate CycleDatePickerDialog::chosen() const {
    return calendar_->selectedDate();
}

// The parameters are taken by value so that they live in the coroutine frame and do not depend on
// the caller's variables while the dialog is open. A cancelled dialog and one destroyed during the
// wait both give an empty optional, so a caller can treat them alike.
QCoro::Task<std::optional<QDate>> CycleDatePickerDialog::pick(QWidget* parent, menstrual::PickerRange range,
                                                              QString helpText, QString confirmText) {
    // The parent owns the dialog and may be destroyed while it is open, for instance when its page
    // goes away. The QPointer then turns null, which the checks after the wait rely on.
    QPointer<CycleDatePickerDialog> dialog = new CycleDatePickerDialog(range, helpText, confirmText, parent);
    // The chosen date is read from the dialog after it has closed, so closing must not delete it;
    // deleteLater below does that instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->calendar()->setFocus();
    const int result = co_await openDialog(dialog);
    std::optional<QDate> chosen;
    if (dialog && result == QDialog::Accepted) chosen = dialog->chosen();
    // Deletion is left to the event loop, because the coroutine may be resumed from within one of
    // the dialog's own signals, and deleting it there would pull the object from under its caller.
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

// The boxes show and edit working_, which starts as the caller's selection and keeps its order.
// With a catalogue of A and B and a selection of B and X, ticking A gives B, X, A, and unticking B
// then gives X, A. X has no box, so nothing here can remove it.
CycleMultiSelectDialog::CycleMultiSelectDialog(const QString& title, const QStringList& catalogue, QStringList selected,
                                               QWidget* parent)
    : QDialog(parent), working_(std::move(selected)) {
    setObjectName(QStringLiteral("cycleMultiSelect"));
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    auto* heading = caption(title);
    column->addWidget(heading);
    auto* listHost = new QWidget;
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 0, 0);
    QCheckBox* first = nullptr;
    for (const QString& item : catalogue) {
        // Qt reads a single "&" in a check box label as a shortcut marker and hides it, so it is
        // doubled for display: "Calm & Balanced" is passed as "Calm && Balanced" and shown with
        // one. The replacement works on a copy, and the accessible name and working_ keep the
        // original text, which must match the stored values.
        auto* box = new QCheckBox(QString(item).replace(QLatin1Char('&'), QStringLiteral("&&")));
        box->setObjectName(QStringLiteral("cycleOption"));
        box->setAccessibleName(item);
        // Ticked before the signal is connected, so filling in the starting state does not run the
        // handler.
        box->setChecked(working_.contains(item));
        connect(box, &QCheckBox::toggled, this, [this, item](bool on) {
            if (on) {
                if (!working_.contains(item)) working_.append(item);
            } else {
                // Clears every copy, so a selection that arrived with the same item twice does not
                // keep one after its box is unticked.
                working_.removeAll(item);
            }
        });
        list->addWidget(box);
        if (!first) first = box;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is no tab stop of its own, so Tab moves straight between the boxes and the
    // buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(listHost);
    // The list takes the spare height and scrolls inside it, while the buttons sit outside the
    // scroll area and stay visible however long the catalogue is.
    column->addWidget(scroll, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = plainButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cycleMultiSelectCancel"));
    cancel->setAutoDefault(false);
    auto* done = accentButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("cycleMultiSelectDone"));
    done->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(done);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // An empty catalogue makes no box, and the dialog then keeps its normal focus order.
    if (first) setFocusProxy(first);
    DialogFit::apply(this);
}

// An empty optional means dismissed, while an empty list means "Done" was pressed with nothing
// ticked. Callers have to tell the two apart, since the second is a real choice that clears the
// selection.
QCoro::Task<std::optional<QStringList>> CycleMultiSelectDialog::choose(QWidget* parent, QString title,
                                                                       QStringList catalogue, QStringList selected) {
    QPointer<CycleMultiSelectDialog> dialog = new CycleMultiSelectDialog(title, catalogue, selected, parent);
    const int result = co_await openDialog(dialog);
    std::optional<QStringList> chosen;
    // The list is copied out here, before the dialog that owns it is scheduled for deletion.
    if (dialog && result == QDialog::Accepted) chosen = dialog->working();
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

// The state is held by reference and must outlive the dialog. The form reads its starting values
// from it once and afterwards changes only values_, so cancelling leaves the tracker's own inputs
// as they were.
PastPeriodDialog::PastPeriodDialog(MenstrualTrackerState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("pastPeriodDialog"));
    setWindowTitle(QStringLiteral("Log Past Period (Prev 1 Year)"));
    // The form opens 28 days back, so on 29 March it proposes 1 March. Flow and cramps are not set
    // here and keep the defaults of PastPeriod, "Medium" and "Mild".
    values_.startDate = state.today().addDays(-28);
    values_.cycleLengthDays = state.cycleLengthDays();
    values_.periodDurationDays = state.periodDurationDays();

    auto* outer = new QVBoxLayout(this);
    auto* title = caption(QStringLiteral("Log Past Period (Prev 1 Year)"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    title->setFont(big);
    outer->addWidget(title);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = new QLabel(QStringLiteral("Enter past period date and cycle metrics within the last 1 year:"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(caption(QStringLiteral("Period Start Date *")));
    dateBox_ = new QPushButton;
    dateBox_->setObjectName(QStringLiteral("pastPeriodDate"));
    // Return on the date button goes to the default button, "Save Entry"; Space or a click opens
    // the picker.
    dateBox_->setAutoDefault(false);
    dateBox_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid #F9A8D4;"
                                           " border-radius: 8px; background: #FDF2F8; color: %1; font-weight: 600; }")
                                .arg(kAccent.name()));
    dateBox_->setIcon(MaterialIcons::icon(u"calendar_today", kAccent, 18));
    column->addWidget(dateBox_);
    // A slot cannot wait for a coroutine, so the task is started and left to finish by itself;
    // pickDate and saveEntry check on their own whether the dialog still exists.
    connect(dateBox_, &QPushButton::clicked, this, [this] { fireAndForget(pickDate()); });

    const auto combo = [](const QString& name, const QString& label) {
        auto* box = new QComboBox;
        box->setObjectName(name);
        box->setAccessibleName(label);
        return box;
    };
    auto* duration = combo(QStringLiteral("pastPeriodDuration"), QStringLiteral("Period Duration"));
    // The number travels as item data next to its label, so the handlers below read an int and
    // never parse "5 Days".
    for (int d = 3; d <= 10; ++d) duration->addItem(QStringLiteral("%1 Days").arg(d), d);
    auto* length = combo(QStringLiteral("pastCycleLength"), QStringLiteral("Cycle Length"));
    for (int d : menstrual::pastCycleLengths()) length->addItem(QStringLiteral("%1 Days").arg(d), d);
    auto* flow = combo(QStringLiteral("pastFlow"), QStringLiteral("Flow"));
    flow->addItems(menstrual::pastFlows());
    auto* cramps = combo(QStringLiteral("pastCramps"), QStringLiteral("Cramps"));
    cramps->addItems(menstrual::crampsLevels());
    // A value that is not among the choices stays as it is until the user picks another.
    const auto select = [](QComboBox* box, const QVariant& value) {
        // findData gives -1 for an absent value, and index -1 leaves the box blank. A duration of
        // 2, which the state's stepper allows, is not among 3 to 10: the box shows nothing, yet
        // values_ still holds 2 and sends it.
        const int at = box->findData(value);
        box->setCurrentIndex(at);
    };
    select(duration, values_.periodDurationDays);
    select(length, values_.cycleLengthDays);
    // On a box that is not editable, setCurrentText selects the entry with exactly this text and
    // does nothing without one, so the defaults in PastPeriod have to be spelled like the entries.
    flow->setCurrentText(values_.flow);
    cramps->setCurrentText(values_.cramps);
    // activated fires on the user's choice only, not on setCurrentIndex. With currentIndexChanged,
    // a programmatic change to -1 would read empty item data and store 0 days.
    connect(duration, &QComboBox::activated, this, [this, duration](int i) { values_.periodDurationDays = duration->itemData(i).toInt(); });
    connect(length, &QComboBox::activated, this, [this, length](int i) { values_.cycleLengthDays = length->itemData(i).toInt(); });
    connect(flow, &QComboBox::activated, this, [this, flow](int i) { values_.flow = flow->itemText(i); });
    connect(cramps, &QComboBox::activated, this, [this, cramps](int i) { values_.cramps = cramps->itemText(i); });

    // Puts two captioned fields side by side at equal width. It captures by reference and is
    // called only within this constructor, while column is still in scope.
    const auto pair = [&](QWidget* a, const QString& la, QWidget* b, const QString& lb) {
        auto* row = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->addWidget(caption(la));
        left->addWidget(a);
        auto* right = new QVBoxLayout;
        right->addWidget(caption(lb));
        right->addWidget(b);
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        column->addLayout(row);
    };
    pair(duration, QStringLiteral("Period Duration"), length, QStringLiteral("Cycle Length"));
    column->addWidget(caption(QStringLiteral("Flow Intensity & Cramps")));
    pair(flow, QStringLiteral("Flow"), cramps, QStringLiteral("Cramps"));
    notes_ = new QLineEdit;
    notes_->setObjectName(QStringLiteral("pastPeriodNotes"));
    notes_->setAccessibleName(QStringLiteral("Notes"));
    notes_->setPlaceholderText(QStringLiteral("Enter notes (optional)..."));
    connect(notes_, &QLineEdit::textChanged, this, [this](const QString& text) { values_.notes = text; });
    column->addWidget(notes_);
    // Only the fields scroll; the title above and the button row below stay in view when the
    // dialog is short.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = plainButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("pastPeriodCancel"));
    cancel->setAutoDefault(false);
    save_ = accentButton(QStringLiteral("Save Entry"));
    save_->setObjectName(QStringLiteral("pastPeriodSave"));
    save_->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save_);
    outer->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(saveEntry()); });
    // Comes after both the button and values_ are set up, since it reads the date from one and
    // writes it to the other.
    showDate();
    setFocusProxy(dateBox_);
    DialogFit::apply(this);
}

// Nothing ties the button to values_.startDate, so this has to run after every change of that
// date. The accessible name leaves out the visual "Select Date" hint and says what the date is
// for.
void PastPeriodDialog::showDate() {
    const QString text = menstrual::formatDate(values_.startDate, state_.today()) + QStringLiteral("    Select Date");
    dateBox_->setText(text);
    dateBox_->setAccessibleName(QStringLiteral("Period Start Date: ") + menstrual::formatDate(values_.startDate, state_.today()));
}

// Opens the picker on the date currently in the form, within the range pastPeriodPicker derives
// from today.
QCoro::Task<void> PastPeriodDialog::pickDate() {
    QPointer<PastPeriodDialog> self(this);
    const auto chosen = co_await CycleDatePickerDialog::pick(this, menstrual::pastPeriodPicker(state_.today(), values_.startDate),
                                                             QStringLiteral("Select Past Period Start Date"),
                                                             QStringLiteral("SELECT"));
    // The form may have been destroyed behind the picker, and a dismissed picker gives no date;
    // either way nothing is changed.
    if (!self || !chosen) co_return;
    values_.startDate = *chosen;
    showDate();
}

// The save button doubles as the lock: it is disabled before the first wait, so a second call
// returns at the top until the first has its answer.
QCoro::Task<void> PastPeriodDialog::saveEntry() {
    if (!save_->isEnabled()) co_return;
    QPointer<PastPeriodDialog> self(this);
    save_->setEnabled(false);
    // The values are passed by copy, so edits made while the request runs do not reach it.
    const bool saved = co_await state_.logPastPeriod(values_);
    if (!self) co_return;
    // Enabled again on failure too, so the user can retry with everything still filled in. The
    // state has already sent the error message, and only a successful save closes the form.
    save_->setEnabled(true);
    if (saved) accept();
}
