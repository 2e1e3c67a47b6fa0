/*
 * Turns appointment records in JSON into what the consultation screens show: tabs, status lines,
 * card buttons, invoice details and file types. The functions keep no state and depend only on
 * their arguments, so they can be called in any order. Card decisions rest on isPaidExactly and
 * isFailedExactly, which compare payment_status as it stands, while the details view uses the more
 * tolerant paymentWords. cardItems combines hasPrescription and medicineText with the payment and
 * join flags to produce one ordered list.
 */
#include "features/patient_portal/consultations/consultation_records.h"

#include "core/utils/money.h"
#include "features/online_doctors/data/doctor_names.h"

#include "features/patient_portal/data/portal_records.h"

#include <QRegularExpression>

namespace patient_consultations {

namespace {

// Text made only of spaces counts as missing; other text is returned trimmed.
QString orMissing(const QString& text) { return text.trimmed().isEmpty() ? QString::fromUtf8(kMissing) : text.trimmed(); }

}  // namespace

// Puts each appointment in exactly one list and keeps the incoming order. A single nowUtc is used
// throughout, so records are not judged against different moments.
Split split(const std::vector<Json>& appointments, const QDateTime& nowUtc) {
    Split out;
    for (const Json& a : appointments) {
        if (PortalRecords::isUpcoming(a, nowUtc)) out.upcoming.push_back(a);
        else out.history.push_back(a);
    }
    return out;
}

// Case and spaces matter: "Paid" does not pass here, although paymentWords accepts it. A missing
// status is neither paid nor failed and is therefore treated as pending.
bool isPaidExactly(const Json& a) { return json::str(a, "payment_status") == QLatin1String("paid"); }
bool isFailedExactly(const Json& a) { return json::str(a, "payment_status") == QLatin1String("failed"); }

// The order of the tests sets the priority. Payment comes first, so an unpaid appointment reads as
// pending or failed in either tab, and the join flags count only for paid upcoming ones. With
// can_join false and doctor_started true, the fourth of these upcoming checks tells the patient to
// wait for the scheduled time.
QString statusLine(const Json& a, bool upcomingTab) {
    if (isFailedExactly(a)) return QStringLiteral("Payment failed \u2014 consultation not paid");
    if (!isPaidExactly(a)) return QStringLiteral("Payment pending");
    if (!upcomingTab) return QStringLiteral("Consultation closed \u2022 Completed");
    const bool canJoin = json::isTrue(a, "can_join");
    const bool started = json::isTrue(a, "doctor_started");
    if (canJoin && started) return QStringLiteral("Doctor has started \u2022 Join securely now");
    if (canJoin) return QStringLiteral("Room open \u2022 You will wait in the secure lobby until your doctor starts");
    if (started) return QStringLiteral("Doctor has started \u2022 join opens at the scheduled time");
    return QStringLiteral("Payment successful \u2022 Waiting for your doctor");
}

// Does not look at can_join, so the badge can appear before the room opens.
bool showsReadyBadge(const Json& a, bool upcomingTab) { return upcomingTab && isPaidExactly(a) && json::isTrue(a, "doctor_started"); }

QString when(const Json& a) {
    const QString date = json::str(a, "date", json::str(a, "appointment_date"));
    const QString time = json::str(a, "time", json::str(a, "appointment_time"));
    return date + QStringLiteral("  \u2022  ") + time;
}

// Any one of the three fields is enough, since a record may carry a link or just a flag.
bool hasPrescription(const Json& a) {
    return json::has(a, "prescription_pdf_url") || json::isTrue(a, "has_prescription") || json::has(a, "prescription_pdf");
}

// Returns an empty string when there is nothing to show. isButton may be null; otherwise it is
// cleared first, so each early return leaves it false. It becomes true only for an unpaid order
// with a total above zero.
QString medicineText(const Json& a, bool* isButton) {
    if (isButton) *isButton = false;
    const double total = json::number(a, "medicine_total_payable");
    // Mode "ship" passes even with a total of 0, so that a paid order still shows its tracking. If
    // it is unpaid, it falls through to the empty result at the end.
    if (json::str(a, "medicine_purchase_mode") != QLatin1String("ship") && !(total > 0)) return {};
    if (json::str(a, "medicine_payment_status") == QLatin1String("paid")) {
        const QString tracking = json::str(a, "tracking_number");
        return json::has(a, "tracking_number") ? QStringLiteral("Shipped (") + tracking + QLatin1Char(')')
                                             : QStringLiteral("Medicines Ordered \u2022 Dispensing");
    }
    if (total > 0) {
        if (isButton) *isButton = true;
        return QStringLiteral("Order Medicines ") + Money::textFromRupees(total);
    }
    return {};
}

// The order of appending is the order in the list. A past appointment without prescription or
// medicines yields two items, details and view reports; an upcoming one adds upload and a join
// entry, making four.
QList<CardItem> cardItems(const Json& a, bool upcomingTab, bool medicinesBusy) {
    QList<CardItem> items;
    items.append({CardItem::Button, Action::Details, QStringLiteral("Doctor Details & Invoice")});
    if (upcomingTab) items.append({CardItem::Button, Action::UploadReports, QStringLiteral("Upload reports")});
    items.append({CardItem::Button, Action::ViewReports, QStringLiteral("View reports")});
    if (hasPrescription(a)) {
        items.append({CardItem::Button, Action::Prescription, QStringLiteral("Prescription")});
        items.append({CardItem::Button, Action::DownloadPrescription, QStringLiteral("Download PDF")});
    }
    bool medicineButton = false;
    const QString medicine = medicineText(a, &medicineButton);
    if (!medicine.isEmpty()) {
        // Being busy disables the order button but does not affect a badge, which cannot be
        // pressed anyway.
        const CardItem::Kind kind = !medicineButton ? CardItem::Badge : medicinesBusy ? CardItem::DisabledButton : CardItem::Button;
        items.append({kind, Action::OrderMedicines, medicine});
    }
    if (upcomingTab) {
        // One of these four branches always applies, so an upcoming card has exactly one join
        // entry. The first uses the same condition as ready().
        if (isPaidExactly(a) && json::isTrue(a, "can_join")) items.append({CardItem::Button, Action::Join, QStringLiteral("Join now")});
        else if (isPaidExactly(a)) items.append({CardItem::DisabledButton, Action::Join, QStringLiteral("Join (Opens 5 mins before)")});
        else if (isFailedExactly(a)) items.append({CardItem::Badge, Action::Join, QStringLiteral("Payment failed")});
        else items.append({CardItem::Badge, Action::Join, QStringLiteral("Payment pending")});
    }
    return items;
}

std::vector<Json> ready(const std::vector<Json>& upcoming) {
    std::vector<Json> out;
    for (const Json& a : upcoming) {
        if (json::isTrue(a, "can_join") && isPaidExactly(a)) out.push_back(a);
    }
    return out;
}

// Trims and ignores case, so " PAID " gives "Paid". An empty status gives the placeholder, and an
// unrecognised one counts as pending.
QString paymentWords(const Json& a) {
    const QString status = json::str(a, "payment_status").trimmed().toLower();
    if (status == QLatin1String("paid")) return QStringLiteral("Paid");
    if (status == QLatin1String("failed")) return QStringLiteral("Payment failed");
    if (status == QLatin1String("refunded")) return QStringLiteral("Refunded");
    if (status.isEmpty()) return QString::fromUtf8(kMissing);
    return QStringLiteral("Payment pending");
}

Details details(const Json& a) {
    Details d;
    d.doctor = cleanDocName(json::at(a, "doctor_name"));
    d.degrees = orMissing(json::str(a, "doctor_degrees"));
    const QString speciality = json::str(a, "doctor_specialization").trimmed();
    const QString years = json::str(a, "doctor_experience_years").trimmed();
    // Joining just the parts that exist avoids a stray bullet: a speciality with 8 years gives
    // both around the bullet, and 8 years alone gives "8 yrs exp".
    QStringList parts;
    if (!speciality.isEmpty()) parts << speciality;
    if (!years.isEmpty()) parts << years + QStringLiteral(" yrs exp");
    d.specialityLine = parts.isEmpty() ? QString::fromUtf8(kMissing) : parts.join(QStringLiteral(" \u2022 "));
    d.clinic = orMissing(json::str(a, "clinic_name"));
    const QString date = json::str(a, "date", json::str(a, "appointment_date")).trimmed();
    const QString time = json::str(a, "time", json::str(a, "appointment_time")).trimmed();
    // The word "at" appears only when date and time are both present; a single value stands alone.
    d.schedule = date.isEmpty() && time.isEmpty() ? QString::fromUtf8(kMissing)
                 : time.isEmpty()                 ? date
                 : date.isEmpty()                 ? time
                                                  : date + QStringLiteral(" at ") + time;
    const Json& fee = json::at(a, "consultation_fee");
    // A numeric fee is formatted as money, while a fee sent as text keeps its wording behind a
    // rupee sign: "500" becomes "₹500". Blank text gives the placeholder.
    d.fee = fee.is_number() ? Money::textFromRupees(fee.get<double>())
            : json::text(fee).trimmed().isEmpty() ? QString::fromUtf8(kMissing)
                                                  : QStringLiteral("\u20B9") + json::text(fee).trimmed();
    d.payment = paymentWords(a);
    return d;
}

QString documentContentType(const QString& fileName) {
    const QString lower = fileName.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // Takes the part after the last dot, so "scan.final.PDF" gives "pdf". Without a dot the whole
    // name is compared, and whatever matches none of the types below is sent as generic binary
    // data.
    const QString ext = dot < 0 ? lower : lower.mid(dot + 1);
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QString cleanDocName(const Json& value) { return DoctorNames::cleanDocName(value); }

// Uses the given name, then the appointment's, then "Doctor". The prefix test is case-sensitive
// and avoids doubling "Dr."; with no name at all the result is "Dr. Doctor".
QString roomDoctorName(const QString& doctorName, const Json& appointment) {
    QString name = doctorName;
    if (name.isEmpty()) name = json::str(appointment, "doctor_name");
    if (name.isEmpty()) name = QStringLiteral("Doctor");
    return name.startsWith(QLatin1String("Dr.")) ? name : QStringLiteral("Dr. ") + name;
}

}  // namespace patient_consultations
