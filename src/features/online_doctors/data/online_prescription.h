#pragma once

// The prescription of an online consultation as the doctor writes it and the platform keeps it:
// the purchase mode, the medicine lines and the body sent for the appointment. The rules here
// need no widget, so the dialog and the tests share them.

#include "core/json/json_util.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

// How the patient gets the medicines, sent under "medicine_purchase_mode".
enum class MedicinePurchaseMode { offline, ship, none };

namespace MedicinePurchaseModes {
// The modes in the order the dialog offers them.
QList<MedicinePurchaseMode> all();
QString value(MedicinePurchaseMode mode);
QString optionText(MedicinePurchaseMode mode);
// The note under the drop-down; empty for "none".
QString note(MedicinePurchaseMode mode);
std::optional<MedicinePurchaseMode> fromValue(const QString& value);
}  // namespace MedicinePurchaseModes

// "VL-MED-" and the row's position counted from 1.
QString defaultCodeName(int position);

// The five texts of one prescribed medicine, as its editor card holds them.
struct MedicineRowState {
    MedicineRowState() = default;
    // A non-empty initial name starts the row with it and the code name "VL-MED-1".
    explicit MedicineRowState(const std::optional<QString>& initialName);

    QString codeName;
    QString originalName;
    QString potency;
    QString dosage;
    QString quantity;

    bool hasContent() const;
    // The PrescribedMedicine line: the five texts trimmed, keys in their fixed order.
    Json toJson() const;
};

// What the dialog holds when the doctor shares.
struct PrescriptionDraft {
    MedicinePurchaseMode mode = MedicinePurchaseMode::offline;
    QList<MedicineRowState> rows;
    QString content;
    QString followUpDays;
    QString medicinePrice;
    QString deliveryCharges;
};

// The outcome of checking a draft. `rows` carries the code names that the check filled (in the
// mode "ship" an empty code name becomes the row's default), even when the draft was refused, so
// the fields show them. A refusal is the message to show; otherwise `prescription` is the body.
struct PrescriptionCheck {
    QList<MedicineRowState> rows;
    std::optional<QString> refusal;
    Json prescription;
};

PrescriptionCheck checkPrescription(const PrescriptionDraft& draft);

// The trimmed text as a whole number (an optional sign and digits); nothing otherwise.
std::optional<qint64> parseWholeNumber(const QString& text);
// The trimmed text as a finite decimal number; nothing otherwise.
std::optional<double> parseAmount(const QString& text);

// The prebuilt texts of the instructions' two drop-downs, in menu order.
namespace PrescriptionTemplates {
QStringList advice();
QStringList diet();
// The instructions after adding a template: the template alone when they are blank, else their
// trimmed text, a line break and the template. An empty template changes nothing.
QString applied(const QString& instructions, const QString& templateText);
}  // namespace PrescriptionTemplates
