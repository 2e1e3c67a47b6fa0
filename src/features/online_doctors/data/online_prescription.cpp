/*
 * Turns what the doctor typed into the body of an online prescription, or into one message saying
 * why it can't be sent yet. checkPrescription() copies the draft's rows, settles the code names
 * when the medicines are shipped, drops blank rows, requires instructions and only then reads the
 * numbers and builds the body. The first failed check ends the work. The functions keep no state
 * between calls; the mode texts and the templates are fixed lists beside them.
 */
#include "features/online_doctors/data/online_prescription.h"

#include <QRegularExpression>

#include <cmath>

namespace MedicinePurchaseModes {

QList<MedicinePurchaseMode> all() {
    return {MedicinePurchaseMode::offline, MedicinePurchaseMode::ship, MedicinePurchaseMode::none};
}

QString value(MedicinePurchaseMode mode) {
    // There is no default label, so a compiler that checks switches can point here when a mode is
    // added. The empty text after the switch covers a value outside the enum.
    switch (mode) {
    case MedicinePurchaseMode::offline: return QStringLiteral("offline");
    case MedicinePurchaseMode::ship: return QStringLiteral("ship");
    case MedicinePurchaseMode::none: return QStringLiteral("none");
    }
    return {};
}

QString optionText(MedicinePurchaseMode mode) {
    switch (mode) {
    case MedicinePurchaseMode::offline: return QStringLiteral("Patient buys from local pharmacy (Offline)");
    case MedicinePurchaseMode::ship: return QStringLiteral("Velmora prepares & ships (Dispensary)");
    case MedicinePurchaseMode::none: return QStringLiteral("Consultation advice & diet only (No medicines)");
    }
    return {};
}

QString note(MedicinePurchaseMode mode) {
    switch (mode) {
    case MedicinePurchaseMode::offline:
        return QStringLiteral(
            "Patient receives complete prescription PDF showing exact homeopathic remedy names to buy at any local homeopathy store.");
    case MedicinePurchaseMode::ship:
        return QStringLiteral(
            "Velmora Medical Admin fulfills the order using globules & prepares medicine. Original remedy names remain private to "
            "Medical Admin, and patient receives anonymized codes.");
    case MedicinePurchaseMode::none: return {};
    }
    return {};
}

// The reverse of value(), found by trying each mode of all(), so a mode missing from that list
// could not be read back. The match is exact: "ship" gives a mode, "Ship" gives nothing.
std::optional<MedicinePurchaseMode> fromValue(const QString& text) {
    for (MedicinePurchaseMode m : all()) {
        if (value(m) == text) return m;
    }
    return std::nullopt;
}

}  // namespace MedicinePurchaseModes

QString defaultCodeName(int position) { return QStringLiteral("VL-MED-%1").arg(position); }

MedicineRowState::MedicineRowState(const std::optional<QString>& initialName) {
    // Without a name all five texts stay empty, so hasContent() is false and checkPrescription()
    // leaves the row out.
    if (initialName && !initialName->isEmpty()) {
        originalName = *initialName;
        codeName = defaultCodeName(1);
    }
}

// Spaces alone don't count as content, but a code name by itself does.
bool MedicineRowState::hasContent() const {
    for (const QString* t : {&codeName, &originalName, &potency, &dosage, &quantity}) {
        if (!t->trimmed().isEmpty()) return true;
    }
    return false;
}

Json MedicineRowState::toJson() const {
    return {{"code_name", json::toStd(codeName.trimmed())},
            {"original_name", json::toStd(originalName.trimmed())},
            {"potency", json::toStd(potency.trimmed())},
            {"dosage", json::toStd(dosage.trimmed())},
            {"quantity", json::toStd(quantity.trimmed())}};
}

std::optional<qint64> parseWholeNumber(const QString& text) {
    // The pattern admits only a sign and digits, so "+7" gives 7 while "1.5" and an empty text
    // give nothing.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Digits can still be too many for 64 bits: 9223372036854775808 passes the pattern and fails
    // here.
    if (!ok) return std::nullopt;
    return n;
}

std::optional<double> parseAmount(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n)) return std::nullopt;
    return n;
}

PrescriptionCheck checkPrescription(const PrescriptionDraft& draft) {
    PrescriptionCheck out;
    // The draft is const, so code names are filled in this copy, which the caller gets back with
    // either outcome.
    out.rows = draft.rows;
    if (draft.mode == MedicinePurchaseMode::ship) {
        for (int i = 0; i < out.rows.size(); ++i) {
            MedicineRowState& row = out.rows[i];
            if (!row.hasContent()) continue;
            // Blank rows are skipped but still counted: with row 1 blank and row 2 filled, the
            // default is "VL-MED-2" and a refusal says "Medicine 2".
            const int n = i + 1;
            if (row.codeName.trimmed().isEmpty()) row.codeName = defaultCodeName(n);
            // Case and outer spaces are ignored, so "Arnica " against "arnica" is refused. The
            // code name was filled just above, so it is not blank here.
            if (row.codeName.trimmed().compare(row.originalName.trimmed(), Qt::CaseInsensitive) == 0) {
                out.refusal = QStringLiteral("Medicine %1: the patient code name must be different from the original remedy name.").arg(n);
                // Rows after the refused one have not been visited, so their empty code names stay
                // empty until the next check.
                return out;
            }
        }
    }
    // Made as an array from the start, so the mode "none" sends an empty list and not null. Rows
    // typed before switching to that mode are ignored.
    Json medicines = Json::array();
    if (draft.mode != MedicinePurchaseMode::none) {
        for (const MedicineRowState& row : out.rows) {
            if (row.hasContent()) medicines.push_back(row.toJson());
        }
        if (medicines.empty()) {
            out.refusal = QStringLiteral("Please add at least one medicine.");
            return out;
        }
    }
    const QString content = draft.content.trimmed();
    if (content.isEmpty()) {
        out.refusal = QStringLiteral("Please enter prescription / clinical instructions.");
        return out;
    }
    // An empty optional becomes null, so follow-up days of "abc" are sent as null and don't refuse
    // the prescription.
    const auto orNull = [](const auto& v) { return v ? Json(*v) : Json(); };
    out.prescription = {{"content", json::toStd(content)},
                        {"medicine_purchase_mode", json::toStd(MedicinePurchaseModes::value(draft.mode))},
                        {"medicines", medicines},
                        {"follow_up_days", orNull(parseWholeNumber(draft.followUpDays))},
                        {"medicine_price", orNull(parseAmount(draft.medicinePrice))},
                        {"delivery_charges", orNull(parseAmount(draft.deliveryCharges))}};
    return out;
}

namespace PrescriptionTemplates {

QStringList advice() {
    return {QStringLiteral("Take as directed. Maintain adequate hydration and rest."),
            QStringLiteral("Take medicines exactly as prescribed. Return if symptoms worsen or new symptoms develop."),
            QStringLiteral("Continue the prescribed regimen and follow the advised diet and lifestyle measures."),
            QStringLiteral("Take the prescribed dose on a clean tongue and attend the scheduled follow-up.")};
}

QStringList diet() {
    return {QStringLiteral("Diet restrictions: Avoid coffee, camphor, raw onion, garlic, mint, and other strong odors for 30 minutes "
                           "before and after each dose."),
            QStringLiteral("Diet advice: Prefer freshly prepared light meals, adequate warm fluids, and avoid foods that clearly aggravate "
                           "symptoms."),
            QStringLiteral("Lifestyle advice: Maintain regular sleep, gentle activity as tolerated, hydration, and avoid tobacco and alcohol."),
            QStringLiteral("No specific dietary restriction is required; continue a balanced diet unless symptoms suggest otherwise.")};
}

QString applied(const QString& instructions, const QString& templateText) {
    // Here the text goes back exactly as typed, outer spaces included; it is trimmed only when a
    // template is joined to it.
    if (templateText.isEmpty()) return instructions;
    const QString current = instructions.trimmed();
    return current.isEmpty() ? templateText : current + QLatin1Char('\n') + templateText;
}

}  // namespace PrescriptionTemplates
