/*
 * Collects a delivery address for a prescription and carries the payment through to its outcome.
 * MedicineCheckout::run drives the flow: it loads the saved addresses, awaits
 * DeliveryPaymentSheet::ask, posts the chosen address to start a checkout, then hands the
 * resulting session to the runner. Inside the sheet, select() keeps the radio buttons, the typed
 * form and the error text in step, while choice() reads them back for both the check in proceed()
 * and the final answer. A process-wide set of prescription ids blocks a second run for the same
 * prescription, and a successful payment is announced through the shared Events object.
 */
#include "features/patient_portal/delivery/delivery_payment_sheet.h"

#include "core/widgets/form_keys.h"
#include "core/utils/money.h"
#include "core/api/api_errors.h"
#include "core/app/service_registry.h"
#include "core/app/async.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/secure_checkout_dialog.h"

#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/delivery/delivery_sheet_parts.h"
#include "features/patient_portal/delivery/medicine_delivery.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The format is fixed to plain text because QLabel otherwise guesses, and an address containing
// something like <b> would be rendered as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Builds the whole sheet and ends by applying the initial selection. total is only displayed, in
// the total box and on the pay button; it is not stored, and the checkout request in run() does
// not carry it.
DeliveryPaymentSheet::DeliveryPaymentSheet(double total, std::vector<Json> addresses, QWidget* parent)
    : QWidget(parent), addresses_(std::move(addresses)) {
    setObjectName(QStringLiteral("deliveryPaymentSheet"));
    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* icon = MaterialIcons::label(u"local_shipping", QColor(0xFF00796B), 24, this);
    auto* title = plainLabel(QStringLiteral("Delivery & Payment"), this);
    QFont bold = title->font();
    bold.setBold(true);
    // A 10 point title becomes 12 point; the payable amount below reuses this same font.
    MedicineDelivery::scaleFont(bold, 1.2);
    title->setFont(bold);
    // Closing with false is what ask() reads as no answer, in contrast to the true that proceed()
    // sends.
    QToolButton* close = DeliverySheetParts::closeButton(this, false);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    outer->addLayout(header);

    QVBoxLayout* layout = DeliverySheetParts::scrollingBody(this, outer);
    // Widgets meant to scroll take body as their parent; the header and the pay button belong to
    // the sheet itself and stay in place.
    QWidget* body = layout->parentWidget();

    auto* totalBox = new QFrame(body);
    totalBox->setObjectName(QStringLiteral("deliveryTotalBox"));
    totalBox->setStyleSheet(QStringLiteral("#deliveryTotalBox { background: #e6f4f1; border-radius: 8px; }"));
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->addWidget(plainLabel(QStringLiteral("Payable Total (Medicines + Courier):"), totalBox), 1);
    auto* amount = plainLabel(Money::textFromRupees(total), totalBox);
    amount->setFont(bold);
    totalRow->addWidget(amount);
    layout->addWidget(totalBox);

    auto* heading = plainLabel(QStringLiteral("Select Delivery Address"), body);
    QFont semi = heading->font();
    semi.setBold(true);
    heading->setFont(semi);
    layout->addWidget(heading);

    // Created even without saved addresses, since select() and firstFocus() walk its buttons
    // unconditionally. The group is exclusive by default, so checking one radio clears the others.
    choices_ = new QButtonGroup(this);
    if (!addresses_.empty()) {
        for (const Json& address : addresses_) {
            const QString value = json::str(address, "id");
            auto* radio = new QRadioButton(MedicineDelivery::addressTitle(address), body);
            // The property ties the radio to its address: select() compares it with the selection,
            // and a click passes it back.
            radio->setProperty("value", value);
            // The address line is a separate label, so the radio repeats it for screen readers.
            radio->setAccessibleDescription(MedicineDelivery::addressLine(address));
            choices_->addButton(radio);
            layout->addWidget(radio);
            auto* line = plainLabel(MedicineDelivery::addressLine(address), body);
            line->setContentsMargins(24, 0, 0, 4);
            line->setStyleSheet(QStringLiteral("color: #5f6b7a;"));
            layout->addWidget(line);
        }
        auto* other = new QRadioButton(QStringLiteral("Enter a different delivery address"), body);
        other->setProperty("value", QStringLiteral("new"));
        choices_->addButton(other);
        layout->addWidget(other);
        // buttonClicked fires for the user's clicks but not for setChecked(), so select() can
        // check a radio without calling itself again.
        connect(choices_, &QButtonGroup::buttonClicked, this,
                [this](QAbstractButton* button) { select(button->property("value").toString()); });
    }

    form_ = new QWidget(body);
    auto* form = new QFormLayout(form_);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    name_ = new QLineEdit(form_);
    phone_ = new QLineEdit(form_);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    street_ = new QPlainTextEdit(form_);
    // Tab moves on to the pincode instead of typing a tab character.
    street_->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels; a line spacing of 18 gives a height of 52.
    street_->setFixedHeight(street_->fontMetrics().lineSpacing() * 2 + 16);
    street_->installEventFilter(this);
    pincode_ = new QLineEdit(form_);
    pincode_->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(QStringLiteral("Recipient Full Name *"), name_);
    form->addRow(QStringLiteral("Contact Mobile Number *"), phone_);
    form->addRow(QStringLiteral("Full Street Address (Flat, Building, Area, City, State) *"), street_);
    form->addRow(QStringLiteral("6-digit Pincode *"), pincode_);
    name_->setAccessibleName(QStringLiteral("Recipient Full Name"));
    phone_->setAccessibleName(QStringLiteral("Contact Mobile Number"));
    street_->setAccessibleName(QStringLiteral("Full Street Address"));
    pincode_->setAccessibleName(QStringLiteral("6-digit Pincode"));
    for (QLineEdit* field : {name_, phone_, pincode_}) connect(field, &QLineEdit::returnPressed, this, &DeliveryPaymentSheet::proceed);
    // The message leaves as soon as it no longer holds.
    const auto recheck = [this] {
        if (error_->isVisible() && choice().complete()) error_->hide();
    };
    // recheck uses error_, which is created only further down; this holds because nothing edits
    // the fields until the constructor is done.
    for (QLineEdit* field : {name_, phone_, pincode_}) connect(field, &QLineEdit::textChanged, this, recheck);
    connect(street_, &QPlainTextEdit::textChanged, this, recheck);
    layout->addWidget(form_);

    error_ = plainLabel(QString(), body);
    error_->setObjectName(QStringLiteral("deliveryAddressError"));
    error_->setStyleSheet(QStringLiteral("color: #c62828;"));
    error_->hide();
    layout->addWidget(error_);
    layout->addStretch(1);

    proceed_ = new QPushButton(QStringLiteral("Proceed to Pay ") + Money::textFromRupees(total), this);
    proceed_->setObjectName(QStringLiteral("deliveryProceed"));
    proceed_->setDefault(true);
    proceed_->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; padding: 10px; border-radius: 8px; }"
                                           "QPushButton:focus { border: 2px solid #0d3b12; }"));
    connect(proceed_, &QPushButton::clicked, this, &DeliveryPaymentSheet::proceed);
    outer->addWidget(proceed_);

    // Must stay last: select() touches choices_, form_ and error_. With no saved address the value
    // is empty, no radio matches and the form is shown.
    select(MedicineDelivery::preselectedAddress(addresses_));
}

// Makes value the current selection, whether it comes from a click or from the constructor. The
// form is only hidden, never cleared, and an old error is dropped because it referred to the
// previous choice.
void DeliveryPaymentSheet::select(const QString& value) {
    selection_ = value;
    for (QAbstractButton* button : choices_->buttons()) {
        if (button->property("value").toString() == value) button->setChecked(true);
    }
    form_->setVisible(addresses_.empty() || selection_ == QLatin1String("new"));
    error_->hide();
}

// Typed fields are copied even when a saved address is selected; AddressChoice::body() ignores
// them once addressId is set. An empty addressId therefore means the typed address counts.
MedicineDelivery::AddressChoice DeliveryPaymentSheet::choice() const {
    MedicineDelivery::AddressChoice out;
    if (!addresses_.empty() && selection_ != QLatin1String("new")) out.addressId = selection_;
    out.recipientName = name_->text();
    out.contactPhone = phone_->text();
    out.shippingAddress = street_->toPlainText();
    out.pincode = pincode_->text();
    return out;
}

void DeliveryPaymentSheet::proceed() {
    const MedicineDelivery::AddressChoice chosen = choice();
    // A saved address passes without looking at the form, whose fields may well be blank then.
    if (chosen.addressId.isEmpty() && !chosen.complete()) {
        error_->setText(QStringLiteral("Please complete all address fields."));
        error_->show();
        // Brought into view with the first field to fill, so the press is seen to have done something.
        FormKeys::revealError(error_, firstFocus());
        return;
    }
    // Only true travels with the close; ask() calls choice() again to fetch the address.
    BottomSheet::close(this, true);
}

// Picks the widget that needs attention: the checked radio while the form is hidden, otherwise the
// first blank field, or the pay button when nothing is left to fill. With a name typed but no
// phone, that is phone_.
QWidget* DeliveryPaymentSheet::firstFocus() const {
    // isVisibleTo(this) asks whether the form would show along with the sheet; isVisible() would
    // be false here when ask() calls this before the sheet is on screen.
    if (!form_->isVisibleTo(this)) {
        for (QAbstractButton* button : choices_->buttons()) {
            if (button->isChecked()) return button;
        }
        return proceed_;
    }
    if (name_->text().trimmed().isEmpty()) return name_;
    if (phone_->text().trimmed().isEmpty()) return phone_;
    if (street_->toPlainText().trimmed().isEmpty()) return street_;
    if (pincode_->text().trimmed().isEmpty()) return pincode_;
    return proceed_;
}

bool DeliveryPaymentSheet::eventFilter(QObject* watched, QEvent* event) {
    // Return in the two-line street field proceeds like every other field; Shift+Return breaks the line.
    if (watched == street_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            proceed();
            // Consuming the key keeps the line break out of the text.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<MedicineDelivery::AddressChoice>> DeliveryPaymentSheet::ask(QWidget* context, double total,
                                                                                      std::vector<Json> addresses) {
    auto* sheet = new DeliveryPaymentSheet(total, std::move(addresses));
    QPointer<DeliveryPaymentSheet> guard(sheet);
    QWidget* focus = sheet->firstFocus();
    // Queued so that focus is set from the event loop, after the sheet has been handed to open().
    // focus is the sheet's own descendant, so guard covers its lifetime too.
    QMetaObject::invokeMethod(sheet, [focus, guard] { if (guard && focus) focus->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    const QVariant answer = co_await BottomSheet::open(context, sheet, SheetHeights{0.75, 0.5, 0.95});
    // The answer is read from the widget after closing, so a sheet destroyed in the meantime
    // counts as dismissed.
    if (!guard || !answer.toBool()) co_return std::nullopt;
    co_return guard->choice();
}

namespace MedicineCheckout {

namespace {
// Ids of the prescriptions with a run in progress, shared by all pages. There is no lock, so
// callers must stay on one thread.
QSet<QString>& running() {
    static QSet<QString> ids;
    return ids;
}
}  // namespace

// Returns a reference to the stored function, so assigning to it changes the runs that reach the
// checkout afterwards.
CheckoutRunner& runner() {
    static CheckoutRunner run = [](QWidget* context, ServiceRegistry& services, std::optional<QString> back,
                                   PaymentSession session) {
        return showInAppRazorpayCheckout(context, services, std::move(back), std::move(session));
    };
    return run;
}

bool isRunning(const QString& prescriptionId) { return running().contains(prescriptionId); }

// Each wait can outlast the page, hence the QPointer and the checks after the waits. The strings
// are taken by value to survive suspension, while services must outlive the run.
QCoro::Task<Result> run(QPointer<QWidget> context, ServiceRegistry& services, QString prescriptionId, double total,
                        QString backLabel) {
    if (running().contains(prescriptionId)) co_return Result{Result::Kind::Busy, {}};
    // No co_await separates the check from the insert, so two quick presses cannot both get past
    // it.
    running().insert(prescriptionId);
    // Frees the id on every way out, including an exception; without it the prescription would
    // stay Busy.
    struct Release {
        QString id;
        ~Release() { running().remove(id); }
    } release{prescriptionId};

    PortalRepository repository(services);
    std::vector<Json> addresses = co_await repository.savedAddresses();
    // A default Result has kind Closed, so a vanished page ends the run just as a dismissed sheet
    // does.
    if (!context) co_return Result{};
    const auto choice = co_await DeliveryPaymentSheet::ask(context, total, std::move(addresses));
    if (!choice || !context) co_return Result{};

    auto reply = co_await attempt(repository.startPrescriptionCheckout(prescriptionId, choice->body()));
    if (!context) co_return Result{};
    if (reply.error) co_return Result{Result::Kind::Failed, errorText(reply.error)};
    PaymentSession session = PaymentSession::fromMap(*reply.value, repository.baseUrl());
    auto outcome = co_await attempt(runner()(context, services, backLabel, std::move(session)));
    // context is not tested from here on, so a payment that succeeded is still announced when the
    // page is gone.
    if (outcome.error) co_return Result{Result::Kind::Failed, errorText(outcome.error)};
    if (!outcome.value->success) co_return Result{Result::Kind::NotPaid, {}};
    // Emitted while release is still alive: a directly connected slot sees isRunning() return true
    // for this id.
    Q_EMIT events().paid(prescriptionId);
    co_return Result{Result::Kind::Paid, {}};
}

// Created on first use and never deleted, so the reference stays valid until the process ends.
Events& events() {
    static Events* shared = new Events;
    return *shared;
}

}  // namespace MedicineCheckout
