/*
 * Shows a clinic's stock in four tabs (an overview, a filterable table, alert cards and a ledger)
 * and opens the dialogs that edit an item or record a movement. loadAll fetches the items and then
 * the ledger; a filter change fetches only the items. The replies land in items_ and
 * transactions_, and refresh rebuilds the counters, tables and card lists from them before
 * showBody picks the page. Both dialogs send their own request and, once it succeeds, run loadAll,
 * so the screen shows what the server holds. Code after a wait checks that the screen still
 * exists.
 */
#include "features/inventory/presentation/inventory_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/dispensary/data/billing_math.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/dispensary_widgets.h"
#include "features/inventory/data/inventory_repository.h"

#include <QAbstractTableModel>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using DispensaryUi::label;

namespace {

const QColor kRed(0xFFC62828);
const QColor kDeepOrange(0xFFE64A19);

// Expects the words of InventoryRecords::statusLabel; whatever is not OUT, LOW or EXPIRING turns
// green, so a new status word needs a branch here.
QColor statusColor(const QString& label) {
    if (label == QLatin1String("OUT")) return kRed;
    if (label == QLatin1String("LOW")) return DispensaryUi::orange();
    if (label == QLatin1String("EXPIRING")) return kDeepOrange;
    return DispensaryUi::green();
}

QString orDash(const Json& item, const char* key) {
    const QString v = json::str(item, key);
    return v.isEmpty() ? QStringLiteral("—") : v;
}

}  // namespace

// The item table: one row per item; the last column holds the row's two action buttons, which
// are widgets of the view (see makeTable).
class InventoryItemModel : public QAbstractTableModel {
public:
    // The values are the column indexes of the view, and headerData lists its titles in the same
    // order. A new column goes before ColumnCount, which is then the number of columns; Actions
    // has to stay last because makeTable stretches the last section for the buttons.
    enum Column { Item, Brand, Category, Batch, Stock, Price, Expiry, Status, Actions, ColumnCount };

    InventoryItemModel(std::function<QDateTime()> now, QObject* parent) : QAbstractTableModel(parent), now_(std::move(now)) {}

    // The reset makes the attached view drop its rows and index widgets, and the modelReset signal
    // is what makes makeTable's handler create the row buttons again. Replacing items_ without it
    // would leave buttons that point at old rows.
    void setItems(std::vector<Json> items) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
    }
    // The reference lives until the next setItems, so code that waits, such as the dialogs, takes
    // a copy. A row outside the list throws from at().
    const Json& item(int row) const { return items_.at(static_cast<size_t>(row)); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(items_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QStringList names = {QStringLiteral("Item"),  QStringLiteral("Brand"),  QStringLiteral("Category"),
                                          QStringLiteral("Batch"), QStringLiteral("Stock"),  QStringLiteral("Price"),
                                          QStringLiteral("Expiry"), QStringLiteral("Status"), QStringLiteral("Actions")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return names.value(section);
        // Over the row's buttons, which stand at the start of their cell.
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == Actions)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Json& it = item(index.row());
        // The time is asked for at each call, so an item can turn to EXPIRING on a repaint without
        // a new load.
        const QString status = InventoryRecords::statusLabel(it, now_());
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case Item: {
                const QString potency = json::str(it, "potency");
                return json::str(it, "name") + (potency.isEmpty() ? QString() : QLatin1Char(' ') + potency);
            }
            case Brand: return orDash(it, "brand_name");
            case Category: return json::str(it, "category");
            case Batch: return orDash(it, "batch_number");
            case Stock: return QStringLiteral("%1 %2").arg(json::integer(it, "quantity")).arg(json::str(it, "unit"));
            case Price:
                return json::has(it, "selling_price") ? Money::rupees(Money::fromRupees(json::number(it, "selling_price")))
                                                      : QStringLiteral("₹—");
            case Expiry: return orDash(it, "expiry_date");
            case Status: return status;
            default: break;
            }
        }
        // Room for the row's buttons in a cell that has no text: two 30 pixel buttons, the gap and
        // both outer margins of 6 take 78 of the 92 pixels.
        if (role == Qt::SizeHintRole && index.column() == Actions) return QSize(92, 36);
        if (role == Qt::ForegroundRole && index.column() == Status) return statusColor(status);
        if (role == Qt::FontRole && (index.column() == Item || index.column() == Status)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }

private:
    std::function<QDateTime()> now_;
    std::vector<Json> items_;
};

namespace {

// Return edits the current item; M records a stock movement for it.
class ItemTableView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void(int)> onEdit;
    std::function<void(int)> onMove;

protected:
    // The handled keys do not reach QTableView, where M would start the search for a cell by its
    // first letter. Without a current row they go to the base class like other keys.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex index = currentIndex();
        if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            if (onEdit) onEdit(index.row());
            return;
        }
        if (index.isValid() && event->key() == Qt::Key_M) {
            if (onMove) onMove(index.row());
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// A row's button, reached by Tab: its row becomes the table's current row and scrolls into view.
class RowButtonFocus : public QObject {
public:
    RowButtonFocus(QTableView* table, int row, QObject* parent) : QObject(parent), table_(table), row_(row) {}

protected:
    // Returns false so that the button still gets its own focus event. The fixed row number stays
    // right because rows change only through a model reset, after which new buttons get new
    // filters.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && table_) {
            const QModelIndex index = table_->model()->index(row_, InventoryItemModel::Actions);
            table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            table_->scrollTo(index);
        }
        return false;
    }

private:
    QPointer<QTableView> table_;
    int row_;
};

QToolButton* rowButton(QStringView icon, const QString& tooltip, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(MaterialIcons::icon(icon, AppTheme::current().colors.primary, 18));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    // Takes focus from a click as well as from Tab, so a mouse click also makes the button's row
    // the current one through RowButtonFocus.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Builds a counter card and hands its number label back through value; refresh writes the counts
// there later, so the 0 stands only until the first refresh.
QFrame* metricCard(const QString& name, const QColor& color, QLabel** value, QWidget* parent, const QString& objectName) {
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    card->setMinimumWidth(170);
    auto* layout = new QVBoxLayout(card);
    *value = label(QStringLiteral("0"), card, QStringLiteral("headlineSmall"), color);
    (*value)->setObjectName(objectName);
    layout->addWidget(*value);
    layout->addWidget(label(name, card, QStringLiteral("bodySmall"), AppTheme::current().colors.onSurfaceVariant));
    return card;
}

QWidget* centred(QWidget* w, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    l->addStretch();
    l->addWidget(w, 0, Qt::AlignCenter);
    l->addStretch();
    return page;
}

// A list with the page that says it is empty at index 0 and the list itself at index 1.
QStackedWidget* listOrEmpty(QWidget* parent, const QString& emptyText, const QString& listName, CardListView** list) {
    // The caller switches the index: refresh sets 0 for an empty list and 1 otherwise, so the
    // order of the two addWidget calls is fixed.
    auto* stack = new QStackedWidget(parent);
    stack->addWidget(centred(label(emptyText, stack, QStringLiteral("titleMedium")), stack));
    *list = new CardListView(stack);
    (*list)->setObjectName(listName);
    stack->addWidget(*list);
    return stack;
}

}  // namespace

InventoryScreen::InventoryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("inventoryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Inventory Maintenance"), this);
    bar->addBackButton();
    auto* refreshButton = new QToolButton(bar);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setToolTip(QStringLiteral("Refresh"));
    refreshButton->setIcon(MaterialIcons::icon(u"refresh", AppTheme::current().colors.onSurface));
    auto* newItem = new QPushButton(QStringLiteral("New Item"), bar);
    newItem->setObjectName(QStringLiteral("newItemButton"));
    newItem->setProperty("variant", QStringLiteral("filled"));
    bar->addAction(refreshButton);
    bar->addAction(newItem);
    root->addWidget(bar);

    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("inventoryTabs"));
    tabBar_->setDocumentMode(true);
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(true);
    tabBar_->addTab(QStringLiteral("Overview"));
    tabBar_->addTab(QStringLiteral("Stock (0)"));
    tabBar_->addTab(QStringLiteral("Alerts (0)"));
    tabBar_->addTab(QStringLiteral("Stock Ledger"));
    root->addWidget(tabBar_);

    body_ = new QStackedWidget(this);
    // The first four pages are added in the order of the tabs, because showBody uses the tab index
    // as the page index. Loading and failure follow at 4 and 5; a fifth tab would shift both
    // numbers, which showBody also has as literals.
    body_->addWidget(buildOverview());
    body_->addWidget(buildStock());
    alertsStack_ = listOrEmpty(body_, QStringLiteral("No stock alerts."), QStringLiteral("alertList"), &alerts_);
    body_->addWidget(alertsStack_);
    ledgerStack_ = listOrEmpty(body_, QStringLiteral("No stock movements recorded yet."), QStringLiteral("ledgerList"), &ledger_);
    body_->addWidget(ledgerStack_);
    body_->addWidget(centred(new ProgressRing(36, body_), body_));  // 4: loading
    // A failure is not an empty stock: the reason and "Try Again", which reloads the same filters.
    const FailurePage failure = failurePage(body_, QStringLiteral("inventoryFailure"));
    failureText_ = failure.text;
    failureRetry_ = failure.retry;
    body_->addWidget(failure.page);  // 5: failure
    root->addWidget(body_, 1);

    // Connected after the tabs and pages exist: QTabBar makes its first tab current while it is
    // added, and showBody would then run without the pages and failure widgets it uses.
    connect(tabBar_, &QTabBar::currentChanged, this, [this] { showBody(); });
    connect(refreshButton, &QToolButton::clicked, this, [this] { fireAndForget(loadAll()); });
    connect(failureRetry_, &QPushButton::clicked, this, [this] { fireAndForget(loadAll()); });
    connect(newItem, &QPushButton::clicked, this, [this] { fireAndForget(showItemDialog(std::nullopt)); });

    refresh();
    FormKeys::focusOnShow(this, tabBar_);
    FormKeys::tabOrder({tabBar_, search_, categoryFilter_, statusFilter_, stockTable_, overviewTable_, refreshButton, newItem});
    // The coroutine starts at once and runs up to its first wait, so the ring is already the
    // current page when the constructor returns.
    fireAndForget(loadAll());
}

// UTC from the registered Clock; isExpiring turns it into local time before it compares dates.
// Both item models and refresh take their time from here.
QDateTime InventoryScreen::now() const { return services_.get<Clock>().nowUtc(); }

QTableView* InventoryScreen::makeTable(InventoryItemModel* model, QWidget* parent, const QString& objectName) {
    auto* table = new ItemTableView(parent);
    table->setObjectName(objectName);
    // Set before the modelReset handler below is connected. Qt calls slots in the order of their
    // connection, so the view first clears its old index widgets and the handler then adds new
    // ones; the other way round the new buttons would be removed.
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(38);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The actions take what width is left, so the grid reaches the frame under the whole header.
    table->horizontalHeader()->setMinimumSectionSize(40);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    // Tab leaves the cells for the rows' buttons.
    table->setTabKeyNavigation(false);
    // The item is copied into the dialog's coroutine here, so a reload that replaces the model's
    // items while the dialog is open does not touch it.
    table->onEdit = [this, model](int row) { fireAndForget(showItemDialog(model->item(row))); };
    table->onMove = [this, model](int row) { fireAndForget(adjust(model->item(row))); };
    // Each row gets its two buttons again after every load; the view dropped the old ones.
    connect(model, &QAbstractItemModel::modelReset, table, [this, table, model] {
        // Tab goes from the table to the first row's movement button, then to its edit button,
        // then to the next row; previous carries the last widget of the chain from row to row.
        QWidget* previous = table;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto* cell = new QWidget(table->viewport());
            auto* buttons = new QHBoxLayout(cell);
            buttons->setContentsMargins(6, 0, 6, 0);
            buttons->setSpacing(6);
            buttons->setAlignment(Qt::AlignVCenter);
            QToolButton* move = rowButton(u"swap_vert", QStringLiteral("Stock movement"), QStringLiteral("stockMovementButton"), cell);
            QToolButton* edit = rowButton(u"edit", QStringLiteral("Edit"), QStringLiteral("editItemButton"), cell);
            buttons->addWidget(move);
            buttons->addWidget(edit);
            buttons->addStretch(1);
            for (QToolButton* b : {move, edit}) b->installEventFilter(new RowButtonFocus(table, row, b));
            connect(move, &QToolButton::clicked, this, [this, model, row] { fireAndForget(adjust(model->item(row))); });
            connect(edit, &QToolButton::clicked, this, [this, model, row] { fireAndForget(showItemDialog(model->item(row))); });
            table->setIndexWidget(model->index(row, InventoryItemModel::Actions), cell);
            QWidget::setTabOrder(previous, move);
            QWidget::setTabOrder(move, edit);
            previous = edit;
        }
    });
    return table;
}

// Builds the counters, the Add item button and a short table. Its model is separate from the one
// of the Stock tab, because refresh gives this one at most the first eight items.
QWidget* InventoryScreen::buildOverview() {
    const ScrollColumn sc = scrollColumn(this, 1200, QMargins(16, 12, 16, 24));
    QWidget* col = sc.column;
    auto* metrics = new QWidget(col);
    auto* flow = new FlowLayout(metrics, 12, 12);
    flow->addWidget(metricCard(QStringLiteral("Total SKUs"), AppTheme::current().colors.primary, &metricTotal_, metrics, QStringLiteral("metricTotal")));
    flow->addWidget(metricCard(QStringLiteral("Low stock"), DispensaryUi::orange(), &metricLow_, metrics, QStringLiteral("metricLow")));
    flow->addWidget(metricCard(QStringLiteral("Out of stock"), kRed, &metricOut_, metrics, QStringLiteral("metricOut")));
    flow->addWidget(metricCard(QStringLiteral("Expiring ≤45d"), kDeepOrange, &metricExpiry_, metrics, QStringLiteral("metricExpiry")));
    sc.layout->addWidget(metrics);
    auto* head = new QHBoxLayout();
    head->addWidget(label(QStringLiteral("Inventory control"), col, QStringLiteral("titleMedium")));
    head->addStretch();
    auto* add = new QPushButton(QStringLiteral("Add item"), col);
    add->setObjectName(QStringLiteral("addItemButton"));
    add->setProperty("variant", QStringLiteral("outlined"));
    head->addWidget(add);
    sc.layout->addLayout(head);
    auto* note = label(QStringLiteral("The same inventory records are used by prescription dispensing and counter sales. Stock is changed "
                                      "through recorded stock movements or completed sales."),
                       col, QStringLiteral("bodySmall"), AppTheme::current().colors.onSurfaceVariant);
    note->setWordWrap(true);
    sc.layout->addWidget(note);
    overviewModel_ = new InventoryItemModel([this] { return now(); }, this);
    overviewTable_ = makeTable(overviewModel_, col, QStringLiteral("overviewTable"));
    overviewTable_->setMinimumHeight(330);
    sc.layout->addWidget(overviewTable_);
    sc.layout->addStretch();
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(showItemDialog(std::nullopt)); });
    return sc.scroll;
}

// Builds the filters and the full table. Page 0 of the inner stack is the text for no matches and
// page 1 the table; refresh switches between them.
QWidget* InventoryScreen::buildStock() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* filters = new QHBoxLayout();
    search_ = new QLineEdit(page);
    search_->setObjectName(QStringLiteral("inventorySearch"));
    search_->setPlaceholderText(QStringLiteral("Search medicine, brand, SKU, batch or supplier"));
    search_->setClearButtonEnabled(true);
    categoryFilter_ = new QComboBox(page);
    categoryFilter_->setObjectName(QStringLiteral("categoryFilter"));
    categoryFilter_->addItem(QStringLiteral("All categories"));
    categoryFilter_->addItems(InventoryRecords::categories());
    statusFilter_ = new QComboBox(page);
    statusFilter_->setObjectName(QStringLiteral("statusFilter"));
    // The user sees the text, while the data is what goes to status_: Low stock gives Low, which
    // loadItems sends as low, and All means no filter.
    statusFilter_->addItem(QStringLiteral("All status"), QStringLiteral("All"));
    statusFilter_->addItem(QStringLiteral("Low stock"), QStringLiteral("Low"));
    statusFilter_->addItem(QStringLiteral("Out of stock"), QStringLiteral("Out"));
    filters->addWidget(search_, 2);
    filters->addWidget(categoryFilter_, 1);
    filters->addWidget(statusFilter_, 1);
    layout->addLayout(filters);
    stockStack_ = new QStackedWidget(page);
    stockStack_->addWidget(centred(label(QStringLiteral("No matching inventory items."), stockStack_, QStringLiteral("titleMedium")), stockStack_));
    stockModel_ = new InventoryItemModel([this] { return now(); }, this);
    stockTable_ = makeTable(stockModel_, stockStack_, QStringLiteral("stockTable"));
    stockStack_->addWidget(stockTable_);
    layout->addWidget(stockStack_, 1);
    // The filter signals are connected after the boxes are filled, since adding the first entry to
    // an empty combo box changes its index and would start a load. Each typed character sends a
    // request; loadItems sorts out replies that arrive late.
    connect(search_, &QLineEdit::textChanged, this, [this] { fireAndForget(loadItems()); });
    connect(categoryFilter_, &QComboBox::currentIndexChanged, this, [this] {
        if (!categoryFilter_->currentText().isEmpty()) category_ = categoryFilter_->currentText();
        fireAndForget(loadItems());
    });
    connect(statusFilter_, &QComboBox::currentIndexChanged, this, [this] {
        const QString v = statusFilter_->currentData().toString();
        status_ = v.isEmpty() ? QStringLiteral("All") : v;
        fireAndForget(loadItems());
    });
    return page;
}

// Loading comes before failure and failure before the tabs, so switching a tab during either
// leaves the ring or the failure page in place. The tab chosen meanwhile is shown once both are
// over.
void InventoryScreen::showBody() {
    if (loading_) {
        body_->setCurrentIndex(4);
    } else if (error_) {
        failureText_->setText(*error_);
        const bool shown = body_->currentIndex() == 5;
        body_->setCurrentIndex(5);
        // Focus moves to the retry button only when the failure page appears. A later call, for
        // example from a tab change, would otherwise pull the focus off the tab bar.
        if (!shown) FormKeys::focusNow(failureRetry_);
    } else {
        body_->setCurrentIndex(tabBar_->currentIndex());
    }
}

// Rebuilds what is shown from items_ and transactions_, and needs the pages that the constructor
// builds first. items_ is the last accepted reply for the search and filters, so the counters and
// alerts cover the same items as the Stock table.
void InventoryScreen::refresh() {
    const QDateTime at = now();
    int low = 0, out = 0, expiring = 0;
    std::vector<CardRow> alertRows;
    for (const Json& item : items_) {
        const bool isOut = json::isTrue(item, "is_out_of_stock");
        const bool isLow = json::isTrue(item, "is_low_stock");
        const bool isExp = InventoryRecords::isExpiring(item, at);
        // An item flagged both low and out counts only as out: it adds 1 to out and 0 to low.
        if (isLow && !isOut) ++low;
        if (isOut) ++out;
        if (isExp) ++expiring;
        if (!(isLow || isOut || isExp)) continue;
        CardRow row;
        // Icon and label rank the states differently. An item that is low and also expiring gets
        // the calendar icon with the text LOW; out of stock comes first in both.
        row.icon = isOut ? u"error" : isExp ? u"calendar_today" : u"warning";
        row.leadingColor = isOut ? kRed : DispensaryUi::orange();
        row.title = json::str(item, "name");
        row.subtitle = QStringLiteral("%1 • %2 %3 • batch %4 • expiry %5")
                           .arg(orDash(item, "brand_name"), json::str(item, "quantity"), json::str(item, "unit"),
                                orDash(item, "batch_number"), orDash(item, "expiry_date"));
        row.trailing = isOut ? QStringLiteral("OUT") : isLow ? QStringLiteral("LOW") : QStringLiteral("EXPIRING");
        row.trailingColor = isOut ? kRed : DispensaryUi::orange();
        row.trailingBold = true;
        alertRows.push_back(std::move(row));
    }
    metricTotal_->setText(QString::number(items_.size()));
    metricLow_->setText(QString::number(low));
    metricOut_->setText(QString::number(out));
    metricExpiry_->setText(QString::number(expiring));
    tabBar_->setTabText(1, QStringLiteral("Stock (%1)").arg(items_.size()));
    tabBar_->setTabText(2, QStringLiteral("Alerts (%1)").arg(low + out + expiring));
    // The overview takes the first eight items in the order of the reply: 3 loaded items give 3
    // rows, 20 give 8. The min keeps the end iterator inside the list.
    overviewModel_->setItems(std::vector<Json>(items_.begin(), items_.begin() + std::min<size_t>(8, items_.size())));
    overviewTable_->setVisible(!items_.empty());
    stockModel_->setItems(items_);
    stockStack_->setCurrentIndex(items_.empty() ? 0 : 1);
    // The test for empty has to come before the move in the next line, which leaves alertRows
    // without its rows.
    alertsStack_->setCurrentIndex(alertRows.empty() ? 0 : 1);
    alerts_->cards()->setRows(std::move(alertRows));
    std::vector<CardRow> ledgerRows;
    for (const Json& t : transactions_) {
        const qint64 change = json::integer(t, "quantity_change");
        CardRow row;
        // A negative change is stock that leaves: red with an upward arrow. Zero goes with the
        // additions and shows as +0.
        row.icon = change < 0 ? u"arrow_upward" : u"arrow_downward";
        row.leadingColor = change < 0 ? kRed : DispensaryUi::green();
        row.title = json::str(t, "item_name", QStringLiteral("Item"));
        row.subtitle = json::str(t, "transaction_type") + QStringLiteral(" • ") + json::str(t, "created_at") + QLatin1Char('\n') +
                       json::str(t, "notes");
        row.trailing = change >= 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
        row.trailingColor = change >= 0 ? DispensaryUi::green() : kRed;
        row.trailingBold = true;
        ledgerRows.push_back(std::move(row));
    }
    ledgerStack_->setCurrentIndex(ledgerRows.empty() ? 0 : 1);
    ledger_->cards()->setRows(std::move(ledgerRows));
    showBody();
}

// Loads the items and then the ledger, with the ring shown throughout. It runs at the start, on
// Refresh and Try Again, and after a saved dialog; the filters stay as they are.
QCoro::Task<void> InventoryScreen::loadAll() {
    // The screen can be closed during a wait, which destroys the members but not this coroutine's
    // frame. self is local and turns null then, so it is tested after each wait before a member is
    // used.
    QPointer<InventoryScreen> self(this);
    loading_ = true;
    // Cleared before the requests, since showBody prefers a stored error to the tabs and the
    // ledger branch below asks whether the stock already failed.
    error_.reset();
    refresh();
    // loadItems calls refresh by itself, but loading_ is still true, so the ring stays until the
    // ledger has answered too.
    co_await loadItems();
    if (!self) co_return;
    InventoryRepository repo(services_);
    auto outcome = co_await attempt(repo.transactions(clinicId_));
    if (!self) co_return;
    if (outcome.ok()) {
        transactions_ = std::move(*outcome.value);
    } else if (!error_) {
        // A failed stock list is named first: the ledger's reason would hide it.
        error_ = QStringLiteral("Could not load the stock ledger: ") + errorText(outcome.error);
    }
    loading_ = false;
    refresh();
}

// Fetches the items for the current search and filters and leaves the ledger alone. The filter
// widgets call it directly, loadAll as its first step.
QCoro::Task<void> InventoryScreen::loadItems() {
    QPointer<InventoryScreen> self(this);
    // Numbers the requests so that only the newest may write. With a sent as 1 and ar as 2, a
    // reply to 1 that comes last finds itemsSeq_ at 2 and is dropped, whether it succeeded or
    // failed.
    const int seq = ++itemsSeq_;
    InventoryRepository repo(services_);
    // The entries for everything become empty strings, and listPath leaves empty parts out of the
    // query. All categories has to match the first entry of the box in buildStock word for word.
    const QString category = category_ == QLatin1String("All categories") ? QString() : category_;
    const QString status = status_ == QLatin1String("All") ? QString() : status_.toLower();
    auto outcome = co_await attempt(repo.listItems(clinicId_, category, search_->text().trimmed(), status));
    // A reply for an earlier search or filter is dropped.
    if (!self || seq != itemsSeq_) co_return;
    if (outcome.ok()) {
        items_ = std::move(*outcome.value);
    } else {
        error_ = QStringLiteral("Could not load the stock: ") + errorText(outcome.error);
    }
    refresh();
}

// Without an item the dialog creates one, with an item it edits a copy. The coroutine builds the
// form, waits for the dialog to end and reloads after a success; the save button's handler sends
// the request while the dialog is still open.
QCoro::Task<void> InventoryScreen::showItemDialog(std::optional<Json> item) {
    QPointer<InventoryScreen> self(this);
    const bool create = !item.has_value();
    const Json it = item.value_or(Json::object());
    auto* dialog = new QDialog(this);
    // The dialog is the screen's child: it goes with the screen, which may close while it is open.
    const QPointer<QDialog> opened(dialog);
    dialog->setObjectName(QStringLiteral("itemDialog"));
    dialog->setWindowTitle(create ? QStringLiteral("Add Inventory Item") : QStringLiteral("Edit Inventory Item"));
    auto* outer = new QVBoxLayout(dialog);
    outer->addWidget(label(create ? QStringLiteral("Add Inventory Item") : QStringLiteral("Edit Inventory Item"), dialog,
                           QStringLiteral("titleMedium")));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto text = [&](const char* key, const QString& def) { return json::has(it, key) ? json::str(it, key) : def; };
    // Returns the edit with the box that holds it and its caption. A caller can pass a ready edit,
    // such as one from priceEdit; it then gets the object name and value given here.
    auto field = [&](const QString& caption, const QString& objectName, const QString& value, QLineEdit* edit = nullptr) {
        if (!edit) edit = new QLineEdit(content);
        edit->setObjectName(objectName);
        edit->setText(value);
        auto* box = new QWidget(content);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        auto* c = label(caption, box, QStringLiteral("bodySmall"));
        c->setObjectName(objectName + QStringLiteral("Caption"));
        l->addWidget(c);
        l->addWidget(edit);
        return std::make_pair(edit, box);
    };
    auto combo = [&](const QString& caption, const QString& objectName, const QStringList& values, const QString& current) {
        auto* box = new QComboBox(content);
        box->setObjectName(objectName);
        box->addItems(values);
        // A stored value outside the list is kept as it is unless the user picks another.
        if (!values.contains(current)) box->addItem(current);
        box->setCurrentText(current);
        auto* w = new QWidget(content);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(label(caption, w, QStringLiteral("bodySmall")));
        l->addWidget(box);
        return std::make_pair(box, w);
    };
    // Puts a captioned field's box in its cell of the grid and gives back the field.
    auto placed = [&](auto made, int row, int column, int columnSpan = 1) {
        grid->addWidget(made.second, row, column, 1, columnSpan);
        return made.first;
    };
    auto* name = placed(field(QStringLiteral("Medicine name *"), QStringLiteral("itemName"), text("name", {})), 0, 0, 2);
    auto* brand = placed(field(QStringLiteral("Brand name"), QStringLiteral("itemBrand"), text("brand_name", {})), 0, 2);
    auto* category = placed(combo(QStringLiteral("Category"), QStringLiteral("itemCategory"), InventoryRecords::categories(),
                                  text("category", QStringLiteral("Homeopathic Medicine"))),
                            0, 3);
    auto* sku = placed(field(QStringLiteral("SKU / Barcode"), QStringLiteral("itemSku"), text("sku", {})), 1, 0, 2);
    auto* batch = placed(field(QStringLiteral("Batch number"), QStringLiteral("itemBatch"), text("batch_number", {})), 1, 2);
    auto* supplier = placed(field(QStringLiteral("Supplier"), QStringLiteral("itemSupplier"), text("supplier", {})), 1, 3);
    auto* form = placed(combo(QStringLiteral("Form"), QStringLiteral("itemForm"), InventoryRecords::forms(), text("form", QStringLiteral("liquid"))),
                        2, 0, 2);
    auto* unit = placed(combo(QStringLiteral("Stock unit"), QStringLiteral("itemUnit"), InventoryRecords::units(), text("unit", QStringLiteral("ml"))),
                        2, 2);
    auto* potency = placed(field(QStringLiteral("Potency (homeopathy)"), QStringLiteral("itemPotency"), text("potency", {})), 2, 3);
    // Shown in both modes but sent only for a new item: on an edit the field is read-only and
    // itemBody leaves the quantity out, so stock changes go through adjust.
    auto* stock = placed(field(create ? QStringLiteral("Opening stock") : QStringLiteral("Current stock (use Stock Adjust for changes)"),
                               QStringLiteral("itemStock"), text("quantity", QStringLiteral("0")),
                               DispensaryUi::wholeEdit(content, QStringLiteral("itemStock"))),
                         3, 0);
    auto* level = placed(field(QStringLiteral("Reorder / low-stock level"), QStringLiteral("itemLevel"),
                               text("low_stock_threshold", QStringLiteral("10")), DispensaryUi::wholeEdit(content, {})),
                         3, 1);
    // A record without a price gives an empty field, and itemBody leaves an empty price out of the
    // body; a zero would be sent as a price.
    auto priceText = [&](const char* key) {
        return json::has(it, key) ? Money::plain(Money::fromRupees(json::number(it, key))) : QString();
    };
    auto* cost = placed(field(QStringLiteral("Purchase price ₹"), QStringLiteral("itemCost"), priceText("unit_cost"),
                              DispensaryUi::priceEdit(content, {})),
                        3, 2);
    auto* selling = placed(field(QStringLiteral("Selling price ₹ / ") + unit->currentText(), QStringLiteral("itemSelling"),
                                 priceText("selling_price"), DispensaryUi::priceEdit(content, {})),
                           3, 3);
    if (!create) stock->setReadOnly(true);
    // Typing is off, so new dates come from the calendar below in the yyyy-MM-dd form that
    // isExpiring reads.
    auto* expiry = new QLineEdit(content);
    expiry->setReadOnly(true);
    auto* pick = new QToolButton(content);
    pick->setObjectName(QStringLiteral("pickExpiry"));
    pick->setIcon(MaterialIcons::icon(u"calendar_today", AppTheme::current().colors.primary, 20));
    pick->setToolTip(QStringLiteral("Choose the expiry date"));
    pick->setAccessibleName(pick->toolTip());
    auto expiryPair = field(QStringLiteral("Expiry date"), QStringLiteral("itemExpiry"), text("expiry_date", {}), expiry);
    auto* expiryEdit = expiryPair.first;
    auto* expiryRow = new QHBoxLayout();
    expiryRow->addWidget(expiryPair.second, 1);
    expiryRow->addWidget(pick, 0, Qt::AlignBottom);
    grid->addLayout(expiryRow, 4, 0, 1, 4);
    auto* notes = placed(field(QStringLiteral("Notes"), QStringLiteral("itemNotes"), text("notes", {})), 5, 0, 4);
    auto* tip = label(QStringLiteral("Tip: liquids are tracked in ml; creams, face wash and other items can use tube/units/pack."),
                      content, QStringLiteral("bodySmall"), AppTheme::current().colors.onSurfaceVariant);
    tip->setWordWrap(true);
    grid->addWidget(tip, 6, 0, 1, 4);
    auto* error = label(QString(), dialog, QStringLiteral("bodySmall"), AppTheme::current().colors.error);
    error->setObjectName(QStringLiteral("itemError"));
    error->hide();
    outer->addWidget(error);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // The action role keeps the button box from accepting the dialog on the click. The handler
    // below accepts it once the server has saved, so a failure leaves the entries on screen.
    auto* save = buttons->addButton(create ? QStringLiteral("Add Item") : QStringLiteral("Save Changes"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveItemButton"));
    save->setDefault(true);
    outer->addWidget(buttons);
    dialog->resize(760, 560);

    QLineEdit* sellingEdit = selling;
    // Found by the name that field gives each caption, the object name plus Caption, so renaming
    // itemSelling has to be done here too.
    auto* sellingCaption = content->findChild<QLabel*>(QStringLiteral("itemSellingCaption"));
    connect(unit, &QComboBox::currentTextChanged, dialog, [sellingCaption](const QString& u) {
        if (sellingCaption) sellingCaption->setText(QStringLiteral("Selling price ₹ / ") + u);
    });
    QLineEdit* expiryField = expiryEdit;
    // open returns at once, so the chosen date is picked up in the finished handler. Each click
    // makes a new picker, which deletes itself there after OK as well as Cancel.
    connect(pick, &QToolButton::clicked, dialog, [dialog, expiryField] {
        auto* picker = new QDialog(dialog);
        picker->setWindowTitle(QStringLiteral("Expiry date"));
        auto* l = new QVBoxLayout(picker);
        auto* calendar = new QCalendarWidget(picker);
        calendar->setObjectName(QStringLiteral("expiryCalendar"));
        calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
        // An empty or unreadable date starts the calendar 365 days from today.
        const QDate current = QDate::fromString(expiryField->text(), Qt::ISODate);
        calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate().addDays(365));
        l->addWidget(calendar);
        auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, picker);
        l->addWidget(bb);
        QObject::connect(bb, &QDialogButtonBox::accepted, picker, &QDialog::accept);
        QObject::connect(bb, &QDialogButtonBox::rejected, picker, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
        QObject::connect(picker, &QDialog::finished, picker, [picker, calendar, expiryField](int result) {
            if (result == QDialog::Accepted && expiryField) expiryField->setText(calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
            picker->deleteLater();
        });
        picker->open();
        calendar->setFocus();
    });

    InventoryRecords::ItemEntry entry;
    QLineEdit* nameEdit = name;
    // Copies the widget pointers and reads the texts only when called, so a retry after a failure
    // sends what the fields hold then.
    auto fill = [=]() {
        InventoryRecords::ItemEntry e;
        e.name = nameEdit->text();
        e.brandName = brand->text();
        e.potency = potency->text();
        e.category = category->currentText();
        e.form = form->currentText();
        e.unit = unit->currentText();
        e.sku = sku->text();
        e.batchNumber = batch->text();
        e.supplier = supplier->text();
        e.quantity = stock->text();
        e.lowStockThreshold = level->text();
        e.unitCost = cost->text();
        e.sellingPrice = sellingEdit->text();
        e.expiryDate = expiryField->text();
        e.notes = notes->text();
        return e;
    };
    const InventoryRepository repository(services_);
    const QString clinicId = clinicId_;
    const QString id = json::str(it, "id");
    // Shared by the click handler and the running request, and kept alive by both, since the
    // request can end after the dialog is gone. While it is true further clicks do nothing, so a
    // double click does not add an item twice.
    auto busy = std::make_shared<bool>(false);
    connect(save, &QPushButton::clicked, dialog, [=] {
        // The name is the one required field; with a blank name the click sends nothing.
        if (*busy || nameEdit->text().trimmed().isEmpty()) return;
        *busy = true;
        const Json body = InventoryRecords::itemBody(fill(), create);
        QPointer<QDialog> guard(dialog);
        // The values are passed as parameters because a coroutine copies those into its frame.
        // Captures would stay in the lambda object, a temporary that is gone after this statement
        // while the request still runs.
        fireAndForget([](InventoryRepository repository, QString clinicId, QString id, bool create, Json body,
                         QPointer<QDialog> guard, QLabel* error, std::shared_ptr<bool> busy) -> QCoro::Task<void> {
            auto outcome = co_await attempt(repository.saveItem(clinicId, id, create, std::move(body)));
            *busy = false;
            // error is a child of the dialog, so this test also covers the label used below.
            if (!guard) co_return;
            if (outcome.ok()) {
                guard->accept();
            } else {
                error->setText(QStringLiteral("Could not save: ") + errorText(outcome.error));
                error->show();
            }
        }(repository, clinicId, id, create, body, guard, error, busy));
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    FormKeys::focusNow(name);
    const int result = co_await openDialog(dialog);
    // The pointer is already null when the dialog went away with the screen; deleting through
    // dialog would then touch freed memory.
    if (opened) opened->deleteLater();
    // Only an accepted dialog leads to a reload, and accept is called only after a successful
    // save.
    if (!self || result != QDialog::Accepted) co_return;
    co_await loadAll();
}

// Records one stock movement for the item, in the same way as showItemDialog saves: the request is
// sent from the open dialog, and only a success accepts it and reloads the screen.
QCoro::Task<void> InventoryScreen::adjust(Json item) {
    QPointer<InventoryScreen> self(this);
    auto* dialog = new QDialog(this);
    // The dialog is the screen's child: it goes with the screen, which may close while it is open.
    const QPointer<QDialog> opened(dialog);
    dialog->setObjectName(QStringLiteral("adjustDialog"));
    dialog->setWindowTitle(QStringLiteral("Stock Adjustment — ") + json::str(item, "name"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(QStringLiteral("Stock Adjustment — ") + json::str(item, "name"), dialog, QStringLiteral("titleMedium")));
    // The quantity is the one from the last load and only informs; the request carries the change,
    // not a total worked out from it.
    layout->addWidget(label(QStringLiteral("Current: %1 %2").arg(json::str(item, "quantity"), json::str(item, "unit", QStringLiteral("units"))),
                            dialog, QStringLiteral("titleSmall")));
    auto* type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("movementType"));
    // The type's value goes along as item data for the request, while the label is shown. restock
    // comes first, which is why the caption below can start as Quantity to add.
    for (const auto& m : InventoryRecords::movementTypes()) type->addItem(m.label, m.value);
    layout->addWidget(label(QStringLiteral("Movement"), dialog, QStringLiteral("bodySmall")));
    layout->addWidget(type);
    auto* caption = label(QStringLiteral("Quantity to add"), dialog, QStringLiteral("bodySmall"));
    layout->addWidget(caption);
    auto* quantity = DispensaryUi::wholeEdit(dialog, QStringLiteral("movementQuantity"));
    layout->addWidget(quantity);
    auto* error = label(QString(), dialog, QStringLiteral("bodySmall"), AppTheme::current().colors.error);
    error->setObjectName(QStringLiteral("movementError"));
    error->hide();
    layout->addWidget(error);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* update = buttons->addButton(QStringLiteral("Update Stock"), QDialogButtonBox::ActionRole);
    update->setObjectName(QStringLiteral("updateStockButton"));
    update->setDefault(true);
    layout->addWidget(buttons);
    // The user types a positive number for additions and removals alike, so the caption is what
    // tells the direction.
    connect(type, &QComboBox::currentIndexChanged, dialog, [type, caption] {
        caption->setText(type->currentData().toString() == QLatin1String("restock") ? QStringLiteral("Quantity to add")
                                                                                    : QStringLiteral("Quantity to remove"));
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    const InventoryRepository repository(services_);
    const QString clinicId = clinicId_;
    const QString itemId = json::str(item, "id");
    auto busy = std::make_shared<bool>(false);
    connect(update, &QPushButton::clicked, dialog, [=] {
        // The sign comes from the type: 4 with restock gives 4, 4 with expired gives -4. A blank
        // or unreadable quantity counts as 0, which gives no change, and the click then sends
        // nothing.
        const auto change = InventoryRecords::movementChange(type->currentData().toString(), Money::parseWhole(quantity->text()).value_or(0));
        if (!change || *busy) return;
        *busy = true;
        QPointer<QDialog> guard(dialog);
        fireAndForget([](InventoryRepository repo, QString clinicId, QString itemId, QString t, qint64 change, QPointer<QDialog> guard,
                         QLabel* error, std::shared_ptr<bool> busy) -> QCoro::Task<void> {
            auto outcome = co_await attempt(repo.adjustStock(clinicId, itemId, t, change));
            *busy = false;
            if (!guard) co_return;
            if (outcome.ok()) {
                guard->accept();
            } else {
                error->setText(QStringLiteral("Stock update failed: ") + errorText(outcome.error));
                error->show();
            }
        }(repository, clinicId, itemId, type->currentData().toString(), *change, guard, error, busy));
    });
    FormKeys::tabOrder({type, quantity, update});
    FormKeys::focusNow(quantity);
    const int result = co_await openDialog(dialog);
    if (opened) opened->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    // A movement changes both the stock and the ledger, so both are loaded again.
    co_await loadAll();
}
