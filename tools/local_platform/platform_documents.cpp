/*
 * Turns clinic records into printable documents in two stages: a composer fills a plain Document
 * value, and render() draws that value as PDF bytes. The composers share the letterhead and the
 * number formatting; the two for prescriptions also share the patient facts and the doctor's
 * advice. Amounts become text while composing, so the drawing stage does no arithmetic on money.
 * The order of the facts matters, because two of the titles read the patient's name back by its
 * position.
 */
#include "platform_documents.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace PlatformDocuments {

namespace {

// Amounts in rupees; "Rs." rather than the rupee sign, which not every PDF font carries.
QString money(double value) { return QStringLiteral("Rs. ") + QString::number(value, 'f', 2); }

QString plainNumber(double value) {
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'f', 2);
}

QStringList letterheadOf(const Json& clinic) {
    QStringList lines{json::str(clinic, "name", QStringLiteral("Clinic"))};
    QStringList address;
    for (const char* key : {"address", "city", "state", "pin_code"}) {
        const QString part = json::str(clinic, key).trimmed();
        if (!part.isEmpty()) address << part;
    }
    if (!address.isEmpty()) lines << address.join(QStringLiteral(", "));
    const QString phone = json::str(clinic, "phone_number");
    if (!phone.isEmpty()) lines << QStringLiteral("Phone ") + phone;
    return lines;
}

// The patient's part of a document, from the register when the prescription names its patient.
void addPatientFacts(Document& doc, ClinicRecords& records, const PrescriptionRecord& rx) {
    const Json* patient = records.patient(rx.patientId);
    const QString name = patient ? json::str(*patient, "full_name") : json::str(rx.record, "patient_name", QStringLiteral("Walk-in patient"));
    // The name is added without a condition and ahead of the optional facts, so it sits at a fixed
    // index that bill() and prescription() use for their titles.
    doc.facts << Field{QStringLiteral("Patient"), name};
    const QString code = records.patientCode(rx.patientId);
    if (!code.isEmpty()) doc.facts << Field{QStringLiteral("Patient ID"), code};
    const QString phone = patient ? json::str(*patient, "phone") : json::str(rx.record, "patient_phone");
    if (!phone.isEmpty()) doc.facts << Field{QStringLiteral("Phone"), phone};
    const QString doctor = json::str(rx.record, "doctor_name");
    if (!doctor.isEmpty()) doc.facts << Field{QStringLiteral("Doctor"), QStringLiteral("Dr. ") + doctor};
    if (const Json* c = records.findCase(rx.caseId)) {
        const QString complaint = json::str(*c, "chief_complaint");
        if (!complaint.isEmpty()) doc.facts << Field{QStringLiteral("Complaint"), complaint};
    }
}

// Appends to the notes rather than replacing them; bill() has already put the payment line there,
// so the advice prints below it.
void addAdvice(Document& doc, const Json& record) {
    const QString notes = json::str(record, "notes").trimmed();
    if (!notes.isEmpty()) doc.notes << QStringLiteral("Dr's note: ") + notes;
    if (json::has(record, "follow_up_days"))
        doc.notes << QStringLiteral("Follow-up in %1 days").arg(json::text(json::at(record, "follow_up_days")));
}

// The 0.005 margin absorbs floating-point remainders: 99.996 paid against 100.00 gives 100.001 and
// counts as PAID, while 99.99 gives 99.995 and stays PARTIALLY PAID. The mode is upper-cased, and
// it is dropped from the UNPAID line.
QString paymentLine(double total, double paid, const QString& mode) {
    const QString via = mode.isEmpty() ? QString() : QStringLiteral(" via ") + mode.toUpper();
    if (total > 0 && paid + 0.005 >= total) return QStringLiteral("PAID") + via;
    if (paid > 0) return QStringLiteral("PARTIALLY PAID") + via;
    return QStringLiteral("UNPAID");
}

}  // namespace

Document bill(const Json& clinic, ClinicRecords& records, const PrescriptionRecord& rx, bool coded, const QString& today) {
    Document doc;
    doc.letterhead = letterheadOf(clinic);
    doc.heading = QStringLiteral("BILL");
    const bool dispensed = rx.state == QLatin1String("dispensed");
    const QString invoice = json::str(rx.record, "invoice_number");
    // A final bill is dated when it was saved; a draft is printed today.
    QString date = today;
    QString time;
    if (dispensed && rx.billedAt.isValid()) {
        date = rx.billedAt.toString(QStringLiteral("yyyy-MM-dd"));
        time = rx.billedAt.toString(QStringLiteral("HH:mm"));
    } else if (dispensed) {
        // A dispensed prescription without a valid billing time falls back to the date and time in
        // its record. A draft takes neither branch and so prints a date without a time.
        date = json::str(rx.record, "date");
        time = json::str(rx.record, "time");
    }
    doc.facts << Field{QStringLiteral("Invoice"), invoice.isEmpty() ? QStringLiteral("Draft (not yet dispensed)") : invoice}
              << Field{QStringLiteral("Date"), time.isEmpty() ? date : date + QLatin1Char(' ') + time}
              << Field{QStringLiteral("Prescription"), json::str(rx.record, "prescription_code")};
    addPatientFacts(doc, records, rx);

    doc.columns = {QStringLiteral("#"), QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Total")};
    // The shares 6 + 50 + 10 + 16 + 18 make 100, so the table fills the line. Change them together
    // with the columns, since render() pairs the two lists by index.
    doc.widths = {6, 50, 10, 16, 18};
    const std::vector<Json> lines = json::listOfMapsAt(rx.record, "lines");
    int number = 1;
    for (const Json& item : json::listOfMaps(ClinicWorld::billItems(rx))) {
        QString description = json::str(item, "description");
        const QString code = json::str(item, "remedy_code");
        if (coded && !code.isEmpty()) {
            // The code and the potency only: a coded bill never names the remedy.
            QString potency;
            for (const Json& line : lines) {
                if (json::str(line, "remedy_code") == code) potency = json::str(line, "potency");
            }
            description = potency.isEmpty() ? code : code + QLatin1Char(' ') + potency;
        }
        // Quantity falls back to 1, so an item without one is charged once. The row total is
        // worked out here: 2.5 at 40 prints "2.50", "Rs. 40.00" and "Rs. 100.00".
        const double quantity = json::number(item, "quantity", 1);
        const double price = json::number(item, "unit_price");
        doc.rows << QStringList{QString::number(number++), description, plainNumber(quantity), money(price), money(quantity * price)};
    }

    const BillTotals t = ClinicWorld::totalsOf(rx);
    if (t.consultation > 0) doc.totals << Field{QStringLiteral("Consultation"), money(t.consultation)};
    doc.totals << Field{QStringLiteral("Medicine"), money(t.medicine)};
    if (t.discountPercent > 0)
        doc.totals << Field{QStringLiteral("Discount (%1%)").arg(plainNumber(t.discountPercent)), QStringLiteral("- ") + money(t.discount)};
    if (t.gstPercent > 0) doc.totals << Field{QStringLiteral("GST (%1%)").arg(plainNumber(t.gstPercent)), QStringLiteral("+ ") + money(t.gst)};
    // Paid is capped at the total and the balance stops at zero, so an overpayment shows no
    // negative balance: 600 paid on 500 prints Paid 500.00 and Balance 0.00. The payment line
    // below gets the uncapped amount.
    doc.totals << Field{QStringLiteral("TOTAL"), money(t.total)} << Field{QStringLiteral("Paid"), money(std::min(t.paid, t.total))}
               << Field{QStringLiteral("Balance"), money(std::max(0.0, t.total - t.paid))};
    doc.notes << paymentLine(t.total, t.paid, json::str(rx.bill, "payment_mode", json::str(rx.record, "payment_mode")));
    addAdvice(doc, rx.record);
    // A draft has no invoice number, so the prescription code stands in. Index 3 is the patient's
    // name, after the three facts added above; a new fact before it would shift the index. Passing
    // the three values in one arg() call fills the markers in a single pass, so a "%1" inside a
    // name stays as typed.
    doc.title = QStringLiteral("Bill %1, %2, %3")
                    .arg(invoice.isEmpty() ? json::str(rx.record, "prescription_code") : invoice, doc.facts.at(3).second, date);
    return doc;
}

Document prescription(const Json& clinic, ClinicRecords& records, const PrescriptionRecord& rx) {
    Document doc;
    doc.letterhead = letterheadOf(clinic);
    doc.heading = QStringLiteral("PRESCRIPTION");
    const QString date = json::str(rx.record, "date");
    doc.facts << Field{QStringLiteral("Prescription"), json::str(rx.record, "prescription_code")} << Field{QStringLiteral("Date"), date};
    addPatientFacts(doc, records, rx);
    doc.columns = {QStringLiteral("#"), QStringLiteral("Medicine"), QStringLiteral("Potency"), QStringLiteral("Dosage"),
                   QStringLiteral("Instructions")};
    doc.widths = {6, 30, 12, 30, 22};
    int number = 1;
    for (const Json& line : json::listOfMapsAt(rx.record, "lines")) {
        doc.rows << QStringList{QString::number(number++), json::str(line, "remedy_name", json::str(line, "remedy_code")),
                                json::str(line, "potency"), json::str(line, "dosage"), json::str(line, "instructions")};
    }
    addAdvice(doc, rx.record);
    // Two facts precede the patient's here, against three in bill(), so the name is at index 2.
    doc.title = QStringLiteral("Prescription %1, %2, %3").arg(json::str(rx.record, "prescription_code"), doc.facts.at(2).second, date);
    return doc;
}

Document sale(const Json& clinic, const Json& sale) {
    Document doc;
    doc.letterhead = letterheadOf(clinic);
    doc.heading = QStringLiteral("COUNTER SALE");
    const QString date = json::str(sale, "date");
    const QString customer = json::str(sale, "customer_name", QStringLiteral("Customer"));
    doc.facts << Field{QStringLiteral("Sale"), json::str(sale, "sale_number")}
              << Field{QStringLiteral("Date"), (date + QLatin1Char(' ') + json::str(sale, "time")).trimmed()}
              << Field{QStringLiteral("Customer"), customer};
    const QString phone = json::str(sale, "customer_phone");
    if (!phone.isEmpty()) doc.facts << Field{QStringLiteral("Phone"), phone};
    doc.columns = {QStringLiteral("#"), QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Total")};
    doc.widths = {6, 50, 10, 16, 18};
    int number = 1;
    for (const Json& item : json::listOfMapsAt(sale, "items")) {
        const double quantity = json::number(item, "quantity", 1);
        const double price = json::number(item, "unit_price");
        doc.rows << QStringList{QString::number(number++), json::str(item, "description", QStringLiteral("Item")), plainNumber(quantity),
                                money(price), money(quantity * price)};
    }
    // The items' sum arrives in the medicine member of the shared totals type. There are no Paid
    // and Balance rows as on a prescription's bill; the payment line in the notes tells how far
    // the sale is settled.
    const BillTotals t = ClinicWorld::totalsOfSale(sale);
    doc.totals << Field{QStringLiteral("Items"), money(t.medicine)};
    if (t.discountPercent > 0)
        doc.totals << Field{QStringLiteral("Discount (%1%)").arg(plainNumber(t.discountPercent)), QStringLiteral("- ") + money(t.discount)};
    if (t.gstPercent > 0) doc.totals << Field{QStringLiteral("GST (%1%)").arg(plainNumber(t.gstPercent)), QStringLiteral("+ ") + money(t.gst)};
    doc.totals << Field{QStringLiteral("TOTAL"), money(t.total)};
    doc.notes << paymentLine(t.total, t.paid, json::str(sale, "payment_mode"));
    doc.title = QStringLiteral("Sale %1, %2, %3").arg(json::str(sale, "sale_number"), customer, date);
    return doc;
}

QByteArray render(const Document& doc) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer, in reverse order of their
        // creation, before the buffer is closed. The PDF is completed as they go, so returning the
        // bytes any earlier would give an unfinished file.
        QPdfWriter writer(&buffer);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Velmora local platform"));
        writer.setResolution(72);  // one unit is one point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(40, 40, 40, 40), QPageLayout::Point));
        QPainter painter(&writer);
        // The viewport excludes the margins: A4 is 595 by 842 points, which leaves 515 by 762 to
        // draw on.
        const QRect page = painter.viewport();
        const int width = page.width();
        int y = 0;
        // Sets the painter's font as well as returning its metrics. They are measured for the PDF
        // device, since screen metrics could differ from the size the text gets on the page.
        const auto font = [&painter](int size, bool bold) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(size);
            f.setBold(bold);
            painter.setFont(f);
            return QFontMetrics(f, painter.device());
        };
        // Call this before drawing a block, with the block's full height: at y = 750 a block of 20
        // would end at 770, past 762, so it goes to the top of a new page. Blocks are moved whole,
        // not split.
        const auto room = [&](int height) {
            if (y + height <= page.height()) return;
            writer.newPage();
            y = 0;
        };
        // Wraps the text to the page width. It is measured first in a box 10000 high so that the
        // page does not limit the height, then drawn with the same flags so that both passes break
        // the lines alike.
        const auto line = [&](const QString& text, int size, bool bold, Qt::Alignment align = Qt::AlignLeft) {
            const QFontMetrics m = font(size, bold);
            const QRect box = m.boundingRect(QRect(0, 0, width, 10000), int(align) | Qt::TextWordWrap, text);
            room(box.height());
            painter.drawText(QRect(0, y, width, box.height()), int(align) | Qt::TextWordWrap, text);
            y += box.height() + 2;
        };

        for (int i = 0; i < doc.letterhead.size(); ++i) line(doc.letterhead.at(i), i == 0 ? 16 : 9, i == 0, Qt::AlignHCenter);
        y += 6;
        painter.drawLine(0, y, width, y);
        y += 10;
        line(doc.heading, 13, true, Qt::AlignHCenter);
        y += 4;
        for (const Field& fact : doc.facts) {
            const QFontMetrics m = font(10, true);
            room(m.height());
            painter.drawText(QRect(0, y, 110, m.height()), Qt::AlignLeft, fact.first);
            // Called for its effect on the painter: the label is bold and the value is not. The
            // bold metrics in m still set the row height and the point where a long value is cut
            // with an ellipsis.
            font(10, false);
            painter.drawText(QRect(110, y, width - 110, m.height()), Qt::AlignLeft, m.elidedText(fact.second, Qt::ElideRight, width - 110));
            y += m.height() + 2;
        }
        y += 10;

        // The table: a bold header, then one row per line, each cell cut to its column.
        const auto cells = [&](const QStringList& texts, bool bold) {
            const QFontMetrics m = font(9, bold);
            room(m.height() + 6);
            int x = 0;
            for (int c = 0; c < doc.columns.size(); ++c) {
                // Integer division rounds down: on 515 points the bill's columns come to 30, 257,
                // 51, 82 and 92, so the last one ends 3 points before the rule does. A column
                // without a width gets an equal share.
                const int w = width * doc.widths.value(c, 100 / int(doc.columns.size())) / 100;
                // Cells from the third column on are right-aligned, which suits quantities and
                // amounts. The two free-text columns are exempted by their header text, so
                // renaming such a header means changing it here too.
                const Qt::Alignment align = c >= 2 && doc.columns.at(c) != QLatin1String("Dosage") && doc.columns.at(c) != QLatin1String("Instructions")
                                                ? Qt::AlignRight
                                                : Qt::AlignLeft;
                painter.drawText(QRect(x + 2, y + 3, w - 4, m.height()), int(align), m.elidedText(texts.value(c), Qt::ElideRight, w - 4));
                x += w;
            }
            y += m.height() + 6;
            painter.drawLine(0, y, width, y);
        };
        if (!doc.columns.isEmpty()) {
            painter.drawLine(0, y, width, y);
            cells(doc.columns, true);
            for (const QStringList& row : doc.rows) cells(row, false);
            y += 10;
        }
        for (const Field& total : doc.totals) {
            // The emphasised row is recognised by its label, so the composers must keep writing
            // exactly "TOTAL".
            const bool grand = total.first == QLatin1String("TOTAL");
            const QFontMetrics m = font(grand ? 12 : 10, grand);
            room(m.height());
            painter.drawText(QRect(width / 2, y, width / 4, m.height()), Qt::AlignLeft, total.first);
            painter.drawText(QRect(width * 3 / 4, y, width / 4, m.height()), Qt::AlignRight, total.second);
            y += m.height() + 3;
        }
        y += 10;
        for (const QString& note : doc.notes) line(note, 10, false);
    }
    buffer.close();
    return bytes;
}

}  // namespace PlatformDocuments
