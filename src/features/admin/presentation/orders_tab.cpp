/*
 * Lists store orders, filters them by payment group and search text, and writes status and
 * tracking changes back. A load replaces the order vector, applyFilter turns it into row numbers
 * for the card list, and choosing a row makes showDetail build a new detail page. Actions on that
 * page run through choose, askDispatch and update, and a successful update loads the list again.
 * Coroutines that touch the tab after waiting hold a QPointer to it, because the tab can be
 * destroyed meanwhile. The set of busy ids links a running write to the controls that showDetail
 * disables.
 */
#include "features/admin/presentation/orders_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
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
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace S = StoreRecords;

namespace {

// Reads one field as text. Callers here treat an empty result as nothing to show, and ask
// json::has first where a default such as "Customer" or "0" must take its place.
QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }

// Confirms a saved change; load errors go through snack instead.
void tealMessage(QWidget* w, const QString& text) {
    MessageOptions o;
    o.background = QColor(0x00, 0x69, 0x5C);
    MessageBar::show(w, text, std::move(o));
}

}  // namespace

OrdersTab::OrdersTab(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    body_ = reviewBody(this, QStringLiteral("ordersTab"), QStringLiteral("orders"), QStringLiteral("No matching orders found."));
    auto* top = new QHBoxLayout();
    search_ = searchField(this, QStringLiteral("ordersSearch"), QStringLiteral("Search by order #, customer name, phone, or AWB..."));
    top->addWidget(search_, 1);
    QPushButton* refresh = button(QStringLiteral("Refresh"), "outlined", QStringLiteral("refresh"), this, QStringLiteral("ordersRefresh"));
    top->addWidget(refresh);
    body_->top()->addLayout(top);
    auto* chips = new QHBoxLayout();
    groups_ = new QButtonGroup(this);
    // The captions stay empty here because applyFilter writes them together with the counts.
    placed_ = button(QString(), "chip", {}, this, QStringLiteral("ordersPlaced"));
    failed_ = button(QString(), "chip", {}, this, QStringLiteral("ordersFailed"));
    placed_->setStyleSheet(QStringLiteral("QPushButton { color: #004D40; font-weight: 800; }"));
    failed_->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; font-weight: 800; }"));
    // A QButtonGroup is exclusive by default, so checking one chip unchecks the other, and
    // failedGroup needs to look at only one of them.
    for (QPushButton* b : {placed_, failed_}) {
        b->setCheckable(true);
        groups_->addButton(b);
        chips->addWidget(b);
    }
    placed_->setChecked(true);
    chips->addStretch(1);
    body_->top()->addLayout(chips);
    // The list gets the address of selectedId_; this class itself only clears that id. In
    // describe, the date is the part of created_at before the "T": "2024-05-01T09:30:00" gives
    // "2024-05-01", and a text without a "T" is kept whole.
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& o) {
                               const QString status = S::orderStatus(o);
                               const QString total = json::has(o, "total_amount") ? t(o, "total_amount") : QStringLiteral("0");
                               const QString date = t(o, "created_at").section(QLatin1Char('T'), 0, 0);
                               return CardText{QStringLiteral("#") + S::orderNumber(o) + QStringLiteral("  ·  ₹") + total,
                                               (json::has(o, "patient_name") ? t(o, "patient_name") : QStringLiteral("Customer")) +
                                                   (date.isEmpty() ? QString() : QStringLiteral(" · ") + date),
                                               QStringLiteral("local_shipping"), S::statusColor(status), t(o, "status").toUpper(),
                                               S::statusColor(status)};
                           },
                       .selectedId = &selectedId_,
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(load()); }});
    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // buttonClicked reports clicks by the user, not setChecked, so preselecting a chip in code
    // does not filter.
    connect(groups_, &QButtonGroup::buttonClicked, this, [this] { applyFilter(); });
    connect(refresh, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load()); }, QKeySequence::Refresh);
    setFocusProxy(search_);
    // Runs once on the empty vector so that the chips read "(0)" while the first request is under
    // way.
    applyFilter();
    fireAndForget(load());
}

bool OrdersTab::failedGroup() const { return failed_->isChecked(); }

// Fetches all orders and refreshes the view. Several loads may overlap, from the button, the
// shortcut, a retry or a finished update; the ticket lets only the latest one change the rows.
QCoro::Task<void> OrdersTab::load() {
    QPointer<OrdersTab> self(this);
    const quint64 ticket = state_.begin();
    const Outcome<std::vector<Json>> reply = co_await attempt(repository_.orders());
    // The pointer is tested first because state_ is a member and is gone with the tab.
    if (!self || !state_.isLatest(ticket)) co_return;
    if (reply.ok()) {
        // The model's row numbers still belong to the old vector at this point. No co_await may
        // come between this assignment and applyFilter, or the event loop could run with the two
        // out of step.
        orders_ = std::move(*reply.value);
        state_.succeeded(ticket);
    } else if (state_.failed(ticket, errorText(reply.error)) == ListLoadState::Failure::DropRows) {
        orders_.clear();
    } else {
        snack(this, errorText(reply.error), true);
    }
    applyFilter();
}

// Recomputes the chip counts and the visible rows from orders_, the current chip and the search
// text. It sends no request, so it can run on each keystroke.
void OrdersTab::applyFilter() {
    int placedCount = 0, failedCount = 0;
    std::vector<int> rows;
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        const Json& o = orders_[i];
        // Counts are taken before the search is applied. With five orders, three placed, one
        // failed and one neither, and a search that matches a single placed order, the chips read
        // 3 and 1 while the list has one row; the fifth order appears in neither group.
        placedCount += S::isPlaced(o) ? 1 : 0;
        failedCount += S::isFailed(o) ? 1 : 0;
        const bool inGroup = failedGroup() ? S::isFailed(o) : S::isPlaced(o);
        // Rows are positions in orders_, not copies, so they hold only until that vector is
        // replaced.
        if (inGroup && S::orderMatches(o, search_->text())) rows.push_back(static_cast<int>(i));
    }
    placed_->setText(QStringLiteral("Orders Placed (%1)").arg(placedCount));
    failed_->setText(QStringLiteral("Orders Payment Failed (%1)").arg(failedCount));
    // Copied before the rows change, since the selection is put back by order id: the same order
    // may sit at another row after a reload or a new search.
    const QString keep = selectedId_;
    model_->setRows(&orders_, std::move(rows));
    body_->showFiltered(state_, !orders_.empty(), model_->rowCount(),
                        failedGroup() ? QStringLiteral("No payment-failed orders.") : QStringLiteral("No matching orders found."));
    // Cleared first so that an order which is no longer listed leaves no stale id behind. When
    // reselect does not find the kept id, showDetail is called directly.
    selectedId_.clear();
    if (!body_->reselect(keep, [this](int r) { return t(model_->json(r), "id"); })) showDetail();
}

// Builds the whole detail page afresh for the chosen row. It serves as the redraw step too, so
// anything that changes the busy state or must reset the status menu calls it again.
void OrdersTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    if (!chosen) return;
    // A copy, not a reference: the handlers below keep the order while a dialog is open, and a
    // reload may replace orders_ in that time.
    const Json order = model_->json(*chosen);
    const bool failedView = failedGroup();
    const QString status = S::orderStatus(order);
    // True while update is writing this order; the tracking button and the status menu are then
    // disabled. Other orders stay editable.
    const bool busy = busy_.contains(selectedId_);
    QVBoxLayout* c = nullptr;
    // detailPage hands back the page and sets c to the column that the sections below are added
    // to.
    QWidget* page = detailPage(QStringLiteral("orderDetail"), &c);

    auto* head = new QHBoxLayout();
    head->addWidget(tag(QStringLiteral("#") + S::orderNumber(order), QColor(0x37, 0x47, 0x4F), page, QStringLiteral("orderNumber")));
    head->addWidget(plain(t(order, "created_at").section(QLatin1Char('T'), 0, 0), page, QStringLiteral("orderDate"), "bodySmall"));
    head->addStretch(1);
    head->addWidget(tag(t(order, "status").toUpper(), S::statusColor(status), page, QStringLiteral("orderStatus")));
    c->addLayout(head);
    auto* mid = new QHBoxLayout();
    auto* who = new QVBoxLayout();
    who->addWidget(heading(json::has(order, "patient_name") ? t(order, "patient_name") : QStringLiteral("Customer"), page, "titleMedium"));
    QString contact = t(order, "patient_email");
    if (const QString phone = t(order, "patient_phone"); !phone.isEmpty()) contact += QStringLiteral(" • ") + phone;
    who->addWidget(plain(contact, page, QStringLiteral("orderContact"), "bodySmall"));
    if (const QString address = t(order, "shipping_address"); !address.isEmpty())
        who->addWidget(plain(QStringLiteral("📍 ") + address, page, QStringLiteral("orderAddress"), "bodySmall"));
    mid->addLayout(who, 1);
    auto* money = new QVBoxLayout();
    QLabel* total = heading(QStringLiteral("₹") + (json::has(order, "total_amount") ? t(order, "total_amount") : QStringLiteral("0")),
                            page, "titleLarge");
    total->setStyleSheet(QStringLiteral("QLabel { color: #004D40; }"));
    money->addWidget(total, 0, Qt::AlignRight);
    // The label follows the chosen chip rather than a field of the order, which fits because the
    // list holds only orders of that group.
    QLabel* paid = plain(failedView ? QStringLiteral("Payment Failed") : QStringLiteral("Paid"), page, QStringLiteral("orderPayment"),
                         "bodySmall");
    paid->setStyleSheet(failedView ? QStringLiteral("QLabel { color: #F44336; }") : QStringLiteral("QLabel { color: #388E3C; }"));
    money->addWidget(paid, 0, Qt::AlignRight);
    mid->addLayout(money);
    c->addLayout(mid);

    QList<QWidget*> items;
    // An item without a name or quantity reads "Item x1".
    for (const Json& item : json::listOfMapsAt(order, "items")) {
        const QString name = json::has(item, "name") ? t(item, "name") : QStringLiteral("Item");
        const QString qty = json::has(item, "quantity") ? t(item, "quantity") : QStringLiteral("1");
        items << infoChip(QStringLiteral("medication"), name + QStringLiteral(" x") + qty, page);
    }
    if (!items.isEmpty()) c->addWidget(flowRow(page, items, 6));

    if (S::hasDispatch(order)) {
        auto* box = new QFrame(page);
        box->setObjectName(QStringLiteral("dispatchBox"));
        box->setStyleSheet(QStringLiteral("#dispatchBox { background: #E0F2F1; border-radius: 10px; }"));
        auto* boxColumn = new QVBoxLayout(box);
        auto* line = new QHBoxLayout();
        auto* truck = new QLabel(box);
        MaterialIcons::setOn(truck, u"local_shipping", QColor(0x00, 0x69, 0x5C), 18);
        line->addWidget(truck);
        line->addWidget(plain(S::dispatchLine(order), box, QStringLiteral("dispatchLine")), 1);
        QPushButton* editTracking = button(QStringLiteral("Edit Tracking"), "text", QStringLiteral("edit"), box, QStringLiteral("editTracking"));
        editTracking->setEnabled(!busy);
        connect(editTracking, &QPushButton::clicked, this, [this, order] {
            // The inner lambda captures nothing and takes its state as parameters. Parameters are
            // copied into the coroutine frame, whereas captures live in the closure object, which
            // is destroyed at the end of this statement, while the dialog is still open.
            fireAndForget([](QPointer<OrdersTab> self, Json o) -> QCoro::Task<void> {
                const auto details = co_await askDispatch(self, o, true);
                // A cancelled dialog needs no redraw here, unlike in choose, because the button
                // has not changed what the page shows.
                if (!self || !details) co_return;
                // Correcting the tracking keeps the order where it stands: a delivered order stays delivered.
                const QString keep = S::orderStatus(o) == QLatin1String("delivered") ? QStringLiteral("delivered") : QStringLiteral("shipped");
                co_await self->update(o, keep, details);
            }(this, order));
        });
        line->addWidget(editTracking);
        boxColumn->addLayout(line);
        if (const QString site = t(order, "courier_website"); !site.isEmpty())
            boxColumn->addWidget(plain(QStringLiteral("Website: ") + site, box, QStringLiteral("dispatchWebsite"), "bodySmall", true));
        c->addWidget(box);
    }

    // Orders in the payment-failed group get no status menu, so their status cannot be changed
    // from this page.
    if (!failedView) {
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        auto* caption = new QLabel(QStringLiteral("Change Status: "), page);
        row->addWidget(caption);
        auto* menu = new QComboBox(page);
        menu->setObjectName(QStringLiteral("orderStatusMenu"));
        // The item shows the status in capitals but carries the raw value as its data; lookups and
        // requests use the raw value.
        for (const QString& value : S::adminStatuses()) menu->addItem(value.toUpper(), value);
        const int current = menu->findData(status);
        // An order may have a status that is not offered in the menu. findData then gives -1, and
        // the menu shows that status as placeholder text instead of wrongly selecting the first
        // entry.
        if (current >= 0) {
            menu->setCurrentIndex(current);
        } else {
            menu->setPlaceholderText(t(order, "status").toUpper());
            menu->setCurrentIndex(-1);
        }
        menu->setEnabled(!busy);
        caption->setBuddy(menu);
        row->addWidget(menu);
        // activated fires only on a choice by the user, so setting the index above starts no
        // write. It also fires when the same entry is picked again, which choose filters out.
        connect(menu, &QComboBox::activated, this, [this, order, menu](int i) {
            fireAndForget(choose(order, menu->itemData(i).toString()));
        });
        c->addLayout(row);
    }
    body_->setDetail(page);
}

// Handles a pick in the status menu. Moving to "shipped" first asks for the courier details; other
// statuses are written at once.
QCoro::Task<void> OrdersTab::choose(Json order, QString status) {
    QPointer<OrdersTab> self(this);
    // Picking the current status again would only repeat a write, and an entry without data gives
    // an empty text.
    if (status.isEmpty() || status == S::orderStatus(order)) co_return;
    if (status == QLatin1String("shipped")) {
        const auto details = co_await askDispatch(this, order, false);
        // The dialog can stay open for long, so the tab is checked before any member is used
        // again.
        if (!self) co_return;
        if (!details) {
            showDetail();  // the menu shows the order's status again
            co_return;
        }
        co_await update(order, status, details);
        co_return;
    }
    co_await update(order, status, std::nullopt);
}

// Writes a status, with dispatch details if given, and reloads after success. The order is used
// for its id and number only; the new state on screen comes from the reload.
QCoro::Task<void> OrdersTab::update(Json order, QString status, std::optional<DispatchDetails> details) {
    const QString id = t(order, "id");
    const auto redraw = [this] { showDetail(); };
    // Stops a second write for the same order while one is running. The redraw callback lets the
    // page show its controls disabled.
    if (!markBusy(busy_, id, redraw)) co_return;
    Json body = {{"status", json::toStd(status)}};
    // The dispatch keys are sent only along with details. A change to "delivered" from the menu
    // sends just {"status": "delivered"} and does not mention the tracking fields.
    if (details) {
        body["carrier_name"] = json::toStd(details->carrier);
        body["tracking_number"] = json::toStd(details->tracking);
        body["courier_website"] = json::toStd(details->website);
    }
    const QString done = QStringLiteral("Order #") + (json::has(order, "order_number") ? t(order, "order_number") : id) +
                         QStringLiteral(" updated to ") + status.toUpper();
    // The busy set and id go along with the request, so that finishing the write and releasing the
    // order stay in one place. The success callback is no coroutine itself: it shows the message
    // and returns the task of load.
    co_await finishBusyWrite(this, busy_, id, repository_.update(id, body),
                             {.redraw = redraw, .afterSuccess = [this, done] {
                                  tealMessage(this, done);
                                  return load();
                              }});
}

// Asks for courier, website and tracking number, and returns them only after both text checks
// pass. It is static and uses no tab state, so callers decide what to do with the result. The
// editOnly flag changes only the wording.
QCoro::Task<std::optional<DispatchDetails>> OrdersTab::askDispatch(QWidget* parent, Json order, bool editOnly) {
    // The dialog is a child of parent and is deleted with it, possibly while this coroutine waits;
    // the QPointer then turns null.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dispatchDialog"));
    const QString title = editOnly ? QStringLiteral("Update Shipping & Tracking") : QStringLiteral("Dispatch & Mark as Shipped");
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(520);
    auto* column = new QVBoxLayout(dialog);
    auto* titleRow = new QHBoxLayout();
    auto* truck = new QLabel(dialog);
    MaterialIcons::setOn(truck, u"local_shipping", QColor(0x00, 0x69, 0x5C), 22);
    titleRow->addWidget(truck);
    titleRow->addWidget(heading(title, dialog, "titleMedium"), 1);
    column->addLayout(titleRow);
    column->addWidget(plain(QStringLiteral("Order #") + (json::has(order, "order_number") ? t(order, "order_number") : t(order, "id")) +
                                QStringLiteral(" • ") + (json::has(order, "patient_name") ? t(order, "patient_name") : QStringLiteral("Customer")),
                            dialog, QStringLiteral("dispatchOrder")));
    auto* courierCaption = new QLabel(QStringLiteral("Courier Partner:"), dialog);
    column->addWidget(courierCaption);
    auto* courier = new QComboBox(dialog);
    courier->setObjectName(QStringLiteral("dispatchCourier"));
    for (const S::Courier& c : S::couriers()) courier->addItem(QString::fromLatin1(c.name));
    const QString start = S::startCourier(order);
    // The box is not editable, so a name that is not in the list leaves the selection as it was.
    courier->setCurrentText(start);
    courierCaption->setBuddy(courier);
    column->addWidget(courier);
    auto* siteCaption = new QLabel(QStringLiteral("Courier Website / Tracking Portal URL:*"), dialog);
    column->addWidget(siteCaption);
    auto* site = new QLineEdit(dialog);
    site->setObjectName(QStringLiteral("dispatchWebsite"));
    site->setPlaceholderText(S::courierSite(QStringLiteral("Blue Dart")));
    AccessibleNames::addDecoration(site, MaterialIcons::icon(u"language", QColor(0x60, 0x60, 0x60)));
    // A website saved with the order wins over the courier's preset.
    site->setText(t(order, "courier_website").isEmpty() ? S::courierSite(start) : t(order, "courier_website"));
    siteCaption->setBuddy(site);
    column->addWidget(site);
    QLabel* siteProblem = plain(QString(), dialog, QStringLiteral("dispatchWebsiteProblem"), "bodySmall");
    siteProblem->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    siteProblem->setVisible(false);
    column->addWidget(siteProblem);
    auto* trackingCaption = new QLabel(QStringLiteral("Tracking Number / AWB:*"), dialog);
    column->addWidget(trackingCaption);
    auto* tracking = new QLineEdit(t(order, "tracking_number"), dialog);
    tracking->setObjectName(QStringLiteral("dispatchTracking"));
    tracking->setPlaceholderText(QStringLiteral("e.g. 1234567890 / AWB-987654"));
    AccessibleNames::addDecoration(tracking, MaterialIcons::icon(u"qr_code", QColor(0x60, 0x60, 0x60)));
    trackingCaption->setBuddy(tracking);
    column->addWidget(tracking);
    QLabel* trackingProblem = plain(QString(), dialog, QStringLiteral("dispatchTrackingProblem"), "bodySmall");
    trackingProblem->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    trackingProblem->setVisible(false);
    column->addWidget(trackingProblem);
    column->addWidget(plain(QStringLiteral("⚠️ A notification with the direct courier tracking website link will be sent to the customer."),
                            dialog, {}, "bodySmall"));
    // Connected after the starting courier is set, so opening the dialog does not replace a saved
    // website. Picking another courier later does replace the text, unless that courier has no
    // preset; then what was typed stays.
    QObject::connect(courier, &QComboBox::currentTextChanged, dialog, [site](const QString& name) {
        const QString preset = S::courierSite(name);
        if (!preset.isEmpty()) site->setText(preset);
    });
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("dispatchCancel"));
    // The doubled ampersand shows as one; a single one would mark a keyboard mnemonic.
    QPushButton* confirm = buttons->addButton(editOnly ? QStringLiteral("Update Details") : QStringLiteral("Confirm && Mark Shipped"),
                                              QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("dispatchConfirm"));
    confirm->setIcon(MaterialIcons::icon(u"send", Qt::white, 18));
    AppTheme::setStyleProperty(confirm, "variant", QStringLiteral("filled"));
    // Enter triggers this button and so passes through the same checks as a click.
    confirm->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The dialog is accepted only from here, after both checks return an empty text; the button
    // box's accepted signal is left unconnected. Both problems are shown at once and the focus
    // goes to the first. If only the tracking number fails, the website line is hidden, the cursor
    // moves to the tracking field and the dialog stays open.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, site, tracking, siteProblem, trackingProblem] {
        const QString a = S::websiteProblem(site->text());
        const QString b = S::trackingProblem(tracking->text());
        siteProblem->setText(a);
        siteProblem->setVisible(!a.isEmpty());
        trackingProblem->setText(b);
        trackingProblem->setVisible(!b.isEmpty());
        if (!a.isEmpty()) FormKeys::focusNow(site);
        else if (!b.isEmpty()) FormKeys::focusNow(tracking);
        if (a.isEmpty() && b.isEmpty()) dialog->accept();
    });
    column->addWidget(buttons);
    courier->setFocus();
    const int result = co_await openDialog(dialog);
    std::optional<DispatchDetails> out;
    // The pointer must be tested before the fields are read, because they are children of the
    // dialog and vanish with it. A destroyed dialog gives the same empty result as a cancel.
    if (dialog && result == QDialog::Accepted) {
        const QString name = courier->currentText();
        // The catch-all entry is sent under a shorter name. Choosing "Other / Courier Partner"
        // with the tracking text " AWB-1 " gives the carrier "Courier Partner" and the tracking
        // number "AWB-1".
        out = DispatchDetails{name == QLatin1String("Other / Courier Partner") ? QStringLiteral("Courier Partner") : name,
                              tracking->text().trimmed(), site->text().trimmed()};
    }
    // Needed after a cancel as well as an accept: a closed dialog would otherwise remain a hidden
    // child of parent for as long as that lives.
    if (dialog) dialog->deleteLater();
    co_return out;
}
