/*
 * Turns one prescription into a bill: shows what was prescribed, makes an editable line from each
 * prescribed remedy, lets others be added, and saves or prints the result. Edits to lines, fee,
 * discount, GST or amount write to the items or boxes and then run recompute(), which derives
 * every shown figure afresh through totals(). billingBody() uses the same totals() for the
 * request, so screen and request agree. Money is counted in paise and turned into rupees for the
 * request. Saving and printing are coroutines that check the screen still exists after each wait.
 */
#include "features/dispensary/presentation/pos_billing_screen.h"

#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/dispensary/data/dispensary_repository.h"
#include "features/dispensary/presentation/dispensary_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using DispensaryUi::label;

// One bill line: the values that are billed, plus pointers to the widgets that show them. The
// widgets belong to their Qt parents, so they are held as QPointer and tested before use.
struct PosBillingScreen::BillItem {
    QString description;
    qint64 quantity = 1;
    // Price of one unit in paise, so ₹12.50 is 1250; whole numbers keep sums free of rounding
    // drift.
    qint64 unitPaise = 0;
    bool fromPrescription = false;
    // Empty when the prescription line has no such key, and for lines added by hand; billingBody()
    // then leaves the key out.
    std::optional<QString> remedyCode;
    std::optional<QString> remedyId;
    // Set for prescription lines and kept equal to quantity by the dispense box. It stays empty
    // for lines added by hand, whose request then has no dispensed_quantity.
    std::optional<qint64> dispensedQuantity;
    QString inventoryForm;
    QString inventoryUnit;
    QPointer<QWidget> row;
    QPointer<QLabel> total;
    QPointer<QBoxLayout> layout;

    // The form decides the choice of amounts and the starting quantity. Letter case is ignored,
    // and an empty form counts as not liquid.
    bool liquid() const { return inventoryForm.toLower() == QLatin1String("liquid"); }
};

namespace {

// Narrower screens put a bill line's description above its controls.
constexpr int kNarrow = 640;

// Keeps a missing key apart from an empty text, so that billingBody() can omit the first and send
// the second.
std::optional<QString> optText(const Json& map, const char* key) {
    if (!json::has(map, key)) return std::nullopt;
    return json::str(map, key);
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    return frame;
}

// The colour is read from the theme when the label is made, so a heading already on screen keeps
// its colour.
QLabel* heading(const QString& text, QWidget* parent) {
    return label(text, parent, QStringLiteral("labelLarge"), AppTheme::current().colors.onSurfaceVariant);
}

// A caption over a field.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent, QLabel** captionOut = nullptr) {
    // The box has a parent but is in no layout yet; the caller places it. Adding field to the
    // box's layout also makes the box its parent.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* c = label(caption, box, QStringLiteral("bodySmall"));
    layout->addWidget(c);
    layout->addWidget(field);
    if (captionOut) *captionOut = c;
    return box;
}

// The request speaks rupees while the screen counts paise: 1250 paise become 12.50 rupees.
Json rupees(qint64 paise) { return Json(Money::toRupees(paise)); }

}  // namespace

// Builds all widgets first, then adds the bill lines, then fills in the presets, and connects the
// boxes last. The order matters: addLine() runs recompute(), which writes to the total, status and
// summary labels without testing them, so they must exist by then.
PosBillingScreen::PosBillingScreen(ServiceRegistry& services, QString clinicId, Json prescription, std::function<void()> onDone,
                                   QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)), prescription_(std::move(prescription)),
      onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("posBillingScreen"));
    const auto& colors = AppTheme::current().colors;
    // Fixed for the screen's life: when reception has taken the fee, the consultation box is set
    // to 0 and locked below.
    collected_ = json::str(prescription_, "fee_collection_status") == QLatin1String("collected");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new AppBar(json::str(prescription_, "prescription_code"), this);
    bar->addBackButton();
    codedSwitch_ = new QCheckBox(QStringLiteral("Coded"), bar);
    codedSwitch_->setObjectName(QStringLiteral("codedSwitch"));
    codedSwitch_->setChecked(true);
    bar->addAction(codedSwitch_);
    root->addWidget(bar);

    const ScrollColumn sc = scrollColumn(this, 900, QMargins(16, 12, 16, 24));
    root->addWidget(sc.scroll, 1);
    QWidget* col = sc.column;
    QVBoxLayout* layout = sc.layout;
    layout->setSpacing(10);

    // Patient.
    auto* patient = card(col);
    auto* pl = new QVBoxLayout(patient);
    pl->addWidget(label(QStringLiteral("👤 ") + json::str(prescription_, "patient_name"), patient, QStringLiteral("titleMedium")));
    const QString phone = json::str(prescription_, "patient_phone");
    if (!phone.isEmpty()) pl->addWidget(label(QStringLiteral("📞 ") + phone, patient));
    layout->addWidget(patient);

    // The doctor's prescription, read-only.
    layout->addWidget(heading(QStringLiteral("DOCTOR'S PRESCRIPTION"), col));
    // Read once and used twice: here for the read-only cards, and further down for the editable
    // bill lines.
    const std::vector<Json> rxLines = json::listOfMapsAt(prescription_, "lines");
    for (const Json& line : rxLines) {
        auto* box = card(col);
        auto* bl = new QGridLayout(box);
        bl->addWidget(label(json::str(line, "line_number"), box, QStringLiteral("labelLarge"), colors.primary), 0, 0, 2, 1, Qt::AlignTop);
        bl->addWidget(label(json::str(line, "remedy_name") + QStringLiteral("   ") + json::str(line, "potency"), box,
                            QStringLiteral("titleSmall")),
                      0, 1);
        bl->addWidget(label(json::str(line, "dosage"), box, QStringLiteral("bodySmall")), 1, 1);
        const QString instructions = json::str(line, "instructions");
        if (!instructions.isEmpty()) {
            auto* warn = label(QStringLiteral("⚠ ") + instructions, box, QStringLiteral("bodySmall"), colors.error);
            // setStyleSheet replaces the whole sheet, so the italic rule is appended to the
            // existing one to keep the error colour.
            warn->setStyleSheet(warn->styleSheet() + QStringLiteral("font-style: italic;"));
            bl->addWidget(warn, 2, 1);
        }
        bl->setColumnStretch(1, 1);
        layout->addWidget(box);
    }
    const QString notes = json::str(prescription_, "notes");
    if (!notes.isEmpty()) {
        auto* note = label(QStringLiteral("Dr's note: ") + notes, col);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("background: #FFF8E1; border-radius: 8px; padding: 8px;"));
        layout->addWidget(note);
    }
    if (json::has(prescription_, "follow_up_days"))
        layout->addWidget(label(QStringLiteral("📅 Follow-up in %1 days").arg(json::str(prescription_, "follow_up_days")), col));

    // Bill items.
    auto* divider = new QFrame(col);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* itemsHead = new QHBoxLayout();
    itemsHead->addWidget(heading(QStringLiteral("BILL ITEMS"), col));
    itemsHead->addStretch();
    auto* addItem = new QPushButton(QStringLiteral("Add Item"), col);
    addItem->setObjectName(QStringLiteral("addItemButton"));
    addItem->setProperty("variant", QStringLiteral("outlined"));
    itemsHead->addWidget(addItem);
    layout->addLayout(itemsHead);
    auto* table = card(col);
    itemsLayout_ = new QVBoxLayout(table);
    itemsLayout_->setSpacing(0);
    auto* header = new QWidget(table);
    // Kept so that resizeEvent() can hide the column titles when the lines are stacked and the
    // titles would no longer stand over their columns.
    itemsHeader_ = header;
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 4, 8, 4);
    // The stretches 3, 2, 2, 2 mirror addLine(), where the description takes 3 and the controls
    // take 6, shared as 2 each by quantity, price and total. The spacing at the end leaves room
    // for the remove button. Change both places together, or the titles drift off their columns.
    hl->addWidget(label(QStringLiteral("Item"), header, QStringLiteral("labelLarge")), 3);
    hl->addWidget(label(QStringLiteral("Dispense"), header, QStringLiteral("labelLarge")), 2);
    hl->addWidget(label(QStringLiteral("Price ₹"), header, QStringLiteral("labelLarge")), 2);
    hl->addWidget(label(QStringLiteral("Total ₹"), header, QStringLiteral("labelLarge")), 2);
    hl->addSpacing(32);
    itemsLayout_->addWidget(header);
    layout->addWidget(table);
    auto* footer = new QHBoxLayout();
    footer->addWidget(label(QStringLiteral("Medicine Total"), col, QStringLiteral("titleSmall")));
    footer->addStretch();
    medTotal_ = label(QString(), col, QStringLiteral("titleSmall"));
    medTotal_->setObjectName(QStringLiteral("medicineTotal"));
    footer->addWidget(medTotal_);
    layout->addLayout(footer);

    if (collected_) {
        auto* notice = label(QStringLiteral("✓ Consultation fee was collected at reception. Dispensary fee is ₹0."), col,
                             QStringLiteral("bodyMedium"), DispensaryUi::green());
        notice->setObjectName(QStringLiteral("collectedNotice"));
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }

    // Fee, discount and GST.
    auto* fees = new QHBoxLayout();
    consult_ = DispensaryUi::priceEdit(col, QStringLiteral("consultationFee"));
    discount_ = DispensaryUi::wholeEdit(col, QStringLiteral("discountPercent"));
    // A starting 0 makes "no discount" visible; recompute() hides the discount row of the summary
    // while the percentage is 0.
    discount_->setText(QStringLiteral("0"));
    gst_ = DispensaryUi::wholeEdit(col, QStringLiteral("gstPercent"));
    gst_->setText(QStringLiteral("0"));
    fees->addWidget(captioned(collected_ ? QStringLiteral("Consultation ₹ (Collected)") : QStringLiteral("Consultation ₹"), consult_, col));
    fees->addWidget(captioned(QStringLiteral("Discount %"), discount_, col));
    fees->addWidget(captioned(QStringLiteral("GST %"), gst_, col));
    layout->addLayout(fees);

    auto* pay = new QHBoxLayout();
    mode_ = new QComboBox(col);
    mode_->setObjectName(QStringLiteral("paymentMode"));
    // The second argument is the value sent as payment_mode; the caption with its emoji is for
    // display.
    mode_->addItem(QStringLiteral("💵 Cash"), QStringLiteral("cash"));
    mode_->addItem(QStringLiteral("📱 UPI"), QStringLiteral("upi"));
    mode_->addItem(QStringLiteral("💳 Card"), QStringLiteral("card"));
    amount_ = DispensaryUi::priceEdit(col, QStringLiteral("amountPaid"));
    pay->addWidget(captioned(QStringLiteral("Payment"), mode_, col));
    pay->addWidget(captioned(QStringLiteral("Amount Paid ₹"), amount_, col));
    layout->addLayout(pay);

    // Status and balance share one widget so that recompute() can hide them together while there
    // is nothing to pay.
    statusRow_ = new QWidget(col);
    auto* sl = new QHBoxLayout(statusRow_);
    sl->setContentsMargins(0, 0, 0, 0);
    status_ = label(QString(), statusRow_, QStringLiteral("titleSmall"));
    status_->setObjectName(QStringLiteral("paymentStatus"));
    balance_ = label(QString(), statusRow_);
    balance_->setObjectName(QStringLiteral("balance"));
    sl->addWidget(status_);
    sl->addStretch();
    sl->addWidget(balance_);
    layout->addWidget(statusRow_);

    // Summary.
    summary_ = card(col);
    summary_->setObjectName(QStringLiteral("billSummary"));
    auto* grid = new QGridLayout(summary_);
    // Adds a caption and a right-aligned value to the summary grid and hands back the labels that
    // recompute() has to change. A caption that stays fixed and visible, such as Medicine, passes
    // nullptr for labelOut.
    auto row = [&](int r, const QString& text, QLabel** labelOut, QLabel** valueOut, const QString& objectName) {
        auto* l = label(text, summary_);
        auto* v = label(QString(), summary_);
        v->setObjectName(objectName);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, 0);
        grid->addWidget(v, r, 1);
        if (labelOut) *labelOut = l;
        *valueOut = v;
    };
    row(0, QStringLiteral("Consultation"), &sumConsultLabel_, &sumConsult_, QStringLiteral("sumConsultation"));
    row(1, QStringLiteral("Medicine"), nullptr, &sumMedicine_, QStringLiteral("sumMedicine"));
    // The captions of the discount and GST rows start empty, because recompute() writes them with
    // the current percentage.
    row(2, QString(), &sumDiscountLabel_, &sumDiscount_, QStringLiteral("sumDiscount"));
    row(3, QString(), &sumGstLabel_, &sumGst_, QStringLiteral("sumGst"));
    auto* sumLine = new QFrame(summary_);
    sumLine->setFrameShape(QFrame::HLine);
    grid->addWidget(sumLine, 4, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("TOTAL"), summary_, QStringLiteral("titleLarge"), DispensaryUi::teal()), 5, 0);
    sumTotal_ = label(QString(), summary_, QStringLiteral("titleLarge"), DispensaryUi::teal());
    sumTotal_->setObjectName(QStringLiteral("sumTotal"));
    sumTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(sumTotal_, 5, 1);
    // The row helper makes uncoloured labels; the discount is turned green afterwards as a
    // deduction.
    for (QLabel* l : {sumDiscountLabel_, sumDiscount_}) l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(DispensaryUi::green())));
    layout->addWidget(summary_);

    // Documents.
    auto* noticeBox = new QFrame(col);
    noticeBox->setStyleSheet(QStringLiteral("QFrame { background: #E3F2FD; border-radius: 8px; }"));
    auto* nl = new QHBoxLayout(noticeBox);
    notice_ = label(QString(), noticeBox);
    notice_->setObjectName(QStringLiteral("codedNotice"));
    noticeButton_ = new QPushButton(noticeBox);
    noticeButton_->setObjectName(QStringLiteral("codedToggle"));
    noticeButton_->setProperty("variant", QStringLiteral("text"));
    nl->addWidget(MaterialIcons::label(u"info", QColor(0x15, 0x65, 0xC0), 18, noticeBox));
    nl->addWidget(notice_, 1);
    nl->addWidget(noticeButton_);
    layout->addWidget(noticeBox);
    auto* prints = new QHBoxLayout();
    auto* printRx = new QPushButton(QStringLiteral("Print Prescription"), col);
    printRx->setObjectName(QStringLiteral("printPrescriptionButton"));
    printRx->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; border-radius: 8px; padding: 8px 14px; }"));
    printBill_ = new QPushButton(col);
    printBill_->setObjectName(QStringLiteral("printBillButton"));
    printBill_->setStyleSheet(QStringLiteral("QPushButton { background: #00796B; color: white; border-radius: 8px; padding: 8px 14px; }"));
    prints->addWidget(printRx);
    prints->addWidget(printBill_);
    layout->addLayout(prints);

    saveButton_ = new ProgressButton(QStringLiteral("Save Billing & Mark Dispensed"), col);
    saveButton_->setIdleIcon(MaterialIcons::icon(u"check_circle", Qt::white));
    saveButton_->setObjectName(QStringLiteral("saveBillingButton"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    saveButton_->setBusyText(QStringLiteral("Saving..."));
    saveButton_->setMinimumHeight(44);
    layout->addWidget(saveButton_);
    layout->addStretch();

    // Bill lines from the prescription.
    for (const Json& line : rxLines) {
        auto item = std::make_unique<BillItem>();
        item->description = json::str(line, "remedy_name") + QLatin1Char(' ') + json::str(line, "potency");
        item->inventoryForm = json::str(line, "form");
        item->inventoryUnit = json::str(line, "unit");
        // Starting amounts, 10 ml for a liquid and 1 for other forms. Both must be among the
        // options addLine() offers, or the box would show its first option while the item holds
        // another quantity.
        item->quantity = item->liquid() ? 10 : 1;
        item->dispensedQuantity = item->quantity;
        // selling_price arrives in rupees and is turned into paise once, here.
        item->unitPaise = Money::fromRupees(json::number(line, "selling_price"));
        item->fromPrescription = true;
        item->remedyCode = optText(line, "remedy_code");
        item->remedyId = optText(line, "remedy_id");
        addLine(std::move(item));
    }
    // Boxes preset from the prescription.
    if (collected_) {
        // The locked 0 goes through totals() like typed text, so the fee drops out of the bill
        // without a special case there.
        consult_->setText(QStringLiteral("0"));
        consult_->setEnabled(false);
    } else if (json::number(prescription_, "consultation_fee") > 0) {
        // Going through paise and back gives the text the form of a price, which matters because
        // setText skips the box's validator.
        consult_->setText(Money::plain(Money::fromRupees(json::number(prescription_, "consultation_fee"))));
    }
    // The GST box takes digits only, so the percentage is read as a whole number.
    if (json::number(prescription_, "gst_percent") > 0) gst_->setText(QString::number(json::integer(prescription_, "gst_percent")));
    if (json::number(prescription_, "amount_paid") > 0)
        amount_->setText(Money::plain(Money::fromRupees(json::number(prescription_, "amount_paid"))));

    for (QWidget* w : std::initializer_list<QWidget*>{consult_, discount_, gst_, amount_}) w->setMinimumWidth(56);
    mode_->setMinimumWidth(170);
    // These four boxes feed the sums or the payment status. The payment mode changes neither, so
    // it is not connected and is read when the request is built.
    for (QLineEdit* box : {consult_, discount_, gst_, amount_}) connect(box, &QLineEdit::textChanged, this, [this] { recompute(); });
    connect(codedSwitch_, &QCheckBox::toggled, this, [this](bool on) { setCoded(on); });
    connect(noticeButton_, &QPushButton::clicked, this, [this] { setCoded(!coded_); });
    connect(printRx, &QPushButton::clicked, this, [this] { fireAndForget(printDocument(false)); });
    connect(printBill_, &QPushButton::clicked, this, [this] { fireAndForget(printDocument(true)); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    connect(addItem, &QPushButton::clicked, this, [this] { fireAndForget(addItemDialog()); });

    // Writes the notice and the button captions, which were created without text.
    setCoded(true);
    // The presets were filled in before the boxes were connected, so they triggered nothing; this
    // call brings them into the figures. It also gives the labels their first text when the
    // prescription has no lines.
    recompute();
    // The cursor starts in the amount box while that is empty. If an amount was preset, it starts
    // in the consultation fee, or in the discount when the fee is locked, as a disabled box cannot
    // take the focus.
    QWidget* first = consult_->isEnabled() ? static_cast<QWidget*>(consult_) : discount_;
    FormKeys::focusOnShow(this, amount_->text().isEmpty() ? amount_ : first);
    FormKeys::tabOrder({consult_, discount_, gst_, mode_, amount_, saveButton_, addItem, noticeButton_, printRx, printBill_, codedSwitch_});
    FormKeys::returnRuns(this, saveButton_, {consult_, discount_, gst_, amount_});
}

// Defined here because destroying the items needs the full BillItem, which the class itself only
// declares.
PosBillingScreen::~PosBillingScreen() = default;

// Switches the lines between one row and two stacked parts. At a width of 639 the description
// stands above its controls and the titles are hidden; at 640 all are side by side.
void PosBillingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool narrow = width() < kNarrow;
    if (itemsHeader_) itemsHeader_->setVisible(!narrow);
    for (const auto& item : items_) {
        if (item->layout) item->layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

// Takes ownership of the item, builds its row and connects the row's controls to it. The handlers
// keep the raw pointer, which stays good while items_ grows because the vector moves the
// unique_ptr and not the item. Each control gets its starting value before it is connected, so
// building a row does not fire its handlers.
void PosBillingScreen::addLine(std::unique_ptr<BillItem> item) {
    BillItem* it = item.get();
    auto* row = new QWidget(itemsLayout_->parentWidget());
    row->setAutoFillBackground(true);
    // The direction follows the width at this moment; the layout is stored in the item so that
    // resizeEvent() can turn it later.
    auto* outer = new QBoxLayout(width() < kNarrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
    outer->setContentsMargins(8, 4, 8, 4);
    it->layout = outer;
    auto* controls = new QWidget(row);
    auto* rl = new QHBoxLayout(controls);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* desc = label(it->description, row, it->fromPrescription ? QStringLiteral("titleSmall") : QString(),
                       it->fromPrescription ? AppTheme::current().colors.primary : QColor());
    desc->setWordWrap(true);
    outer->addWidget(desc, 3);
    outer->addWidget(controls, 6);
    if (it->fromPrescription) {
        auto* choice = new QComboBox(row);
        choice->setObjectName(QStringLiteral("dispenseChoice"));
        // Prescribed remedies are dispensed in set amounts, in ml for liquids and in counts
        // otherwise, instead of a free number.
        const QList<int> options = it->liquid() ? QList<int>{5, 10, 20, 30} : QList<int>{1, 2, 3, 5, 10, 20, 30};
        for (int v : options) choice->addItem(it->liquid() ? QStringLiteral("%1 ml").arg(v) : QString::number(v), v);
        // indexOf gives -1 for a quantity not in the list, which max turns into the first option.
        // A liquid's starting 10 is at index 1, the 1 of other forms at index 0.
        choice->setCurrentIndex(std::max(0, static_cast<int>(options.indexOf(static_cast<int>(it->quantity)))));
        choice->setMinimumWidth(136);
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        choice->setMinimumContentsLength(5);
        choice->setToolTip(it->liquid() ? QStringLiteral("Dispense") : QStringLiteral("Qty"));
        connect(choice, &QComboBox::currentIndexChanged, this, [this, it, choice] {
            it->quantity = choice->currentData().toInt();
            // What is billed and what is reported as dispensed change together.
            it->dispensedQuantity = it->quantity;
            recompute();
        });
        rl->addWidget(choice, 2);
    } else {
        auto* qty = DispensaryUi::wholeEdit(row, QStringLiteral("lineQuantity"));
        qty->setText(QString::number(it->quantity));
        connect(qty, &QLineEdit::textChanged, this, [this, it](const QString& text) {
            // Text that gives no whole number, as while the box is being retyped, counts as 1 and
            // does not keep the last value.
            it->quantity = Money::parseWhole(text).value_or(1);
            recompute();
        });
        rl->addWidget(qty, 2);
    }
    // The hint follows the stock unit, not the form that sets the amounts; a unit other than ml,
    // or none, reads as a price per unit.
    auto* price = DispensaryUi::priceEdit(row, QStringLiteral("linePrice"),
                                          it->inventoryUnit.toLower() == QLatin1String("ml") ? QStringLiteral("₹ / ml") : QStringLiteral("₹ / unit"));
    price->setMinimumWidth(84);
    // With no known price the box stays empty and shows its hint, which asks for a price more
    // clearly than a 0 would.
    if (it->unitPaise > 0) price->setText(Money::plain(it->unitPaise));
    connect(price, &QLineEdit::textChanged, this, [this, it](const QString& text) {
        // A cleared price counts as zero, so the line stays on the bill with nothing to pay.
        it->unitPaise = Money::fromRupees(Money::decimalOrZero(text));
        recompute();
    });
    rl->addWidget(price, 2);
    it->total = label(QString(), row);
    it->total->setObjectName(QStringLiteral("lineTotal"));
    rl->addWidget(it->total, 2);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeLine"));
    remove->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.onSurfaceVariant, 18));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(remove->toolTip());
    connect(remove, &QToolButton::clicked, this, [this, it] { removeLine(it); });
    rl->addWidget(remove);
    it->row = row;
    itemsLayout_->addWidget(row);
    // The move empties item; the handlers above use the raw pointer taken at the start.
    items_.push_back(std::move(item));
    // Fills in the new line's total and background along with the sums.
    recompute();
}

// Finds the line by address, so two lines with the same text are told apart. A pointer that is not
// in the list removes nothing.
void PosBillingScreen::removeLine(BillItem* item) {
    for (auto i = items_.begin(); i != items_.end(); ++i) {
        if (i->get() != item) continue;
        // The call comes from the row's own remove button, whose click is still being handled, so
        // the row is deleted later from the event loop. This has to come before the erase, which
        // frees the item that holds the row pointer.
        if (item->row) item->row->deleteLater();
        items_.erase(i);
        // The erase invalidates the iterator, so the loop must end here.
        break;
    }
    recompute();
}

// In rupees as typed, unlike the paise of totals(); an empty box gives 0.
double PosBillingScreen::amountPaid() const { return Money::decimalOrZero(amount_->text()); }

// Works from the items and the text of the boxes on each call and stores nothing, so there is no
// cached sum that could go stale. The fee goes in as paise, discount and GST as percentages.
BillMath::Totals PosBillingScreen::totals() const {
    std::vector<BillMath::Line> lines;
    for (const auto& item : items_) lines.push_back({item->quantity, item->unitPaise});
    return BillMath::compute(lines, Money::fromRupees(Money::decimalOrZero(consult_->text())), Money::decimalOrZero(discount_->text()),
                             Money::decimalOrZero(gst_->text()));
}

// Refreshes all figures after a change. It writes to labels and never to an input box, so it
// cannot set itself off again. Anything that changes items_ or a box without a connected signal
// has to call it.
void PosBillingScreen::recompute() {
    const BillMath::Totals t = totals();
    int index = 0;
    for (const auto& item : items_) {
        if (item->total) item->total->setText(Money::rupees(BillMath::lineTotal({item->quantity, item->unitPaise})));
        // Stripes follow the position in the list: the first row is white, the second grey.
        // Setting them anew each time keeps them alternating after a line is removed from the
        // middle.
        if (item->row) item->row->setStyleSheet(index % 2 ? QStringLiteral("background: #F5F5F5;") : QStringLiteral("background: white;"));
        ++index;
    }
    medTotal_->setText(Money::rupees(t.medicine));
    // Without anything to pay, a payment status or balance would mean nothing.
    statusRow_->setVisible(t.total > 0);
    const auto view = BillMath::payment(amountPaid(), t.total);
    status_->setText(QStringLiteral("Payment status: ") + BillMath::paymentStateText(view.state));
    balance_->setText(QStringLiteral("Balance ₹") + Money::plain(view.balance));
    summary_->setVisible(t.subtotal > 0);
    sumConsultLabel_->setVisible(t.consultation > 0);
    sumConsult_->setVisible(t.consultation > 0);
    sumConsult_->setText(Money::rupees(t.consultation));
    sumMedicine_->setText(Money::rupees(t.medicine));
    // Shows the number as it is reckoned, not as typed: "05" reads as 5, and an empty box as 0.
    const QString disc = discount_->text().trimmed().isEmpty() ? QStringLiteral("0") : QString::number(Money::decimalOrZero(discount_->text()), 'f', 0);
    const QString gst = gst_->text().trimmed().isEmpty() ? QStringLiteral("0") : QString::number(Money::decimalOrZero(gst_->text()), 'f', 0);
    // Visibility depends on the percentage and not the amount, so a discount that comes to ₹0.00
    // still has its row.
    const bool hasDisc = Money::decimalOrZero(discount_->text()) > 0;
    const bool hasGst = Money::decimalOrZero(gst_->text()) > 0;
    sumDiscountLabel_->setText(QStringLiteral("Discount (%1%)").arg(disc));
    sumDiscount_->setText(QStringLiteral("-₹") + Money::plain(t.discount));
    sumDiscountLabel_->setVisible(hasDisc);
    sumDiscount_->setVisible(hasDisc);
    sumGstLabel_->setText(QStringLiteral("GST (%1%)").arg(gst));
    sumGst_->setText(QStringLiteral("+₹") + Money::plain(t.gst));
    sumGstLabel_->setVisible(hasGst);
    sumGst_->setVisible(hasGst);
    sumTotal_->setText(Money::rupees(t.total));
}

// The one place that changes the coded choice, reached from both the switch and the notice button.
// With the switch on, a click on the button calls this with false; setChecked(false) then fires
// toggled and calls it again with false, and that inner call finds the switch already right and
// goes no further. The comparison is what ends the loop.
void PosBillingScreen::setCoded(bool coded) {
    coded_ = coded;
    if (codedSwitch_->isChecked() != coded) codedSwitch_->setChecked(coded);
    notice_->setText(coded ? QStringLiteral("🔒 PDFs use CODED names (patient-safe)") : QStringLiteral("⚠ PDFs show REAL medicine names"));
    noticeButton_->setText(coded ? QStringLiteral("Show Names") : QStringLiteral("Use Codes"));
    printBill_->setText(coded ? QStringLiteral("Print Bill (Coded)") : QStringLiteral("Print Bill (Names)"));
}

// Builds the request for both uses: the final save, which marks the prescription as dispensed, and
// the save before a bill is printed, which does not.
Json PosBillingScreen::billingBody(bool markDispensed) const {
    const BillMath::Totals t = totals();
    double amount = amountPaid();
    // save() refuses a wrong amount before it gets here, but printing does not stop for one. It
    // sends the amount the prescription was opened with, so an unfinished entry is not recorded as
    // a payment.
    if (!markDispensed && BillMath::paymentError(amount_->text(), t.total)) amount = json::number(prescription_, "amount_paid");
    Json body = Json::object();
    body["consultation_fee"] = rupees(t.consultation);
    body["discount_percent"] = Money::decimalOrZero(discount_->text());
    body["gst_percent"] = Money::decimalOrZero(gst_->text());
    // Derived from the amount actually sent, so paid and amount_paid agree even when the amount
    // was replaced above. The amount is in rupees, the total in paise.
    body["paid"] = BillMath::settles(amount, t.total);
    body["amount_paid"] = amount;
    body["payment_mode"] = json::toStd(mode_->currentData().toString());
    Json items = Json::array();
    for (const auto& item : items_) {
        Json line = Json::object();
        line["description"] = json::toStd(item->description);
        // An unknown code or id is left out and not sent as an empty text.
        if (item->remedyCode) line["remedy_code"] = json::toStd(*item->remedyCode);
        if (item->remedyId) line["remedy_id"] = json::toStd(*item->remedyId);
        line["quantity"] = item->quantity;
        line["unit_price"] = rupees(item->unitPaise);
        line["is_prescribed"] = item->fromPrescription;
        if (item->dispensedQuantity) line["dispensed_quantity"] = *item->dispensedQuantity;
        items.push_back(std::move(line));
    }
    body["items"] = std::move(items);
    body["mark_dispensed"] = markDispensed;
    return body;
}

// Saves the bill and marks it dispensed. Checks that need no server come first, so a refused
// amount or id leaves the button and saving_ untouched. On failure the entries stay and the user
// can try again.
QCoro::Task<void> PosBillingScreen::save() {
    // A second start while a save is under way is dropped, so one bill is not sent twice at the
    // same time.
    if (saving_) co_return;
    if (const auto error = BillMath::paymentError(amount_->text(), totals().total)) {
        DispensaryUi::showWarning(this, *error);
        // Puts the cursor where the correction has to be made.
        FormKeys::focusNow(amount_);
        co_return;
    }
    QPointer<PosBillingScreen> self(this);
    const QString prescriptionId = json::str(prescription_, "id");
    try {
        // An id that cannot be a path step is refused before anything shows as saving.
        (void)ApiPath::segment(prescriptionId);
    } catch (...) {
        MessageBar::showError(this, QStringLiteral("Not saved — try again. (%1)").arg(errorText(std::current_exception())));
        co_return;
    }
    saving_ = true;
    saveButton_->setBusy(true);
    // The request is fixed before the wait; edits made while it is under way are not part of it.
    const Json body = billingBody(true);
    // attempt() hands a failure back as a value, so the busy state is cleared in one place for
    // both results.
    auto outcome = co_await attempt(DispensaryRepository(services_).saveBilling(clinicId_, prescriptionId, body));
    // If the screen was closed meanwhile, its members are gone and must not be touched, not even
    // to clear the busy state.
    if (!self) co_return;
    saving_ = false;
    saveButton_->setBusy(false);
    if (outcome.ok()) {
        DispensaryUi::showSuccess(this, QStringLiteral("✅ Billing saved & dispensed"));
        // Comes last because the callback may close this screen; nothing after it uses a member.
        if (onDone_) onDone_();
    } else {
        MessageBar::showError(this, QStringLiteral("Not saved — try again. (%1)").arg(errorText(outcome.error)));
    }
}

// Fetches the bill or the prescription as a PDF. Errors from saving, fetching and writing all end
// in the one catch below.
QCoro::Task<void> PosBillingScreen::printDocument(bool bill) {
    QPointer<PosBillingScreen> self(this);
    const QString code = json::str(prescription_, "prescription_code");
    try {
        const QString prescriptionId = json::str(prescription_, "id");
        QString path;
        QString fileName;
        if (bill) {
            // The bill's path carries ids and the coded choice but no figures, so the current
            // lines and boxes are saved first for the PDF to be made from. Passing false keeps
            // printing from marking the prescription as dispensed.
            co_await DispensaryRepository(services_).saveBilling(clinicId_, prescriptionId, billingBody(false));
            if (!self) co_return;
            path = DispensaryRepository::billPdfPath(clinicId_, prescriptionId, coded_);
            fileName = QStringLiteral("Bill_") + code + QStringLiteral(".pdf");
        } else {
            path = DispensaryRepository::prescriptionPdfPath(clinicId_, prescriptionId);
            fileName = QStringLiteral("Rx_") + code + QStringLiteral(".pdf");
        }
        // Held as a QPointer because the message may disappear by itself while the download or the
        // save dialog is still open.
        QPointer<MessageBar> generating = MessageBar::show(this, QStringLiteral("Generating PDF..."));
        const bool saved = co_await DispensaryUi::fetchPdf(services_, this, path, fileName);
        if (!self) co_return;
        // A cancelled save dialog is the user's own answer: no message stands for it.
        if (saved) {
            DispensaryUi::showSuccess(this, QStringLiteral("PDF opened: ") + fileName);
        } else if (generating) {
            generating->dismiss();
        }
    } catch (...) {
        // If the screen is gone there is nowhere to show the error, and it is dropped.
        if (self) MessageBar::showError(this, QStringLiteral("PDF error: ") + errorText(std::current_exception()));
    }
}

// Asks for a line outside the prescription and adds it if accepted. The inventory search helps to
// fill in the description, but free text works as well.
QCoro::Task<void> PosBillingScreen::addItemDialog() {
    QPointer<PosBillingScreen> self(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addBillItemDialog"));
    dialog->setWindowTitle(QStringLiteral("Add Bill Item"));
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(QStringLiteral("Add Bill Item"), dialog, QStringLiteral("titleMedium")));
    auto* search = new QLineEdit(dialog);
    search->setObjectName(QStringLiteral("inventorySearch"));
    search->setPlaceholderText(QStringLiteral("Search inventory..."));
    layout->addWidget(search);
    auto* matches = new QListWidget(dialog);
    matches->setObjectName(QStringLiteral("inventoryMatches"));
    matches->setMaximumHeight(150);
    matches->hide();
    layout->addWidget(matches);
    auto* description = new QLineEdit(dialog);
    description->setObjectName(QStringLiteral("itemDescription"));
    description->setPlaceholderText(QStringLiteral("Item description *"));
    layout->addWidget(description);
    auto* qtyPrice = new QHBoxLayout();
    auto* qty = DispensaryUi::wholeEdit(dialog, QStringLiteral("itemQuantity"), QStringLiteral("Qty"));
    qty->setText(QStringLiteral("1"));
    auto* price = DispensaryUi::priceEdit(dialog, QStringLiteral("itemPrice"), QStringLiteral("Price ₹"));
    qtyPrice->addWidget(captioned(QStringLiteral("Qty"), qty, dialog));
    qtyPrice->addWidget(captioned(QStringLiteral("Price ₹"), price, dialog));
    layout->addLayout(qtyPrice);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("addButton"));
    add->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Add accepts the dialog itself instead of through the button box, so a blank description
    // keeps it open. Quantity and price are not checked here; they have fallbacks below.
    connect(add, &QPushButton::clicked, dialog, [dialog, description] {
        if (!description->text().trimmed().isEmpty()) dialog->accept();
    });

    // Only the reply of the latest search counts.
    auto seq = std::make_shared<int>(0);
    QPointer<QListWidget> list(matches);
    const DispensaryRepository repository(services_);
    const QString clinicId = clinicId_;
    connect(search, &QLineEdit::textChanged, dialog, [seq, list, repository, clinicId](const QString& text) {
        // Each change takes a new number, also one too short to search for, so clearing the box
        // makes a running search stale too. Typing "a", "ar", "arn" gives 1, 2 and 3; when the
        // reply to "ar" arrives it holds 2, finds 3 and is dropped.
        const int mine = ++*seq;
        if (text.size() < 2) {
            list->clear();
            list->hide();
            return;
        }
        // Everything is passed as a parameter and not captured: parameters are copied into the
        // coroutine, while the lambda object is gone after this statement, with the search still
        // running.
        fireAndForget([](DispensaryRepository repository, QString clinicId, QString text, std::shared_ptr<int> seq, int mine,
                         QPointer<QListWidget> list) -> QCoro::Task<void> {
            auto outcome = co_await attempt(repository.searchRemedies(clinicId, text));
            // The dialog may have closed during the wait, so the list is tested first. A failed
            // search leaves the earlier matches in place.
            if (!list || mine != *seq || !outcome.ok()) co_return;
            list->clear();
            for (const Json& m : json::listOfMaps(*outcome.value)) {
                auto* item = new QListWidgetItem(json::str(m, "name") + QLatin1Char('\n') + json::str(m, "abbreviation"), list);
                // The visible text has two lines, name and abbreviation; the name alone is stored
                // for use as the description.
                item->setData(Qt::UserRole, json::str(m, "name"));
            }
            list->setVisible(list->count() > 0);
        }(repository, clinicId, text, seq, mine, list));
    });
    connect(matches, &QListWidget::itemActivated, dialog, [search, description, matches, seq, qty](QListWidgetItem* item) {
        if (!item) return;
        // Copied before clear() below deletes the list item.
        const QString name = item->data(Qt::UserRole).toString();
        description->setText(name);
        {
            // Without the block, writing the chosen name into the search box would start another
            // search and open the list again.
            QSignalBlocker block(search);
            search->setText(name);
        }
        // Makes a search still under way stale, so its reply cannot reopen the list after the
        // choice.
        ++*seq;
        matches->clear();
        matches->hide();
        FormKeys::focusNow(qty);
    });
    // Passes a plain click on as an activation, so one handler serves mouse and keyboard.
    connect(matches, &QListWidget::itemClicked, matches, &QListWidget::itemActivated);
    FormKeys::tabOrder({search, matches, description, qty, price, add});
    FormKeys::focusNow(search);
    const int result = co_await openDialog(dialog);
    if (!self || !dialog) co_return;
    // Deletion waits for the event loop, and nothing below suspends, so the dialog's boxes can
    // still be read.
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    // fromPrescription stays false and the remedy code, id and dispensed quantity stay empty, so
    // the line gets a free quantity box and is sent as not prescribed, even if its name came from
    // the search.
    auto item = std::make_unique<BillItem>();
    item->description = description->text().trimmed();
    item->quantity = Money::parseWhole(qty->text()).value_or(1);
    item->unitPaise = Money::fromRupees(Money::decimalOrZero(price->text()));
    addLine(std::move(item));
}
