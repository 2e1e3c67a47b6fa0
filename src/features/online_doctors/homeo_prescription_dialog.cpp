/*
 * Lets a doctor write an online consultation's prescription: how the medicines reach the patient,
 * the remedies, advice and follow-up. run() opens the dialog and waits for it to close. submit()
 * gathers the fields into a draft, has it checked, and either hands the result back or sends it
 * for the appointment first. The form is built once and rearranged for narrow or wide windows,
 * following the opener's width while open. refreshRows() brings row numbers, count, price hint and
 * tab order up to date after a change of rows, mode or layout. done() marks the dialog closed,
 * which submit() tests after its request.
 */
#include "features/online_doctors/homeo_prescription_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"
#include "features/online_doctors/presentation/medicine_row_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dialog's own accent: the success bar and the share button.
const QColor kTeal(0x00, 0x89, 0x7B);

// A field's label; "&" is doubled since a label with a buddy reads it as a shortcut mark.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("labelMedium"));
    return label;
}

// The text is not escaped as in caption(): a section title has no buddy, so a single "&" is shown
// as it stands.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("titleMedium"));
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

QLabel* note(const QString& text, QWidget* parent, const char* name) {
    const AppColors& c = AppTheme::current().colors;
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("bodySmall"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    return label;
}

// The validator accepts "", "150" and "12.5" but refuses a sign, a comma or a second point. An
// empty field is allowed, so the reader of the text has to deal with a missing amount.
QLineEdit* moneyField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // Digits and at most one decimal point: an amount in rupees.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]*$")), field));
    return field;
}

}  // namespace

// Owns the dialog's end: the dialog is scheduled for deletion here once it has closed. The guard
// covers its destruction while it is awaited, which counts as false. True means that result()
// holds a prescription, and this includes the case without an appointment, where no request is
// made.
QCoro::Task<bool> HomeoPrescriptionDialog::run(HomeoPrescriptionDialog* dialog) {
    QPointer<HomeoPrescriptionDialog> guard(dialog);
    co_await openDialog(dialog);
    const bool sent = guard && guard->result().has_value();
    if (guard) guard->deleteLater();
    co_return sent;
}

// Builds both headers, the three form sections and the footer, then the first medicine row.
// applyLayout() at the end chooses which header shows and puts the instruction fields into their
// grid, which is empty until then.
HomeoPrescriptionDialog::HomeoPrescriptionDialog(OnlineDoctorsRepository repository, const TimerIntervals& intervals,
                                                 const QString& clinicId,
                                                 std::optional<QString> appointmentId, std::optional<QString> initialRemedyName,
                                                 QWidget* parent)
    : QDialog(parent),
      repository_(repository),
      intervals_(intervals),
      clinicId_(clinicId),
      appointmentId_(std::move(appointmentId)),
      initialRemedyName_(std::move(initialRemedyName)) {
    setObjectName(QStringLiteral("homeoPrescriptionDialog"));
    setWindowTitle(QStringLiteral("Online Consultation Prescription"));
    setModal(true);
    const AppColors& c = AppTheme::current().colors;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The centred dialog's header.
    wideHeader_ = new QWidget(this);
    wideHeader_->setObjectName(QStringLiteral("prescriptionHeader"));
    auto* header = new QHBoxLayout(wideHeader_);
    header->setContentsMargins(20, 14, 12, 10);
    header->setSpacing(10);
    header->addWidget(MaterialIcons::label(u"medical_services", kTeal, 28, wideHeader_));
    auto* title = new QLabel(QStringLiteral("Online Consultation Prescription"), wideHeader_);
    title->setObjectName(QStringLiteral("prescriptionDialogTitle"));
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    header->addWidget(title, 1);
    auto* close = new QToolButton(wideHeader_);
    close->setObjectName(QStringLiteral("prescriptionClose"));
    close->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addWidget(wideHeader_);

    // The full-screen form's top bar.
    narrowBar_ = new QWidget(this);
    narrowBar_->setObjectName(QStringLiteral("prescriptionTopBar"));
    auto* bar = new QHBoxLayout(narrowBar_);
    bar->setContentsMargins(8, 8, 8, 8);
    auto* barClose = new QToolButton(narrowBar_);
    barClose->setObjectName(QStringLiteral("prescriptionBarClose"));
    barClose->setIcon(MaterialIcons::icon(u"close", c.onSurface, 22));
    barClose->setToolTip(QStringLiteral("Close"));
    barClose->setAccessibleName(QStringLiteral("Close"));
    barClose->setAutoRaise(true);
    connect(barClose, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(barClose);
    auto* barTitle = new QLabel(QStringLiteral("Prescription"), narrowBar_);
    barTitle->setProperty("textStyle", QStringLiteral("titleLarge"));
    bar->addWidget(barTitle, 1);
    // This action sends the final prescription to the patient, so it says so: "Share
    // Prescription", as the wide layout's button does, never "draft".
    barAction_ = new QToolButton(narrowBar_);
    barAction_->setObjectName(QStringLiteral("prescriptionBarShare"));
    barAction_->setIcon(MaterialIcons::icon(u"send", kTeal, 22));
    barAction_->setToolTip(QStringLiteral("Share Prescription"));
    barAction_->setAccessibleName(QStringLiteral("Share Prescription"));
    barAction_->setAutoRaise(true);
    connect(barAction_, &QToolButton::clicked, this, [this] { fireAndForget(submit()); });
    bar->addWidget(barAction_);
    layout->addWidget(narrowBar_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("prescriptionScroll"));
    // The form takes the viewport's width and scrolls for its height, while the headers and the
    // footer stay outside the scroll area and remain in sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* form = new QWidget(scroll);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 8, 20, 16);
    formLayout->setSpacing(16);
    formLayout->addWidget(buildModeCard(form));
    formLayout->addWidget(buildMedicines(form));
    formLayout->addWidget(buildInstructions(form));
    formLayout->addStretch(1);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("prescriptionFooter"));
    auto* buttons = new QHBoxLayout(footer_);
    buttons->setContentsMargins(20, 10, 20, 14);
    buttons->setSpacing(12);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), footer_);
    cancel_->setObjectName(QStringLiteral("prescriptionCancel"));
    cancel_->setProperty("variant", QStringLiteral("outlined"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    primary_ = new ProgressButton(QStringLiteral("Share Prescription"), footer_);
    primary_->setObjectName(QStringLiteral("sharePrescription"));
    primary_->setProperty("variant", QStringLiteral("filled"));
    primary_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; } QPushButton:disabled { background-color: %2; }")
                                .arg(AppTheme::cssColor(kTeal), AppTheme::cssColor(AppTheme::withOpacity(kTeal, 0.55))));
    primary_->setIdleIcon(MaterialIcons::icon(u"send", Qt::white, 18));
    primary_->setBusyText(QStringLiteral("Saving..."));
    // Enter in a one-line field presses the default button and so shares the prescription. Cancel,
    // "Add Another Medicine" and the follow-up chips turn autoDefault off, so they don't take over
    // that role when they get the focus.
    primary_->setDefault(true);
    connect(primary_, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    // applyLayout() addresses the footer's items by position: 0 is this stretch, 1 is Cancel and 2
    // the primary button. Adding or reordering items here means changing the numbers there.
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(primary_);
    layout->addWidget(footer_);

    // The first row can be made only now. It becomes a child of the medicines section, and
    // refreshRows() then reads fields from all three sections and the footer. A remedy name given
    // by the caller goes into this row.
    rows_.append(makeRow(MedicineRowState(initialRemedyName_)));
    refreshRows();
    setPurchaseMode(MedicinePurchaseMode::offline);
    applyLayout();
    FormKeys::focusOnShow(this, rows_.first()->nameField());
}

// Builds the mode choice, its note and the amounts for shipping. The note's text and the
// visibility of the amounts are left to setPurchaseMode(), which the constructor calls after the
// sections exist.
QWidget* HomeoPrescriptionDialog::buildModeCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("fulfilmentCard"));
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("Medicine Fulfilment Mode"), card));
    QLabel* modeLabel = caption(QStringLiteral("How will the patient receive medicines?"), card);
    layout->addWidget(modeLabel);
    modeBox_ = new QComboBox(card);
    modeBox_->setObjectName(QStringLiteral("purchaseMode"));
    for (MedicinePurchaseMode m : MedicinePurchaseModes::all())
        modeBox_->addItem(MedicinePurchaseModes::optionText(m), MedicinePurchaseModes::value(m));
    modeLabel->setBuddy(modeBox_);
    modeBox_->setAccessibleName(modeLabel->text());
    // activated() comes only from a choice by the user, so the setCurrentIndex() inside
    // setPurchaseMode() does not call back into this handler. An item value that isn't recognized
    // falls back to offline.
    connect(modeBox_, &QComboBox::activated, this, [this](int index) {
        setPurchaseMode(MedicinePurchaseModes::fromValue(modeBox_->itemData(index).toString()).value_or(MedicinePurchaseMode::offline));
    });
    layout->addWidget(modeBox_);
    modeNote_ = note(QString(), card, "purchaseModeNote");
    layout->addWidget(modeNote_);

    shipBox_ = new QWidget(card);
    auto* ship = new QGridLayout(shipBox_);
    ship->setContentsMargins(0, 4, 0, 0);
    ship->setHorizontalSpacing(12);
    ship->setVerticalSpacing(4);
    QLabel* priceLabel = caption(QStringLiteral("Medicines Amount (₹)"), shipBox_);
    price_ = moneyField("medicinePrice", shipBox_);
    priceLabel->setBuddy(price_);
    price_->setAccessibleName(priceLabel->text());
    QLabel* deliveryLabel = caption(QStringLiteral("Courier / Delivery (₹)"), shipBox_);
    delivery_ = moneyField("deliveryCharges", shipBox_);
    // Delivery starts with a real value that is submitted unless edited. The medicines amount
    // starts blank and shows its default only as a hint.
    delivery_->setText(QStringLiteral("50"));
    deliveryLabel->setBuddy(delivery_);
    delivery_->setAccessibleName(deliveryLabel->text());
    ship->addWidget(priceLabel, 0, 0);
    ship->addWidget(price_, 1, 0);
    ship->addWidget(deliveryLabel, 0, 1);
    ship->addWidget(delivery_, 1, 1);
    ship->addWidget(note(QStringLiteral("Patient will receive payment notification with link via WhatsApp, Email & in-app. Strictly prepaid (NO COD)."),
                         shipBox_, "shipPaymentNote"),
                    2, 0, 1, 2);
    layout->addWidget(shipBox_);
    return card;
}

// Builds the frame of the medicines list. rowsLayout_ lies between the heading and the add button,
// so rows appended to it later stay above the button.
QWidget* HomeoPrescriptionDialog::buildMedicines(QWidget* parent) {
    medicines_ = new QWidget(parent);
    medicines_->setObjectName(QStringLiteral("medicinesSection"));
    auto* layout = new QVBoxLayout(medicines_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->addWidget(sectionTitle(QStringLiteral("Prescribed Medicines"), medicines_));
    medicineCount_ = new QLabel(medicines_);
    medicineCount_->setObjectName(QStringLiteral("medicineCount"));
    medicineCount_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::cssColor(kTeal)));
    head->addWidget(medicineCount_);
    head->addStretch(1);
    layout->addLayout(head);
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setSpacing(10);
    layout->addLayout(rowsLayout_);
    addMedicine_ = new QPushButton(QStringLiteral("Add Another Medicine"), medicines_);
    addMedicine_->setObjectName(QStringLiteral("addMedicine"));
    addMedicine_->setProperty("variant", QStringLiteral("outlined"));
    addMedicine_->setIcon(MaterialIcons::icon(u"add", AppTheme::current().colors.primary, 18));
    addMedicine_->setAutoDefault(false);
    // The new row is appended last, so the focus goes to the name field of rows_.last(), ready for
    // typing.
    connect(addMedicine_, &QPushButton::clicked, this, [this] {
        addMedicine();
        FormKeys::focusNow(rows_.last()->nameField());
    });
    layout->addWidget(addMedicine_, 0, Qt::AlignLeft);
    return medicines_;
}

// Makes a list that inserts text rather than holding a choice: index -1 shows the prompt, and
// choosing an entry passes its text to applyTemplate(). The caption is handed back through
// `captionOut` because placeInstructions() moves label and box separately.
QComboBox* HomeoPrescriptionDialog::templateBox(const QString& label, const QStringList& templates, const char* name, QWidget* parent,
                                                QLabel** captionOut) {
    *captionOut = caption(label, parent);
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(QStringLiteral("Choose to add…"));
    box->addItems(templates);
    box->setCurrentIndex(-1);
    // The width is reckoned from 16 characters instead of the longest template, so long advice
    // texts do not force the form wider.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    (*captionOut)->setBuddy(box);
    // The plain label is used, not the caption's text, in which an "&" would be doubled.
    box->setAccessibleName(label);
    // Back to the prompt after each choice, so the same text can be added again.
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        applyTemplate(box->itemText(index));
        box->setCurrentIndex(-1);
    });
    return box;
}

// Creates the instruction fields but leaves the template and follow-up ones out of the grid, since
// their cells depend on the width; placeInstructions() puts them in. The large text field is the
// same in both layouts and is added here.
QWidget* HomeoPrescriptionDialog::buildInstructions(QWidget* parent) {
    instructions_ = new QWidget(parent);
    auto* layout = new QVBoxLayout(instructions_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("Clinical Instructions & Follow-up"), instructions_));
    advice_ = templateBox(QStringLiteral("Prebuilt clinical advice"), PrescriptionTemplates::advice(), "adviceTemplates", instructions_,
                          &adviceLabel_);
    diet_ = templateBox(QStringLiteral("Prebuilt diet restriction / lifestyle advice"), PrescriptionTemplates::diet(), "dietTemplates",
                        instructions_, &dietLabel_);
    followUpLabel_ = caption(QStringLiteral("Follow-up days"), instructions_);
    followUp_ = new QLineEdit(instructions_);
    followUp_->setObjectName(QStringLiteral("followUpDays"));
    followUp_->setPlaceholderText(QStringLiteral("e.g. 15"));
    // Only digits are accepted, and the field may be empty. submit() passes the text on as typed,
    // without turning it into a number.
    followUp_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), followUp_));
    followUpLabel_->setBuddy(followUp_);
    quickFollowUps_ = new QWidget(instructions_);
    auto* quick = new QHBoxLayout(quickFollowUps_);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(6);
    for (const QString& days : {QStringLiteral("7"), QStringLiteral("15"), QStringLiteral("30")}) {
        auto* b = new QPushButton(days, quickFollowUps_);
        b->setObjectName(QStringLiteral("followUp") + days);
        b->setProperty("variant", QStringLiteral("chip"));
        b->setAccessibleName(QStringLiteral("Follow-up in %1 days").arg(days));
        b->setAutoDefault(false);
        // A chip replaces what is in the field, and the doctor can still edit the number
        // afterwards.
        connect(b, &QPushButton::clicked, this, [this, days] { followUp_->setText(days); });
        quick->addWidget(b);
    }
    quick->addStretch(1);
    auto* grid = new QGridLayout();
    // placeInstructions() finds the grid by this name, so the two strings must stay equal;
    // otherwise it would work on a null pointer.
    grid->setObjectName(QStringLiteral("instructionsGrid"));
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    layout->addLayout(grid);

    QLabel* contentLabel = caption(QStringLiteral("Prescription & Clinical Instructions *"), instructions_);
    layout->addWidget(contentLabel);
    content_ = new QPlainTextEdit(instructions_);
    content_->setObjectName(QStringLiteral("prescriptionContent"));
    content_->setPlaceholderText(QStringLiteral("Diagnosis, potency regimen, diet restrictions, precautions, lifestyle advice…"));
    // Tab leaves the field instead of inserting a tab character, so the tab order built in
    // refreshRows() continues past it.
    content_->setTabChangesFocus(true);
    contentLabel->setBuddy(content_);
    content_->setAccessibleName(QStringLiteral("Prescription & Clinical Instructions *"));
    const int line = content_->fontMetrics().lineSpacing();
    // Five to ten lines plus 16 pixels for the margins. With a line spacing of 16 the height lies
    // between 96 and 176 pixels; longer text scrolls inside the field.
    content_->setMinimumHeight(line * 5 + 16);
    content_->setMaximumHeight(line * 10 + 16);
    content_->installEventFilter(this);
    layout->addWidget(content_);
    return instructions_;
}

// Moves the same widgets between two arrangements, so typed text survives a change of width. The
// narrow one puts the fields below each other and shows the follow-up chips; the wide one sets the
// follow-up field beside the advice list and hides the chips.
void HomeoPrescriptionDialog::placeInstructions() {
    auto* grid = instructions_->findChild<QGridLayout*>(QStringLiteral("instructionsGrid"));
    for (QWidget* w : {static_cast<QWidget*>(adviceLabel_), static_cast<QWidget*>(advice_), static_cast<QWidget*>(dietLabel_),
                       static_cast<QWidget*>(diet_), static_cast<QWidget*>(followUpLabel_), static_cast<QWidget*>(followUp_),
                       quickFollowUps_})
        grid->removeWidget(w);
    if (narrow_) {
        followUpLabel_->setText(QStringLiteral("Follow-up days (optional)"));
        // Lifts the upper limit that setFixedWidth() sets in the wide arrangement, so the field
        // can fill its column.
        followUp_->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(adviceLabel_, 0, 0, 1, 2);
        grid->addWidget(advice_, 1, 0, 1, 2);
        grid->addWidget(dietLabel_, 2, 0, 1, 2);
        grid->addWidget(diet_, 3, 0, 1, 2);
        grid->addWidget(followUpLabel_, 4, 0, 1, 2);
        grid->addWidget(followUp_, 5, 0);
        grid->addWidget(quickFollowUps_, 5, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 0);
        quickFollowUps_->show();
        FormKeys::tabOrder({advice_, diet_, followUp_});
    } else {
        followUpLabel_->setText(QStringLiteral("Follow-up days"));
        followUp_->setFixedWidth(160);
        grid->addWidget(adviceLabel_, 0, 0);
        grid->addWidget(advice_, 1, 0);
        grid->addWidget(followUpLabel_, 0, 1);
        grid->addWidget(followUp_, 1, 1);
        grid->addWidget(dietLabel_, 2, 0, 1, 2);
        grid->addWidget(diet_, 3, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 0);
        quickFollowUps_->hide();
        FormKeys::tabOrder({advice_, followUp_, diet_});
    }
    // The label's wording differs between the arrangements, and the accessible name has to follow
    // it.
    followUp_->setAccessibleName(followUpLabel_->text());
}

// Creates a row editor and places it at the end of the layout. The caller must append it to rows_
// and then call refreshRows(), which gives it its number, mode and width.
MedicineRowEditor* HomeoPrescriptionDialog::makeRow(const MedicineRowState& state) {
    auto* row = new MedicineRowEditor(repository_, intervals_, clinicId_, state, medicines_);
    connect(row, &MedicineRowEditor::removeRequested, this, [this, row] {
        // The index is looked up when the button is pressed, because removing a row shifts those
        // after it. A row that is already out of rows_ gives -1 and is ignored.
        const int index = static_cast<int>(rows_.indexOf(row));
        if (index < 0) return;
        // The focus moves to the card that takes this one's place, or to the one above it.
        const int next = std::min(index, static_cast<int>(rows_.size()) - 2);
        // With three rows, removing index 0 focuses 0, the former second row; removing index 2
        // focuses min(2, 1) = 1, now the last. With a single row `next` is -1, removeMedicine()
        // refuses and the focus stays.
        removeMedicine(index);
        if (next >= 0 && next < rows_.size()) FormKeys::focusNow(rows_.at(next)->nameField());
    });
    rowsLayout_->addWidget(row);
    return row;
}

void HomeoPrescriptionDialog::addMedicine() {
    rows_.append(makeRow(MedicineRowState()));
    refreshRows();
}

void HomeoPrescriptionDialog::removeMedicine(int index) {
    // The last row stays: a prescription always has a line to write in.
    if (index < 0 || index >= rows_.size() || rows_.size() <= 1) return;
    // The row leaves rows_ before the refresh below, so it is neither numbered nor counted, and
    // submit() no longer reads it.
    MedicineRowEditor* row = rows_.takeAt(index);
    rowsLayout_->removeWidget(row);
    // Deletion waits for the event loop, so the row is hidden at once. It can't be deleted
    // directly, because this call may come from the row's own removeRequested signal, which is
    // still running.
    row->hide();
    row->deleteLater();
    refreshRows();
}

// Derives everything that depends on the rows, the mode and the width. It may be called at any
// time after construction of the fields and repeats without harm; addMedicine(), removeMedicine(),
// setPurchaseMode() and applyLayout() each end in it or rely on it.
void HomeoPrescriptionDialog::refreshRows() {
    const int n = static_cast<int>(rows_.size());
    medicineCount_->setText(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("remedy") : QStringLiteral("remedies")));
    // A hint only: two rows show "Default: ₹300", while the field's text stays empty and is
    // submitted as empty.
    price_->setPlaceholderText(QStringLiteral("Default: ₹%1").arg(150 * n));
    // The rows have a width limit of their own, separate from the one that switches the dialog
    // between narrow and wide.
    const bool wideRows = windowWidth() >= kPresetsInOneRowFrom;
    QList<QWidget*> order{modeBox_};
    // Amount fields join the tab order only in ship mode, the one mode in which setPurchaseMode()
    // shows them.
    if (mode_ == MedicinePurchaseMode::ship) order << price_ << delivery_;
    for (int i = 0; i < n; ++i) {
        MedicineRowEditor* row = rows_.at(i);
        row->setIndex(i);
        row->setPurchaseMode(mode_);
        row->setCanRemove(n > 1);
        row->setWide(wideRows);
        order << row->codeField() << row->nameField() << row->pickerButton() << row->potencyField();
        // Dosage and quantity change places with the row's width, and the tab order changes with
        // them so that it matches what is seen.
        if (wideRows) order << row->dosageField() << row->quantityField();
        else order << row->quantityField() << row->dosageField();
        order << row->findChild<QToolButton*>(QStringLiteral("removeMedicine"));
    }
    order << addMedicine_;
    // The same order as in placeInstructions(). If the fields are rearranged there, this line and
    // the next have to follow.
    if (narrow_) order << advice_ << diet_ << followUp_;
    else order << advice_ << followUp_ << diet_;
    for (QPushButton* b : quickFollowUps_->findChildren<QPushButton*>()) order << b;
    order << content_ << cancel_ << primary_;
    FormKeys::tabOrder(order);
}

// Applies a mode to the list box, the note, the amounts, the medicines section and the rows. mode_
// is set first because refreshRows() hands it to each row. In mode `none` the section is hidden
// but its rows stay, so going back to another mode finds the entries again.
void HomeoPrescriptionDialog::setPurchaseMode(MedicinePurchaseMode mode) {
    mode_ = mode;
    modeBox_->setCurrentIndex(static_cast<int>(MedicinePurchaseModes::all().indexOf(mode)));
    const QString text = MedicinePurchaseModes::note(mode);
    modeNote_->setText(text);
    modeNote_->setVisible(!text.isEmpty());
    shipBox_->setVisible(mode == MedicinePurchaseMode::ship);
    medicines_->setVisible(mode != MedicinePurchaseMode::none);
    refreshRows();
}

void HomeoPrescriptionDialog::applyTemplate(const QString& text) {
    if (text.isEmpty()) return;
    // PrescriptionTemplates::applied() gets the present text and the template and returns the new
    // text as a whole. Setting it puts the cursor at the start, so the next line moves it to the
    // end, where typing goes on.
    content_->setPlainText(PrescriptionTemplates::applied(content_->toPlainText(), text));
    content_->moveCursor(QTextCursor::End);
}

// Measures the window the dialog was opened from, then the screen, then assumes 1280. The dialog's
// own width won't do here: applyLayout() sets that width from this very decision.
int HomeoPrescriptionDialog::windowWidth() const {
    if (parentWidget() && parentWidget()->window()) return parentWidget()->window()->width();
    if (const QScreen* s = screen()) return s->availableGeometry().width();
    return 1280;
}

// Runs in the constructor, at each show and at each resize of the opener's window. Headers, footer
// and instruction fields are rearranged only on the first run or when the limit is crossed, while
// the rows and the size are brought up to date every time.
void HomeoPrescriptionDialog::applyLayout() {
    const bool narrow = windowWidth() < kNarrowBelow;
    const bool changed = !layoutKnown_ || narrow != narrow_;
    narrow_ = narrow;
    layoutKnown_ = true;
    if (changed) {
        wideHeader_->setVisible(!narrow_);
        narrowBar_->setVisible(narrow_);
        // Wide: the two buttons at the right end; narrow: across the bar, the primary twice as wide.
        auto* buttons = static_cast<QHBoxLayout*>(footer_->layout());
        if (QSpacerItem* gap = buttons->itemAt(0)->spacerItem())
            gap->changeSize(0, 0, narrow_ ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
        // Stretch factors for gap, Cancel and primary: 1, 0, 0 when wide and 0, 1, 2 when narrow.
        buttons->setStretch(0, narrow_ ? 0 : 1);
        buttons->setStretch(1, narrow_ ? 1 : 0);
        buttons->setStretch(2, narrow_ ? 2 : 0);
        // Qt requires this after changeSize() on a spacer that is already in a layout; without it
        // the old size could stay in use.
        buttons->invalidate();
        placeInstructions();
    }
    // Needed even when the arrangement stays the same, since the rows' own width limit may have
    // been crossed. It follows the update of narrow_, which the tab order reads.
    refreshRows();
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect room = host ? host->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 720));
    // Only a dialog that is a window of its own is sized and placed here.
    if (isWindow()) {
        if (narrow_) {
            // The form covers the window it was opened from, its frame included, and no more of
            // the screen than any dialog may take (DialogFit): a window at the screen's edge
            // would otherwise have the form pushed past its other side.
            const QRect frame = frameGeometry();
            const QRect inner = geometry();
            const QMargins frameMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                                        frame.bottom() - inner.bottom());
            // setGeometry() takes the area inside the frame, so the frame's margins are removed
            // from the target. If the window and the allowed area don't overlap, the window's
            // rectangle is used alone, because an empty one would leave no form to see.
            const QRect allowed = room & DialogFit::area(host ? host : this);
            setGeometry((allowed.isEmpty() ? room : allowed).marginsRemoved(frameMargins));
        } else {
            // At most 750 pixels wide, with 16 left free on each side in a smaller window. For a
            // window of 1280 by 720 the dialog asks for 750 by 648.
            const int w = std::min(750, room.width() - 32);
            // The form is longer than any window, so the dialog takes its full share of the height.
            const int h = static_cast<int>(room.height() * 0.9);
            resize(w, h);
            // height() is read after the resize, since the layout's minimum size can make the
            // dialog taller than asked; centring then uses the real height.
            move(room.center() - QPoint(w / 2, height() / 2));
        }
    }
}

// Puts both share buttons into or out of the waiting state, as either may be the visible one.
// saving_ is what submit() itself tests.
void HomeoPrescriptionDialog::setSaving(bool saving) {
    saving_ = saving;
    primary_->setBusy(saving);
    barAction_->setEnabled(!saving);
    barAction_->setIcon(saving ? QIcon(ProgressRing::frame(22, kTeal, 0.25, devicePixelRatioF()))
                               : MaterialIcons::icon(u"send", kTeal, 22));
}

// Checks the form, then either closes with the prescription or sends it and closes on success. A
// refusal or a failed request leaves the dialog open with its input. Saved or handed back, the
// prescription is in result_ before accept(), because whoever waits for the dialog reads it as
// soon as it closes.
QCoro::Task<void> HomeoPrescriptionDialog::submit() {
    // The submit paths are two buttons and Ctrl+Enter, so this guard keeps a second press from
    // sending twice, and a late one from acting on a closed dialog.
    if (saving_ || closed_) co_return;
    PrescriptionDraft draft;
    draft.mode = mode_;
    // All rows go into the draft whatever the mode, including mode `none`, where they are hidden.
    // What counts is settled by checkPrescription().
    for (MedicineRowEditor* row : rows_) draft.rows.append(row->state());
    draft.content = content_->toPlainText();
    draft.followUpDays = followUp_->text();
    draft.medicinePrice = price_->text();
    draft.deliveryCharges = delivery_->text();
    const PrescriptionCheck check = checkPrescription(draft);
    // Done before the refusal is looked at, so the rows show the names found for their codes even
    // if the form is refused. The loop stops at the shorter of the two lists.
    for (int i = 0; i < rows_.size() && i < check.rows.size(); ++i) rows_.at(i)->setCodeName(check.rows.at(i).codeName);
    if (check.refusal) {
        MessageBar::show(this, *check.refusal);
        // The focus depends on the wording of the refusal: only a text that begins with "Please
        // enter" leads to the content field. Changing those messages affects this test.
        if (check.refusal->startsWith(QStringLiteral("Please enter"))) FormKeys::focusNow(content_);
        co_return;
    }
    // Without an appointment there is nothing to send to. The checked prescription is handed to
    // the caller through result_, and no message is shown.
    if (!appointmentId_ || appointmentId_->isEmpty()) {
        result_ = check.prescription;
        accept();
        co_return;
    }
    QPointer<HomeoPrescriptionDialog> self(this);
    setSaving(true);
    std::optional<Json> reply;
    QString failure;
    // An exception is turned into text here, and `reply` stays empty as the sign of failure. After
    // the wait, `self` must be tested before any member is used, since the dialog may be gone.
    try {
        reply = co_await repository_.sharePrescription(*appointmentId_, check.prescription);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self) co_return;
    // Comes before the closed_ test, so the buttons are usable again if the same dialog is shown
    // once more.
    setSaving(false);
    // Closed while the request ran: the reply is dropped without a message.
    if (closed_) co_return;
    if (!reply) {
        MessageBar::showError(this, QStringLiteral("Could not save prescription: ") + failure);
        // The focus returns to the share button, from which the request can be repeated with the
        // same input.
        FormKeys::focusNow(primary_);
        co_return;
    }
    QString message = QStringLiteral("Online prescription shared successfully!");
    // A message in the reply replaces the standard text; a reply without one still counts as
    // success.
    if (reply->is_object() && json::has(*reply, "message")) message = json::text(json::at(*reply, "message"));
    MessageOptions options;
    options.background = kTeal;
    // The dialog closes now: the message shows in the window it was opened from.
    MessageBar::show(parentWidget() ? parentWidget() : static_cast<QWidget*>(this), message, std::move(options));
    result_ = check.prescription;
    accept();
}

// Accepting, rejecting and closing the window all pass through here. The flag is set before the
// base class closes the dialog, and the filter is taken off the opener's window so that later
// resizes no longer reach this dialog.
void HomeoPrescriptionDialog::done(int result) {
    closed_ = true;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    // Cleared so that showEvent() installs the filter again if the dialog is reopened.
    watchedWindow_ = nullptr;
    QDialog::done(result);
}

// Undoes what done() set, so a dialog can be shown again after closing. The test of watchedWindow_
// keeps the filter from being installed anew when a show event comes while the dialog is already
// open.
void HomeoPrescriptionDialog::showEvent(QShowEvent* event) {
    closed_ = false;
    // The layout follows the window the dialog was opened from while it is open.
    if (parentWidget() && parentWidget()->window() && !watchedWindow_) {
        watchedWindow_ = parentWidget()->window();
        watchedWindow_->installEventFilter(this);
    }
    applyLayout();
    QDialog::showEvent(event);
}

// Watches two objects: the opener's window, whose resize leads to a new layout, and the content
// field, where Ctrl+Enter submits. Plain Enter is left to the field and starts a new line.
bool HomeoPrescriptionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        applyLayout();
    } else if (watched == content_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (primary_->isEnabled()) fireAndForget(submit());
            // Ctrl+Enter is consumed even while the button is disabled, so it never reaches the
            // text field during saving. The resize event above is not consumed, because the window
            // itself needs it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
