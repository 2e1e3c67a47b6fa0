#include "features/admin/data/store_records.h"

#include <QHash>

#include <cmath>

namespace StoreRecords {

namespace {
QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }
}  // namespace

bool productMatches(const Json& product, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    const QString hay = (t(product, "name") + QLatin1Char(' ') + t(product, "brand") + QLatin1Char(' ') + t(product, "sku") +
                         QLatin1Char(' ') + t(product, "category"))
                            .toLower();
    return hay.contains(q);
}

QString productSubtitle(const Json& product) { return t(product, "brand") + QStringLiteral(" • ") + t(product, "category"); }

QString productFigures(const Json& product) {
    const auto num = [&](std::string_view key) { return json::has(product, key) ? t(product, key) : QStringLiteral("0"); };
    return QStringLiteral("SKU ") + t(product, "sku") + QStringLiteral(" • ₹") + num("sale_price") + QStringLiteral(" • Stock ") +
           num("stock_qty");
}

const std::vector<EditorField>& editorFields() {
    using K = EditorField::Kind;
    static const std::vector<EditorField> fields = {
        {"sku", "SKU", K::Text, 1, ""},
        {"name", "Medicine name", K::Text, 1, ""},
        {"brand", "Brand", K::Text, 1, ""},
        {"manufacturer", "Manufacturer", K::Text, 1, ""},
        {"category", "Category", K::Text, 1, "Single Remedies"},
        {"form", "Form", K::Text, 1, "Dilution"},
        {"strength", "Strength / potency", K::Text, 1, ""},
        {"pack_size", "Pack size", K::Text, 1, ""},
        {"composition", "Composition", K::Text, 1, ""},
        {"short_description", "Short description", K::Text, 1, ""},
        {"mrp", "MRP", K::Decimal, 1, "0"},
        {"sale_price", "Sale price", K::Decimal, 1, "0"},
        {"gst_percent", "GST %", K::Decimal, 1, "12"},
        {"stock_qty", "Stock quantity", K::Integer, 1, "0"},
        {"description", "Full description", K::MultiLine, 4, ""},
        {"uses", "Uses / indications", K::MultiLine, 3, ""},
        {"directions", "Directions", K::MultiLine, 3, ""},
        {"warnings", "Warnings / precautions", K::MultiLine, 3, ""},
        {"storage_instructions", "Storage instructions", K::MultiLine, 2, ""},
    };
    return fields;
}

QString editorStart(const EditorField& field, const Json* product) {
    if (product && json::has(*product, field.key)) return t(*product, field.key);
    return QString::fromUtf8(field.fallback);
}

std::optional<Json> editorBody(const QHash<QString, QString>& texts, bool featured, bool active, QString* problem) {
    // The body's keys in the order of the record.
    static const char* const order[] = {"sku", "name", "brand", "manufacturer", "category", "form", "strength", "pack_size",
                                        "composition", "short_description", "description", "uses", "directions", "warnings",
                                        "storage_instructions", "mrp", "sale_price", "gst_percent", "stock_qty"};
    QHash<QString, const EditorField*> byKey;
    for (const EditorField& f : editorFields()) byKey.insert(QString::fromLatin1(f.key), &f);
    Json body = Json::object();
    for (const char* key : order) {
        const EditorField& f = *byKey.value(QString::fromLatin1(key));
        const QString text = texts.value(QString::fromLatin1(key)).trimmed();
        if (f.kind == EditorField::Decimal) {
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (!ok || !std::isfinite(value) || value < 0) {
                if (problem) *problem = QString::fromUtf8(f.label) + QStringLiteral(" must be a number.");
                return std::nullopt;
            }
            body[key] = value;
        } else if (f.kind == EditorField::Integer) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (!ok || value < 0) {
                if (problem) *problem = QString::fromUtf8(f.label) + QStringLiteral(" must be a whole number.");
                return std::nullopt;
            }
            body[key] = value;
        } else {
            body[key] = json::toStd(text);
        }
    }
    body["is_featured"] = featured;
    body["is_active"] = active;
    return body;
}

QString photoType(const QString& fileName) {
    const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
    if (!fileName.contains(QLatin1Char('.'))) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString orderNumber(const Json& order) {
    return json::has(order, "order_number") ? t(order, "order_number") : t(order, "id").left(8);
}

QString orderStatus(const Json& order) { return t(order, "status").toLower(); }

QColor statusColor(const QString& s) {
    if (s == QLatin1String("pending_payment")) return {0x61, 0x61, 0x61};
    if (s == QLatin1String("paid")) return {0x19, 0x76, 0xD2};
    if (s == QLatin1String("processing")) return {0xEF, 0x6C, 0x00};
    if (s == QLatin1String("shipped")) return {0x00, 0x69, 0x5C};
    if (s == QLatin1String("delivered")) return {0x38, 0x8E, 0x3C};
    if (s == QLatin1String("cancelled") || s == QLatin1String("payment_failed") || s == QLatin1String("failed")) return {0xD3, 0x2F, 0x2F};
    return {0x61, 0x61, 0x61};
}

bool isPlaced(const Json& order) { return t(order, "payment_status") == QLatin1String("paid"); }

bool isFailed(const Json& order) {
    return t(order, "payment_status") == QLatin1String("failed") || t(order, "status") == QLatin1String("payment_failed");
}

bool orderMatches(const Json& order, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    for (const char* key : {"order_number", "patient_name", "patient_email", "patient_phone", "tracking_number"})
        if (t(order, key).toLower().contains(q)) return true;
    return false;
}

const QStringList& adminStatuses() {
    static const QStringList values = {QStringLiteral("paid"), QStringLiteral("processing"), QStringLiteral("shipped"),
                                       QStringLiteral("delivered"), QStringLiteral("cancelled")};
    return values;
}

bool hasDispatch(const Json& order) {
    const QString s = orderStatus(order);
    return (s == QLatin1String("shipped") || s == QLatin1String("delivered")) &&
           (json::has(order, "carrier_name") || json::has(order, "tracking_number"));
}

QString dispatchLine(const Json& order) {
    return (json::has(order, "carrier_name") ? t(order, "carrier_name") : QStringLiteral("Courier")) + QStringLiteral(" • AWB: ") +
           (json::has(order, "tracking_number") ? t(order, "tracking_number") : QStringLiteral("N/A"));
}

const std::vector<Courier>& couriers() {
    // Each courier's public site, scheme and host only: a place to start typing, never followed.
    static const std::vector<Courier> list = {
        {"Blue Dart", "https://www.bluedart.com"},
        {"DTDC", "https://www.dtdc.in"},
        {"Delhivery", "https://www.delhivery.com"},
        {"India Post Speed Post", "https://www.indiapost.gov.in"},
        {"Shiprocket", "https://www.shiprocket.in"},
        {"The Professional Couriers", "https://www.tpcindia.com"},
        {"Xpressbees", "https://www.xpressbees.com"},
        {"Shadowfax", "https://www.shadowfax.in"},
        {"Other / Courier Partner", ""},
    };
    return list;
}

QString courierSite(const QString& name) {
    for (const Courier& c : couriers())
        if (name == QLatin1String(c.name)) return QString::fromLatin1(c.site);
    return {};
}

QString startCourier(const Json& order) {
    const QString name = t(order, "carrier_name").isEmpty() ? QStringLiteral("Blue Dart") : t(order, "carrier_name");
    for (const Courier& c : couriers())
        if (name == QLatin1String(c.name)) return name;
    return QStringLiteral("Other / Courier Partner");
}

QString websiteProblem(const QString& site) {
    const QString s = site.trimmed();
    if (s.isEmpty()) return QStringLiteral("Courier website is required for customer tracking");
    if (!s.startsWith(QLatin1String("http://")) && !s.startsWith(QLatin1String("https://")))
        return QStringLiteral("Website must start with https:// or http://");
    return {};
}

QString trackingProblem(const QString& tracking) {
    return tracking.trimmed().isEmpty() ? QStringLiteral("Tracking number is required") : QString();
}

}  // namespace StoreRecords
