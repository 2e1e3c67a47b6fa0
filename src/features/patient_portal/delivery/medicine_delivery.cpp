/*
 * Turns JSON records of appointments, prescriptions and addresses into the texts, links and states
 * that are shown, and shapes the address a checkout sends. The functions keep no state and work
 * only from their arguments. For an address, preselectedAddress() gives the starting choice,
 * AddressChoice::complete() judges the typed fields and body() produces the request.
 */
#include "features/patient_portal/delivery/medicine_delivery.h"


#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace MedicineDelivery {

QString purchaseMode(const Json& record) {
    const QString mode = json::str(record, "medicine_purchase_mode");
    return mode.isEmpty() ? QStringLiteral("none") : mode;
}

// Takes the first key present in the line, in an order set by the mode; original_name is not
// consulted for "ship". With no key present, position 3 gives "VL-MED-3" when shipping and
// "Medicine" otherwise.
QString medicineName(const Json& line, const QString& mode, int position) {
    const bool ship = mode == QLatin1String("ship");
    const std::vector<const char*> keys = ship ? std::vector<const char*>{"code_name", "name"}
                                               : std::vector<const char*>{"original_name", "name", "code_name"};
    for (const char* key : keys) {
        if (json::has(line, key)) return json::text(json::at(line, key));
    }
    return ship ? QStringLiteral("VL-MED-%1").arg(position) : QStringLiteral("Medicine");
}

// Qt reports -1 for the unit a font is not sized in, so the positive one is scaled. Pixel sizes
// are rounded: 14 by 1.2 is 16.8 and becomes 17.
void scaleFont(QFont& font, double factor) {
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0) font.setPixelSize(static_cast<int>(font.pixelSize() * factor + 0.5));
}

QString orDash(const QString& value) { return value.trimmed().isEmpty() ? QStringLiteral("—") : value; }

QString doctorName(const Json& value) {
    const QString text = value.is_null() ? QString() : json::text(value).trimmed();
    if (text.isEmpty()) return QStringLiteral("Doctor");
    // The prefix counts only when a dot, a space or the end follows it: "dr.Rao" becomes "Dr.
    // Rao", while "Drake" keeps its letters and becomes "Dr. Drake".
    if (text.size() >= 2 && text.left(2).compare(QLatin1String("dr"), Qt::CaseInsensitive) == 0 &&
        (text.size() == 2 || text.at(2) == QLatin1Char('.') || text.at(2).isSpace())) {
        QString rest = text.mid(2);
        if (rest.startsWith(QLatin1Char('.'))) rest = rest.mid(1);
        rest = rest.trimmed();
        return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
    }
    return QStringLiteral("Dr. ") + text;
}

// Paid is tested first, so a settled order does not turn Due because its payable total is still
// above zero.
ShipState shipState(const Json& appointment) {
    if (json::str(appointment, "medicine_payment_status") == QLatin1String("paid")) return ShipState::Paid;
    return json::number(appointment, "medicine_total_payable") > 0 ? ShipState::Due : ShipState::NotQuoted;
}

QString shippedLine(const Json& appointment) {
    const QString tracking = json::str(appointment, "tracking_number");
    if (tracking.isEmpty())
        return QStringLiteral("Order confirmed! Medicated globules are being prepared for dispatch.");
    return QStringLiteral("Shipped via ") + orDash(json::str(appointment, "carrier_name")) +
           QStringLiteral(" • Tracking: ") + tracking;
}

QString withDownload(const QString& link) {
    QString out = link.trimmed();
    const bool full = out.startsWith(QLatin1String("http://")) || out.startsWith(QLatin1String("https://"));
    if (!full && !out.startsWith(QLatin1Char('/'))) out.prepend(QLatin1Char('/'));
    QUrl url(out);
    QUrlQuery query(url);
    // The parameter's presence decides, not its value, so download=false is left as it is.
    if (query.hasQueryItem(QStringLiteral("download"))) return out;
    query.addQueryItem(QStringLiteral("download"), QStringLiteral("true"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString prescriptionDownloadLink(const Json& prescription) {
    const QString download = json::str(prescription, "download_url");
    // Used exactly as given, without the slash or parameter that withDownload() adds.
    if (!download.isEmpty()) return download;
    return withDownload(json::str(prescription, "pdf_url"));
}

// Looks at the typed fields alone; a choice with a saved address can be incomplete here, so
// callers test addressId first.
bool AddressChoice::complete() const {
    return !recipientName.trimmed().isEmpty() && !contactPhone.trimmed().isEmpty() &&
           !shippingAddress.trimmed().isEmpty() && !pincode.trimmed().isEmpty();
}

// A saved address is sent as its id alone; otherwise the four fields go out trimmed, matching how
// complete() judged them.
Json AddressChoice::body() const {
    if (!addressId.isEmpty()) return Json{{"address_id", json::toStd(addressId)}};
    return Json{{"recipient_name", json::toStd(recipientName.trimmed())},
                {"contact_phone", json::toStd(contactPhone.trimmed())},
                {"shipping_address", json::toStd(shippingAddress.trimmed())},
                {"pincode", json::toStd(pincode.trimmed())}};
}

// If several addresses are marked default, the earliest in the list wins.
QString preselectedAddress(const std::vector<Json>& addresses) {
    if (addresses.empty()) return {};
    for (const Json& address : addresses) {
        if (json::isTrue(address, "is_default")) return json::str(address, "id");
    }
    return json::str(addresses.front(), "id");
}

QString addressTitle(const Json& address) {
    return json::str(address, "label", QStringLiteral("Home")) + QStringLiteral(": ") + json::str(address, "recipient_name");
}

QString addressLine(const Json& address) {
    return json::str(address, "recipient_name") + QStringLiteral(" • ") + json::str(address, "flat_no") +
           QLatin1Char(' ') + json::str(address, "street") + QStringLiteral(", ") + json::str(address, "city") +
           QStringLiteral(", ") + json::str(address, "state") + QStringLiteral(" - ") + json::str(address, "pincode");
}

}  // namespace MedicineDelivery
