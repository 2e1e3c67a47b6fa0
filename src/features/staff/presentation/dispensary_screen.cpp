/*
 * Runs the dispensary counter: a queue of prescriptions waiting for their bill, a history of
 * orders that can be searched and sorted, and a look-up by prescription code. The two list loads
 * take a ticket from their ListLoadState, wait for the server, store their rows only if the ticket
 * is still the latest, and then redraw from the stored state. Cancelling a purchase or recording a
 * payment goes to the server first, then marks the order history outdated and reloads it. The user
 * may leave during a wait, so the coroutines that go on using the screen afterwards test a
 * QPointer to it first.
 */
#include "features/staff/presentation/dispensary_screen.h"
#include "core/widgets/accessible_names.h"
#include "features/dispensary/data/dispensary_repository.h"

#include "core/api/api_errors.h"
#include "core/api/long_lists.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"
#include "features/dispensary/data/billing_math.h"
#include "features/dispensary/data/dispensary_records.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/direct_sale_screen.h"
#include "features/dispensary/presentation/dispensary_widgets.h"
#include "features/dispensary/presentation/pos_billing_screen.h"
#include "features/staff/data/staff_repository.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using DispensaryUi::label;

namespace {

// Both list stacks add this page first, so it is their index 0. The stretch on either side of the
// ring keeps it in the middle at any height.
QWidget* busyPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new ProgressRing(36, page), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

// An empty icon name leaves the icon out, as the orders tab does. The object name goes to the text
// label, not to the page around it.
QWidget* emptyPage(const QString& icon, const QString& text, QWidget* parent, const QString& objectName) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    if (!icon.isEmpty()) layout->addWidget(MaterialIcons::label(icon, DispensaryUi::green(), 48, page), 0, Qt::AlignCenter);
    auto* note = label(text, page, QStringLiteral("titleMedium"));
    note->setObjectName(objectName);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

// Goes through Money instead of formatting the number directly, so the order cards, the detail
// dialog and the amount field of the payment dialog write amounts in the same way.
QString money2(const Json& record, const char* key) { return Money::plain(Money::fromRupees(json::number(record, key))); }

}  // namespace

// The order of the steps matters: the build methods create the widgets that the refresh calls and
// the tab order use, and the tabs must have been added before refreshTabs() can set their titles.
// The loads start last, when there is a page ready to show each of their states.
DispensaryScreen::DispensaryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("dispensaryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    bar_ = new AppBar(QStringLiteral("Dispensary"), this);
    bar_->addBackButton();
    auto* counter = new QToolButton(bar_);
    counter->setObjectName(QStringLiteral("counterSaleButton"));
    counter->setToolTip(QStringLiteral("Counter Sale"));
    counter->setText(QStringLiteral("Counter Sale"));
    counter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    counter->setIcon(MaterialIcons::icon(u"point_of_sale", AppTheme::current().colors.onSurface));
    auto* refresh = new QToolButton(bar_);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", AppTheme::current().colors.onSurface));
    bar_->addAction(counter);
    bar_->addAction(refresh);
    root->addWidget(bar_);
    auto* subtitle = label(QStringLiteral("Prepare medicines & billing"), this, QStringLiteral("bodySmall"),
                           AppTheme::current().colors.onSurfaceVariant);
    subtitle->setContentsMargins(20, 0, 20, 6);
    root->addWidget(subtitle);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("dispensaryTabs"));
    tabs_->setDocumentMode(true);
    auto* incoming = new QWidget(tabs_);
    auto* ordersPage = new QWidget(tabs_);
    auto* lookupPage = new QWidget(tabs_);
    buildIncoming(incoming);
    buildOrders(ordersPage);
    buildLookup(lookupPage);
    const QColor iconColor = AppTheme::current().colors.onSurfaceVariant;
    // The first two titles stay empty here because refreshTabs() writes them together with their
    // counts. It addresses the tabs by index, so Incoming must stay at 0 and Orders at 1.
    tabs_->addTab(incoming, MaterialIcons::icon(u"notifications", iconColor, 16), QString());
    tabs_->addTab(ordersPage, MaterialIcons::icon(u"checklist", iconColor, 16), QString());
    tabs_->addTab(lookupPage, MaterialIcons::icon(u"location_on", iconColor, 16), QStringLiteral("Lookup"));
    root->addWidget(tabs_, 1);

    connect(counter, &QToolButton::clicked, this, [this] { fireAndForget(openCounterSale()); });
    connect(refresh, &QToolButton::clicked, this, [this] { reloadAll(); });

    // Draws every tab once from the members as they are before any reply, which also gives the
    // first two tabs their titles.
    refreshIncoming();
    refreshOrders();
    refreshLookup();
    FormKeys::focusOnShow(this, pendingList_);
    FormKeys::tabOrder({tabs_->tabBar(), pendingList_, orderSearch_, orderList_, codeField_, lookupButton_, lookupList_, counter, refresh});
    reloadAll();
}

// Starts both loads without waiting for either, so they overlap and may end in any order. Calling
// it again during a load is allowed: the newer tickets make the older replies count for nothing.
void DispensaryScreen::reloadAll() {
    fireAndForget(loadPending());
    fireAndForget(loadHistory());
}

// The order of the addWidget calls fixes the indices that refreshIncoming() switches between: 0
// busy, 1 empty, 2 the cards, 3 the failure page. A page inserted between them would shift the
// later ones.
void DispensaryScreen::buildIncoming(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    incomingStack_ = new QStackedWidget(page);
    incomingStack_->addWidget(busyPage(incomingStack_));
    incomingStack_->addWidget(emptyPage(QStringLiteral("check_circle"), QStringLiteral("No pending prescriptions"), incomingStack_,
                                        QStringLiteral("pendingEmpty")));
    pendingList_ = new CardListView(incomingStack_);
    pendingList_->setObjectName(QStringLiteral("pendingList"));
    incomingStack_->addWidget(pendingList_);
    const FailurePage pendingFailure = failurePage(incomingStack_, QStringLiteral("pendingFailure"));
    pendingErrorText_ = pendingFailure.text;
    incomingStack_->addWidget(pendingFailure.page);
    connect(pendingFailure.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadPending()); });
    layout->addWidget(incomingStack_);
    // Activating a card bills it, and the card's action button cancels the purchase. Both pass a
    // row that is used as an index into pending_, which works because refreshIncoming() makes one
    // card for each prescription in the same order.
    connect(pendingList_, &CardListView::rowActivated, this, [this](int row) { fireAndForget(openBilling(row)); });
    connect(pendingList_, &CardListView::actionTriggered, this, [this](int row) { fireAndForget(cancelPurchase(row)); });
}

// The stack has the same page order as the incoming tab, and refreshOrders() relies on it. Search
// and sorting work on the orders already loaded and send no request; of the controls built here
// only the retry button does.
void DispensaryScreen::buildOrders(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    orderSearch_ = new QLineEdit(page);
    orderSearch_->setObjectName(QStringLiteral("orderSearch"));
    orderSearch_->setPlaceholderText(QStringLiteral("Search by RX code, invoice or patient..."));
    orderSearch_->setClearButtonEnabled(true);

    layout->addWidget(orderSearch_);
    auto* sortRow = new QHBoxLayout();
    sortRow->addWidget(label(QStringLiteral("Sort: "), page));
    sortGroup_ = new QButtonGroup(page);
    sortGroup_->setExclusive(true);
    const QStringList keys = {QStringLiteral("date"), QStringLiteral("amount")};
    const QStringList names = {QStringLiteral("Date"), QStringLiteral("Amount")};
    for (int i = 0; i < 2; ++i) {
        auto* chip = new QPushButton(names[i], page);
        chip->setObjectName(QStringLiteral("sort_") + keys[i]);
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        chip->setProperty("variant", QStringLiteral("outlined"));
        DispensaryUi::markChosen(chip);
        // The button's id is its position in keys, so a click on the second chip arrives as id 1
        // and selects "amount".
        sortGroup_->addButton(chip, i);
        sortRow->addWidget(chip);
    }
    sortRow->addStretch();
    orderCount_ = label(QString(), page, QStringLiteral("bodySmall"));
    orderCount_->setObjectName(QStringLiteral("orderCount"));
    sortRow->addWidget(orderCount_);
    layout->addLayout(sortRow);
    ordersStack_ = new QStackedWidget(page);
    ordersStack_->addWidget(busyPage(ordersStack_));
    ordersStack_->addWidget(emptyPage(QString(), QStringLiteral("No orders yet"), ordersStack_, QStringLiteral("ordersEmpty")));
    orderList_ = new CardListView(ordersStack_);
    orderList_->setObjectName(QStringLiteral("orderList"));
    ordersStack_->addWidget(orderList_);
    const FailurePage ordersFailure = failurePage(ordersStack_, QStringLiteral("ordersFailure"));
    ordersErrorText_ = ordersFailure.text;
    ordersStack_->addWidget(ordersFailure.page);
    connect(ordersFailure.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadHistory()); });
    layout->addWidget(ordersStack_, 1);

    // Filters again on every change of the text. Outer blanks are removed first, so " RX-12 "
    // searches for "RX-12" and a field holding only blanks counts as no search.
    connect(orderSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
        search_ = text.trimmed();
        refreshOrders();
    });
    connect(sortGroup_, &QButtonGroup::idClicked, this, [this, keys](int id) {
        sortKey_ = keys.value(id, QStringLiteral("date"));
        refreshOrders();
    });
    // The row counts within shown_, not orders_, because filtering and sorting move the orders.
    // The order is passed by value, so a reload that replaces shown_ while the dialog is open
    // cannot change or destroy what the dialog works with.
    connect(orderList_, &CardListView::rowActivated, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(shown_.size())) fireAndForget(showOrderDetail(shown_[static_cast<size_t>(row)]));
    });
}

void DispensaryScreen::buildLookup(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    codeField_ = new QLineEdit(page);
    codeField_->setObjectName(QStringLiteral("lookupCode"));
    codeField_->setPlaceholderText(QStringLiteral("RX-XXXXXX"));
    AccessibleNames::addDecoration(codeField_, MaterialIcons::icon(u"receipt", AppTheme::current().colors.onSurfaceVariant));
    // This only advises input methods such as an on-screen keyboard. Lower-case text can still
    // arrive, and lookup() converts it before sending.
    codeField_->setInputMethodHints(Qt::ImhUppercaseOnly);
    layout->addWidget(codeField_);
    lookupButton_ = new ProgressButton(QStringLiteral("Look Up"), page);
    lookupButton_->setObjectName(QStringLiteral("lookupButton"));
    lookupButton_->setProperty("variant", QStringLiteral("filled"));
    lookupButton_->setMinimumHeight(48);
    layout->addWidget(lookupButton_);
    lookupList_ = new CardListView(page);
    lookupList_->setObjectName(QStringLiteral("lookupLines"));
    layout->addWidget(lookupList_, 1);
    connect(lookupButton_, &QPushButton::clicked, this, [this] { fireAndForget(lookup()); });
    FormKeys::returnRuns(page, lookupButton_, {codeField_});
}

// The counts cover everything loaded, whatever the search leaves: with 40 orders and 3 matches the
// tab still reads "Orders (40)".
void DispensaryScreen::refreshTabs() {
    tabs_->setTabText(0, QStringLiteral("Incoming (%1)").arg(pending_.size()));
    tabs_->setTabText(1, QStringLiteral("Orders (%1)").arg(orders_.size()));
}

// Redraws the queue from pending_ and pendingState_ without asking the server, so code that
// changes either of them has to call it. The loading and failure cases return early and leave the
// cards as they were, hidden behind the other page.
void DispensaryScreen::refreshIncoming() {
    refreshTabs();
    const ListLoadState::View view = pendingState_.view(!pending_.empty());
    if (view == ListLoadState::View::Loading) {
        incomingStack_->setCurrentIndex(0);
        return;
    }
    if (view == ListLoadState::View::Failure) {
        pendingErrorText_->setText(pendingState_.error().value_or(QString()));
        incomingStack_->setCurrentIndex(3);
        return;
    }
    std::vector<CardRow> rows;
    for (const Json& p : pending_) {
        CardRow row;
        row.chip = json::str(p, "prescription_code");
        row.title = json::str(p, "patient_name");
        const QString phone = json::str(p, "patient_phone");
        // Without a number the subtitle stays empty, so the telephone sign never stands alone.
        if (!phone.isEmpty()) row.subtitle = QStringLiteral("📞 ") + phone;
        row.trailing = json::str(p, "date");
        row.body = DispensaryRecords::medicineLines(p);
        row.hint = QStringLiteral("Tap the card to prepare & bill");
        row.action = QStringLiteral("Cancel Buying Medicine");
        rows.push_back(std::move(row));
    }
    // Runs for an empty queue too, so the cards of an earlier load do not stay in the list behind
    // the empty page.
    pendingList_->cards()->setRows(std::move(rows));
    incomingStack_->setCurrentIndex(pending_.empty() ? 1 : 2);
}

std::vector<Json> DispensaryScreen::shownOrders() const { return DispensaryRecords::sortedOrders(orders_, search_, sortKey_); }

// Works out shown_ before looking at the load state, because the count beside the sort chips and
// the handler for an activated row both depend on it. With 40 orders loaded and 3 matching the
// search, the count reads "3 of 40".
void DispensaryScreen::refreshOrders() {
    refreshTabs();
    shown_ = shownOrders();
    orderCount_->setText(QStringLiteral("%1 of %2").arg(shown_.size()).arg(orders_.size()));
    // Asks about the loaded orders and not the shown ones: a search that matches nothing says
    // nothing about whether there are rows from a load.
    const ListLoadState::View view = ordersState_.view(!orders_.empty());
    if (view == ListLoadState::View::Loading) {
        ordersStack_->setCurrentIndex(0);
        return;
    }
    if (view == ListLoadState::View::Failure) {
        ordersErrorText_->setText(ordersState_.error().value_or(QString()));
        ordersStack_->setCurrentIndex(3);
        return;
    }
    std::vector<CardRow> rows;
    for (const Json& o : shown_) {
        // One payment state chooses the amount's colour, the badge and the accent, so the three
        // agree on every card.
        const QString state = DispensaryRecords::paymentState(o);
        CardRow row;
        row.leading = QStringLiteral("₹") + money2(o, "total");
        row.leadingColor = DispensaryUi::paymentColor(state);
        row.badge = DispensaryUi::paymentBadge(state);
        row.accent = row.leadingColor;
        row.trailing = json::str(o, "invoice_number");
        // A counter sale has no prescription code or doctor to show, so its chip and subtitle come
        // from other fields. A sale of three items ends in "3 items • Counter sale", a
        // prescription order with three medicines in "3 meds • Dr. " and the doctor's name.
        if (DispensaryRecords::isCounter(o)) {
            row.chip = json::str(o, "sale_number");
            row.subtitle = QStringLiteral("%1 %2 • %3 items • Counter sale")
                               .arg(json::str(o, "date"), json::str(o, "time"), json::str(o, "item_count"));
        } else {
            row.chip = json::str(o, "prescription_code");
            row.subtitle = QStringLiteral("%1 %2 • %3 meds • Dr. %4")
                               .arg(json::str(o, "date"), json::str(o, "time"), json::str(o, "medicine_count"),
                                    json::str(o, "doctor_name"));
        }
        row.title = json::str(o, "patient_name");
        rows.push_back(std::move(row));
    }
    orderList_->cards()->setRows(std::move(rows));
    ordersStack_->setCurrentIndex(shown_.empty() ? 1 : 2);
}

// Draws the button and the lines from lookupBusy_ and lookupResult_. lookup() calls it twice, once
// with the result cleared as the request starts and once when the request has ended.
void DispensaryScreen::refreshLookup() {
    lookupButton_->setBusy(lookupBusy_);
    std::vector<CardRow> rows;
    for (const Json& line : json::listOfMapsAt(lookupResult_, "lines")) {
        CardRow row;
        // The remedy's name is preferred, and a line without one is titled with its medicine code.
        row.title = json::has(line, "remedy_name") ? json::str(line, "remedy_name") : json::str(line, "medicine_code");
        QStringList parts = {json::str(line, "potency"), json::str(line, "dosage")};
        row.subtitle = parts.join(QStringLiteral(" • "));
        rows.push_back(std::move(row));
    }
    lookupList_->cards()->setRows(std::move(rows));
}

// Refresh, the retry button and a cancelled purchase can each start this while an earlier load
// still waits. The ticket settles which one counts, so a slow old reply cannot replace a newer
// one. The redraw before the wait lets the tab show that a load has begun.
QCoro::Task<void> DispensaryScreen::loadPending() {
    QPointer<DispensaryScreen> self(this);
    const quint64 ticket = pendingState_.begin();
    refreshIncoming();
    auto outcome =
        co_await attempt(DispensaryRepository(services_).pendingPrescriptions(clinicId_));
    // The order of the two tests matters: pendingState_ is a member, so it may be read only once
    // the screen is known to exist.
    if (!self || !pendingState_.isLatest(ticket)) co_return;
    // A reply that arrived but is not a list is handled as a failure. Otherwise it would look like
    // a queue with nothing waiting.
    if (outcome.ok() && outcome.value->isList) {
        pending_ = std::move(outcome.value->maps);
        pendingState_.succeeded(ticket);
    } else {
        const QString reason = QStringLiteral("Could not load the pending prescriptions: ") +
                               (outcome.ok() ? QStringLiteral("the server's reply was not understood.") : errorText(outcome.error));
        // The load state decides whether rows from an earlier load may stay after a failure. They
        // are cleared only when it answers DropRows, and before the redraw, which asks whether
        // there are rows.
        if (pendingState_.failed(ticket, reason) == ListLoadState::Failure::DropRows) pending_.clear();
    }
    refreshIncoming();
}

// Joins two lists requested one after the other, the prescription history and the direct sales. If
// either request fails, the history is requested once more and shown without the sales, and only
// if that fails too does the whole load count as failed. The error text then comes from this last
// request.
QCoro::Task<void> DispensaryScreen::loadHistory() {
    QPointer<DispensaryScreen> self(this);
    const quint64 ticket = ordersState_.begin();
    refreshOrders();
    DispensaryRepository repository(services_);
    std::optional<std::vector<Json>> merged;
    QString lastError;
    auto first = co_await attempt(repository.prescriptionHistory(clinicId_));
    if (!self) co_return;
    if (first.ok()) {
        auto second = co_await attempt(repository.directSalesList(clinicId_));
        if (!self) co_return;
        if (second.ok()) merged = DispensaryRecords::mergeOrders(first.value->maps, second.value->maps);
    }
    if (!merged) {
        // The prescriptions alone rather than nothing.
        auto again = co_await attempt(repository.prescriptionHistory(clinicId_));
        if (!self) co_return;
        if (again.ok()) merged = DispensaryRecords::mergeOrders(again.value->maps, {});
        else lastError = errorText(again.error);
    }
    // Tested once, after the last request: an outdated load runs to its end but leaves the rows,
    // the load state and the page to the newer one.
    if (!ordersState_.isLatest(ticket)) co_return;
    if (merged) {
        orders_ = std::move(*merged);
        ordersState_.succeeded(ticket);
    } else if (ordersState_.failed(ticket, QStringLiteral("Could not load the orders: ") + lastError) ==
               ListLoadState::Failure::DropRows) {
        orders_.clear();
    }
    refreshOrders();
}

// Takes a finished prescription off the screen at once, without waiting for a reload. An empty id
// names no prescription, so it removes nothing, and an id that a reload has already taken away
// does no harm.
void DispensaryScreen::dropFromQueue(const QString& prescriptionId) {
    if (prescriptionId.isEmpty()) return;
    std::erase_if(pending_, [&](const Json& p) { return json::text(json::at(p, "id")) == prescriptionId; });
    refreshIncoming();
}

QCoro::Task<void> DispensaryScreen::openBilling(int row) {
    if (row < 0 || row >= static_cast<int>(pending_.size())) co_return;
    QPointer<DispensaryScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    // Read before the billing screen opens, because a reload in the meantime can replace pending_
    // and the same row would then mean another prescription.
    const QString billedId = json::text(json::at(pending_[static_cast<size_t>(row)], "id"));
    // The callback keeps a QPointer and a copy of the id, not a reference to the row, because it
    // runs long after this point and possibly after the screen has gone. The card is dropped
    // before the reload starts, so it is already off the queue while the reply is on its way.
    auto onDone = [self, billedId] {
        if (!self) return;
        // The bill is saved: the prescription waits no more, and the order history has changed.
        self->dropFromQueue(billedId);
        self->ordersState_.invalidate();
        self->reloadAll();
        if (Navigator* nav = Navigator::of(self)) nav->pop();
    };
    co_await navigator->push(new PosBillingScreen(services_, clinicId_, pending_[static_cast<size_t>(row)], onDone),
                             QStringLiteral("pos-billing"));
}

QCoro::Task<void> DispensaryScreen::openCounterSale() {
    Navigator* navigator = Navigator::of(this);
    // Without a navigator there is nowhere to push the sale screen, so the button does nothing.
    if (!navigator) co_return;
    co_await navigator->push(new DirectSaleScreen(services_, clinicId_), QStringLiteral("counter-sale"));
}

// Asks the user, cancels on the server, and only then changes what is on screen. If the server
// refuses, the exception skips the local steps, so the card stays in the queue and the message
// gives the reason.
QCoro::Task<void> DispensaryScreen::cancelPurchase(int row) {
    if (row < 0 || row >= static_cast<int>(pending_.size())) co_return;
    QPointer<DispensaryScreen> self(this);
    // Has to be a copy: pending_ can be replaced while the question is open or the request runs,
    // and a reference into it would then dangle.
    const Json record = pending_[static_cast<size_t>(row)];
    const QString name = json::has(record, "patient_name") ? json::str(record, "patient_name") : QStringLiteral("this patient");
    const int answer = co_await showAlert(
        this, QStringLiteral("Cancel medicine purchase?"),
        QStringLiteral("Cancel medicine purchase for %1?\n\nNo bill will be created and no stock will be deducted. The patient "
                       "will be marked done in today's queue.")
            .arg(name),
        {{QStringLiteral("Keep Order")}, {QStringLiteral("Cancel Medicine Purchase"), true}});
    // The answer is the button's position in the list above, 0 for keeping the order and 1 for
    // cancelling it. Anything but 1 leaves the order alone.
    if (!self || answer != 1) co_return;
    try {
        co_await DispensaryRepository(services_).cancelDispensary(clinicId_, json::str(record, "id"));
        if (!self) co_return;
        // The reload below would remove the card as well, but dropping it now means it cannot be
        // opened for billing while the reply is awaited.
        dropFromQueue(json::text(json::at(record, "id")));
        // The cancellation makes the loaded history outdated, so it is marked before either reload
        // begins.
        ordersState_.invalidate();
        co_await loadPending();
        if (!self) co_return;
        co_await loadHistory();
        if (!self) co_return;
        DispensaryUi::showSuccess(this, QStringLiteral("Medicine purchase cancelled. Patient marked done in the queue."));
    } catch (...) {
        if (self) MessageBar::showError(this, QStringLiteral("Could not cancel medicine purchase: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> DispensaryScreen::lookup() {
    // Blanks are trimmed and letters raised, so " rx-12ab " is sent as "RX-12AB". The test below
    // ends the call for an empty code or a look-up still running; with one request at a time, no
    // ticket is needed here.
    const QString code = codeField_->text().trimmed().toUpper();
    if (code.isEmpty() || lookupBusy_) co_return;
    QPointer<DispensaryScreen> self(this);
    lookupBusy_ = true;
    // Cleared before the wait, so the lines of the previous prescription do not stand under the
    // new code.
    lookupResult_ = Json();
    refreshLookup();
    StaffRepository repo(services_);
    auto outcome = co_await attempt(repo.lookupPrescriptionCode(clinicId_, code));
    if (!self) co_return;
    if (outcome.ok() && outcome.value->is_object()) lookupResult_ = *outcome.value;
    // Reached after a failure too, because attempt() returns the error as part of its outcome. If
    // the flag stayed set, the test at the top would turn away every later look-up.
    lookupBusy_ = false;
    refreshLookup();
    // Puts the cursor back in the field, ready for the next code.
    FormKeys::focusNow(codeField_);
}

// Shows one order and acts on the button that closed the dialog. Printing and payment start only
// after the dialog has ended, so the payment dialog does not open on top of it. The order is the
// coroutine's own copy and stays valid through all these waits.
QCoro::Task<void> DispensaryScreen::showOrderDetail(Json order) {
    QPointer<DispensaryScreen> self(this);
    const bool counter = DispensaryRecords::isCounter(order);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("orderDetail"));
    dialog->setWindowTitle(counter ? json::str(order, "sale_number", QStringLiteral("Counter sale")) : json::str(order, "prescription_code"));
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QFormLayout();
    // Stays null for counter sales and for paid orders, which get no such button; the connection
    // further down is made only if it was created.
    QPushButton* markPaid = nullptr;
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    auto* print = buttons->addButton(QStringLiteral("Print Bill"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("printBillButton"));
    print->setDefault(true);
    if (counter) {
        auto* title = label(json::str(order, "sale_number", QStringLiteral("Counter sale")) + QStringLiteral("  ") +
                                json::str(order, "customer_name", QStringLiteral("Customer")),
                            dialog, QStringLiteral("titleMedium"), AppTheme::current().colors.primary);
        layout->addWidget(title);
        layout->addWidget(label(json::str(order, "date") + QLatin1Char(' ') + json::str(order, "time"), dialog));
        for (const Json& item : json::listOfMapsAt(order, "items")) {
            grid->addRow(label(json::str(item, "description", QStringLiteral("Item")), dialog),
                         label(QStringLiteral("₹") + money2(item, "unit_price"), dialog));
        }
        grid->addRow(label(QStringLiteral("TOTAL"), dialog, QStringLiteral("titleMedium")),
                     label(QStringLiteral("₹") + money2(order, "total"), dialog, QStringLiteral("titleMedium")));
        layout->addLayout(grid);
    } else {
        layout->addWidget(label(json::str(order, "prescription_code") + QStringLiteral("  ") + json::str(order, "patient_name"),
                                dialog, QStringLiteral("titleMedium"), AppTheme::current().colors.primary));
        grid->addRow(label(QStringLiteral("Invoice"), dialog), label(json::str(order, "invoice_number", QStringLiteral("—")), dialog));
        grid->addRow(label(QStringLiteral("Date"), dialog), label(json::str(order, "date") + QLatin1Char(' ') + json::str(order, "time"), dialog));
        grid->addRow(label(QStringLiteral("Doctor"), dialog), label(QStringLiteral("Dr. ") + json::str(order, "doctor_name"), dialog));
        grid->addRow(label(QStringLiteral("Medicines"), dialog), label(json::str(order, "medicine_count") + QStringLiteral(" items"), dialog));
        // An order without a telephone number gets no row at all, not one with an empty value.
        if (!json::str(order, "patient_phone").isEmpty())
            grid->addRow(label(QStringLiteral("Phone"), dialog), label(json::str(order, "patient_phone"), dialog));
        grid->addRow(label(QStringLiteral("Consultation"), dialog), label(QStringLiteral("Rs.") + money2(order, "consultation_fee"), dialog));
        grid->addRow(label(QStringLiteral("Medicine"), dialog), label(QStringLiteral("Rs.") + money2(order, "medicine_charges"), dialog));
        grid->addRow(label(QStringLiteral("TOTAL"), dialog, QStringLiteral("titleLarge")),
                     label(QStringLiteral("Rs.") + money2(order, "total"), dialog, QStringLiteral("titleLarge")));
        layout->addLayout(grid);
        const bool paid = json::isTrue(order, "paid");
        QString badge = paid ? QStringLiteral("PAID") : QStringLiteral("DUE");
        const QString mode = json::str(order, "payment_mode");
        // The mode is added whether or not the order is paid, so an unpaid order with the mode
        // "upi" reads "DUE via UPI".
        if (!mode.isEmpty()) badge += QStringLiteral(" via ") + mode.toUpper();
        auto* badgeLabel = label(badge, dialog, QStringLiteral("labelLarge"), paid ? DispensaryUi::green() : DispensaryUi::orange());
        badgeLabel->setObjectName(QStringLiteral("paymentBadge"));
        layout->addWidget(badgeLabel);
        if (!paid) {
            markPaid = buttons->addButton(QStringLiteral("Mark Paid / Partial"), QDialogButtonBox::ActionRole);
            markPaid->setObjectName(QStringLiteral("markPaidButton"));
        }
    }
    layout->addWidget(buttons);
    // kClose has the value of QDialog::Rejected, 0, so leaving with Escape counts as Close. The
    // other codes must differ from it and from each other, since the code after the wait tells the
    // buttons apart by them alone.
    enum { kClose = 0, kPrint = 1, kMark = 2 };
    connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->done(kClose); });
    connect(print, &QPushButton::clicked, dialog, [dialog] { dialog->done(kPrint); });
    // A button with the action role makes the box emit neither accepted nor rejected, so it needs
    // a connection of its own to end the dialog.
    if (markPaid) connect(markPaid, &QPushButton::clicked, dialog, [dialog] { dialog->done(kMark); });
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    if (!self) co_return;
    if (result == kPrint) co_await printOrderBill(order);
    if (result == kMark) co_await markPayment(order);
}

// Counter sales and prescription bills have separate PDF paths, so the id has to go to the helper
// for its own kind. The file name follows the same choice: sale number "S-7" gives "Sale_S-7.pdf",
// and prescription code "RX-12" gives "Bill_RX-12.pdf".
QCoro::Task<void> DispensaryScreen::printOrderBill(Json order) {
    QPointer<DispensaryScreen> self(this);
    QString path;
    QString fileName;
    try {
        if (DispensaryRecords::isCounter(order)) {
            path = DispensaryRepository::salePdfPath(clinicId_, json::str(order, "id"));
            fileName = QStringLiteral("Sale_") + json::str(order, "sale_number") + QStringLiteral(".pdf");
        } else {
            path = DispensaryRepository::billPdfPath(clinicId_, json::str(order, "id"));
            fileName = QStringLiteral("Bill_") + json::str(order, "prescription_code") + QStringLiteral(".pdf");
        }
        co_await DispensaryUi::fetchPdf(services_, this, path, fileName);
    } catch (...) {
        if (self) MessageBar::showError(this, QStringLiteral("PDF error: ") + errorText(std::current_exception()));
    }
}

// Asks for the amount and mode, sends them, and reloads the history so that the cards show the new
// state. Cancelling the dialog sends nothing.
QCoro::Task<void> DispensaryScreen::markPayment(Json order) {
    QPointer<DispensaryScreen> self(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("paymentDialog"));
    dialog->setWindowTitle(QStringLiteral("Update payment"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(QStringLiteral("Update payment"), dialog, QStringLiteral("titleMedium")));
    layout->addWidget(label(QStringLiteral("Total: ₹") + money2(order, "total"), dialog));
    layout->addWidget(label(QStringLiteral("Amount paid"), dialog, QStringLiteral("labelLarge")));
    auto* amount = DispensaryUi::priceEdit(dialog, QStringLiteral("amountPaid"));
    // Starts with the amount already recorded, not with what is still owed: for a total of 250
    // with 100 paid, the field begins at 100.
    amount->setText(money2(order, "amount_paid"));
    layout->addWidget(amount);
    auto* error = label(QString(), dialog, QStringLiteral("bodySmall"), AppTheme::current().colors.error);
    error->setObjectName(QStringLiteral("amountError"));
    error->hide();
    layout->addWidget(error);
    layout->addWidget(label(QStringLiteral("Payment mode"), dialog, QStringLiteral("labelLarge")));
    auto* mode = new QComboBox(dialog);
    mode->setObjectName(QStringLiteral("paymentMode"));
    const QStringList values = {QStringLiteral("cash"), QStringLiteral("upi"), QStringLiteral("card"), QStringLiteral("online")};
    const QStringList labels = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"), QStringLiteral("Online")};
    // The label is what the user sees and the item's data is what goes to the server, so both
    // lists must keep the same order and length.
    for (int i = 0; i < values.size(); ++i) mode->addItem(labels[i], values[i]);
    const QString current = json::str(order, "payment_mode");
    // A missing mode is taken as cash. An unknown one makes indexOf return -1, which the maximum
    // lifts to 0, again Cash; "upi" is found at 1.
    mode->setCurrentIndex(std::max(0, static_cast<int>(values.indexOf(current.isEmpty() ? QStringLiteral("cash") : current))));
    layout->addWidget(mode);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("savePaymentButton"));
    save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A recorded payment is never overwritten by an empty or unreadable amount.
    connect(save, &QPushButton::clicked, dialog, [dialog, amount, error] {
        // This handler is the only way to accept the dialog, as the box's accepted signal is not
        // connected. Unreadable text therefore keeps the dialog open, shows the hint and returns
        // the cursor to the amount.
        const auto value = Money::parseDecimal(amount->text());
        if (!value) {
            error->setText(QStringLiteral("Enter the amount paid, for example 250.00."));
            error->show();
            FormKeys::focusNow(amount);
            return;
        }
        dialog->accept();
    });
    FormKeys::tabOrder({amount, mode, save});
    FormKeys::focusNow(amount);
    const int result = co_await openDialog(dialog);
    const std::optional<double> paid = dialog ? Money::parseDecimal(amount->text()) : std::nullopt;
    const QString chosen = dialog ? mode->currentData().toString() : QString();
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !paid) co_return;
    try {
        co_await DispensaryRepository(services_).recordPayment(clinicId_, json::str(order, "id"), *paid,
                                                                chosen.isEmpty() ? QStringLiteral("cash") : chosen);
        if (!self) co_return;
        // The order on show still has its old payment; a failed reload must not keep it.
        ordersState_.invalidate();
        // Waits for the reload so that the message below does not appear beside the old payment.
        // loadHistory() reports its own failed requests on the orders tab, which leaves the error
        // message below for a payment that could not be recorded.
        co_await loadHistory();
        if (!self) co_return;
        DispensaryUi::showSuccess(this, QStringLiteral("Payment updated."));
    } catch (...) {
        if (self) MessageBar::showError(this, QStringLiteral("Could not update payment: ") + errorText(std::current_exception()));
    }
}
