/*
 * Shows one invoice, or a short error form when no billing sheet was given, and copies a
 * plain-text rendering of the invoice to the clipboard. The constructor picks one of the two forms
 * and builds it once; nothing is refreshed later. The invoice draws on the same Json sheet in
 * three ways: InvoiceText makes the text to copy, InvoiceFigures supplies the amounts, and the
 * other fields are read directly. They are laid out as a fixed header, a scrolling body and a
 * fixed button row. Copying uses the text made at build time, closes the dialog and shows the
 * confirmation on the parent widget.
 */
#include "features/prescription/presentation/rich_billing_dialog.h"

#include "core/platform/platform_services.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/prescription/data/invoice_text.h"
#include "features/prescription/data/prescription_records.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The invoice keeps its own colours whatever the application's theme.
const QColor kTeal(0x00, 0x89, 0x7B);
const QColor kTealDark(0x00, 0x4D, 0x40);
const QColor kTealMid(0x00, 0x79, 0x6B);
const QColor kTealLight(0xE0, 0xF2, 0xF1);
// Green marks discounts and a paid invoice; red marks a pending one and the note on a medicine
// line.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGrey(0x75, 0x75, 0x75);

// Drops the alpha channel, so a translucent colour has to go through cssAlpha instead.
QString css(const QColor& c) { return c.name(QColor::HexRgb); }
// Alpha is a fraction from 0 to 1: kGreen at 0.10 becomes "rgba(46, 125, 50, 0.1)".
QString cssAlpha(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Makes a label owned by its parent. Wrapping is on, so long values grow downwards; callers turn
// it off where a value must stay on one line.
QLabel* text(const QString& value, const QString& style, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(value, parent);
    // QLabel guesses the format by default, so a value that happens to contain markup would be
    // rendered as rich text instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// A small label over its value, in the header band.
QWidget* hdrInfo(const QString& label, const QString& value, QWidget* parent, const QString& name) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(text(label, QStringLiteral("color: rgba(255,255,255,0.7); font-size: 10px;"), box));
    // The object name goes on the value, not on the box or its caption, so a lookup by name finds
    // the text that varies.
    layout->addWidget(text(value, QStringLiteral("color: white; font-size: 12px; font-weight: 600;"), box, name));
    return box;
}

// A small rounded chip in one colour: filled with it at 10 %, bordered with it at 30 %.
QLabel* chip(const QString& value, const QColor& colour, QWidget* parent, const QString& name = {}) {
    // Built without text() because a chip must stay on one line, and text() turns wrapping on.
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 2px 8px;"
                                        " font-size: 11px; font-weight: 600; }")
                             .arg(css(colour), cssAlpha(colour, 0.10), cssAlpha(colour, 0.30)));
    return label;
}

// A label on the left and an amount on the right; a discount row is green.
QWidget* feeRow(const QString& label, const QString& amount, QWidget* parent, const QString& name, bool isDiscount = false) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString style = isDiscount ? QStringLiteral("color: %1; font-size: 13px;").arg(css(kGreen)) : QStringLiteral("color: #424242; font-size: 13px;");
    // The parts take their names from the row: "discountRow" gives "discountRowLabel" and
    // "discountRowAmount".
    auto* left = text(label, style, row, name + QStringLiteral("Label"));
    auto* right = text(amount, style, row, name + QStringLiteral("Amount"));
    // The label takes the spare width and may wrap; the amount stays whole at the right edge.
    right->setWordWrap(false);
    layout->addWidget(left, 1);
    layout->addWidget(right, 0, Qt::AlignRight);
    return row;
}

// Makes a rounded frame for a group of labels. The style is tied to the object name, so the name
// must not be empty, and the background and border do not spread to the labels inside. An empty
// border colour leaves the border rule out; "#E0E0E0" adds "border: 1px solid #E0E0E0;".
QFrame* box(QWidget* parent, const QString& name, const QString& background, const QString& border = {}) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; %3 }")
                             .arg(name, background, border.isEmpty() ? QString() : QStringLiteral("border: 1px solid %1;").arg(border)));
    return frame;
}

}  // namespace

// The clipboard may be null; copyToPrint then uses the application's own.
RichBillingDialog::RichBillingDialog(std::optional<Json> billingSheet, QWidget* parent, Clipboard* clipboard)
    : QDialog(parent), sheet_(std::move(billingSheet)), clipboard_(clipboard) {
    setObjectName(QStringLiteral("richBillingDialog"));
    setModal(true);
    // Tests the member and not the parameter: an optional that was moved from still reports a
    // value, although its content has gone.
    if (sheet_) {
        buildInvoice(*sheet_);
    } else {
        buildErrorForm();
    }
}

RichBillingDialog::~RichBillingDialog() = default;

// The string is static, so the returned reference stays valid after the dialog is destroyed.
const QString& RichBillingDialog::copiedMessage() {
    static const QString message = QStringLiteral("Invoice copied! Paste into Notepad/Word and press Ctrl+P to print.");
    return message;
}

// Stands in for the whole invoice when there is no sheet. printText_ is not filled on this path,
// and no copy button is offered.
void RichBillingDialog::buildErrorForm() {
    setWindowTitle(QStringLiteral("Error"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Error"), this);
    heading->setObjectName(QStringLiteral("billingTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    auto* message = new QLabel(QStringLiteral("Could not load invoice details."), this);
    message->setObjectName(QStringLiteral("billingText"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("billingClose"));
    close->setProperty("variant", QStringLiteral("text"));
    // Lets Return dismiss the form.
    close->setDefault(true);
    row->addWidget(close);
    layout->addLayout(row);
    // Close accepts here, whereas the invoice's Close rejects, so the dialog result alone does not
    // tell a caller that something was copied.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Must run once per dialog, since it installs the dialog's layout and a widget can have only one.
// The order of the addWidget calls is the order on screen.
void RichBillingDialog::buildInvoice(const Json& sheet) {
    setWindowTitle(QStringLiteral("Invoice"));
    // Made from the same sheet as the widgets, so the copied text and the visible invoice rest on
    // the same data.
    printText_ = InvoiceText::build(sheet);
    const InvoiceFigures figures = InvoiceFigures::from(sheet);
    // Reads a top-level field as display text. Optional parts below test the result for emptiness
    // and add no widget then, so no blank line is left behind.
    const auto value = [&](std::string_view key) { return json::text(json::at(sheet, key)); };

    auto* layout = new QVBoxLayout(this);
    // No margin at the top or sides, so the header band reaches the edges; the parts below bring
    // their own side margins.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    // 1. The header band.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("invoiceHeader"));
    // The gradient runs from the top left to the bottom right corner. The name selector keeps it
    // on the band, or each label inside would paint a gradient of its own.
    header->setStyleSheet(QStringLiteral("QFrame#invoiceHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                              .arg(css(kTealDark), css(kTealMid)));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 18, 20, 14);
    headerLayout->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* clinic = new QVBoxLayout();
    clinic->setSpacing(2);
    clinic->addWidget(text(value("clinic_name"), QStringLiteral("color: white; font-size: 19px; font-weight: 700;"), header,
                           QStringLiteral("invoiceClinicName")));
    // Address and phone take a line only when present; the clinic name is always added.
    if (const QString address = value("clinic_address"); !address.isEmpty()) {
        clinic->addWidget(text(address, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"), header, QStringLiteral("invoiceClinicAddress")));
    }
    if (const QString phone = value("clinic_phone"); !phone.isEmpty()) {
        clinic->addWidget(text(QStringLiteral("📞 ") + phone, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"), header,
                               QStringLiteral("invoiceClinicPhone")));
    }
    top->addLayout(clinic, 1);
    auto* tagColumn = new QVBoxLayout();
    tagColumn->setSpacing(4);
    auto* tag = text(QStringLiteral("INVOICE"),
                     QStringLiteral("color: white; background: rgba(255,255,255,0.18); border-radius: 6px; padding: 2px 8px; font-size: 11px;"
                                    " font-weight: 700; letter-spacing: 2px;"),
                     header);
    tag->setWordWrap(false);
    tagColumn->addWidget(tag, 0, Qt::AlignRight);
    auto* number = text(value("invoice_number"), QStringLiteral("color: white; font-size: 13px; font-weight: 700;"), header, QStringLiteral("invoiceNumber"));
    number->setAlignment(Qt::AlignRight);
    tagColumn->addWidget(number, 0, Qt::AlignRight);
    // Holds the tag and the number at the top when the clinic column beside them is taller.
    tagColumn->addStretch(1);
    top->addLayout(tagColumn);
    headerLayout->addLayout(top);
    auto* infos = new QHBoxLayout();
    infos->setSpacing(12);
    // The four fields have equal stretch, so they share the width evenly and a long doctor's name
    // wraps within its own quarter.
    infos->addWidget(hdrInfo(QStringLiteral("Date"), value("date"), header, QStringLiteral("invoiceDate")), 1);
    infos->addWidget(hdrInfo(QStringLiteral("Time"), value("time"), header, QStringLiteral("invoiceTime")), 1);
    infos->addWidget(hdrInfo(QStringLiteral("Dr."), value("doctor_name"), header, QStringLiteral("invoiceDoctor")), 1);
    infos->addWidget(hdrInfo(QStringLiteral("Rx#"), value("prescription_code"), header, QStringLiteral("invoiceRx")), 1);
    headerLayout->addLayout(infos);
    layout->addWidget(header);

    // 2 to 7. The scrolling middle.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("invoiceScroll"));
    // Makes the body follow the width of the viewport, so labels wrap. The horizontal bar is
    // switched off below, so without this wide content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Leaves keyboard focus to the two buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("invoiceBody"));
    // The texts in the body have fixed dark colours, so the background must be fixed too, or a
    // dark theme would make them unreadable.
    body->setStyleSheet(QStringLiteral("QWidget#invoiceBody { background: white; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto* people = new QHBoxLayout();
    people->setSpacing(10);
    QFrame* patient = box(body, QStringLiteral("invoicePatientBox"), css(kTealLight));
    auto* patientLayout = new QVBoxLayout(patient);
    patientLayout->setContentsMargins(12, 10, 12, 10);
    patientLayout->setSpacing(2);
    patientLayout->addWidget(text(QStringLiteral("PATIENT"), QStringLiteral("color: %1; font-size: 10px; font-weight: 700;").arg(css(kTeal)), patient));
    patientLayout->addWidget(text(value("patient_name"), QStringLiteral("color: #212121; font-size: 14px; font-weight: 700;"), patient,
                                  QStringLiteral("invoicePatientName")));
    if (const QString phone = value("patient_phone"); !phone.isEmpty()) {
        patientLayout->addWidget(text(QStringLiteral("📞 ") + phone, QStringLiteral("color: #424242; font-size: 12px;"), patient,
                                      QStringLiteral("invoicePatientPhone")));
    }
    if (const QString id = value("patient_id"); !id.isEmpty()) {
        patientLayout->addWidget(text(QStringLiteral("ID: ") + id, QStringLiteral("color: %1; font-size: 11px;").arg(css(kGrey)), patient,
                                      QStringLiteral("invoicePatientId")));
    }
    // Both boxes in this row get the height of the taller one; the stretch keeps the texts at the
    // top of the shorter one.
    patientLayout->addStretch(1);
    people->addWidget(patient, 1);
    QFrame* complaint = box(body, QStringLiteral("invoiceComplaintBox"), QStringLiteral("#FAFAFA"), QStringLiteral("#E0E0E0"));
    auto* complaintLayout = new QVBoxLayout(complaint);
    complaintLayout->setContentsMargins(12, 10, 12, 10);
    complaintLayout->setSpacing(2);
    complaintLayout->addWidget(text(QStringLiteral("COMPLAINT"), QStringLiteral("color: %1; font-size: 10px; font-weight: 700;").arg(css(kGrey)), complaint));
    // Unlike the phone and the ID, a missing complaint keeps its place and shows a dash, so the
    // row always has two boxes. The choice depends on the key, not on whether its text is empty.
    complaintLayout->addWidget(text(json::has(sheet, "chief_complaint") ? value("chief_complaint") : QStringLiteral("—"),
                                    QStringLiteral("color: #212121; font-size: 13px;"), complaint, QStringLiteral("invoiceComplaint")));
    complaintLayout->addStretch(1);
    people->addWidget(complaint, 1);
    column->addLayout(people);

    column->addWidget(text(QStringLiteral("PRESCRIPTION"), QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(css(kTeal)), body));
    // Numbers come from the position in the list, starting at 1, and not from the sheet.
    int place = 0;
    for (const Json& line : json::listOfMapsAt(sheet, "lines")) {
        ++place;
        auto* card = new QFrame(body);
        card->setObjectName(QStringLiteral("invoiceLine"));
        card->setStyleSheet(QStringLiteral("QFrame#invoiceLine { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"));
        auto* cardLayout = new QHBoxLayout(card);
        // No left margin, so the number strip touches the card's edge; its left corners repeat the
        // card's 10 px radius to fit inside the border.
        cardLayout->setContentsMargins(0, 0, 10, 0);
        cardLayout->setSpacing(10);
        auto* strip = text(QString::number(place), QStringLiteral("QLabel { color: white; background: %1; border-top-left-radius: 10px;"
                                                                  " border-bottom-left-radius: 10px; font-weight: 700; padding: 0 8px; }")
                                                       .arg(css(kTeal)),
                           card);
        strip->setAlignment(Qt::AlignCenter);
        strip->setWordWrap(false);
        // A fixed width lines up the text of all cards whatever the number, and the expanding
        // height below fills the card from top to bottom.
        strip->setFixedWidth(30);
        strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        cardLayout->addWidget(strip);
        auto* content = new QVBoxLayout();
        content->setContentsMargins(0, 8, 0, 8);
        content->setSpacing(6);
        auto* chips = new QWidget(card);
        // The number of chips varies from two to six, so they flow onto further rows when the card
        // is narrow.
        auto* chipFlow = new FlowLayout(chips, 6, 6);
        chipFlow->setContentsMargins(0, 0, 0, 0);
        // Code and potency are built by hand because one is solid and the other only outlined,
        // while chip() tints its background.
        auto* codeChip = new QLabel(json::text(json::at(line, "remedy_code")), chips);
        codeChip->setObjectName(QStringLiteral("invoiceLineCode"));
        codeChip->setTextFormat(Qt::PlainText);
        codeChip->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 10px; padding: 2px 10px; font-weight: 700;"
                                               " letter-spacing: 1px; }")
                                    .arg(css(kTeal)));
        chipFlow->addWidget(codeChip);
        auto* potency = new QLabel(json::text(json::at(line, "potency")), chips);
        potency->setObjectName(QStringLiteral("invoiceLinePotency"));
        potency->setTextFormat(Qt::PlainText);
        potency->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 10px; padding: 2px 10px; font-weight: 600; }")
                                   .arg(css(kTeal)));
        chipFlow->addWidget(potency);
        const QString dosage = json::text(json::at(line, "dosage"));
        // Runs parallel to words below: entry i here is the chip for word i there. Reordering or
        // extending one list without the other would label times wrongly or read past the end.
        static const QList<std::pair<QString, QColor>> timeChips = {
            {QStringLiteral("🌅 Morning"), QColor(0xF5, 0x7C, 0x00)},
            {QStringLiteral("☀️ Afternoon"), QColor(0xFF, 0xA0, 0x00)},
            {QStringLiteral("🌆 Evening"), QColor(0xE6, 0x4A, 0x19)},
            {QStringLiteral("🌙 Night"), QColor(0x30, 0x3F, 0x9F)}};
        const QStringList named = InvoiceText::timesNamed(dosage);
        static const QStringList words = {QStringLiteral("morning"), QStringLiteral("afternoon"), QStringLiteral("evening"), QStringLiteral("night")};
        // Walks the fixed list and not the dosage, so chips always run from morning to night: a
        // result of "night" and "morning" shows Morning first. The words must match exactly,
        // including case.
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (named.contains(words[i])) chipFlow->addWidget(chip(timeChips[i].first, timeChips[i].second, chips, QStringLiteral("invoiceTimeChip")));
        }
        content->addWidget(chips);
        // The full dosage is shown even when chips were made from it, since they carry only the
        // times of day.
        content->addWidget(text(dosage, QStringLiteral("color: #424242; font-size: 12px;"), card, QStringLiteral("invoiceLineDosage")));
        if (const QString note = json::text(json::at(line, "instructions")); !note.isEmpty()) {
            content->addWidget(text(QStringLiteral("⚠ ") + note, QStringLiteral("color: %1; font-size: 11px; font-style: italic;").arg(css(kRed)), card,
                                    QStringLiteral("invoiceLineNote")));
        }
        cardLayout->addLayout(content, 1);
        column->addWidget(card);
    }

    // Notes on the whole prescription, apart from the instructions shown on each line's card.
    if (const QString notes = value("notes"); !notes.isEmpty()) {
        QFrame* notesBox = box(body, QStringLiteral("invoiceNotes"), QStringLiteral("#FFF8E1"), QStringLiteral("#FFE082"));
        auto* notesLayout = new QHBoxLayout(notesBox);
        notesLayout->setContentsMargins(12, 10, 12, 10);
        // Aligned to the top so the icon stays beside the first line when the notes wrap.
        notesLayout->addWidget(MaterialIcons::label(u"info", QColor(0xFF, 0x8F, 0x00), 18, notesBox), 0, Qt::AlignTop);
        notesLayout->addWidget(text(notes, QStringLiteral("color: #5D4037; font-size: 12px;"), notesBox, QStringLiteral("invoiceNotesText")), 1);
        column->addWidget(notesBox);
    }
    // Decided by the presence of the key; the number of days is inserted as text, without a range
    // check here.
    if (json::has(sheet, "follow_up_days")) {
        QFrame* followUp = box(body, QStringLiteral("invoiceFollowUp"), css(kTealLight));
        auto* followLayout = new QHBoxLayout(followUp);
        followLayout->setContentsMargins(12, 10, 12, 10);
        followLayout->addWidget(MaterialIcons::label(u"calendar_today", kTeal, 18, followUp));
        followLayout->addWidget(text(QStringLiteral("Next appointment in %1 days").arg(value("follow_up_days")),
                                     QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(css(kTealDark)), followUp,
                                     QStringLiteral("invoiceFollowUpText")),
                                1);
        column->addWidget(followUp);
    }

    // With a subtotal of zero the whole box is left out, including the total and the payment
    // status.
    if (figures.subtotal > 0) {
        QFrame* billing = box(body, QStringLiteral("invoiceBilling"), QStringLiteral("#FAFAFA"), QStringLiteral("#E0E0E0"));
        auto* billingLayout = new QVBoxLayout(billing);
        billingLayout->setContentsMargins(14, 12, 14, 12);
        billingLayout->setSpacing(6);
        billingLayout->addWidget(text(QStringLiteral("BILLING DETAILS"), QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(css(kTeal)), billing));
        // The amounts are optional, so presence is tested before the value is read. A missing fee
        // and a zero fee both give no row.
        if (figures.consultationFee && *figures.consultationFee > 0) {
            billingLayout->addWidget(feeRow(QStringLiteral("Consultation Fee"), Prescribing::rupees(*figures.consultationFee), billing, QStringLiteral("feeRow")));
        }
        if (figures.medicineCharges && *figures.medicineCharges > 0) {
            billingLayout->addWidget(feeRow(QStringLiteral("Medicine Charges"), Prescribing::rupees(*figures.medicineCharges), billing, QStringLiteral("chargesRow")));
        }
        // The subtotal is shown only to explain a discount. With a subtotal of 800, 10 percent, a
        // discount of 80 and a total of 720, the box lists 800, then −80, then 720; at 0 percent
        // only the total follows the charges.
        if (figures.discountPercent > 0) {
            billingLayout->addWidget(feeRow(QStringLiteral("Subtotal"), Prescribing::rupees(figures.subtotal), billing, QStringLiteral("subtotalRow")));
            // The minus sign is added here, so discountAmount is expected to be positive. Only %1
            // is replaced and the percent sign after it stays: 10 gives "Discount (10%)".
            billingLayout->addWidget(feeRow(QStringLiteral("Discount (%1%)").arg(figures.roundedPercent()),
                                            QStringLiteral("−") + Prescribing::rupees(figures.discountAmount), billing, QStringLiteral("discountRow"), true));
        }
        auto* rule = new QFrame(billing);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        billingLayout->addWidget(rule);
        auto* totalRow = new QHBoxLayout();
        totalRow->addWidget(text(QStringLiteral("TOTAL"), QStringLiteral("color: #212121; font-size: 14px; font-weight: 700;"), billing), 1);
        // Taken from the figures and not added up from the rows above, so a change to the rows
        // cannot alter the total.
        auto* total = text(Prescribing::rupees(figures.total), QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(css(kTeal)), billing,
                           QStringLiteral("invoiceTotal"));
        total->setWordWrap(false);
        totalRow->addWidget(total);
        billingLayout->addLayout(totalRow);
        auto* status = new QHBoxLayout();
        status->setSpacing(8);
        // Both outcomes share one object name, so the status is found the same way whether paid or
        // pending.
        status->addWidget(figures.paid ? chip(QStringLiteral("✅ PAID"), kGreen, billing, QStringLiteral("invoiceStatus"))
                                       : chip(QStringLiteral("⏳ PENDING"), kRed, billing, QStringLiteral("invoiceStatus")));
        // Independent of the status: a pending invoice also shows its mode if one is set. A mode
        // of "cash" reads "via CASH".
        if (!figures.paymentMode.isEmpty()) {
            status->addWidget(text(QStringLiteral("via ") + figures.paymentMode.toUpper(), QStringLiteral("color: %1; font-size: 12px;").arg(css(kGrey)),
                                   billing, QStringLiteral("invoicePaymentMode")));
        }
        status->addStretch(1);
        billingLayout->addLayout(status);
        column->addWidget(billing);
    }

    // Outside the billing condition, so it also appears on invoices without charges. The line
    // break works in plain text and gives two lines.
    column->addWidget(text(QStringLiteral("⚠ Keep medicines away from coffee, mint, camphor.\n🔒 Medicine codes are for doctor/staff reference only."),
                           QStringLiteral("color: %1; font-size: 11px;").arg(css(kGrey)), body, QStringLiteral("invoiceFootnote")));
    // Takes up the spare height of a short invoice, which would otherwise be spread among the
    // cards.
    column->addStretch(1);
    // Called after the layout is filled, because Qt needs the widget's layout in place before it
    // is handed to the scroll area, which then owns it.
    scroll->setWidget(body);
    // The scroll area alone has stretch, so it takes the height changes while the header and
    // buttons stay in view.
    layout->addWidget(scroll, 1);

    // 8. The buttons, outside the scrolling part.
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 10, 20, 0);
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("billingClose"));
    close->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(close);
    auto* copy = new QPushButton(MaterialIcons::icon(u"content_copy", Qt::white, 18), QStringLiteral("Copy to Print"), this);
    copy->setObjectName(QStringLiteral("copyToPrint"));
    copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 16px; font-weight: 600; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(css(kTeal), css(kTealMid)));
    // Return copies the invoice; Escape and Close both reject.
    copy->setDefault(true);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, &RichBillingDialog::copyToPrint);

    // As wide as an invoice reads well, never wider than the window it opens over.
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    // Measures the top-level window, since the parent may be a small widget inside it. Without a
    // parent a fixed size is assumed.
    const QSize room = host ? host->size() : QSize(1280, 820);
    // Leaves 32 px of width and 48 px of height free, within limits of 320 to 560 and 400 to 760.
    // A window of 1280 by 820 gives 560 by 760, and one of 360 by 600 gives 328 by 552. The lower
    // limits win over the window: 300 by 300 still gives 320 by 400.
    resize(std::min(560, std::max(320, room.width() - 32)), std::min(760, std::max(400, room.height() - 48)));
}

// Copies first, then closes, then confirms. The message goes to the parent because the dialog is
// hidden by then; without a parent the text is still copied, but no message appears.
void RichBillingDialog::copyToPrint() {
    if (clipboard_) {
        clipboard_->setText(printText_);
    } else {
        QApplication::clipboard()->setText(printText_);
    }
    // Taken before accept, whose signals may run code that destroys the parent. The guarded
    // pointer is then null and the message is skipped.
    QPointer<QWidget> host = parentWidget();
    accept();
    if (host) {
        MessageOptions options;
        options.durationMs = 4000;
        MessageBar::show(host, copiedMessage(), std::move(options));
    }
}
