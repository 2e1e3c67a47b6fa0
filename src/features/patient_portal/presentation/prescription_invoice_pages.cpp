/*
 * Builds the patient's prescription and invoice lists on one shared card panel. The panel follows
 * a PortalListState: a load changes that state, its changed signal picks the page to show, and the
 * model turns each record into a card through the page's static card function. A button press on a
 * card comes back as a row and a key, from which the page fetches the record and starts a
 * coroutine that pays for it or opens its PDF. These coroutines can outlast the widget that
 * started them, so they hold a QPointer to it and test that after each wait before touching the
 * page.
 */
#include "features/patient_portal/presentation/prescription_invoice_pages.h"

#include "core/utils/money.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/theme/app_theme.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/delivery/medicine_delivery.h"
#include "features/patient_portal/presentation/portal_loaders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {


QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text makes any markup in a caller's text show as characters instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

ProtectedFileOpener openerOf(ServiceRegistry& s) {
    return ProtectedFileOpener(s);
}

// A link without a scheme is a path on the API host, which always starts at its root.
QString rooted(const QString& link) {
    // Surrounding spaces are cut first, since they would hide the scheme or the slash from the
    // tests below. For example, " files/rx.pdf" becomes "/files/rx.pdf", while "/files/rx.pdf" is
    // returned as it is.
    const QString t = link.trimmed();
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")) || t.startsWith(QLatin1Char('/'))) return t;
    return QLatin1Char('/') + t;
}

}  // namespace

// The panel starts no load of its own: it shows the list's present state and then follows its
// changes. The list is held by plain pointer, so it must outlive any call to refresh() or
// showState().
PortalCardListPanel::PortalCardListPanel(PortalListState* list, PortalCardModel::CardOf cardOf, Empty empty, QWidget* parent)
    : QWidget(parent), list_(list) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    refresh_->setObjectName(QStringLiteral("portalListRefresh"));
    refresh_->setToolTip(QStringLiteral("Refresh (F5)"));
    bar->addWidget(refresh_);
    layout->addLayout(bar);
    connect(refresh_, &QPushButton::clicked, this, &PortalCardListPanel::refresh);
    FormKeys::reloadOn(this, [this] { refresh(); });

    // showState() selects pages by number, so the order of the addWidget calls is fixed: 0
    // loading, 1 empty, 2 failure, 3 cards. A page inserted between them would shift the numbers
    // used there.
    stack_ = new QStackedWidget(this);
    stack_->addWidget(centred(QStringLiteral("Loading…"), stack_));
    auto* emptyPage = new QWidget(stack_);
    emptyPage->setObjectName(QStringLiteral("portalListEmpty"));
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch(1);
    auto* symbol = centred(QString(), emptyPage);
    MaterialIcons::setOn(symbol, empty.symbol, AppTheme::current().colors.outline, 52);
    emptyLayout->addWidget(symbol);
    auto* title = centred(empty.title, emptyPage);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    emptyLayout->addWidget(title);
    emptyLayout->addWidget(centred(empty.message, emptyPage));
    // With a stretch of 1 above and 2 below, the message sits higher than the middle: 300 spare
    // pixels split into 100 above and 200 below.
    emptyLayout->addStretch(2);
    stack_->addWidget(emptyPage);
    FailurePage failure = failurePage(stack_, QStringLiteral("portalListFailure"));
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, &PortalCardListPanel::refresh);
    stack_->addWidget(failure.page);
    model_ = new PortalCardModel(std::move(cardOf), this);
    view_ = new PortalCardView(model_, stack_);
    stack_->addWidget(view_);
    layout->addWidget(stack_, 1);

    connect(list_, &Observable::changed, this, &PortalCardListPanel::showState);
    // The list may have loaded before this panel existed, and no signal would come for that, so
    // the state is read once here.
    showState();
}

// Returns at once; the outcome arrives through the list's changed signal, which runs showState().
void PortalCardListPanel::refresh() { fireAndForget(list_->load()); }

// The order of the tests is the rule here. Loaded comes first, so once there are records a reload
// that is running or has failed leaves them in view; the loading and failure pages appear only
// while nothing has loaded.
void PortalCardListPanel::showState() {
    // Disabled during a load so that a second click on the button cannot start another one.
    refresh_->setEnabled(!list_->loading());
    if (list_->loaded()) {
        model_->setRecords(list_->items());
        stack_->setCurrentIndex(list_->items().empty() ? 1 : 3);
    } else if (list_->loading()) {
        stack_->setCurrentIndex(0);
    } else if (!list_->error().isEmpty()) {
        failureText_->setText(list_->error());
        stack_->setCurrentIndex(2);
    } else {
        // Not loaded, not loading and no error, as before a first load: the empty page stands in.
        stack_->setCurrentIndex(1);
    }
}

OnlinePrescriptionsPage::OnlinePrescriptionsPage(ServiceRegistry& services, PortalLoaders& loaders, QWidget* parent)
    : PortalPlaceholderPage(QStringLiteral("Prescriptions"), parent), services_(services), list_(loaders.prescriptions) {
    setObjectName(QStringLiteral("onlinePrescriptionsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new PortalCardListPanel(list_, &OnlinePrescriptionsPage::card,
                                     {QStringLiteral("description"), QStringLiteral("No online prescriptions yet"),
                                      QStringLiteral("Prescriptions sent after your online consultation will appear here.")},
                                     this);
    panel_->view()->setAccessibleName(QStringLiteral("Online prescriptions"));
    layout->addWidget(panel_);
    connect(panel_->view(), &PortalCardView::action, this, [this](int row, const QString& action) {
        // The record is copied out of the model, because a reload may replace the model's rows
        // while the coroutine below is still waiting.
        const Json record = panel_->model()->record(row);
        // The keys are the ones card() gives its buttons. Every key other than "pay" ends in
        // open(), so a new button with another purpose needs its own branch here.
        if (action == QLatin1String("pay")) fireAndForget(payForPrescription(record));
        else fireAndForget(open(record, action == QLatin1String("download")));
    });
}

void OnlinePrescriptionsPage::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

// Builds the card from the record plus one outside fact, whether a checkout is running for it.
// That is why payForPrescription() has to refresh the cards when a checkout starts or ends,
// although the record itself has not changed.
PortalCard OnlinePrescriptionsPage::card(const Json& rx) {
    PortalCard c;
    c.icon = QStringLiteral("description");
    c.title = MedicineDelivery::doctorName(json::at(rx, "doctor_name"));
    c.lines << json::str(rx, "stream", QStringLiteral("homeopathy")) + QStringLiteral(" • ") + json::str(rx, "qualification");
    c.lines << json::str(rx, "date") + QStringLiteral(" • ") + json::str(rx, "time");
    // Without a document link the card gets neither button.
    if (!json::str(rx, "pdf_url").isEmpty()) {
        c.topButtons.push_back({QStringLiteral("view"), QStringLiteral("View Prescription"), true, QStringLiteral("visibility")});
        c.topButtons.push_back({QStringLiteral("download"), QStringLiteral("Download PDF"), true, QStringLiteral("download")});
    }
    const QString mode = MedicineDelivery::purchaseMode(rx);
    const bool paid = json::str(rx, "payment_status") == QLatin1String("paid");
    const double total = json::number(rx, "total_payable");
    if (mode == QLatin1String("offline")) c.chips << QStringLiteral("Purchase from offline store");
    // From here on everything concerns delivery. Any mode but "ship" ends with the card built so
    // far, without a payment panel or a pay button.
    if (mode != QLatin1String("ship")) return c;
    // A shipped prescription is in one of three states: paid; unpaid with a total above zero,
    // which can be paid now; or unpaid without such a total, which is still being priced.
    c.chips << (paid ? QStringLiteral("Medicines Paid · Preparing") : QStringLiteral("Velmora Delivery"));
    if (paid) {
        PortalCard::Panel panel{QColor(QStringLiteral("#e8f5e9")),
                                {QStringLiteral("Payment Received (") + Money::textFromRupees(total) + QLatin1Char(')'),
                                 QStringLiteral("Dispensary is preparing your customized medicated globules for shipment.")},
                                QStringLiteral("check_circle")};
        const QString carrier = json::str(rx, "carrier_name");
        // The shipping line needs a carrier. With a carrier but no tracking number it ends in
        // "Tracking: In transit".
        if (!carrier.isEmpty()) {
            const QString tracking = json::str(rx, "tracking_number");
            panel.lines << QStringLiteral("🚚 Shipped via ") + carrier + QStringLiteral(" · Tracking: ") +
                               (tracking.isEmpty() ? QStringLiteral("In transit") : tracking);
        }
        // Assigned last because this copies the panel; lines added to the local one afterwards
        // would not reach the card.
        c.panel = panel;
    } else if (total > 0) {
        c.panel = PortalCard::Panel{QColor(QStringLiteral("#e0f2f1")),
                                    {QStringLiteral("Medicine Dispensing & Delivery    ") + Money::textFromRupees(total),
                                     QStringLiteral("Prepared with medicated sucrose globules in sealed vials. Strict prepaid only (no COD).")}};
        // The third value enables the button. It is false while a checkout for this id runs, so
        // the same prescription cannot be paid for twice at once from here.
        c.wideButtons.push_back({QStringLiteral("pay"), QStringLiteral("Pay Now · ") + Money::textFromRupees(total),
                                 !MedicineCheckout::isRunning(json::str(rx, "id")), QStringLiteral("payment")});
    } else {
        c.panel = PortalCard::Panel{QColor(QStringLiteral("#fff8e1")),
                                    {QStringLiteral("Pharmacy is reviewing prescription to calculate globule dispensing & delivery fee...")},
                                    QStringLiteral("hourglass_empty")};
    }
    return c;
}

// The prescription is taken by value so that the coroutine owns it across the wait.
QCoro::Task<void> OnlinePrescriptionsPage::payForPrescription(Json prescription) {
    QPointer<OnlinePrescriptionsPage> self(this);
    const QString id = json::str(prescription, "id");
    // A QCoro task starts running when it is called, not when it is awaited. Keeping it in a
    // variable leaves room to redraw the cards between the start and the wait.
    auto task = MedicineCheckout::run(QPointer<QWidget>(this), services_, id, json::number(prescription, "total_payable"),
                                      QStringLiteral("Prescriptions"));
    // The run has taken the prescription: its pay button stays disabled until the checkout ends.
    panel_->model()->refreshCards();
    const MedicineCheckout::Result result = co_await std::move(task);
    // The page may have been destroyed during the checkout, so this test must come before any use
    // of a member.
    if (!self) co_return;
    // The checkout has ended, so card() now finds it no longer running and can enable the pay
    // button again.
    panel_->model()->refreshCards();
    // Results other than Failed and Paid end without a message. Both messages are skipped when the
    // patient has moved to another page meanwhile.
    if (result.kind == MedicineCheckout::Result::Kind::Failed) {
        if (isVisible()) MessageBar::showError(this, QStringLiteral("Could not start payment: ") + result.error);
    } else if (result.kind == MedicineCheckout::Result::Kind::Paid) {
        MessageOptions teal;
        teal.background = QColor(QStringLiteral("#00796b"));
        if (isVisible())
            MessageBar::show(this, QStringLiteral("Payment confirmed! The pharmacy will prepare your medicated globules and ship your order."), teal);
        // The list reloads with every page that shows the prescription (MedicineCheckout::events).
    }
}

QCoro::Task<void> OnlinePrescriptionsPage::open(Json prescription, bool save) {
    QPointer<OnlinePrescriptionsPage> self(this);
    ProtectedFileOpener opener = openerOf(services_);
    const QString id = json::str(prescription, "id");
    // Saving and viewing use different links but the same file name: id "42" gives "Rx_42.pdf".
    auto outcome = co_await attempt(save ? opener.download(this, rooted(MedicineDelivery::prescriptionDownloadLink(prescription)),
                                                           QStringLiteral("Rx_") + id + QStringLiteral(".pdf"))
                                         : opener.view(this, rooted(json::str(prescription, "pdf_url")),
                                                       QStringLiteral("Rx_") + id + QStringLiteral(".pdf")));
    // self is tested first, since `this` may be gone by now and could not carry the message.
    if (self && outcome.error) MessageBar::showError(this, QStringLiteral("Could not open prescription: ") + errorText(outcome.error));
}

InvoicesPage::InvoicesPage(ServiceRegistry& services, PortalLoaders& loaders, QWidget* parent)
    : PortalActivePage(QStringLiteral("Invoices"), parent), services_(services) {
    setObjectName(QStringLiteral("invoicesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new PortalCardListPanel(loaders.invoices, &InvoicesPage::card,
                                     {QStringLiteral("receipt_long"), QStringLiteral("No invoices yet"),
                                      QStringLiteral("Paid consultation invoices will appear here.")},
                                     this);
    panel_->view()->setAccessibleName(QStringLiteral("Invoices"));
    layout->addWidget(panel_);
    // The key is ignored because card() gives an invoice a single button, "open".
    connect(panel_->view(), &PortalCardView::action, this, [this](int row, const QString&) {
        fireAndForget(open(json::str(panel_->model()->record(row), "pdf_url")));
    });
    PortalListState* invoices = loaders.invoices;
    // The list is the connection's context object, so Qt drops the connection when either the page
    // or the list is destroyed and the captured pointer is not used after that.
    connect(this, &PortalActivePage::activated, invoices, [invoices] { fireAndForget(invoices->load()); });
}

void InvoicesPage::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

PortalCard InvoicesPage::card(const Json& invoice) {
    PortalCard c;
    c.icon = QStringLiteral("receipt_long");
    c.title = QStringLiteral("Consultation invoice • ") + json::str(invoice, "date");
    c.lines << MedicineDelivery::doctorName(json::at(invoice, "doctor_name"));
    // The status is shown in capitals, so "paid" reads "Payment: PAID".
    c.lines << QStringLiteral("Payment: ") + json::str(invoice, "payment_status").toUpper();
    c.amount = Money::textFromRupees(json::number(invoice, "amount"));
    if (!json::str(invoice, "pdf_url").isEmpty()) c.topButtons.push_back({QStringLiteral("open"), QStringLiteral("Open PDF")});
    return c;
}

// The link is a copy held by the coroutine, so it stays valid if the list reloads while the file
// is being fetched.
QCoro::Task<void> InvoicesPage::open(QString link) {
    QPointer<InvoicesPage> self(this);
    ProtectedFileOpener opener = openerOf(services_);
    auto outcome = co_await attempt(opener.view(this, MedicineDelivery::withDownload(link), QStringLiteral("Invoice.pdf")));
    if (self && outcome.error) MessageBar::showError(this, QStringLiteral("Could not open invoice: ") + errorText(outcome.error));
}
