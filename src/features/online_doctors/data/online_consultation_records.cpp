/*
 * Derives what the consultation queue shows from an appointment's JSON: its texts, its tab and the
 * buttons on its card. split() sorts the appointments into tabs, cardFor() then decides the
 * buttons for one of them, and actionLabel() names each button. The functions keep no state and
 * read the appointment afresh on each call, so a changed flag shows up only when they are called
 * again with the new JSON.
 */
#include "features/online_doctors/data/online_consultation_records.h"

#include "core/theme/app_theme.h"

namespace online_consultations {

QString statusOf(const Json& appointment) { return json::str(appointment, "status", QStringLiteral("waiting")); }

// The copy is needed because QString::replace() changes the string it is called on.
QString statusLabel(const QString& status) { return QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper(); }

// Every other status, "waiting" and "cancelled" included, takes the current theme's primary
// colour.
QColor statusColor(const QString& status) {
    if (status == QLatin1String("in_progress")) return QColor(0x3949AB);
    if (status == QLatin1String("completed")) return QColor(0x2E7D32);
    return AppTheme::current().colors.primary;
}

QString patientName(const Json& appointment) { return json::str(appointment, "patient_name", QStringLiteral("Patient")); }

QString avatarLetter(const Json& appointment) {
    const QString name = patientName(appointment).trimmed();
    return name.isEmpty() ? QStringLiteral("P") : name.left(1).toUpper();
}

QString whenText(const Json& appointment) {
    return json::str(appointment, "date") + QStringLiteral(" • ") + json::str(appointment, "time");
}

QString paymentLine(const Json& appointment) {
    return QStringLiteral("Payment: ") + json::str(appointment, "payment_status", QStringLiteral("unpaid")).toUpper() +
           QStringLiteral(" • ") +
           (json::isTrue(appointment, "doctor_started") ? QStringLiteral("Doctor started") : QStringLiteral("Waiting to start"));
}

// Compared exactly, so "PAID" does not count, although paymentLine() would show both spellings
// alike.
bool isPaid(const Json& appointment) { return json::str(appointment, "payment_status") == QLatin1String("paid"); }

bool hasPrescription(const Json& appointment) {
    return !json::str(appointment, "prescription_pdf_url").isEmpty() || json::isTrue(appointment, "has_prescription");
}

// The two conditions exclude each other, so no appointment is listed twice. One that is in
// progress but past its time moves to Completed, and so does a cancelled one once it is past.
Tabs split(const std::vector<Json>& appointments) {
    Tabs out;
    for (const Json& a : appointments) {
        const QString status = statusOf(a);
        const bool past = json::isTrue(a, "is_past_scheduled");
        const bool closed = status == QLatin1String("completed") || status == QLatin1String("cancelled");
        if (!closed && !past) out.upcoming.push_back(a);
        if (status == QLatin1String("completed") || past) out.completed.push_back(a);
    }
    return out;
}

QString actionLabel(Action action, const Json& appointment) {
    switch (action) {
        case Action::Join: return QStringLiteral("Join Video Call");
        case Action::Prescribe:
            return hasPrescription(appointment) ? QStringLiteral("Edit Prescription") : QStringLiteral("Write Prescription");
        case Action::Complete: return QStringLiteral("Mark Completed");
        case Action::CaseTaking: return QStringLiteral("Case Taking");
        case Action::Documents: return QStringLiteral("Patient Docs");
        case Action::PrescriptionPdf: return QStringLiteral("Prescription PDF");
    }
    return {};
}

// The upper row is filled only for a paid appointment on the Upcoming tab; otherwise it stays
// empty and joinNote stays false. For a paid one with neither can_join nor doctor_started set,
// Join is listed but disabled, the note is shown and Case Taking is disabled too.
Card cardFor(const Json& a, bool upcomingTab) {
    Card card;
    const bool paid = isPaid(a);
    const bool started = json::isTrue(a, "doctor_started");
    const bool canJoin = json::isTrue(a, "can_join");
    const QString status = statusOf(a);
    if (upcomingTab && paid) {
        card.actions.append({Action::Join, status != QLatin1String("completed") && (canJoin || started)});
        // Prescribing needs a sign that the consultation has begun; can_join alone is not enough.
        if (started || status == QLatin1String("in_progress")) card.actions.append({Action::Prescribe, true});
        if (json::isTrue(a, "can_complete")) card.actions.append({Action::Complete, true});
        card.joinNote = !canJoin && !started;
    }
    card.bottom.append({Action::CaseTaking, canJoin || started});
    card.bottom.append({Action::Documents, true});
    if (hasPrescription(a)) card.bottom.append({Action::PrescriptionPdf, true});
    return card;
}

}  // namespace online_consultations
