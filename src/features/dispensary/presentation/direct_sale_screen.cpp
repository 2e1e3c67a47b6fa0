/*
 * Runs the counter sale: it gathers customer, payment, lines and percentages, saves the sale,
 * prints its bill and lists earlier sales. Edits on the form pass through changed(), which marks
 * an already saved sale as edited and recomputes the sums. saveSale creates the sale first and
 * updates it once saleId_ is known; printBill saves beforehand when the form holds unsaved work.
 * history_ and the history cards keep the same order, so a card's row finds its sale. The screen
 * can be destroyed while a coroutine waits, so they hold a QPointer to it and test that before
 * using members again.
 */
#include "features/dispensary/presentation/direct_sale_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/dispensary/data/dispensary_repository.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/dispensary_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using DispensaryUi::label;

// One line of the sale together with the widgets that show it. lines_ owns the item through a
// unique_ptr, so its address stays put while the vector grows, and the row's signal handlers can
// hold a plain pointer to it. The widget pointers are QPointers because the row belongs to the
// widget tree and may go first.
struct DirectSaleScreen::SaleItem {
    QString description;
    qint64 quantity = 1;
    // Sent apart from the quantity sold. It starts from the added line's own value, or from the
    // quantity when none is given, and follows the quantity box after that.
    qint64 stockQuantity = 1;
    // Money is held in whole paise to keep the sums exact: ₹12.50 is 1250. It turns into rupees
    // again in saleBody.
    qint64 unitPaise = 0;
    // An empty optional is sent as JSON null. An empty inventoryItemId also marks the line as a
    // manual item.
    std::optional<QString> remedyCode, remedyId, inventoryItemId;
    QString unit;
    qint64 availableStock = 0;
    QPointer<QWidget> row;
    QPointer<QLabel> amount;
    QPointer<QLabel> note;
    QPointer<QBoxLayout> layout;

    // Case is ignored, so "ML" counts as a liquid too. The answer decides the captions, the note
    // and whether saleBody adds dispensed_quantity.
    bool isLiquid() const { return unit.toLower() == QLatin1String("ml"); }
    // The manual test comes first, so a line without an inventory id reads "Manual item" whatever
    // its unit. The liquid note quotes the quantity sold, which is why recompute writes the note
    // again after each edit.
    QString noteText() const {
        if (!inventoryItemId) return QStringLiteral("Manual item");
        if (isLiquid()) return QStringLiteral("Liquid • %1 ml").arg(quantity);
        return QStringLiteral("Inventory • %1 available").arg(availableStock);
    }
};

namespace {

constexpr int kSideBySide = 950;
// Narrower windows put a sale line's description above its boxes.
constexpr int kNarrow = 640;

// Returns the framed card and hands its layout out through body. The caller adds its fields to
// that layout, below the title.
QFrame* section(const QString& title, QWidget* parent, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(label(title, frame, QStringLiteral("titleMedium")));
    *body = layout;
    return frame;
}

// The parts of the add dialog that show a stock search's outcome; they live while the dialog does.
struct SearchView {
    // Test this before using the plain pointers below: they dangle once the dialog is gone, and a
    // search reply can arrive after that.
    QPointer<QDialog> dialog;
    QListWidget* list = nullptr;
    QLabel* empty = nullptr;
    QWidget* failure = nullptr;
    QLabel* failureText = nullptr;
};

// Adding the field to the layout moves it into the new box, so hiding the returned box hides
// caption and field together; the add dialog switches its modes that way.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label(caption, box, QStringLiteral("bodySmall")));
    layout->addWidget(field);
    return box;
}

// The amount's label is handed out through value and stays empty until recompute fills it. The row
// itself is returned so that the discount and GST rows can be hidden whole.
QWidget* moneyRow(const QString& text, QLabel** value, QWidget* parent, bool big, const QString& objectName) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString style = big ? QStringLiteral("titleLarge") : QString();
    layout->addWidget(label(text, row, style));
    layout->addStretch();
    *value = label(QString(), row, style);
    (*value)->setObjectName(objectName);
    layout->addWidget(*value);
    return row;
}

Json optJson(const std::optional<QString>& v) { return v ? Json(json::toStd(*v)) : Json(nullptr); }

}  // namespace

// Turns a name into a number that is the same on every run, which a seeded hash would not promise.
// It reads the first 8 bytes of the SHA-256 digest as one big-endian number and clears the top
// bit, so the result also fits a signed 64-bit integer: 0x8000000000000001 becomes 1. Blanks
// around the name make no difference.
quint64 DirectSaleScreen::nameHash(const QString& name) {
    const QByteArray digest = QCryptographicHash::hash(name.trimmed().toUtf8(), QCryptographicHash::Sha256);
    quint64 value = 0;
    // Bytes 0x01 and 0x02 give 0x0102 after two rounds. The cast to quint8 matters where char is
    // signed: a byte such as 0xFF would otherwise widen to all ones and overwrite the bytes
    // gathered so far.
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<quint8>(digest[i]);
    return value & 0x7FFFFFFFFFFFFFFFULL;
}

DirectSaleScreen::DirectSaleScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("directSaleScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Counter Sales"), this);
    bar->addBackButton();
    auto* segments = new QWidget(bar);
    auto* sl = new QHBoxLayout(segments);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    viewGroup_ = new QButtonGroup(segments);
    const QStringList names = {QStringLiteral("New Sale"), QStringLiteral("History")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(names[i], segments);
        b->setObjectName(i == 0 ? QStringLiteral("newSaleSegment") : QStringLiteral("historySegment"));
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setProperty("variant", QStringLiteral("outlined"));
        DispensaryUi::markChosen(b);
        // The button's id is also the index of its page in views_, so the sale view must be added
        // before the history view.
        viewGroup_->addButton(b, i);
        sl->addWidget(b);
    }
    bar->addAction(segments);
    root->addWidget(bar);
    auto* subtitle = label(QStringLiteral("Fast, clean point-of-sale"), this, QStringLiteral("bodySmall"),
                           AppTheme::current().colors.onSurfaceVariant);
    subtitle->setContentsMargins(20, 0, 20, 6);
    root->addWidget(subtitle);
    views_ = new QStackedWidget(this);
    views_->addWidget(buildSaleView());
    views_->addWidget(buildHistoryView());
    root->addWidget(views_, 1);
    connect(viewGroup_, &QButtonGroup::idClicked, this, [this](int id) { showView(id == 1); });
    // Needs the labels and buttons made by buildSaleView, so it can't run before the views are
    // built. It gives the empty form its first sums.
    recompute();
    FormKeys::focusOnShow(this, customer_);
}

// Defined here rather than in the class, because destroying the items needs the complete SaleItem
// type, which exists just in this source.
DirectSaleScreen::~DirectSaleScreen() = default;

QWidget* DirectSaleScreen::buildSaleView() {
    const ScrollColumn sc = scrollColumn(this, 1100, QMargins(16, 12, 16, 24));
    QWidget* col = sc.column;
    QVBoxLayout* layout = sc.layout;
    layout->setSpacing(12);

    topRow_ = new QBoxLayout(QBoxLayout::TopToBottom);
    // Reused for each card in turn: after every section() call it points to the newest card's
    // layout, so fields must be added before the next call that passes it.
    QVBoxLayout* body = nullptr;
    auto* customerCard = section(QStringLiteral("Customer"), col, &body);
    customer_ = new QLineEdit(customerCard);
    customer_->setObjectName(QStringLiteral("customerName"));
    phone_ = new QLineEdit(customerCard);
    phone_->setObjectName(QStringLiteral("customerPhone"));
    phone_->setMaxLength(10);
    // Keeps anything but digits from being typed. An empty field is accepted, and saleBody then
    // leaves the phone out of the request.
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), phone_));
    body->addWidget(captioned(QStringLiteral("Customer / patient name *"), customer_, customerCard));
    body->addWidget(captioned(QStringLiteral("Phone number"), phone_, customerCard));
    auto* paymentCard = section(QStringLiteral("Payment"), col, &body);
    mode_ = new QComboBox(paymentCard);
    mode_->setObjectName(QStringLiteral("paymentMode"));
    // The second argument is the value sent as payment_mode; the first is just the caption, so
    // captions can change without touching the request.
    mode_->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    mode_->addItem(QStringLiteral("UPI"), QStringLiteral("upi"));
    mode_->addItem(QStringLiteral("Card"), QStringLiteral("card"));
    mode_->addItem(QStringLiteral("Other"), QStringLiteral("other"));
    paid_ = new QCheckBox(QStringLiteral("Payment received"), paymentCard);
    paid_->setObjectName(QStringLiteral("paymentReceived"));
    paid_->setChecked(true);
    body->addWidget(captioned(QStringLiteral("Payment method"), mode_, paymentCard));
    body->addWidget(paid_);
    body->addWidget(label(QStringLiteral("Leave unchecked for a pending UPI/payment order."), paymentCard, QStringLiteral("bodySmall")));
    topRow_->addWidget(customerCard);
    topRow_->addWidget(paymentCard);
    layout->addLayout(topRow_);

    auto* itemsCard = section(QStringLiteral("Sale items"), col, &body);
    auto* add = new QPushButton(QStringLiteral("Add inventory item / manual item"), itemsCard);
    add->setObjectName(QStringLiteral("addSaleItemButton"));
    add->setProperty("variant", QStringLiteral("outlined"));
    body->addWidget(add, 0, Qt::AlignLeft);
    noLines_ = label(QStringLiteral("No items yet. Add an inventory medicine or a manual item."), itemsCard, QString(),
                     AppTheme::current().colors.onSurfaceVariant);
    noLines_->setObjectName(QStringLiteral("noSaleItems"));
    body->addWidget(noLines_);
    // addSaleLine asks this layout for its parent widget to give new rows a parent, so it has to
    // be added to the card's layout before the first line arrives.
    linesLayout_ = new QVBoxLayout();
    body->addLayout(linesLayout_);
    layout->addWidget(itemsCard);

    auto* summaryCard = section(QStringLiteral("Bill summary"), col, &body);
    auto* percents = new QHBoxLayout();
    discount_ = DispensaryUi::priceEdit(summaryCard, QStringLiteral("saleDiscount"));
    discount_->setText(QStringLiteral("0"));
    gst_ = DispensaryUi::priceEdit(summaryCard, QStringLiteral("saleGst"));
    gst_->setText(QStringLiteral("0"));
    percents->addWidget(captioned(QStringLiteral("Discount %"), discount_, summaryCard));
    percents->addWidget(captioned(QStringLiteral("GST %"), gst_, summaryCard));
    body->addLayout(percents);
    body->addWidget(moneyRow(QStringLiteral("Medicine"), &sumMedicine_, summaryCard, false, QStringLiteral("saleMedicine")));
    discountRow_ = moneyRow(QStringLiteral("Discount"), &sumDiscount_, summaryCard, false, QStringLiteral("saleDiscountAmount"));
    gstRow_ = moneyRow(QStringLiteral("GST"), &sumGst_, summaryCard, false, QStringLiteral("saleGstAmount"));
    body->addWidget(discountRow_);
    body->addWidget(gstRow_);
    auto* line = new QFrame(summaryCard);
    line->setFrameShape(QFrame::HLine);
    body->addWidget(line);
    body->addWidget(moneyRow(QStringLiteral("TOTAL"), &sumTotal_, summaryCard, true, QStringLiteral("saleTotal")));
    layout->addWidget(summaryCard);

    auto* buttons = new QHBoxLayout();
    printButton_ = new QPushButton(QStringLiteral("PRINT BILL"), col);
    printButton_->setObjectName(QStringLiteral("printSaleButton"));
    printButton_->setProperty("variant", QStringLiteral("outlined"));
    // The doubled ampersand shows as a single one; a lone "&" would mark a keyboard shortcut
    // instead.
    saveButton_ = new QPushButton(QStringLiteral("SAVE && CLOSE"), col);
    saveButton_->setObjectName(QStringLiteral("saveSaleButton"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(printButton_);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
    layout->addStretch();

    // Connected after the widgets are built and filled. changed() leads to recompute, which writes
    // to the sum labels and both buttons, so an earlier connection would let the initial "0" texts
    // reach widgets that don't exist yet.
    for (QLineEdit* box : {customer_, phone_, discount_, gst_}) connect(box, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(paid_, &QCheckBox::toggled, this, [this] { changed(); });
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(openAddItem()); });
    connect(printButton_, &QPushButton::clicked, this, [this] { fireAndForget(printBill()); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { fireAndForget(saveSale(true)); });
    FormKeys::tabOrder({customer_, phone_, mode_, paid_, add, discount_, gst_, saveButton_, printButton_});
    FormKeys::returnRuns(col, saveButton_, {customer_, phone_, discount_, gst_});
    return sc.scroll;
}

QWidget* DirectSaleScreen::buildHistoryView() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    // loadHistory picks pages by number, so the order of adding is fixed: 0 is the progress ring,
    // 1 the empty note, 2 the list and 3 the failure page.
    historyStack_ = new QStackedWidget(page);
    auto* busy = new QWidget(historyStack_);
    auto* bl = new QVBoxLayout(busy);
    bl->addWidget(new ProgressRing(36, busy), 0, Qt::AlignCenter);
    historyStack_->addWidget(busy);
    auto* empty = new QWidget(historyStack_);
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    el->addWidget(MaterialIcons::label(u"checklist", AppTheme::current().colors.onSurfaceVariant, 56, empty), 0, Qt::AlignCenter);
    auto* note = label(QStringLiteral("No counter-sale orders yet"), empty, QStringLiteral("titleMedium"));
    note->setObjectName(QStringLiteral("historyEmpty"));
    note->setAlignment(Qt::AlignCenter);
    el->addWidget(note);
    el->addStretch();
    historyStack_->addWidget(empty);
    historyList_ = new CardListView(historyStack_);
    historyList_->setObjectName(QStringLiteral("saleHistory"));
    historyStack_->addWidget(historyList_);
    const FailurePage failure = failurePage(historyStack_, QStringLiteral("historyFailure"));
    historyError_ = failure.text;
    historyRetry_ = failure.retry;
    historyStack_->addWidget(failure.page);
    connect(historyRetry_, &QPushButton::clicked, this, [this] { fireAndForget(loadHistory()); });
    historyStack_->setCurrentIndex(1);
    layout->addWidget(historyStack_);
    connect(historyList_, &CardListView::rowActivated, this, [this](int row) { fireAndForget(showHistoryDetail(row)); });
    return page;
}

// The two limits differ at their edge: at a width of 950 the customer and payment cards are still
// stacked and at 951 they stand side by side, while a sale line stacks at 639 and is side by side
// from 640. addSaleLine repeats the line's test, because a new row appears without a resize.
void DirectSaleScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (topRow_) topRow_->setDirection(width() > kSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (const auto& line : lines_) {
        if (line->layout) line->layout->setDirection(width() < kNarrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

// Opening the history loads it again each time, so sales saved or changed since the last visit
// show up. Going back to the sale leaves the form as it was.
void DirectSaleScreen::showView(bool history) {
    views_->setCurrentIndex(history ? 1 : 0);
    // Brings the segment in line when the view is switched by code. Checking a button this way
    // doesn't emit idClicked, so it doesn't call back into showView.
    if (viewGroup_->checkedId() != (history ? 1 : 0)) viewGroup_->button(history ? 1 : 0)->setChecked(true);
    if (history) {
        fireAndForget(loadHistory());
        FormKeys::focusNow(historyList_);
    }
}

// A sale that was never saved needs no mark, since its empty saleId_ already says there is
// something to save. For a saved one the mark makes the next save or print send the changes first.
void DirectSaleScreen::changed() {
    edited_ = !saleId_.isEmpty();
    recompute();
}

// Copies the new line into an item, builds its row of widgets and ties both together. The boxes
// are filled before their signals are connected, so setting the first values doesn't count as an
// edit, and the item joins lines_ before changed() runs, so that the new amount is worked out with
// the rest.
void DirectSaleScreen::addSaleLine(const NewLine& nl) {
    auto item = std::make_unique<SaleItem>();
    SaleItem* it = item.get();
    it->description = nl.description;
    it->quantity = nl.quantity;
    // A line without its own stock figure takes as much from stock as it sells.
    it->stockQuantity = nl.stockQuantity.value_or(nl.quantity);
    it->unitPaise = nl.unitPaise;
    it->unit = nl.unit;
    it->availableStock = nl.availableStock;
    it->inventoryItemId = nl.inventoryItemId;
    it->remedyCode = nl.remedyCode;
    it->remedyId = nl.remedyId;

    auto* row = new QWidget(linesLayout_->parentWidget());
    auto* outer = new QBoxLayout(width() < kNarrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
    outer->setContentsMargins(0, 4, 0, 4);
    it->layout = outer;
    auto* controls = new QWidget(row);
    auto* rl = new QHBoxLayout(controls);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* text = new QWidget(row);
    auto* tl = new QVBoxLayout(text);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(label(it->description, text, QStringLiteral("titleSmall")));
    it->note = label(it->noteText(), text, QStringLiteral("bodySmall"), AppTheme::current().colors.onSurfaceVariant);
    it->note->setObjectName(QStringLiteral("saleLineNote"));
    tl->addWidget(it->note);
    outer->addWidget(text, 3);
    outer->addWidget(controls, 4);
    auto* qty = DispensaryUi::wholeEdit(row, QStringLiteral("saleLineQuantity"), it->isLiquid() ? QStringLiteral("ml") : QStringLiteral("Qty"));
    qty->setText(QString::number(it->quantity));
    qty->setToolTip(it->isLiquid() ? QStringLiteral("ml") : QStringLiteral("Qty"));
    auto* price = DispensaryUi::priceEdit(row, QStringLiteral("saleLinePrice"),
                                          it->isLiquid() ? QStringLiteral("Price ₹") : QStringLiteral("Rate ₹"));
    // A price of zero leaves the box blank, ready for typing, while the line counts at 0.
    if (it->unitPaise > 0) price->setText(Money::plain(it->unitPaise));
    qty->setMinimumWidth(64);
    price->setMinimumWidth(84);
    rl->addWidget(captioned(it->isLiquid() ? QStringLiteral("ml") : QStringLiteral("Qty"), qty, row), 1);
    rl->addWidget(captioned(it->isLiquid() ? QStringLiteral("Price ₹") : QStringLiteral("Rate ₹"), price, row), 1);
    it->amount = label(QString(), row, QStringLiteral("titleSmall"));
    it->amount->setObjectName(QStringLiteral("saleLineAmount"));
    it->amount->setMinimumWidth(90);
    it->amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rl->addWidget(it->amount);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeSaleLine"));
    remove->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.onSurfaceVariant, 18));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(remove->toolTip());
    rl->addWidget(remove);
    // The stock taken follows the quantity sold, for every kind of line.
    connect(qty, &QLineEdit::textChanged, this, [this, it](const QString& t) {
        // While the box holds no readable number, for instance when it has just been cleared, the
        // line counts as 1.
        it->quantity = Money::parseWhole(t).value_or(1);
        it->stockQuantity = it->quantity;
        changed();
    });
    connect(price, &QLineEdit::textChanged, this, [this, it](const QString& t) {
        it->unitPaise = Money::fromRupees(Money::decimalOrZero(t));
        changed();
    });
    connect(remove, &QToolButton::clicked, this, [this, it] { removeLine(it); });
    // removeLine reaches the widgets through this pointer; without it the row would stay on screen
    // after its item is gone.
    it->row = row;
    linesLayout_->addWidget(row);
    lines_.push_back(std::move(item));
    changed();
}

// Finds the item by address. The row is deleted later rather than at once, because this runs
// inside the click signal of the row's own remove button. The erase destroys the item and ends the
// loop, as neither the iterator nor the pointer may be used after it.
void DirectSaleScreen::removeLine(SaleItem* item) {
    for (auto i = lines_.begin(); i != lines_.end(); ++i) {
        if (i->get() != item) continue;
        if (item->row) item->row->deleteLater();
        lines_.erase(i);
        break;
    }
    changed();
}

// Works the sums out afresh from the lines and the two percentage boxes and stores nothing, so
// there is no cached total to keep in step.
BillMath::Totals DirectSaleScreen::totals() const {
    std::vector<BillMath::Line> lines;
    for (const auto& l : lines_) lines.push_back({l->quantity, l->unitPaise});
    return BillMath::compute(lines, 0, Money::decimalOrZero(discount_->text()), Money::decimalOrZero(gst_->text()));
}

// Brings everything derived from the form up to date: line amounts, notes, sums and the two
// buttons. It leaves edited_ alone, so saveSale can call it after changing saving_ just to switch
// the buttons.
void DirectSaleScreen::recompute() {
    const auto t = totals();
    for (const auto& l : lines_) {
        if (l->amount) l->amount->setText(Money::rupees(BillMath::lineTotal({l->quantity, l->unitPaise})));
        if (l->note) l->note->setText(l->noteText());
    }
    noLines_->setVisible(lines_.empty());
    sumMedicine_->setText(Money::rupees(t.medicine));
    // Negated for display, so a discount held as 500 paise is shown as minus ₹5. Like GST, the row
    // is hidden while its amount is zero.
    sumDiscount_->setText(Money::rupees(-t.discount));
    discountRow_->setVisible(t.discount > 0);
    sumGst_->setText(Money::rupees(t.gst));
    gstRow_->setVisible(t.gst > 0);
    sumTotal_->setText(Money::rupees(t.total));
    FormKeys::setActionEnabled(printButton_, !saving_);
    FormKeys::setActionEnabled(saveButton_, !saving_);
}

// Builds the request from the form as it stands. saveSale must have set idempotencyKey_ before
// this. An empty phone is left out altogether, whereas the missing codes and ids of a line are
// sent as null.
Json DirectSaleScreen::saleBody() const {
    Json body = Json::object();
    body["idempotency_key"] = json::toStd(idempotencyKey_);
    body["customer_name"] = json::toStd(customer_->text().trimmed());
    const QString phone = phone_->text().trimmed();
    if (!phone.isEmpty()) body["customer_phone"] = json::toStd(phone);
    body["discount_percent"] = Money::decimalOrZero(discount_->text());
    body["gst_percent"] = Money::decimalOrZero(gst_->text());
    body["paid"] = paid_->isChecked();
    body["payment_mode"] = json::toStd(mode_->currentData().toString());
    Json items = Json::array();
    for (const auto& l : lines_) {
        Json line = Json::object();
        line["description"] = json::toStd(l->description);
        line["remedy_code"] = optJson(l->remedyCode);
        line["remedy_id"] = optJson(l->remedyId);
        line["inventory_item_id"] = optJson(l->inventoryItemId);
        line["quantity"] = l->quantity;
        line["stock_quantity"] = l->stockQuantity;
        // For a line of 30 ml, quantity, stock_quantity and dispensed_quantity are all 30; other
        // lines don't carry the third.
        if (l->isLiquid()) line["dispensed_quantity"] = l->stockQuantity;
        line["unit_price"] = Money::toRupees(l->unitPaise);
        items.push_back(std::move(line));
    }
    body["items"] = std::move(items);
    return body;
}

// Saves the sale and, on success, either closes the page or stays and confirms. It returns no
// result: callers such as printBill read saleId_ and edited_ afterwards to learn whether the save
// went through.
QCoro::Task<void> DirectSaleScreen::saveSale(bool close) {
    QPointer<DirectSaleScreen> self(this);
    // The sale is saved and unchanged, so there is nothing to send and closing is all that is left
    // to do.
    if (!saleId_.isEmpty() && !edited_) {
        if (close)
            if (Navigator* nav = Navigator::of(this)) nav->popPage(this);
        co_return;
    }
    // A second call during a running save stops here. Without this, two calls could both see an
    // empty saleId_ and both ask for a new sale.
    if (saving_) co_return;
    if (customer_->text().trimmed().isEmpty() || lines_.empty()) {
        MessageBar::showError(this, QStringLiteral("Enter customer name and add at least one sale item."));
        // The cursor goes to the name if that is missing, otherwise to the "New Sale" segment. The
        // cast is needed because the two pointer types have no common type of their own.
        FormKeys::focusNow(customer_->text().trimmed().isEmpty() ? static_cast<QWidget*>(customer_) : viewGroup_->button(0));
        co_return;
    }
    saving_ = true;
    recompute();
    // Made once and kept, so a retry after a failed save carries the same key and the server can
    // recognise the repeat, even if the name was corrected in between. At a clock of 1700000000000
    // ms it reads "counter-1700000000000000-" and the name's number; the last three digits of the
    // time are always zero.
    if (idempotencyKey_.isEmpty()) {
        const qint64 micros = services_.get<Clock>().nowUtc().toMSecsSinceEpoch() * 1000;
        idempotencyKey_ = QStringLiteral("counter-%1-%2").arg(micros).arg(nameHash(customer_->text()));
    }
    const Json body = saleBody();
    auto outcome = co_await attempt(DispensaryRepository(services_).saveDirectSale(clinicId_, saleId_, body));
    if (!self) co_return;
    // Cleared before the outcome is looked at, so a failed save also gives the buttons back.
    // saleId_ and edited_ stay as they were in that case, and the next attempt sends the same kind
    // of request.
    saving_ = false;
    recompute();
    if (!outcome.ok()) {
        MessageBar::showError(this, QStringLiteral("Sale not saved: ") + errorText(outcome.error));
        co_return;
    }
    // The history on show no longer holds this sale as it now stands.
    historyState_.invalidate();
    const Json& reply = *outcome.value;
    // From here on, saves update this sale instead of creating another. A reply without an id or
    // number leaves the known ones in place.
    if (json::has(reply, "sale_id")) saleId_ = json::str(reply, "sale_id");
    if (json::has(reply, "sale_number")) saleNumber_ = json::str(reply, "sale_number");
    edited_ = false;
    if (close) {
        MessageBar::show(this, QStringLiteral("Sale %1 saved. Closing counter sales.").arg(saleNumber_));
        if (Navigator* nav = Navigator::of(this)) nav->popPage(this);
    } else {
        DispensaryUi::showSuccess(this, QStringLiteral("Sale %1 saved successfully.").arg(saleNumber_));
    }
}

// With an id given, as from the history, that sale is printed and the form is left alone. Without
// one the sale on the form is printed, after saving it if it is new or edited, so the bill matches
// what is on screen.
QCoro::Task<void> DirectSaleScreen::printBill(std::optional<QString> saleId, std::optional<QString> saleNumber) {
    QPointer<DirectSaleScreen> self(this);
    if (!saleId) {
        if (saving_) co_return;
        if (saleId_.isEmpty() || edited_) {
            co_await saveSale(false);
            // A failed or refused save leaves saleId_ empty or edited_ set, so this catches it.
            // saveSale has shown the reason by then.
            if (!self || saleId_.isEmpty() || edited_) co_return;
        }
    }
    const QString id = saleId.value_or(saleId_);
    QString number = saleNumber.value_or(saleNumber_);
    // The number goes into the file name: "12" gives "Sale_12.pdf", and a sale without a number
    // gives "Sale_sale.pdf".
    if (number.isEmpty()) number = QStringLiteral("sale");
    try {
        co_await DispensaryUi::fetchPdf(services_, this, DispensaryRepository::salePdfPath(clinicId_, id),
                                        QStringLiteral("Sale_") + number + QStringLiteral(".pdf"));
    } catch (...) {
        if (self) MessageBar::showError(this, QStringLiteral("Print error: ") + errorText(std::current_exception()));
    }
}

// Loads the sales and shows the page that fits the outcome. Loads can overlap when the view is
// opened repeatedly, so each takes a ticket, and a reply whose ticket is no longer the latest is
// dropped without touching the page; the newer load sets it.
QCoro::Task<void> DirectSaleScreen::loadHistory() {
    QPointer<DirectSaleScreen> self(this);
    const quint64 ticket = historyState_.begin();
    historyStack_->setCurrentIndex(0);
    auto outcome = co_await attempt(DispensaryRepository(services_).directSales(clinicId_));
    if (!self || !historyState_.isLatest(ticket)) co_return;
    // The success test must come first, since the value is read just when there is one. A reply
    // that isn't an array is treated like a failed request, not like an empty history.
    if (!outcome.ok() || !outcome.value->is_array()) {
        const QString reason = QStringLiteral("Could not load the counter sales: ") +
                               (outcome.ok() ? QStringLiteral("the server's reply was not understood.") : errorText(outcome.error));
        if (historyState_.failed(ticket, reason) == ListLoadState::Failure::DropRows) {
            // Rows and cards are cleared together, as showHistoryDetail uses the card's row as an
            // index into history_.
            history_.clear();
            historyList_->cards()->setRows({});
        }
        // A failure is not an empty history: the reason and "Try Again" instead of "No counter-sale
        // orders" when no sale is left to show; a failed reload keeps the sales shown.
        if (historyState_.view(!history_.empty()) == ListLoadState::View::Failure) {
            historyError_->setText(reason);
            historyStack_->setCurrentIndex(3);
            FormKeys::focusNow(historyRetry_);
        } else {
            historyStack_->setCurrentIndex(2);
        }
        co_return;
    }
    history_ = json::listOfMaps(*outcome.value);
    historyState_.succeeded(ticket);
    std::vector<CardRow> rows;
    // One card per sale, in the same order and with none skipped, which keeps row numbers valid
    // for history_.
    for (const Json& s : history_) {
        CardRow row;
        row.icon = u"checklist";
        row.title = json::str(s, "sale_number") + QStringLiteral("  ") + json::str(s, "customer_name", QStringLiteral("Customer"));
        row.subtitle = QStringLiteral("%1 %2 • %3 items").arg(json::str(s, "date"), json::str(s, "time")).arg(json::integer(s, "item_count"));
        const bool paid = json::isTrue(s, "paid");
        row.trailing = Money::rupees(Money::fromRupees(json::number(s, "total"))) + (paid ? QStringLiteral("  Paid") : QStringLiteral("  Pending"));
        row.trailingColor = paid ? DispensaryUi::green() : DispensaryUi::orange();
        row.trailingBold = true;
        rows.push_back(std::move(row));
    }
    historyList_->cards()->setRows(std::move(rows));
    historyStack_->setCurrentIndex(history_.empty() ? 1 : 2);
}

QCoro::Task<void> DirectSaleScreen::showHistoryDetail(int row) {
    if (row < 0 || row >= static_cast<int>(history_.size())) co_return;
    QPointer<DirectSaleScreen> self(this);
    // A copy, because a reload may replace history_ while the dialog is open; the print step below
    // still needs this sale.
    const Json sale = history_[static_cast<size_t>(row)];
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("saleDetail"));
    dialog->setWindowTitle(json::str(sale, "sale_number", QStringLiteral("Counter sale")));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(json::str(sale, "sale_number", QStringLiteral("Counter sale")), dialog, QStringLiteral("titleMedium"),
                            AppTheme::current().colors.primary));
    layout->addWidget(label(json::str(sale, "customer_name", QStringLiteral("Customer")), dialog, QStringLiteral("titleLarge")));
    auto* form = new QFormLayout();
    for (const Json& item : json::listOfMapsAt(sale, "items")) {
        form->addRow(label(json::str(item, "description", QStringLiteral("Item")), dialog),
                     label(Money::rupees(Money::fromRupees(json::number(item, "unit_price"))), dialog));
    }
    form->addRow(label(QStringLiteral("TOTAL"), dialog, QStringLiteral("titleMedium")),
                 label(Money::rupees(Money::fromRupees(json::number(sale, "total"))), dialog, QStringLiteral("titleMedium")));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    auto* print = buttons->addButton(QStringLiteral("Print Bill"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("printBillButton"));
    print->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(print, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    // Passing the id keeps printBill away from the form, so an unfinished sale there isn't saved
    // by printing an old one. The list carries the id as "id", while the reply to a save calls it
    // "sale_id".
    co_await printBill(json::str(sale, "id"), json::str(sale, "sale_number"));
}

// Builds the add dialog, waits for it and turns its fields into a sale line. The handlers run
// while the dialog is open and share one State; the Add button closes the dialog just when the
// input passes its checks, so the code after the wait can read the fields without checking them
// again.
QCoro::Task<void> DirectSaleScreen::openAddItem() {
    QPointer<DirectSaleScreen> self(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addSaleItemDialog"));
    dialog->setWindowTitle(QStringLiteral("Add sale item"));
    dialog->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(QStringLiteral("Add sale item"), dialog, QStringLiteral("titleMedium")));
    auto* modes = new QHBoxLayout();
    auto* modeGroup = new QButtonGroup(dialog);
    const QStringList modeNames = {QStringLiteral("Inventory"), QStringLiteral("Manual item")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(modeNames[i], dialog);
        b->setObjectName(i == 0 ? QStringLiteral("inventoryMode") : QStringLiteral("manualMode"));
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setProperty("variant", QStringLiteral("outlined"));
        DispensaryUi::markChosen(b);
        modeGroup->addButton(b, i);
        modes->addWidget(b);
    }
    layout->addLayout(modes);
    auto* search = new QLineEdit(dialog);
    search->setObjectName(QStringLiteral("saleSearch"));
    search->setPlaceholderText(QStringLiteral("Type at least 2 characters"));
    auto* searchBox = captioned(QStringLiteral("Search medicine / SKU / batch"), search, dialog);
    layout->addWidget(searchBox);
    auto* results = new QListWidget(dialog);
    results->setObjectName(QStringLiteral("saleSearchResults"));
    results->setMaximumHeight(260);
    results->hide();
    layout->addWidget(results);
    // A search that found nothing says so; one that failed says why and runs again on "Try Again",
    // so a failure never passes for an empty stock.
    auto* noMatch = label(QStringLiteral("No matching inventory items."), dialog, QStringLiteral("bodyMedium"),
                          AppTheme::current().colors.onSurfaceVariant);
    noMatch->setObjectName(QStringLiteral("saleSearchEmpty"));
    noMatch->hide();
    layout->addWidget(noMatch);
    const FailurePage searchFailure = failurePage(dialog, QStringLiteral("saleSearchFailure"));
    searchFailure.page->hide();
    layout->addWidget(searchFailure.page);
    auto* selected = label(QString(), dialog, QStringLiteral("bodySmall"), DispensaryUi::green());
    selected->setObjectName(QStringLiteral("selectedItem"));
    selected->hide();
    layout->addWidget(selected);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("manualName"));
    auto* nameBox = captioned(QStringLiteral("Item / medicine name *"), name, dialog);
    nameBox->hide();
    layout->addWidget(nameBox);
    auto* qp = new QHBoxLayout();
    auto* qty = DispensaryUi::wholeEdit(dialog, QStringLiteral("saleItemQuantity"));
    qty->setText(QStringLiteral("1"));
    auto* price = DispensaryUi::priceEdit(dialog, QStringLiteral("saleItemPrice"));
    auto* qtyCaption = label(QStringLiteral("Quantity"), dialog, QStringLiteral("bodySmall"));
    auto* priceCaption = label(QStringLiteral("Price / unit ₹"), dialog, QStringLiteral("bodySmall"));
    auto* qcol = new QVBoxLayout();
    qcol->addWidget(qtyCaption);
    qcol->addWidget(qty);
    auto* pcol = new QVBoxLayout();
    pcol->addWidget(priceCaption);
    pcol->addWidget(price);
    qp->addLayout(qcol);
    qp->addLayout(pcol);
    layout->addLayout(qp);
    auto* liquidNote = label(QStringLiteral("Liquid rule: selling price is per ml. Example: 30 ml × ₹600/ml = ₹18,000; 30 ml is deducted from stock."),
                             dialog, QStringLiteral("bodySmall"));
    liquidNote->setWordWrap(true);
    liquidNote->hide();
    layout->addWidget(liquidNote);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* add = buttons->addButton(QStringLiteral("Add Item"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("addItemButton"));
    add->setDefault(true);
    layout->addWidget(buttons);

    // Held by a shared pointer because the handlers copy what they capture: the copies all reach
    // this one State, and a search still waiting keeps it alive after the dialog is done. found
    // matches the result list row for row. seq is the number of the latest search and rises
    // whenever pending replies should be ignored.
    struct State {
        int mode = 0;
        std::optional<Json> selection;
        std::vector<Json> found;
        int seq = 0;
    };
    auto state = std::make_shared<State>();
    auto updateLabels = [=] {
        const bool ml = state->selection && json::str(*state->selection, "unit") == QLatin1String("ml");
        qtyCaption->setText(ml ? QStringLiteral("Volume (ml)") : QStringLiteral("Quantity"));
        priceCaption->setText(ml ? QStringLiteral("Price / ml ₹") : QStringLiteral("Price / unit ₹"));
        liquidNote->setVisible(ml);
        selected->setVisible(state->selection.has_value());
        if (state->selection) {
            const Json& s = *state->selection;
            selected->setText(QStringLiteral("Selected: %1 • %2 %3 available")
                                  .arg(json::str(s, "name"))
                                  .arg(json::integer(s, "quantity"))
                                  .arg(json::str(s, "unit")));
        }
    };
    // Switching modes drops the selection and the results, so a manual item can't inherit anything
    // from a stock item picked before. Raising seq discards a reply still on its way, which would
    // otherwise open the result list in manual mode.
    connect(modeGroup, &QButtonGroup::idClicked, dialog, [=](int id) {
        state->mode = id;
        state->selection.reset();
        state->found.clear();
        ++state->seq;
        results->clear();
        results->hide();
        noMatch->hide();
        searchFailure.page->hide();
        searchBox->setVisible(id == 0);
        nameBox->setVisible(id == 1);
        updateLabels();
        FormKeys::focusNow(id == 0 ? search : name);
    });
    // Copies for the search, so that it doesn't reach into the screen's members.
    const DispensaryRepository repository(services_);
    const QString clinicId = clinicId_;
    const SearchView view{QPointer<QDialog>(dialog), results, noMatch, searchFailure.page, searchFailure.text};
    // Runs on every change of the text. Typing "arn" takes seq to 1 for "a", which is too short to
    // send, to 2 for "ar" and to 3 for "arn"; a late reply to "ar" carries 2, differs from 3 and
    // is dropped. The number also rises for a text that is too short, so clearing the field
    // cancels a pending search.
    auto runSearch = [=] {
        const int mine = ++state->seq;
        const QString text = search->text();
        noMatch->hide();
        searchFailure.page->hide();
        if (text.trimmed().size() < 2) {
            state->found.clear();
            results->clear();
            results->hide();
            return;
        }
        // Everything is passed as a parameter and nothing captured. Parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone by the time
        // the reply arrives.
        fireAndForget([](DispensaryRepository repository, QString clinicId, QString text, std::shared_ptr<State> state, int mine,
                         SearchView view) -> QCoro::Task<void> {
            auto outcome = co_await attempt(repository.searchStock(clinicId, text));
            // Replies of an earlier text are dropped.
            if (!view.dialog || mine != state->seq) co_return;
            state->found.clear();
            view.list->clear();
            if (!outcome.ok() || !outcome.value->is_array()) {
                view.list->hide();
                view.failureText->setText(QStringLiteral("Could not search the stock: ") +
                                          (outcome.ok() ? QStringLiteral("the server's reply was not understood.") : errorText(outcome.error)));
                view.failure->show();
                co_return;
            }
            state->found = json::listOfMaps(*outcome.value);
            for (const Json& item : state->found) {
                const QString potency = json::str(item, "potency");
                QString title = json::str(item, "name") + (potency.isEmpty() ? QString() : QLatin1Char(' ') + potency);
                // A missing price is shown as a dash, which keeps it apart from a real price of
                // zero.
                const QString priceText = json::has(item, "selling_price")
                                              ? Money::rupees(Money::fromRupees(json::number(item, "selling_price")))
                                              : QStringLiteral("₹—");
                const QString line = QStringLiteral("%1 • Stock %2 %3 • Batch %4")
                                         .arg(json::str(item, "category", QStringLiteral("Medicine")))
                                         .arg(json::integer(item, "quantity"))
                                         .arg(json::str(item, "unit"), json::str(item, "batch_number", QStringLiteral("—")));
                // Creating the item with the list as its parent also appends it, so row n shows
                // found[n]. The pick handler depends on that order.
                new QListWidgetItem((json::str(item, "unit") == QLatin1String("ml") ? QStringLiteral("💧 ") : QStringLiteral("💊 ")) + title +
                                        QStringLiteral("    ") + priceText + QLatin1Char('\n') + line,
                                    view.list);
            }
            view.list->setVisible(view.list->count() > 0);
            view.empty->setVisible(view.list->count() == 0);
        }(repository, clinicId, text, state, mine, view));
    };
    connect(search, &QLineEdit::textChanged, dialog, runSearch);
    // The button hides as the search starts again, so the typing goes back to the search field.
    connect(searchFailure.retry, &QPushButton::clicked, dialog, [=] {
        FormKeys::focusNow(search);
        runSearch();
    });
    connect(results, &QListWidget::itemActivated, dialog, [=](QListWidgetItem* item) {
        const int index = results->row(item);
        if (index < 0 || index >= static_cast<int>(state->found.size())) return;
        // Copied out before found is cleared. Raising seq then keeps a pending reply from opening
        // the list again over the choice just made.
        state->selection = state->found[static_cast<size_t>(index)];
        state->found.clear();
        ++state->seq;
        {
            // Without the blocker, writing the name into the field would count as typing and start
            // a new search for it.
            QSignalBlocker block(search);
            search->setText(json::str(*state->selection, "name"));
        }
        results->clear();
        results->hide();
        price->setText(json::has(*state->selection, "selling_price")
                           ? Money::plain(Money::fromRupees(json::number(*state->selection, "selling_price")))
                           : QString());
        qty->setText(QStringLiteral("1"));
        updateLabels();
        FormKeys::focusNow(qty);
    });
    // Lets a single click pick a result; on many desktops just a double click or Return activates
    // an item.
    connect(results, &QListWidget::itemClicked, results, &QListWidget::itemActivated);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Input that doesn't pass leaves the dialog open. The quantity must be above zero, and an
    // unreadable one counts as 0. A blank price is accepted, but text that isn't a number is not.
    // A manual item needs a name; a stock item must have been picked from the results and can't
    // exceed its stock, so 12 of an available 10 is refused.
    connect(add, &QPushButton::clicked, dialog, [=] {
        const qint64 q = Money::parseWhole(qty->text()).value_or(0);
        const auto p = Money::parseDecimal(price->text());
        if (q <= 0 || (!price->text().trimmed().isEmpty() && !p)) return;
        if (state->mode == 1) {
            if (name->text().trimmed().isEmpty()) return;
        } else {
            if (!state->selection) return;
            if (q > json::integer(*state->selection, "quantity")) return;
        }
        dialog->accept();
    });
    FormKeys::tabOrder({modeGroup->button(0), modeGroup->button(1), search, results, searchFailure.retry, name, qty, price, add});
    FormKeys::focusNow(search);
    const int result = co_await openDialog(dialog);
    if (!self || !dialog) co_return;
    // The deletion waits for the event loop, and nothing below waits again, so the fields can
    // still be read in this call.
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    NewLine line;
    // stockQuantity is left unset, so addSaleLine uses the quantity for it.
    line.quantity = Money::parseWhole(qty->text()).value_or(0);
    line.unitPaise = Money::fromRupees(Money::decimalOrZero(price->text()));
    if (state->mode == 1) {
        line.description = name->text().trimmed();
        // With no inventory id set, the line is noted as a manual item and sent with a null
        // inventory_item_id.
        line.unit = QStringLiteral("unit");
    } else {
        const Json& s = *state->selection;
        const QString potency = json::str(s, "potency");
        line.description = json::str(s, "name") + (potency.isEmpty() ? QString() : QLatin1Char(' ') + potency);
        line.unit = json::str(s, "unit");
        line.availableStock = json::integer(s, "quantity");
        line.inventoryItemId = json::str(s, "id");
        // Set just when the stock item has them, so that a missing code is sent as null rather
        // than as an empty text.
        if (json::has(s, "remedy_code")) line.remedyCode = json::str(s, "remedy_code");
        if (json::has(s, "remedy_id")) line.remedyId = json::str(s, "remedy_id");
    }
    addSaleLine(line);
}
