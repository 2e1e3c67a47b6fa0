/*
 * Reads the amounts of a billing sheet and lays the sheet out as a plain-text invoice.
 * InvoiceFigures::from converts the money fields to paise, and build calls it first, then collects
 * the lines in a list and joins them at the end. Nothing is recalculated on the way: the discount
 * and the total are printed as the sheet states them, even if they do not add up. Text fields go
 * through one small lookup, and several optional ones drop their line when they come out empty.
 */
#include "features/prescription/data/invoice_text.h"

#include "features/prescription/data/prescription_records.h"

#include <cmath>

InvoiceFigures InvoiceFigures::from(const Json& sheet) {
    InvoiceFigures f;
    // The two charges stay optional so that an absent amount can be told from zero, while the
    // discount, subtotal and total fall back to 0.
    f.consultationFee = Prescribing::optPaise(sheet, "consultation_fee");
    f.medicineCharges = Prescribing::optPaise(sheet, "medicine_charges");
    const double percent = json::number(sheet, "discount_percent", 0.0);
    // An infinite percent would pass the check for a discount above zero and then reach llround,
    // which has no defined result for it.
    f.discountPercent = std::isfinite(percent) ? percent : 0.0;
    f.discountAmount = Prescribing::optPaise(sheet, "discount_amount").value_or(0);
    f.subtotal = Prescribing::optPaise(sheet, "subtotal").value_or(0);
    f.total = Prescribing::optPaise(sheet, "total").value_or(0);
    f.paid = json::isTrue(sheet, "paid");
    f.paymentMode = json::str(sheet, "payment_mode");
    return f;
}

// Halves round away from zero, so 12.5 is shown as 13. Only the label is rounded; the discount
// amount is read separately.
qint64 InvoiceFigures::roundedPercent() const { return static_cast<qint64>(std::llround(discountPercent)); }

namespace InvoiceText {

QString build(const Json& sheet) {
    const QString heavy = QString(kWidth, QLatin1Char('='));
    const QString light = QString(kWidth, QLatin1Char('-'));
    // Goes through json::text rather than json::str, as the same lookup serves names and values
    // such as line numbers and day counts.
    const auto value = [&](const Json& map, std::string_view key) { return json::text(json::at(map, key)); };
    const InvoiceFigures f = InvoiceFigures::from(sheet);

    QStringList out;
    out << heavy << QStringLiteral("  ") + value(sheet, "clinic_name");
    if (const QString address = value(sheet, "clinic_address"); !address.isEmpty()) out << QStringLiteral("  ") + address;
    if (const QString phone = value(sheet, "clinic_phone"); !phone.isEmpty()) out << QStringLiteral("  Ph: ") + phone;
    out << heavy;
    const QString invoiceNumber = json::has(sheet, "invoice_number") ? value(sheet, "invoice_number") : QStringLiteral("—");
    out << QStringLiteral("  INVOICE: ") + invoiceNumber + QStringLiteral("         Date: ") + value(sheet, "date");
    out << QStringLiteral("  Dr. ") + value(sheet, "doctor_name") + QStringLiteral("          Time: ") + value(sheet, "time");
    out << light;
    out << QStringLiteral("  Patient  : ") + value(sheet, "patient_name");
    if (const QString phone = value(sheet, "patient_phone"); !phone.isEmpty()) out << QStringLiteral("  Phone    : ") + phone;
    if (const QString complaint = value(sheet, "chief_complaint"); !complaint.isEmpty()) {
        out << QStringLiteral("  Complaint: ") + complaint;
    }
    out << light << QStringLiteral("  PRESCRIPTION  Ref: ") + value(sheet, "prescription_code") << light;
    for (const Json& line : json::listOfMapsAt(sheet, "lines")) {
        out << QStringLiteral("  ") + value(line, "line_number") + QStringLiteral(". Code: ") + value(line, "remedy_code") +
                   QStringLiteral("    Potency: ") + value(line, "potency");
        out << QStringLiteral("     ") + value(line, "dosage");
        if (const QString note = value(line, "instructions"); !note.isEmpty()) out << QStringLiteral("     Note: ") + note;
        // An empty entry becomes a blank line after each medicine once the list is joined.
        out << QString();
    }
    if (const QString notes = value(sheet, "notes"); !notes.isEmpty()) out << light << QStringLiteral("  Instructions: ") + notes;
    if (json::has(sheet, "follow_up_days")) {
        out << QString() << QStringLiteral("  Follow-up in ") + value(sheet, "follow_up_days") + QStringLiteral(" days.");
    }
    out << light << QStringLiteral("  BILLING") << light;
    // A fee of zero is left out just like a missing one, so the test needs both the presence and
    // the amount.
    if (f.consultationFee && *f.consultationFee > 0) {
        out << QStringLiteral("  Consultation Fee  : Rs.") + Prescribing::amountText(*f.consultationFee);
    }
    if (f.medicineCharges && *f.medicineCharges > 0) {
        out << QStringLiteral("  Medicine Charges  : Rs.") + Prescribing::amountText(*f.medicineCharges);
    }
    // The percent decides whether the row appears. A sheet with a discount amount but a percent of
    // 0 prints no discount row.
    if (f.discountPercent > 0) {
        out << QStringLiteral("  Discount (%1%)   : -Rs.").arg(f.roundedPercent()) + Prescribing::amountText(f.discountAmount);
    }
    out << QStringLiteral("  TOTAL             : Rs.") + Prescribing::amountText(f.total);
    out << QStringLiteral("  Payment Status    : ") +
               (f.paid ? QStringLiteral("PAID via ") + f.paymentMode.toUpper() : QStringLiteral("PENDING"));
    out << heavy << QStringLiteral("  Keep medicines away from coffee, mint, camphor.")
        << QStringLiteral("  Medicine codes are for doctor/staff reference only.") << heavy;
    // join puts breaks only between the entries, so the final one is added by hand.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList timesNamed(const QString& dosage) {
    QStringList found;
    // The order comes from this list and not from the dosage: "night and morning" gives morning,
    // then night. A word that occurs twice is listed once.
    for (const char* word : {"morning", "afternoon", "evening", "night"}) {
        if (dosage.contains(QLatin1String(word), Qt::CaseSensitive)) found << QString::fromLatin1(word);
    }
    return found;
}

}  // namespace InvoiceText
