/*
 * Shows a consultation's prescription and its invoice from the appointment map alone, and fetches
 * PDFs or starts the medicine payment when the user asks. The sheet and the dialog only emit
 * signals; their static show() functions create them, connect the signals to the free coroutines
 * and wait for the closing. Payment begins after the sheet has closed, through
 * payConsultationMedicines, which runs the checkout and reports its result. Widgets are held in
 * QPointers across awaits because they can be destroyed meanwhile. The service registry is passed
 * by reference or pointer and must outlive these tasks.
 */
#include "features/patient_portal/delivery/consultation_prescription_sheet.h"

#include "core/utils/money.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/protected_file_opener.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/delivery/delivery_sheet_parts.h"
#include "features/patient_portal/delivery/medicine_delivery.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Labels here carry texts from the server. Plain text format stops QLabel from guessing at rich
// text, so a "<b>" in a medicine's name is shown as typed.
QLabel* plain(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The name serves as both object name and style selector. Thanks to the "#name" selector the
// background and border apply to this frame and are not inherited by the labels inside it. The
// style argument must end with a semicolon, since the radius follows it directly.
QFrame* box(QWidget* parent, const QString& name, const QString& style) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { %2 border-radius: 10px; }").arg(name, style));
    return frame;
}

}  // namespace

// Fetches the file's bytes with the signed-in client and hands them to the viewer under the given
// name. An error from either step ends in one message on the context widget, and in no message
// when that widget is gone.
QCoro::Task<void> openConsultationFile(QWidget* context, ServiceRegistry& services, QString path, QString name) {
    // Taken before the first await, while the caller's pointer is still valid.
    QPointer<QWidget> where(context);
    ProtectedFileOpener opener(services);
    // The lambda captures nothing and gets all it needs as parameters. Captures would live in the
    // lambda object, a temporary, while parameters are kept in the coroutine's frame. The opener
    // can go by reference because the enclosing frame holds it until this await ends.
    auto outcome = co_await attempt([](ProtectedFileOpener& opener, PortalRepository repository, QPointer<QWidget> where,
                                       QString path, QString name) -> QCoro::Task<void> {
        QByteArray bytes = co_await repository.consultationFile(path);
        co_await opener.viewBytes(where, std::move(bytes), name);
    }(opener, PortalRepository(services), where, path, name));
    if (outcome.error && where) MessageBar::showError(where, errorText(outcome.error));
}

// Builds the whole sheet once from the appointment. Nothing is refreshed afterwards, so a changed
// payment state shows only in a newly made sheet.
ConsultationPrescriptionSheet::ConsultationPrescriptionSheet(Json appointment, QWidget* parent)
    : QWidget(parent), appointment_(std::move(appointment)) {
    setObjectName(QStringLiteral("consultationPrescriptionSheet"));
    const Json rx = json::mapOrEmpty(json::at(appointment_, "prescription_data"));
    const std::vector<Json> lines = json::listOfMapsAt(rx, "medicines");
    const QString content = json::str(rx, "content").trimmed();
    // Decides the last box: "ship" brings the delivery box, "offline" the pharmacy note, and any
    // other mode neither. It also influences how the medicines are named below.
    const QString mode = MedicineDelivery::purchaseMode(appointment_);
    const QString doctor = json::str(appointment_, "doctor_name", QStringLiteral("Doctor"));

    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* document = new QLabel(this);
    MaterialIcons::setOn(document, u"description", QColor(0xFF00796B), 28);
    header->addWidget(document);
    auto* titles = new QVBoxLayout;
    auto* title = plain(QStringLiteral("Clinical E-Prescription"), this, true);
    QFont big = title->font();
    MedicineDelivery::scaleFont(big, 1.25);
    title->setFont(big);
    titles->addWidget(title);
    titles->addWidget(plain(doctor + QStringLiteral(" • ") + json::str(appointment_, "clinic_name", QStringLiteral("Velmora Clinic")), this));
    header->addLayout(titles, 1);
    header->addWidget(DeliverySheetParts::closeButton(this));
    outer->addLayout(header);

    // Header and buttons belong to the outer layout, while what is added to this one scrolls. The
    // boxes take the layout's parent widget as their parent so that they sit inside the scrolled
    // area.
    QVBoxLayout* layout = DeliverySheetParts::scrollingBody(this, outer);
    QWidget* body = layout->parentWidget();

    QFrame* doctorBox = box(body, QStringLiteral("rxDoctorBox"), QStringLiteral("background: #f3f6fa;"));
    auto* doctorGrid = new QGridLayout(doctorBox);
    doctorGrid->addWidget(plain(doctor, doctorBox, true), 0, 0);
    auto* when = plain(json::str(appointment_, "date") + QLatin1Char(' ') + json::str(appointment_, "time"), doctorBox);
    when->setAlignment(Qt::AlignRight);
    doctorGrid->addWidget(when, 0, 1);
    // The degrees get a second row across both columns, and that row is not made at all when the
    // field is missing.
    if (json::has(appointment_, "doctor_degrees"))
        doctorGrid->addWidget(plain(json::str(appointment_, "doctor_degrees"), doctorBox), 1, 0, 1, 2);
    layout->addWidget(doctorBox);

    layout->addWidget(plain(QStringLiteral("Prescribed Medicines"), body, true));
    if (!lines.empty()) {
        // Counts from 1 and feeds the badge, the object name and medicineName(): the third
        // medicine has badge 3 and the name "rxLine3".
        int position = 0;
        for (const Json& line : lines) {
            ++position;
            QFrame* row = box(body, QStringLiteral("rxLine%1").arg(position), QStringLiteral("border: 1px solid #dde3ea;"));
            auto* grid = new QGridLayout(row);
            auto* badge = plain(QString::number(position), row, true);
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(26, 26);
            badge->setStyleSheet(QStringLiteral("background: #0b6e6e; color: white; border-radius: 13px;"));
            // The badge spans both rows of the grid. The name and the potency chip share the first
            // row, and the details run under both of them in the second.
            grid->addWidget(badge, 0, 0, 2, 1, Qt::AlignTop);
            auto* name = plain(MedicineDelivery::medicineName(line, mode, position), row, true);
            name->setObjectName(QStringLiteral("rxMedicineName"));
            grid->addWidget(name, 0, 1);
            const QString potency = json::str(line, "potency");
            if (!potency.isEmpty()) {
                auto* chip = plain(potency, row);
                chip->setStyleSheet(QStringLiteral("background: #e3f2fd; color: #0d47a1; border-radius: 8px; padding: 2px 8px;"));
                grid->addWidget(chip, 0, 2, Qt::AlignRight);
            }
            QStringList details;
            if (!json::str(line, "dosage").isEmpty()) details << QStringLiteral("Dosage: ") + json::str(line, "dosage");
            if (!json::str(line, "quantity").isEmpty()) details << QStringLiteral("Duration: ") + json::str(line, "quantity");
            // Dosage and duration are joined on one line. With just one of them there is no gap
            // left over, and with neither the line is left out.
            if (!details.isEmpty()) grid->addWidget(plain(details.join(QStringLiteral("    ")), row), 1, 1, 1, 2);
            grid->setColumnStretch(1, 1);
            layout->addWidget(row);
        }
    } else {
        QFrame* empty = box(body, QStringLiteral("rxContentBox"), QStringLiteral("background: #f7f9fb;"));
        auto* emptyLayout = new QVBoxLayout(empty);
        emptyLayout->addWidget(plain(content.isEmpty()
                                         ? QStringLiteral("No individual medicines listed. See clinical instructions below.")
                                         : content,
                                     empty));
        layout->addWidget(empty);
    }
    // Needs both the advice and a list of medicines. Without medicines the same text already
    // stands in the box above and would appear twice.
    if (!content.isEmpty() && !lines.empty()) {
        layout->addWidget(plain(QStringLiteral("Doctor Instructions & Advice"), body, true));
        QFrame* advice = box(body, QStringLiteral("rxAdviceBox"), QStringLiteral("background: #f7f9fb;"));
        (new QVBoxLayout(advice))->addWidget(plain(content, advice));
        layout->addWidget(advice);
    }

    if (mode == QLatin1String("ship")) {
        const auto state = MedicineDelivery::shipState(appointment_);
        // The total is read from the appointment, not added up from price and courier charge.
        // payConsultationMedicines reads the same field, so the button and the checkout work with
        // the same amount.
        const double total = json::number(appointment_, "medicine_total_payable");
        QFrame* ship = box(body, QStringLiteral("rxShipBox"), QStringLiteral("background: #eef7f0; border: 1px solid #b7dfc0;"));
        auto* shipLayout = new QVBoxLayout(ship);
        auto* top = new QHBoxLayout;
        top->addWidget(plain(QStringLiteral("Velmora Direct Medicine Delivery"), ship, true), 1);
        // The badge knows two faces: any state other than Paid is shown as payment due. The pay
        // button is stricter and needs the state to be Due.
        const bool paid = state == MedicineDelivery::ShipState::Paid;
        auto* badge = plain(paid ? QStringLiteral("PAID") : QStringLiteral("PAYMENT DUE"), ship, true);
        badge->setObjectName(QStringLiteral("rxShipBadge"));
        badge->setStyleSheet(paid ? QStringLiteral("background: #2e7d32; color: white; border-radius: 8px; padding: 2px 8px;")
                                  : QStringLiteral("background: #ffb300; color: #3e2700; border-radius: 8px; padding: 2px 8px;"));
        top->addWidget(badge);
        shipLayout->addLayout(top);
        shipLayout->addWidget(plain(QStringLiteral("Customized medicated sucrose globules prepared in sealed vials under certified "
                                                   "hygienic standards and shipped directly to your address."),
                                    ship));
        // Without a positive total the price line is left out, so no zero amounts are shown.
        if (total > 0) {
            auto* amounts = new QHBoxLayout;
            auto* parts = plain(QStringLiteral("Medicines ") + Money::textFromRupees(json::number(appointment_, "medicine_price")) +
                                    QStringLiteral(" + Courier ") + Money::textFromRupees(json::number(appointment_, "delivery_charges")),
                                ship);
            parts->setObjectName(QStringLiteral("rxShipParts"));
            amounts->addWidget(parts, 1);
            auto* sum = plain(QStringLiteral("Total: ") + Money::textFromRupees(total), ship, true);
            sum->setObjectName(QStringLiteral("rxShipTotal"));
            amounts->addWidget(sum);
            shipLayout->addLayout(amounts);
        }
        if (state == MedicineDelivery::ShipState::Due) {
            // The doubled "&&" shows as one ampersand; a single one would be taken by Qt as the
            // mark of a keyboard shortcut.
            auto* pay = new QPushButton(QStringLiteral("Pay ") + Money::textFromRupees(total) +
                                            QStringLiteral(" && Enter Shipping Address"),
                                        ship);
            pay->setObjectName(QStringLiteral("rxPayButton"));
            pay->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; padding: 8px; border-radius: 8px; }"
                                              "QPushButton:focus { border: 2px solid #0d3b12; }"));
            // Keeps a second checkout of the same prescription from being started while one is
            // running. The state is read once, when the sheet is built, so a button made disabled
            // stays so until the sheet is opened again.
            pay->setEnabled(!MedicineCheckout::isRunning(json::str(appointment_, "prescription_id")));
            connect(pay, &QPushButton::clicked, this, &ConsultationPrescriptionSheet::payRequested);
            shipLayout->addWidget(pay);
        } else if (paid) {
            auto* shipped = plain(MedicineDelivery::shippedLine(appointment_), ship);
            shipped->setObjectName(QStringLiteral("rxShippedLine"));
            shipLayout->addWidget(shipped);
        }
        layout->addWidget(ship);
    } else if (mode == QLatin1String("offline")) {
        QFrame* offline = box(body, QStringLiteral("rxOfflineBox"), QStringLiteral("background: #e3f2fd; border: 1px solid #90caf9;"));
        auto* row = new QHBoxLayout(offline);
        row->addWidget(MaterialIcons::label(u"storefront", QColor(0xFF1565C0), 22, offline), 0, Qt::AlignTop);
        row->addWidget(plain(QStringLiteral("Offline Purchase: Please present this prescription at any licensed homeopathic "
                                            "pharmacy to purchase the remedies."),
                             offline),
                       1);
        layout->addWidget(offline);
    }
    // Takes up the spare height, so that a short prescription keeps its boxes together at the top.
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* download = new QPushButton(QStringLiteral("Download PDF"), this);
    download->setObjectName(QStringLiteral("rxDownload"));
    connect(download, &QPushButton::clicked, this, &ConsultationPrescriptionSheet::downloadRequested);
    auto* done = new QPushButton(QStringLiteral("Close"), this);
    connect(done, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
    buttons->addWidget(download, 1);
    buttons->addWidget(done, 1);
    outer->addLayout(buttons);
}

// Not a coroutine itself: it builds the path at once and returns the task of openConsultationFile,
// which holds its own copies of path and name. The appointment may therefore end with this call.
QCoro::Task<void> openConsultationPrescriptionPdf(QWidget* context, ServiceRegistry& services, Json appointment) {
    return openConsultationFile(context, services,
                                PortalRepository::consultationPdfPath(json::str(appointment, "id"), QStringLiteral("prescription")),
                                QStringLiteral("Prescription.pdf"));
}

QCoro::Task<void> openConsultationInvoicePdf(QWidget* context, ServiceRegistry& services, Json appointment) {
    return openConsultationFile(context, services,
                                PortalRepository::consultationPdfPath(json::str(appointment, "id"), QStringLiteral("invoice")),
                                QStringLiteral("Invoice.pdf"));
}

// Opens the sheet, waits until it is closed and then starts the payment if the pay button closed
// it. Closing it in another way leaves pay false and ends the task there.
QCoro::Task<void> ConsultationPrescriptionSheet::show(QWidget* context, ServiceRegistry& services, Json appointment,
                                                      std::function<void()> onPaid) {
    QPointer<QWidget> where(context);
    auto* sheet = new ConsultationPrescriptionSheet(appointment);
    bool pay = false;
    ServiceRegistry* registry = &services;
    // A download leaves the sheet open. It runs detached with the page, not the sheet, as its
    // context, so its viewer and error message do not depend on the sheet staying open.
    connect(sheet, &ConsultationPrescriptionSheet::downloadRequested, sheet, [where, registry, appointment] {
        if (!where) return;
        fireAndForget(openConsultationPrescriptionPdf(where, *registry, appointment));
    });
    // The flag lives in this coroutine's frame, which waits at the open call below while the sheet
    // is up. It must be set before the close, because closing is what lets the coroutine go on and
    // read it.
    connect(sheet, &ConsultationPrescriptionSheet::payRequested, sheet, [sheet, &pay] {
        pay = true;
        BottomSheet::close(sheet);
    });
    co_await BottomSheet::open(context, sheet, SheetHeights{0.85, 0.5, 0.95});
    // Moving the appointment is possible here because the download handler holds its own copy.
    if (pay && where) co_await payConsultationMedicines(where, services, std::move(appointment), std::move(onPaid));
}

// Runs the medicine checkout for one appointment and reports the result on the context widget. It
// checks its inputs itself, so it can also be called without the sheet.
QCoro::Task<void> payConsultationMedicines(QWidget* context, ServiceRegistry& services, Json appointment,
                                           std::function<void()> onPaid) {
    QPointer<QWidget> where(context);
    const QString prescriptionId = json::str(appointment, "prescription_id");
    if (prescriptionId.isEmpty()) {
        MessageBar::show(context, QStringLiteral("Prescription ID not found for checkout."));
        co_return;
    }
    const double total = json::number(appointment, "medicine_total_payable");
    // Written as a negated comparison so that a value that is not a number is refused together
    // with zero and negative totals; "total <= 0" would let it through.
    if (!(total > 0)) {
        MessageBar::show(context, QStringLiteral("Medicine price is being reviewed by pharmacy."));
        co_return;
    }
    const MedicineCheckout::Result result =
        co_await MedicineCheckout::run(where, services, prescriptionId, total, QStringLiteral("Consultation"));
    // When the page has gone during the checkout, neither a message nor onPaid follows, even after
    // a payment. The callback is meant for refreshing a living page and is no record of payment.
    if (!where) co_return;
    // Failed and Paid are the two results that speak to the user; any other kind ends silently.
    if (result.kind == MedicineCheckout::Result::Kind::Failed) {
        MessageBar::showError(where, QStringLiteral("Checkout failed: ") + result.error);
    } else if (result.kind == MedicineCheckout::Result::Kind::Paid) {
        MessageOptions teal;
        teal.background = QColor(QStringLiteral("#00796b"));
        MessageBar::show(where, QStringLiteral("Medicine payment confirmed! The pharmacy will prepare and ship your remedies."), teal);
        // The callback is optional, and calling an empty std::function would throw.
        if (onPaid) onPaid();
    }
}

// Turns the appointment into the invoice's lines without touching a widget. The constructor lays
// them out in the order given here.
std::vector<ConsultationInvoiceDialog::Row> ConsultationInvoiceDialog::rows(const Json& a) {
    using MedicineDelivery::orDash;
    const QString date = json::str(a, "date");
    const QString time = json::str(a, "time");
    // Blank parts are dropped before joining, so a date without a time shows no stray dot. With
    // both blank, orDash receives an empty text.
    QString when = orDash(QStringList{date, time}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QStringLiteral(" • ")));
    const QString id = json::str(a, "id");
    const QString status = json::str(a, "payment_status").trimmed();
    // The last member marks a success, which the dialog colours green. " paid " is trimmed, shown
    // as "PAID" and marked; "pending" becomes "PENDING" and is not.
    Row statusRow{QStringLiteral("Payment Status"), status.isEmpty() ? QStringLiteral("—") : status.toUpper(), false,
                  status.compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0};
    // The row with an empty label stands for the dividing line. The id is cut to its first eight
    // characters: "3f9a1c2e-77b0" shows as "#3F9A1C2E". A numeric fee is formatted as money, while
    // a fee sent as text is put behind the rupee sign unchanged.
    return {
        {QStringLiteral("Doctor"), MedicineDelivery::doctorName(json::at(a, "doctor_name"))},
        {QStringLiteral("Specialization"), orDash(json::str(a, "doctor_specialization"))},
        {QStringLiteral("Clinic"), orDash(json::str(a, "clinic_name"))},
        {QStringLiteral("Date & Time"), when},
        {QStringLiteral("Consultation ID"), id.isEmpty() ? QStringLiteral("—") : QStringLiteral("#") + id.left(8).toUpper()},
        {QString(), QString()},
        {QStringLiteral("Consultation Fee"), json::has(a, "consultation_fee") ? (json::at(a, "consultation_fee").is_number()
                                                                                    ? Money::textFromRupees(json::number(a, "consultation_fee"))
                                                                                    : QStringLiteral("₹") + json::text(json::at(a, "consultation_fee")))
                                                                               : QStringLiteral("—"),
         true},
        statusRow,
    };
}

ConsultationInvoiceDialog::ConsultationInvoiceDialog(const Json& appointment, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("consultationInvoiceDialog"));
    setWindowTitle(QStringLiteral("Consultation Invoice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* receipt = new QLabel(this);
    MaterialIcons::setOn(receipt, u"receipt_long", QColor(0xFF00796B), 24);
    header->addWidget(receipt);
    header->addWidget(plain(QStringLiteral("Consultation Invoice"), this, true), 1);
    layout->addLayout(header);
    QFrame* frame = box(this, QStringLiteral("invoiceRows"), QStringLiteral("border: 1px solid #dde3ea;"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int r = 0;
    for (const Row& row : rows(appointment)) {
        // A divider takes a grid row of its own across both columns, so the counter moves on here
        // as well as at the end of an ordinary row.
        if (row.label.isEmpty()) {
            auto* line = new QFrame(frame);
            line->setFrameShape(QFrame::HLine);
            grid->addWidget(line, r++, 0, 1, 2);
            continue;
        }
        auto* label = plain(row.label, frame);
        label->setStyleSheet(QStringLiteral("color: #5f6b7a;"));
        auto* value = plain(row.value, frame, row.bold);
        // The name is made from a copy of the label because remove() changes the string it works
        // on. "Date & Time" gives "invoiceValue_DateTime", so renaming a label also renames its
        // widget.
        value->setObjectName(QStringLiteral("invoiceValue_") + QString(row.label).remove(QLatin1Char(' ')).remove(QLatin1Char('&')));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.success) value->setStyleSheet(QStringLiteral("color: #2e7d32;"));
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r++, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(frame);
    // A receipt only for what the server says was paid.
    if (json::str(appointment, "payment_status").trimmed().compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0) {
        auto* receipt = plain(QStringLiteral("Verified GST-compliant clinical receipt generated by Velmora."), this);
        receipt->setObjectName(QStringLiteral("invoiceReceiptNote"));
        receipt->setWordWrap(true);
        receipt->setStyleSheet(QStringLiteral("color: #5f6b7a;"));
        layout->addWidget(receipt);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // The action role does not close the dialog, so the invoice can be downloaded while the rows
    // stay in view. Each button's own click is connected, not the box's signals.
    auto* download = buttons->addButton(QStringLiteral("Download Invoice"), QDialogButtonBox::ActionRole);
    download->setObjectName(QStringLiteral("invoiceDownload"));
    // Makes Enter start the download instead of closing the dialog.
    download->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(download, &QPushButton::clicked, this, &ConsultationInvoiceDialog::downloadRequested);
    layout->addWidget(buttons);
    layout->addStretch(1);
    // Comes after all rows are in place, since the height is taken from what the finished layout
    // asks for.
    resize(440, sizeHint().height());
}

// The dialog is a child of the context and is destroyed with it, which may happen while this task
// waits. The guard notices that.
QCoro::Task<void> ConsultationInvoiceDialog::show(QWidget* context, ServiceRegistry& services, Json appointment) {
    auto* dialog = new ConsultationInvoiceDialog(appointment, context);
    QPointer<ConsultationInvoiceDialog> guard(dialog);
    ServiceRegistry* registry = &services;
    connect(dialog, &ConsultationInvoiceDialog::downloadRequested, dialog, [guard, registry, appointment] {
        if (!guard) return;
        // The dialog itself is the download's context, unlike in the prescription sheet. Once the
        // dialog is deleted, a later download error has nowhere to be shown and is dropped.
        fireAndForget(openConsultationInvoicePdf(guard, *registry, appointment));
    });
    co_await openDialog(dialog);
    // Without this the closed dialog would stay in memory as a child of the context until that
    // widget goes, one more for each opening.
    if (guard) guard->deleteLater();
}
