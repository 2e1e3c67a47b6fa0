/*
 * Builds the admin's medicine store screen: a catalogue with sales figures, a queue of
 * prescriptions to price and dispatch, and the dialogs that change them. Data enters through
 * load(), which fetches the catalogue, the figures and the queue together and hands over to
 * redraw(), which fills both lists and puts back the chosen rows. Choosing a row draws its detail
 * pane, whose buttons start coroutines that write to the store and then load again. The keys in
 * busy_ tie these together: a write puts its key in, and the panes read the set to disable the
 * matching buttons. Coroutines outlive the click that started them, so they check that the tab
 * still exists before touching it after a wait.
 */
#include "features/admin/presentation/medicine_store_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/admin/data/store_records.h"
#include "features/admin/presentation/admin_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace S = StoreRecords;

namespace {

const QColor kTeal(0x00, 0x69, 0x5C);
QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }
// The name used on cards, in dialog titles and in messages; a record without one reads as
// "Patient", so those sentences never have a gap.
QString patientOf(const Json& p) { return json::has(p, "patient_name") ? t(p, "patient_name") : QStringLiteral("Patient"); }

// Adds a caption with its edit below it and returns the edit, so the caller can read it once the
// dialog is answered. The object name goes on the edit, not the caption, and the buddy link ties
// the two for keyboard shortcuts and screen readers.
QLineEdit* dialogField(QVBoxLayout* column, QWidget* dialog, const QString& label, const QString& name, const QString& text) {
    auto* caption = new QLabel(label, dialog);
    column->addWidget(caption);
    auto* edit = new QLineEdit(text, dialog);
    edit->setObjectName(name);
    caption->setBuddy(edit);
    column->addWidget(edit);
    return edit;
}

// Makes the Cancel and main button pair. Only Cancel is wired here: the caller must connect the
// main button itself, because edit() has to check its fields before accepting, while quote() and
// ship() accept at once. The Cancel button's name is derived from the main one, so "shortSave"
// gives "shortSaveCancel". A null mainButton is allowed and simply returns no pointer.
QDialogButtonBox* dialogButtons(QDialog* dialog, const QString& main, const QString& mainName, QPushButton** mainButton) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(mainName + QStringLiteral("Cancel"));
    QPushButton* ok = buttons->addButton(main, QDialogButtonBox::AcceptRole);
    ok->setObjectName(mainName);
    ok->setDefault(true);
    AppTheme::setStyleProperty(ok, "variant", QStringLiteral("filled"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (mainButton) *mainButton = ok;
    return buttons;
}

}  // namespace

// Builds the whole widget tree first and starts the first load last. That order matters because a
// coroutine runs at once up to its first wait, and load() already switches pages on body_ before
// it waits. The outer stack holds the loading, failure and content pages; the inner one holds the
// catalogue and the queue.
MedicineStoreTab::MedicineStoreTab(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), store_(services), catalogue_(services), orderRepository_(services) {
    setObjectName(QStringLiteral("medicineStoreTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_);
    // The callback runs a full load again, so one action on the failure page asks for all three
    // parts, whichever of them failed.
    const LoadPages pages = addLoadPages(body_, this, 40, QStringLiteral("storeFailure"), QStringLiteral("The medicine store could not be loaded."),
                                         [this] { fireAndForget(load()); });
    loading_ = pages.loading;
    failure_ = pages.failure.page;
    failureText_ = pages.failure.text;

    content_ = new QWidget(body_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(16, 12, 16, 0);
    auto* bar = new QHBoxLayout();
    bar->addWidget(heading(QStringLiteral("Medicine Store & Dispensary"), content_, "titleLarge"), 1);
    ordersButton_ = button(QStringLiteral("Store Orders"), "outlined", QStringLiteral("receipt_long"), content_, QStringLiteral("storeOrders"));
    ordersButton_->setToolTip(QStringLiteral("Store Orders"));
    bar->addWidget(ordersButton_);
    column->addLayout(bar);
    auto* segmentRow = new QHBoxLayout();
    segments_ = new QButtonGroup(this);
    catalogueSegment_ = button(QString(), "chip", QStringLiteral("inventory_2"), content_, QStringLiteral("catalogueSegment"));
    queueSegment_ = button(QString(), "chip", QStringLiteral("local_shipping"), content_, QStringLiteral("queueSegment"));
    // A button group is exclusive by default, so checking one segment unchecks the other. The page
    // switch below relies on this and looks at the queue segment alone.
    for (QPushButton* b : {catalogueSegment_, queueSegment_}) {
        b->setCheckable(true);
        segments_->addButton(b);
        segmentRow->addWidget(b);
    }
    catalogueSegment_->setChecked(true);
    segmentRow->addStretch(1);
    column->addLayout(segmentRow);
    segmentPages_ = new QStackedWidget(content_);
    column->addWidget(segmentPages_, 1);

    auto* cataloguePage = new QWidget(segmentPages_);
    auto* catalogueColumn = new QVBoxLayout(cataloguePage);
    catalogueColumn->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* insightsCard = nullptr;
    QWidget* panel = card(cataloguePage, &insightsCard, QStringLiteral("insightsPanel"));
    // Kept for fillInsights(), which replaces the figures under the heading on every redraw. The
    // heading is added once here and stays.
    insightsColumn_ = insightsCard;
    insightsColumn_->addWidget(heading(QStringLiteral("Pharmacy performance"), panel, "titleMedium"));
    catalogueColumn->addWidget(panel);
    products_view_ = new MasterDetail(QStringLiteral("storeProducts"), QString::fromLatin1(kNoProducts), cataloguePage);
    add_ = button(QStringLiteral("Add medicine"), "filled", QStringLiteral("add"), cataloguePage, QStringLiteral("storeAddMedicine"));
    products_view_->top()->addWidget(add_, 0, Qt::AlignRight);
    catalogueColumn->addWidget(products_view_, 1);
    // The catalogue must be added before the queue: the segment handler picks pages by index, 0
    // for the catalogue and 1 for the queue.
    segmentPages_->addWidget(cataloguePage);
    queueView_ = new MasterDetail(QStringLiteral("queue"),
                                  QStringLiteral("No shipping prescriptions in queue\n\nWhen doctors select \"Velmora Delivery\", the "
                                                 "prescriptions will appear here for pricing and dispatch."),
                                  segmentPages_);
    segmentPages_->addWidget(queueView_);
    body_->addWidget(content_);

    // The list is given the address of productId_, so the chosen id is state shared between the
    // list, showProduct() and the refill in redraw(). The queue list below shares prescriptionId_
    // in the same way.
    productModel_ = cardList(
        products_view_, this,
        {.describe = [](const Json& p) { return CardText{t(p, "name"), S::productRow(p), QStringLiteral("medication"), kTeal, {}, {}}; },
         .selectedId = &productId_,
         .chosen = [this] { showProduct(); }});
    queueModel_ = cardList(
        queueView_, this,
        {.describe =
             [](const Json& p) {
                 // A total of 0 counts as not priced yet and reads "Price: Unquoted"; only a total
                 // above 0 is shown as an amount. The detail pane applies the same test, so card
                 // and pane agree. The badge's colour is also used for the card's icon.
                 return CardText{patientOf(p),
                                 QStringLiteral("Dr. ") + (json::has(p, "doctor_name") ? t(p, "doctor_name") : QStringLiteral("Doctor")) +
                                     QStringLiteral(" · ") +
                                     (S::queueTotal(p) > 0 ? QStringLiteral("Total: ") + S::rupees2(S::queueTotal(p))
                                                           : QStringLiteral("Price: Unquoted")),
                                 QStringLiteral("local_shipping"), S::queueBadgeColor(p), S::queueBadge(p), S::queueBadgeColor(p)};
             },
         .selectedId = &prescriptionId_,
         .chosen = [this] { showPrescription(); }});
    connect(segments_, &QButtonGroup::buttonClicked, this, [this] { segmentPages_->setCurrentIndex(queueSegment_->isChecked() ? 1 : 0); });
    // No product means a new one; the Edit button in the detail pane passes the record instead.
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(edit(std::nullopt)); });
    connect(ordersButton_, &QPushButton::clicked, this, [this] { fireAndForget(orders()); });
    // Both lists are filled by the one shared load, and its failure is shown on the tab's own
    // failure page, so the lists' own retry buttons stay hidden.
    products_view_->retry()->hide();
    queueView_->retry()->hide();
    body_->setCurrentWidget(loading_);
    fireAndForget(load());
}

// Fetches the three parts and redraws. It can run more than once at a time, for instance when two
// writes finish close together, so each run takes a number and only the latest may store its
// replies. If run 1 answers after run 2 has started, it finds 1 against a generation_ of 2 and
// drops what it got.
QCoro::Task<void> MedicineStoreTab::load() {
    QPointer<MedicineStoreTab> self(this);
    const quint64 generation = ++generation_;
    // Only before the first complete load: a later reload leaves the content on screen while it
    // waits.
    if (!loaded_) body_->setCurrentWidget(loading_);
    // The three requests go out together; each task starts when it is made.
    QCoro::Task<Outcome<std::vector<Json>>> products = attempt(store_.products());
    QCoro::Task<Outcome<Json>> insights = attempt(store_.insights());
    QCoro::Task<Outcome<std::vector<Json>>> queue = attempt(store_.prescriptions());
    // All three are awaited before anything is stored, even if the first one failed, so one redraw
    // covers the lot. Failures are held in the outcomes and are looked at further down.
    Outcome<std::vector<Json>> p = co_await std::move(products);
    Outcome<Json> i = co_await std::move(insights);
    Outcome<std::vector<Json>> q = co_await std::move(queue);
    // The tab is tested first because generation_ is a member: reading it after the tab is gone
    // would touch freed memory.
    if (!self || generation != generation_) co_return;
    // Parts are stored one by one, so a failed part keeps its previous value while the others are
    // refreshed. There is no wait between here and redraw(), so the lists are refilled before
    // another event can use them.
    if (p.ok()) products_ = std::move(*p.value);
    if (i.ok()) insights_ = std::move(*i.value);
    if (q.ok()) queue_ = std::move(*q.value);
    if (p.ok() && i.ok() && q.ok()) {
        loaded_ = true;
        error_.reset();
    } else {
        // One message is enough: the first failure in the order products, figures, queue is the
        // one kept.
        const std::exception_ptr e = p.error ? p.error : i.error ? i.error : q.error;
        error_ = errorText(e);
    }
    redraw();
}

// Puts the current members on screen without fetching anything. loaded_ is set by the first load
// in which all three parts succeed and is not cleared again here, so the failure page can only
// appear before that.
void MedicineStoreTab::redraw() {
    if (!loaded_) {
        // Until every part has loaded once, figures and lists would be guesses: say why instead.
        if (error_) {
            failureText_->setText(*error_);
            body_->setCurrentWidget(failure_);
        }
        return;
    }
    body_->setCurrentWidget(content_);
    catalogueSegment_->setText(QStringLiteral("Catalogue (%1)").arg(products_.size()));
    queueSegment_->setText(QStringLiteral("Shipping Prescriptions (%1)").arg(queue_.size()));
    fillInsights();
    // Each list keeps its chosen row across a reload; with that row gone, its pane shows the hint.
    const auto refill = [](MasterDetail* view, CardListModel* model, const std::vector<Json>& rows, QString& chosenId,
                           const std::function<void()>& showChosen) {
        // A copy is needed: chosenId refers to the member itself, which is cleared a few lines
        // below.
        const QString keep = chosenId;
        // The model gets the address of the member vector, not of a temporary, so the rows still
        // exist after this function returns.
        model->setAll(&rows);
        if (rows.empty()) view->showEmpty();
        else view->showRows();
        // Cleared before the search so that an id whose row is gone does not linger. If the kept
        // id is found, it is chosen again; if not, showChosen runs with an empty id, which is how
        // the pane learns that nothing is chosen. After product "7" is deleted, for example, the
        // search for "7" fails and showProduct() sees no choice.
        chosenId.clear();
        if (!view->reselect(keep, [model](int r) { return t(model->json(r), "id"); })) showChosen();
    };
    refill(products_view_, productModel_, products_, productId_, [this] { showProduct(); });
    refill(queueView_, queueModel_, queue_, prescriptionId_, [this] { showPrescription(); });
}

// Rebuilds the figures from insights_ as one fresh widget under the fixed heading. Replacing a
// single parent widget removes the old tiles and rows together, so nothing piles up over repeated
// reloads.
void MedicineStoreTab::fillInsights() {
    // The old body is deleted from the event loop rather than on the spot; the pointer is
    // overwritten on the next line, so it is not used again.
    if (insightsBody_) insightsBody_->deleteLater();
    insightsBody_ = new QWidget(insightsColumn_->parentWidget());
    auto* column = new QVBoxLayout(insightsBody_);
    column->setContentsMargins(0, 0, 0, 0);
    const auto tile = [&](const QString& label, const QString& value, const char* icon, const QString& name) {
        auto* w = new QFrame(insightsBody_);
        w->setObjectName(name);
        // The rule names this one frame, which keeps the background and rounded corners off the
        // labels inside it. Each tile therefore needs a name of its own.
        w->setStyleSheet(QStringLiteral("#%1 { background: #E0F2F1; border-radius: 12px; }").arg(name));
        auto* row = new QHBoxLayout(w);
        auto* symbol = new QLabel(w);
        MaterialIcons::setOn(symbol, QString::fromLatin1(icon), kTeal, 22);
        row->addWidget(symbol);
        auto* texts = new QVBoxLayout();
        texts->addWidget(plain(label, w, {}, "labelSmall"));
        QLabel* v = heading(value, w, "titleMedium");
        v->setObjectName(name + QStringLiteral("Value"));
        texts->addWidget(v);
        row->addLayout(texts);
        w->setMinimumWidth(180);
        return static_cast<QWidget*>(w);
    };
    column->addWidget(flowRow(insightsBody_,
                              {tile(QStringLiteral("Orders placed"), QString::number(json::integer(insights_, "orders_placed")),
                                    "shopping_bag", QStringLiteral("ordersPlacedTile")),
                               tile(QStringLiteral("Payment failed"), QString::number(json::integer(insights_, "orders_payment_failed")),
                                    "payments", QStringLiteral("paymentFailedTile")),
                               tile(QStringLiteral("Sales"), S::rupees2(json::number(insights_, "sales_amount")), "trending_up",
                                    QStringLiteral("salesTile"))},
                              12));
    // Adds a title and at most five rows, in the order the reply gives them; nothing is sorted
    // here. A row with no name reads "Medicine" and a missing count reads 0. The rows' name labels
    // are numbered from 0, such as "wishlisted0" to "wishlisted4".
    const auto ranking = [&](const QString& title, const char* key, const char* count, const char* unit, const char* icon, const QString& name) {
        column->addWidget(heading(title, insightsBody_, "titleSmall"));
        const std::vector<Json> rows = json::listOfMapsAt(insights_, key);
        for (std::size_t i = 0; i < rows.size() && i < 5; ++i) {
            auto* line = new QHBoxLayout();
            auto* symbol = new QLabel(insightsBody_);
            MaterialIcons::setOn(symbol, QString::fromLatin1(icon), QColor(0xC6, 0x28, 0x28), 16);
            line->addWidget(symbol);
            line->addWidget(plain(json::has(rows[i], "name") ? t(rows[i], "name") : QStringLiteral("Medicine"), insightsBody_,
                                  name + QString::number(i), "bodySmall"),
                            1);
            line->addWidget(plain((json::has(rows[i], count) ? t(rows[i], count) : QStringLiteral("0")) + QLatin1Char(' ') + QString::fromLatin1(unit),
                                  insightsBody_, {}, "bodySmall"));
            column->addLayout(line);
        }
    };
    auto* lists = new QHBoxLayout();
    column->addLayout(lists);
    ranking(QStringLiteral("Most wishlisted"), "most_wishlisted", "wishlist_count", "likes", "favorite", QStringLiteral("wishlisted"));
    ranking(QStringLiteral("Most sold"), "most_sold", "quantity_sold", "units", "local_fire_department", QStringLiteral("sold"));
    insightsColumn_->addWidget(insightsBody_);
}

// Draws the chosen product's pane from scratch. It runs on a new choice, after a refill that lost
// the choice, and whenever a write begins or ends, since the buttons' enabled state is worked out
// only while the pane is built. Changing busy_ without calling this would leave the buttons as
// they were.
void MedicineStoreTab::showProduct() {
    const std::optional<int> chosen = products_view_->chosenRow(!productId_.isEmpty());
    // With no row to show there is no page to build, so the function stops before it reads the
    // model.
    if (!chosen) return;
    // Record and id are copied because the click handlers below run later, when a reload may have
    // replaced the rows or the choice may have moved.
    const Json product = productModel_->json(*chosen);
    const QString id = productId_;
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("storeProductDetail"), &c, std::nullopt);
    c->addWidget(heading(t(product, "name"), page));
    c->addWidget(plain(S::productRow(product), page, QStringLiteral("storeProductRow"), "bodySmall"));
    QPushButton* editButton = button(QStringLiteral("Edit"), "outlined", QStringLiteral("edit"), page, QStringLiteral("storeEditMedicine"));
    QPushButton* deleteButton = button(QStringLiteral("Delete"), "outlined", QStringLiteral("delete"), page, QStringLiteral("storeDeleteMedicine"),
                                       QColor(0xC6, 0x28, 0x28));
    // The two keys differ in reach. A delete is marked per product, so deleting "7" leaves the
    // Delete button of "8" usable, while "save" is one key for the whole catalogue and disables
    // Edit on every product until the save ends.
    deleteButton->setEnabled(!busy_.contains(QStringLiteral("delete:") + id));
    editButton->setEnabled(!busy_.contains(QStringLiteral("save")));
    c->addWidget(flowRow(page, {editButton, deleteButton}));
    connect(editButton, &QPushButton::clicked, this, [this, product] { fireAndForget(edit(product)); });
    connect(deleteButton, &QPushButton::clicked, this, [this, id] { fireAndForget(remove(id)); });
    products_view_->setDetail(page);
}

// Draws the chosen prescription's pane from scratch, with the actions its payment and shipping
// state allows. quote() and ship() call it again after marking the prescription busy, which is
// what greys their buttons out.
void MedicineStoreTab::showPrescription() {
    const std::optional<int> chosen = queueView_->chosenRow(!prescriptionId_.isEmpty());
    if (!chosen) return;
    const Json p = queueModel_->json(*chosen);
    // Quoting and dispatching share this one key per prescription, so neither can start while the
    // other is being written.
    const bool busy = busy_.contains(QStringLiteral("rx:") + prescriptionId_);
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("prescriptionDetail"), &c, std::nullopt);
    auto* head = new QHBoxLayout();
    auto* who = new QVBoxLayout();
    who->addWidget(heading(patientOf(p), page, "titleLarge"));
    who->addWidget(plain(QStringLiteral("📞 ") + (json::has(p, "patient_phone") ? t(p, "patient_phone") : QStringLiteral("No phone")) +
                             QStringLiteral(" • ✉️ ") + t(p, "patient_email"),
                         page, QStringLiteral("rxContact"), "bodySmall"));
    head->addLayout(who, 1);
    head->addWidget(tag(S::queueBadge(p), S::queueBadgeColor(p), page, QStringLiteral("rxBadge")), 0, Qt::AlignTop);
    c->addLayout(head);
    c->addWidget(plain(QStringLiteral("Prescribed by: Dr. ") + (json::has(p, "doctor_name") ? t(p, "doctor_name") : QStringLiteral("Doctor")) +
                           QStringLiteral(" (") + (json::has(p, "doctor_qualification") ? t(p, "doctor_qualification") : QStringLiteral("BHMS")) +
                           QStringLiteral(")"),
                       page, QStringLiteral("rxDoctor")));
    c->addWidget(heading(QStringLiteral("Medicines for Globule Preparation:"), page, "titleSmall"));
    int n = 0;
    for (const Json& m : json::listOfMapsAt(p, "medicines")) {
        QLabel* line = plain(S::queueMedicineLine(m), page, QStringLiteral("rxMedicine%1").arg(n++));
        line->setStyleSheet(QStringLiteral("QLabel { color: #1B5E20; background: #E8F5E9; border-radius: 8px; padding: 6px; }"));
        c->addWidget(line);
    }
    // Missing or empty instructions add no line, rather than a bare "Instructions:" label.
    if (const QString instructions = t(p, "clinical_instructions"); !instructions.isEmpty()) {
        QLabel* line = plain(QStringLiteral("Instructions: ") + instructions, page, QStringLiteral("rxInstructions"));
        QFont f = line->font();
        f.setItalic(true);
        line->setFont(f);
        c->addWidget(line);
    }
    auto* footer = new QHBoxLayout();
    const double total = S::queueTotal(p);
    QLabel* totalLabel = heading(total > 0 ? QStringLiteral("Total: ") + S::rupees2(total) : QStringLiteral("Price: Unquoted"), page, "titleSmall");
    totalLabel->setObjectName(QStringLiteral("rxTotal"));
    totalLabel->setStyleSheet(total > 0 ? QStringLiteral("QLabel { color: #00695C; }") : QStringLiteral("QLabel { color: #E64A19; }"));
    footer->addWidget(totalLabel, 1);
    // Collected first and laid out at the end, because a prescription may offer no action at all;
    // one that is paid, shipped and without a PDF link has none.
    QList<QWidget*> actions;
    if (json::has(p, "pdf_url")) {
        QPushButton* pdf = button(QStringLiteral("View Rx PDF"), "outlined", QStringLiteral("picture_as_pdf"), page, QStringLiteral("rxPdf"));
        connect(pdf, &QPushButton::clicked, this, [this, p] { fireAndForget(viewPdf(p)); });
        actions << pdf;
    }
    const bool paid = S::queuePaid(p);
    const bool shipped = S::queueShipped(p);
    // Payment decides first. Paid but not shipped offers the dispatch, not paid offers the quote
    // whatever the shipping state, and paid and shipped offers neither.
    if (paid && !shipped) {
        QPushButton* dispatch = button(QStringLiteral("Enter Dispatch"), "filled", QStringLiteral("local_shipping"), page, QStringLiteral("rxDispatch"));
        dispatch->setEnabled(!busy);
        connect(dispatch, &QPushButton::clicked, this, [this, p] { fireAndForget(ship(p)); });
        actions << dispatch;
    } else if (!paid) {
        const bool needs = S::queueNeedsQuote(p);
        // The doubled ampersand shows as a single one; a lone ampersand in a button's text would
        // be taken as a shortcut mark and vanish.
        QPushButton* quoteButton = button(needs ? QStringLiteral("Set Quote && Send Payment") : QStringLiteral("Update Quote"), "filled",
                                          QStringLiteral("request_quote"), page, QStringLiteral("rxQuote"));
        if (needs) quoteButton->setStyleSheet(QStringLiteral("QPushButton { background: #E64A19; }"));
        quoteButton->setEnabled(!busy);
        connect(quoteButton, &QPushButton::clicked, this, [this, p] { fireAndForget(quote(p)); });
        actions << quoteButton;
    }
    if (!actions.isEmpty()) footer->addWidget(flowRow(page, actions));
    c->addLayout(footer);
    queueView_->setDetail(page);
}

// Adds a medicine when given no product and edits the given one otherwise. It asks in a dialog,
// saves, then reloads. The "save" key is set only once the dialog is accepted, so a cancelled
// dialog leaves nothing to undo.
QCoro::Task<void> MedicineStoreTab::edit(std::optional<Json> product) {
    const QString key = QStringLiteral("save");
    if (busy_.contains(key)) co_return;
    QPointer<MedicineStoreTab> self(this);
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("shortEditor"),
                                            product ? QStringLiteral("Edit medicine") : QStringLiteral("Add medicine"), 420, &column);
    // Adding works on an empty object, so the same field code serves both cases, with the price
    // and stock starting at "0".
    const Json p = product.value_or(Json::object());
    const auto num = [&](const char* k) { return json::has(p, k) ? t(p, k) : QStringLiteral("0"); };
    QLineEdit* sku = dialogField(column, dialog, QStringLiteral("SKU"), QStringLiteral("shortSku"), t(p, "sku"));
    QLineEdit* name = dialogField(column, dialog, QStringLiteral("Name"), QStringLiteral("shortName"), t(p, "name"));
    QLineEdit* brand = dialogField(column, dialog, QStringLiteral("Brand"), QStringLiteral("shortBrand"), t(p, "brand"));
    QLineEdit* price = dialogField(column, dialog, QStringLiteral("Sale Price (INR)"), QStringLiteral("shortPrice"), num("sale_price"));
    QLineEdit* stock = dialogField(column, dialog, QStringLiteral("Stock Qty"), QStringLiteral("shortStock"), num("stock_qty"));
    QLabel* problem = plain(QString(), dialog, QStringLiteral("shortProblem"), "bodySmall");
    problem->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    problem->setVisible(false);
    column->addWidget(problem);
    QPushButton* save = nullptr;
    column->addWidget(dialogButtons(dialog, QStringLiteral("Save"), QStringLiteral("shortSave"), &save));
    // Lives outside the click handler because it has to outlast the dialog: the handler fills it
    // and the save further down sends it.
    Json body;
    // Accepts only if the five texts make a valid body; otherwise the reason is shown and the
    // dialog stays open with what was typed. The handler refers to locals of this coroutine, which
    // stay alive while it is suspended waiting for the dialog.
    connect(save, &QPushButton::clicked, dialog, [&, dialog] {
        QString why;
        const std::optional<Json> built = S::shortEditorBody(sku->text(), name->text(), brand->text(), price->text(), stock->text(), &why);
        if (!built) {
            problem->setText(why);
            problem->setVisible(true);
            return;
        }
        body = *built;
        dialog->accept();
    });
    sku->setFocus();
    const int result = co_await openDialog(dialog);
    // The tab can be destroyed while the dialog is open, so this comes before any use of a member.
    // The dialog is tested separately, as it may be gone too.
    if (!self) co_return;
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    busy_.insert(key);
    add_->setEnabled(false);
    // Redraws the pane so that its Edit button picks up the key just set; the Add button lives
    // outside the pane and is switched by hand. Both have to be undone on each way out below.
    showProduct();
    // An empty id goes with a new medicine, the record's own id with an edit.
    const Outcome<QString> saved = co_await attempt(catalogue_.save(product ? t(*product, "id") : QString(), body));
    if (!self) co_return;
    if (saved.error) {
        busy_.remove(key);
        add_->setEnabled(true);
        showProduct();
        snack(this, errorText(saved.error), true);
        co_return;
    }
    // The key is held until the reload is over, so a second edit cannot start from the old row in
    // the meantime.
    co_await load();
    if (!self) co_return;
    busy_.remove(key);
    add_->setEnabled(true);
    // The redraw inside load() still saw the key and drew Edit disabled, so the pane is drawn once
    // more now that it is gone.
    showProduct();
}

// Deletes one product under its own busy key, the same "delete:" key that showProduct() reads. The
// id is taken by value so the coroutine holds its own copy, whatever is chosen while it waits. A
// reload follows a successful delete, and the refill then finds the row gone and clears the
// choice.
QCoro::Task<void> MedicineStoreTab::remove(QString id) {
    const QString key = QStringLiteral("delete:") + id;
    const auto redraw = [this] { showProduct(); };
    if (!markBusy(busy_, key, redraw)) co_return;
    co_await finishBusyWrite(this, busy_, key, catalogue_.remove(id), {.redraw = redraw, .afterSuccess = [this] { return load(); }});
}

// Fetches the orders afresh on each press and shows them in a dialog, placed ones first and failed
// payments after. The list is not kept in a member, so what the dialog shows is as old as the
// press that opened it.
QCoro::Task<void> MedicineStoreTab::orders() {
    QPointer<MedicineStoreTab> self(this);
    // Disabled only for the length of the request, so a double press does not open two dialogs. It
    // is enabled again before the error test, so a failed request can be tried again.
    ordersButton_->setEnabled(false);
    const Outcome<std::vector<Json>> listed = co_await attempt(orderRepository_.orders());
    if (!self) co_return;
    ordersButton_->setEnabled(true);
    if (listed.error) {
        snack(this, errorText(listed.error), true);
        co_return;
    }
    QVBoxLayout* outer = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("storeOrdersDialog"), QStringLiteral("Medicine order operations"), 600, &outer);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(560);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    // Adds one titled group, going through the full list each time and keeping the orders that
    // match. An order that is neither placed nor failed appears in neither group. A group with no
    // matches gets a line saying so.
    const auto section = [&](bool failed) {
        QLabel* h = heading(failed ? QStringLiteral("Orders payment failed") : QStringLiteral("Orders placed"), content, "titleSmall");
        if (failed) h->setStyleSheet(QStringLiteral("QLabel { color: #D32F2F; }"));
        column->addWidget(h);
        int shown = 0;
        for (const Json& o : *listed.value) {
            if (failed ? !S::isFailed(o) : !S::isPlaced(o)) continue;
            ++shown;
            auto* row = new QHBoxLayout();
            auto* texts = new QVBoxLayout();
            // The order number is what people see, with the id as fallback; the update further
            // down uses the id in both cases.
            const QString number = json::has(o, "order_number") ? t(o, "order_number") : t(o, "id");
            texts->addWidget(heading(QStringLiteral("Order ") + number, content, "bodyMedium"));
            texts->addWidget(plain(QStringLiteral("₹") + (json::has(o, "total_amount") ? t(o, "total_amount") : QStringLiteral("0")) +
                                       QStringLiteral(" • ") +
                                       (json::has(o, "patient_name") ? t(o, "patient_name") : QStringLiteral("Patient")) + QLatin1Char('\n') +
                                       (failed ? QStringLiteral("Payment failed — no invoice or tracking.")
                                               : QStringLiteral("Expected delivery: ") +
                                                     (json::has(o, "estimated_delivery_on") ? t(o, "estimated_delivery_on") : QStringLiteral("To be confirmed"))),
                                   content, {}, "bodySmall"));
            row->addLayout(texts, 1);
            // A failed payment gets a mark instead of a status menu, so such an order cannot be
            // moved on from here.
            if (failed) {
                auto* mark = new QLabel(content);
                MaterialIcons::setOn(mark, u"error", QColor(0xD3, 0x2F, 0x2F), 20);
                row->addWidget(mark);
            } else {
                auto* menu = new QComboBox(content);
                menu->setObjectName(QStringLiteral("orderStep_") + t(o, "id"));
                menu->setAccessibleName(QStringLiteral("Status of order ") + number);
                menu->setPlaceholderText(QStringLiteral("Move to…"));
                for (const auto& [label, value] : S::platformOrderSteps()) menu->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
                // Nothing is preselected, so the placeholder shows and any step, including the
                // first, counts as a real pick.
                menu->setCurrentIndex(-1);
                const QString id = t(o, "id");
                // The activated signal is sent for a user's pick only. Setting the index back to
                // -1 from code after a failure therefore does not send another update.
                connect(menu, &QComboBox::activated, dialog, [self, dialog, menu, id](int i) {
                    const QString status = menu->itemData(i).toString();
                    // The lambda captures nothing and takes its values as parameters, because
                    // parameters are copied into the coroutine and live as long as it does.
                    // Captures would belong to the temporary lambda object and be gone by the
                    // first wait.
                    fireAndForget([](QPointer<MedicineStoreTab> tab, QPointer<QDialog> d, QPointer<QComboBox> m, QString orderId,
                                     QString value) -> QCoro::Task<void> {
                        if (!tab || !m) co_return;
                        m->setEnabled(false);
                        const Outcome<std::monostate> sent =
                            co_await attempt(tab->orderRepository_.update(orderId, Json{{"status", json::toStd(value)}}));
                        if (!tab) co_return;
                        if (sent.error) {
                            // Checked apart from the tab: the dialog can be closed while the
                            // request is under way, which may take the menu with it while the tab
                            // lives on. Resetting the menu brings back the placeholder, so the
                            // same step can be picked again.
                            if (m) {
                                m->setEnabled(true);
                                m->setCurrentIndex(-1);
                            }
                            snack(tab, errorText(sent.error), true);
                            co_return;
                        }
                        // A successful change closes the whole dialog, since its rows were built
                        // from the list fetched earlier, and then refreshes the tab behind it.
                        if (d) d->accept();
                        co_await tab->load();
                    }(self, dialog, menu, id, status));
                });
                row->addWidget(menu);
            }
            column->addLayout(row);
        }
        if (shown == 0)
            column->addWidget(plain(failed ? QStringLiteral("No payment-failed orders.") : QStringLiteral("No orders placed."), content,
                                    failed ? QStringLiteral("noFailedOrders") : QStringLiteral("noPlacedOrders")));
        column->addSpacing(12);
    };
    section(false);
    section(true);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("storeOrdersClose"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    outer->addWidget(buttons);
    co_await openDialog(dialog);
    // No member is used after the wait, so the dialog's own pointer is the only one that needs
    // checking.
    if (dialog) dialog->deleteLater();
}

// Asks for the two fees and a note, sends the payment request and reloads. The record is taken by
// value, so the name in the final message is that of the prescription the dialog was opened for,
// even if the choice has moved since.
QCoro::Task<void> MedicineStoreTab::quote(Json p) {
    const QString id = t(p, "id");
    const QString key = QStringLiteral("rx:") + id;
    if (busy_.contains(key)) co_return;
    QPointer<MedicineStoreTab> self(this);
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("quoteDialog"), QStringLiteral("Quote for ") + patientOf(p), 480, &column);
    column->addWidget(plain(QStringLiteral("Doctor: ") + (json::has(p, "doctor_name") ? t(p, "doctor_name") : QStringLiteral("Doctor")) +
                                QStringLiteral(" (") + (json::has(p, "medical_system") ? t(p, "medical_system") : QStringLiteral("homeopathy")) +
                                QStringLiteral(")"),
                            dialog));
    column->addWidget(plain(QStringLiteral("Prescribed Remedies:"), dialog));
    QStringList lines;
    for (const Json& m : json::listOfMapsAt(p, "medicines")) lines << S::quoteMedicineLine(m);
    QLabel* remedies = plain(lines.join(QLatin1Char('\n')), dialog, QStringLiteral("quoteRemedies"));
    remedies->setStyleSheet(QStringLiteral("QLabel { background: #E0F2F1; border-radius: 8px; padding: 8px; }"));
    column->addWidget(remedies);
    QLineEdit* fee = dialogField(column, dialog, QStringLiteral("Medicine Preparation Fee (INR)"), QStringLiteral("quoteFee"),
                                 S::quoteFeeStart(p, "medicine_price", "150.00"));
    QLineEdit* courier = dialogField(column, dialog, QStringLiteral("Shipping / Courier Fee (INR)"), QStringLiteral("quoteCourier"),
                                     S::quoteFeeStart(p, "delivery_charges", "50.00"));
    QLineEdit* notes = dialogField(column, dialog, QStringLiteral("Dispensary Notes to Patient"), QStringLiteral("quoteNotes"),
                                   json::has(p, "fulfillment_notes") ? t(p, "fulfillment_notes")
                                                                     : QStringLiteral("Dispensed with medicated sucrose globules in sealed vials."));
    QLabel* total = heading(QString(), dialog, "titleMedium");
    total->setObjectName(QStringLiteral("quoteTotal"));
    column->addWidget(total);
    QPushButton* send = nullptr;
    QDialogButtonBox* buttons = dialogButtons(dialog, QStringLiteral("Send Quote to Patient"), QStringLiteral("quoteSend"), &send);
    send->setIcon(MaterialIcons::icon(u"send", Qt::white, 18));
    connect(send, &QPushButton::clicked, dialog, &QDialog::accept);
    // Runs on each change in either fee and keeps the total and the Send button in step. Fees of
    // 150 and 50 give 200 and an enabled button; a sum of 0 disables it, so a free quote cannot be
    // sent. The pointers are captured by value because the handler is called long after this line.
    const auto recompute = [fee, courier, total, send] {
        const double sum = S::feeValue(fee->text()) + S::feeValue(courier->text());
        total->setText(QStringLiteral("Total Patient Payable: ") + S::rupees2(sum));
        send->setEnabled(sum > 0);
    };
    connect(fee, &QLineEdit::textChanged, dialog, recompute);
    connect(courier, &QLineEdit::textChanged, dialog, recompute);
    // The starting texts were set before the signals were connected, so without this call the
    // total would stay blank until the first keystroke.
    recompute();
    column->addWidget(buttons);
    fee->setFocus();
    const int result = co_await openDialog(dialog);
    // The fields are read after the dialog closes, so the dialog has to exist here as well as the
    // tab.
    if (!self || !dialog) co_return;
    // Deletion waits for the event loop, so the fields can still be read below. Those reads must
    // stay ahead of the next wait, after which the edits may be gone.
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    const double a = S::feeValue(fee->text());
    const double b = S::feeValue(courier->text());
    // Set before the redraw, so the pane shows its button disabled while the request runs.
    busy_.insert(key);
    showPrescription();
    const bool sent = co_await finishBusyWrite(this, busy_, key, store_.requestPayment(id, a, b, notes->text().trimmed()),
                                               {.redraw = [] {},  // the reload below draws the queue again
                                                .redrawOnFailure = [this] { showPrescription(); },
                                                .failurePrefix = QStringLiteral("Failed to quote prescription: ")});
    // On failure there is nothing to reload. The lines below use the tab without a check of their
    // own, so they rely on true being returned only while the tab still exists.
    if (!sent) co_return;
    // The amount comes from the values that were sent, not from the record, which still holds the
    // old price until the reload. Fees of 150 and 50 are reported as their sum, 200.
    snack(this, QStringLiteral("Quotation of ") + S::rupees2(a + b) + QStringLiteral(" sent to ") + patientOf(p) + QStringLiteral(" successfully!"));
    co_await load();
}

// Asks for the carrier and tracking number, marks the prescription shipped and reloads. It follows
// the same steps as quote() and uses the same "rx:" key; the pane offers it only for a
// prescription that is paid and not yet shipped.
QCoro::Task<void> MedicineStoreTab::ship(Json p) {
    const QString id = t(p, "id");
    const QString key = QStringLiteral("rx:") + id;
    if (busy_.contains(key)) co_return;
    QPointer<MedicineStoreTab> self(this);
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("rxDispatchDialog"), QStringLiteral("Dispatch for ") + patientOf(p), 440, &column);
    column->addWidget(plain(QStringLiteral("Patient has paid ₹") + (json::has(p, "total_payable") ? t(p, "total_payable") : QStringLiteral("0")) +
                                QStringLiteral(". Enter dispatch tracking details:"),
                            dialog, QStringLiteral("rxPaidLine")));
    // A carrier already on the record is offered for correction; otherwise the field starts with a
    // sample text that is sent as it stands unless it is changed.
    QLineEdit* carrier = dialogField(column, dialog, QStringLiteral("Courier / Carrier Name"), QStringLiteral("rxCarrier"),
                                     json::has(p, "carrier_name") ? t(p, "carrier_name") : QStringLiteral("BlueDart / DTDC"));
    QLineEdit* tracking = dialogField(column, dialog, QStringLiteral("AWB / Tracking Number"), QStringLiteral("rxTracking"), t(p, "tracking_number"));
    QPushButton* mark = nullptr;
    column->addWidget(dialogButtons(dialog, QStringLiteral("Mark Shipped"), QStringLiteral("rxMarkShipped"), &mark));
    mark->setIcon(MaterialIcons::icon(u"check", Qt::white, 18));
    connect(mark, &QPushButton::clicked, dialog, &QDialog::accept);
    carrier->setFocus();
    const int result = co_await openDialog(dialog);
    // Both are needed: the tab for the write and the dialog for the two texts, which are read
    // while building the request, before its wait begins.
    if (!self || !dialog) co_return;
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    busy_.insert(key);
    showPrescription();
    const bool sent = co_await finishBusyWrite(this, busy_, key, store_.markShipped(id, carrier->text().trimmed(), tracking->text().trimmed()),
                                               {.redraw = [] {},  // the reload below draws the queue again
                                                .redrawOnFailure = [this] { showPrescription(); },
                                                .failurePrefix = QStringLiteral("Failed to update shipment: ")});
    if (!sent) co_return;
    snack(this, QStringLiteral("Prescription marked as shipped!"));
    co_await load();
}

// Opens the prescription's PDF under a name built from its id, such as "prescription-42.pdf" for
// id 42. It changes nothing in the store, so it sets no busy key and needs no reload.
QCoro::Task<void> MedicineStoreTab::viewPdf(Json p) {
    QPointer<MedicineStoreTab> self(this);
    const QString link = t(p, "pdf_url");
    const Outcome<std::optional<ProtectedFileOpener::Outcome>> opened =
        co_await attempt(store_.viewPrescriptionPdf(this, link, QStringLiteral("prescription-") + t(p, "id") + QStringLiteral(".pdf")));
    if (!self) co_return;
    // There are two layers here: the call can succeed and still hold no result, which means the
    // file was refused and gets its own message. A call that threw is reported below, and a
    // successful opening says nothing.
    if (opened.ok() && !*opened.value) {
        snack(this, QString::fromLatin1(ProtectedFileOpener::kRefusedText), true);
        co_return;
    }
    if (opened.error) snack(this, QStringLiteral("Could not open the prescription: ") + errorTextWithoutPrefix(opened.error), true);
}
