#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QFont>
#include <QString>

#include <optional>
#include <vector>


// The rules of prescriptions, invoices and the paid home delivery of medicines, worked out
// without widgets so that the consultation's sheets and the portal's pages say the same.
namespace MedicineDelivery {

// "ship", "offline" or anything else ("none" when absent).
QString purchaseMode(const Json& record);
// The name a line of a prescription shows: code names when the platform ships the medicines,
// the real names otherwise; position is the line's number from 1.
QString medicineName(const Json& line, const QString& mode, int position);
// Grows a font whether it is sized in points or in pixels.
void scaleFont(QFont& font, double factor);
// "—" for a missing or empty value.
QString orDash(const QString& value);
// A doctor's name with one "Dr. " in front ("Dr. Doctor" when empty of a name).
QString doctorName(const Json& value);

// What the consultation's purchase box shows in the "ship" mode.
enum class ShipState { Paid, Due, NotQuoted };
ShipState shipState(const Json& appointment);
// "Shipped via X • Tracking: N", or the preparing line when nothing has shipped yet.
QString shippedLine(const Json& appointment);

// The invoice and prescription file links of the prescriptions and invoices pages. A path gets
// its leading "/"; download=true is added unless a download parameter is already there.
QString withDownload(const QString& link);
// A prescription's save link: download_url, else pdf_url with download=true.
QString prescriptionDownloadLink(const Json& prescription);

// The delivery address a checkout sends: a saved address by id, or the four typed fields.
struct AddressChoice {
    QString addressId;  // empty: the new address below
    QString recipientName;
    QString contactPhone;
    QString shippingAddress;
    QString pincode;
    // False when the new address misses a field (after trimming).
    bool complete() const;
    Json body() const;
};

// The saved address preselected: the first default, else the first; empty with none.
QString preselectedAddress(const std::vector<Json>& addresses);
QString addressTitle(const Json& address);
QString addressLine(const Json& address);

}  // namespace MedicineDelivery
