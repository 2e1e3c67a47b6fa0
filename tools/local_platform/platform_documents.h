// The documents the local platform prints: a prescription's bill and the prescription itself, and a
// counter sale's bill, composed from the clinic world's records and drawn as PDF pages.

#pragma once

#include "clinic_world.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace PlatformDocuments {

using Field = std::pair<QString, QString>;  // a label and its value

// What one document shows, top to bottom; render() draws it.
struct Document {
    QString title;                // the PDF's own title
    QStringList letterhead;       // the clinic: name first
    QString heading;              // "BILL", "PRESCRIPTION", "COUNTER SALE"
    QList<Field> facts;           // patient, date, numbers
    QStringList columns;          // the table's header
    QList<int> widths;            // each column's share of the line, in parts of 100
    QList<QStringList> rows;      // one per medicine or item
    QList<Field> totals;          // under the table, right-aligned
    QStringList notes;            // the doctor's note, the follow-up, the payment line
};

// The bill of a prescription: its saved billing (or its lines at their prices while none was
// saved), with remedy codes in place of names when `coded`. `today` dates a bill not yet final.
Document bill(const Json& clinic, ClinicRecords& records, const PrescriptionRecord& rx, bool coded, const QString& today);
Document prescription(const Json& clinic, ClinicRecords& records, const PrescriptionRecord& rx);
Document sale(const Json& clinic, const Json& sale);

// The document as a PDF of as many A4 pages as it needs (needs a QGuiApplication for its fonts).
QByteArray render(const Document& document);

}  // namespace PlatformDocuments
