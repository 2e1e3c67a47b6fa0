/*
 * Turns the store's JSON records into the texts, colours and yes-or-no answers a screen shows, and
 * turns typed form texts back into request bodies. The functions keep no state between calls; the
 * tables they share are built on first use and never change. The product and settings tables give
 * both a form's starting texts and the rules its body is checked by, so a field has to agree in
 * both directions. Body builders that check numbers stop at the first bad one, return nothing and
 * explain it through an optional pointer.
 */
#include "features/admin/data/store_records.h"

#include <QHash>

#include <cmath>

namespace StoreRecords {

namespace {
// The common way to read a field as text. Callers that want a default ask json::has first; the
// others take the text as it comes.
QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }
}  // namespace

// The fields are joined by blanks, so a query can run across two neighbours: name "Arnica 30" and
// brand "Alpha" give "arnica 30 alpha ...", which contains "30 alpha".
QString productHaystack(const Json& product) {
    return (t(product, "name") + QLatin1Char(' ') + t(product, "brand") + QLatin1Char(' ') + t(product, "sku") + QLatin1Char(' ') +
            t(product, "category"))
        .toLower();
}

// A query of nothing but blanks is empty after trimming and matches every product.
bool productMatches(const Json& product, const QString& query) {
    const QString q = query.trimmed().toLower();
    return q.isEmpty() || productHaystack(product).contains(q);
}

QString productSubtitle(const Json& product) { return t(product, "brand") + QStringLiteral(" • ") + t(product, "category"); }

QString productFigures(const Json& product) {
    const auto num = [&](std::string_view key) { return json::has(product, key) ? t(product, key) : QStringLiteral("0"); };
    return QStringLiteral("SKU ") + t(product, "sku") + QStringLiteral(" • ₹") + num("sale_price") + QStringLiteral(" • Stock ") +
           num("stock_qty");
}

// The vector is static and never altered, so references and pointers to its entries stay valid;
// editorBody relies on that. A key added here is sent only when it is also added to the order list
// there.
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

// A null product means a new one, which starts from the fallbacks, such as "12" for the GST. For
// an existing product a stored value wins even when its text is empty.
QString editorStart(const EditorField& field, const Json* product) {
    if (product && json::has(*product, field.key)) return t(*product, field.key);
    return QString::fromUtf8(field.fallback);
}

// The texts are looked up by key. One that is missing counts as empty: a text field is then sent
// as "", while a number field is refused.
std::optional<Json> editorBody(const QHash<QString, QString>& texts, bool featured, bool active, QString* problem) {
    // The body's keys in the order of the record.
    static const char* const order[] = {"sku", "name", "brand", "manufacturer", "category", "form", "strength", "pack_size",
                                        "composition", "short_description", "description", "uses", "directions", "warnings",
                                        "storage_instructions", "mrp", "sale_price", "gst_percent", "stock_qty"};
    // Every key of the order list must be in editorFields, because a lookup that finds nothing
    // yields a null pointer and the loop dereferences it.
    QHash<QString, const EditorField*> byKey;
    for (const EditorField& f : editorFields()) byKey.insert(QString::fromLatin1(f.key), &f);
    Json body = Json::object();
    for (const char* key : order) {
        const EditorField& f = *byKey.value(QString::fromLatin1(key));
        const QString text = texts.value(QString::fromLatin1(key)).trimmed();
        if (f.kind == EditorField::Decimal) {
            bool ok = false;
            const double value = text.toDouble(&ok);
            // Qt also reads "inf" and "nan" as numbers, and JSON can hold neither, hence the
            // finite test. An MRP of " 12.5 " becomes 12.5; "", "abc" and "-1" all give "MRP must
            // be a number."
            if (!ok || !std::isfinite(value) || value < 0) {
                if (problem) *problem = QString::fromUtf8(f.label) + QStringLiteral(" must be a number.");
                return std::nullopt;
            }
            body[key] = value;
        } else if (f.kind == EditorField::Integer) {
            bool ok = false;
            // Parsed as a whole number from the start, so "2.5" fails instead of being rounded,
            // and a value too large for 64 bits fails too.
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
    // Without a dot, section returns the whole name, so a file called just "png" would pass for a
    // PNG. This test has to come before the comparisons.
    if (!fileName.contains(QLatin1Char('.'))) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString orderNumber(const Json& order) {
    // The fallback is the start of the id: "3f2a9c1e-77b0" is shown as "3f2a9c1e".
    return json::has(order, "order_number") ? t(order, "order_number") : t(order, "id").left(8);
}

QString orderStatus(const Json& order) { return t(order, "status").toLower(); }

// Compares exact lower-case words, so pass it the result of orderStatus. An unknown status gets
// the same grey as a pending payment.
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

// Either field is enough. An order whose payment is neither paid nor failed can be neither placed
// nor failed, so the two answers are not opposites.
bool isFailed(const Json& order) {
    return t(order, "payment_status") == QLatin1String("failed") || t(order, "status") == QLatin1String("payment_failed");
}

bool orderMatches(const Json& order, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    // Each field is searched on its own, so unlike in productHaystack a query can't match across
    // two of them.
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

// The order matters to no lookup, but two names do: startCourier returns "Blue Dart" and "Other /
// Courier Partner" as literals, which must stay equal to the entries here.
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

// The name must match exactly, capitals included. An unknown courier gives the same empty site as
// the last entry.
QString courierSite(const QString& name) {
    for (const Courier& c : couriers())
        if (name == QLatin1String(c.name)) return QString::fromLatin1(c.site);
    return {};
}

// Three cases: no carrier on record gives the default courier, a listed one gives itself, and an
// unlisted name gives the last entry, so the result is always in the list.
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

// Missing figures show as 0, so a new product may read "A1 • ₹0 • Stock 0 • ♥ 0 likes • ★ 0 (0
// reviews)".
QString productRow(const Json& p) {
    const auto num = [&](std::string_view key) { return json::has(p, key) ? t(p, key) : QStringLiteral("0"); };
    return t(p, "sku") + QStringLiteral(" • ₹") + num("sale_price") + QStringLiteral(" • Stock ") + num("stock_qty") +
           QStringLiteral(" • ♥ ") + num("wishlist_count") + QStringLiteral(" likes • ★ ") + num("rating_average") + QStringLiteral(" (") +
           num("review_count") + QStringLiteral(" reviews)");
}

// Follows the number rules of editorBody but sends only these five keys. The price is checked
// before the stock, so when both are wrong the price is the one reported.
std::optional<Json> shortEditorBody(const QString& sku, const QString& name, const QString& brand, const QString& price,
                                    const QString& stock, QString* problem) {
    bool ok = false;
    const double salePrice = price.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(salePrice) || salePrice < 0) {
        if (problem) *problem = QStringLiteral("Sale Price (INR) must be a number.");
        return std::nullopt;
    }
    // The call sets ok afresh, so the price's result does not carry over.
    const qint64 qty = stock.trimmed().toLongLong(&ok);
    if (!ok || qty < 0) {
        if (problem) *problem = QStringLiteral("Stock Qty must be a whole number.");
        return std::nullopt;
    }
    return Json{{"sku", json::toStd(sku.trimmed())},
                {"name", json::toStd(name.trimmed())},
                {"brand", json::toStd(brand.trimmed())},
                {"sale_price", salePrice},
                {"stock_qty", qty}};
}

// Pairs of label and status in the order an order passes through them; cancelling is no step and
// is left out, though adminStatuses offers it.
const std::vector<std::pair<const char*, const char*>>& platformOrderSteps() {
    static const std::vector<std::pair<const char*, const char*>> steps = {
        {"Order placed", "paid"}, {"Preparing order", "processing"}, {"Shipped", "shipped"}, {"Delivered", "delivered"}};
    return steps;
}

double queueTotal(const Json& p) { return json::number(p, "total_payable", 0.0); }
bool queuePaid(const Json& p) { return t(p, "payment_status") == QLatin1String("paid"); }
bool queueShipped(const Json& p) { return t(p, "fulfillment_status") == QLatin1String("shipped"); }
// A total of zero or less counts as not quoted, whatever the fulfilment status says. A paid record
// can meet this too, so callers test for payment first.
bool queueNeedsQuote(const Json& p) { return queueTotal(p) <= 0 || t(p, "fulfillment_status") == QLatin1String("pending_quote"); }

QString rupees2(double amount) { return QStringLiteral("₹") + QString::number(amount, 'f', 2); }

// The order of the tests decides: shipped beats paid, and paid beats a missing quote. An unpaid
// record with a total of 249.5 and no pending quote reads "QUOTE SENT (₹249.50)".
QString queueBadge(const Json& p) {
    if (queueShipped(p)) return QStringLiteral("SHIPPED");
    if (queuePaid(p)) return QStringLiteral("PAID · READY TO SHIP");
    if (queueNeedsQuote(p)) return QStringLiteral("NEEDS QUOTE");
    return QStringLiteral("QUOTE SENT (") + rupees2(queueTotal(p)) + QStringLiteral(")");
}

// Repeats the tests of queueBadge in the same order; change both together or the colour will
// contradict the text.
QColor queueBadgeColor(const Json& p) {
    if (queueShipped(p)) return {0x15, 0x65, 0xC0};
    if (queuePaid(p)) return {0x2E, 0x7D, 0x32};
    if (queueNeedsQuote(p)) return {0xEF, 0x6C, 0x00};
    return {0xB4, 0x53, 0x09};
}

namespace {
QString medicineName(const Json& m) { return json::has(m, "original_name") ? t(m, "original_name") : t(m, "name"); }
QString orDefault(const Json& m, std::string_view key, const char* fallback) {
    return json::has(m, key) ? t(m, key) : QString::fromUtf8(fallback);
}
}  // namespace

// With only a name, "Arnica" reads "Arnica • Potency: 200C • Dosage: As directed (1 vial)".
QString queueMedicineLine(const Json& m) {
    return medicineName(m) + QStringLiteral(" • Potency: ") + orDefault(m, "potency", "200C") + QStringLiteral(" • Dosage: ") +
           orDefault(m, "dosage", "As directed") + QStringLiteral(" (") + orDefault(m, "quantity", "1 vial") + QStringLiteral(")");
}

// Unlike queueMedicineLine, it fills in no potency or dosage, so no assumed value gets into the
// quote.
QString quoteMedicineLine(const Json& m) {
    return QStringLiteral("• ") + medicineName(m) + QLatin1Char(' ') + t(m, "potency") + QStringLiteral(" - ") + t(m, "dosage");
}

// A recorded fee of zero counts as not set and gives the fallback; a positive one keeps the
// record's own text.
QString quoteFeeStart(const Json& p, const char* key, const char* fallback) {
    return json::number(p, key, 0.0) > 0 ? t(p, key) : QString::fromLatin1(fallback);
}

// Text that isn't a finite number counts as 0, so a sum can be worked out while a field is empty
// or half typed. A negative number comes back unchanged.
double feeValue(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool registryMatches(const Json& a, const QString& query) {
    // The query isn't trimmed here, so a single blank is a real search and matches only texts that
    // contain one.
    if (query.isEmpty()) return true;
    const QString q = query.toLower();
    for (const char* key : {"full_name", "email", "medical_system"})
        if (t(a, key).toLower().contains(q)) return true;
    return false;
}

QString registryInitial(const Json& a) {
    const QString name = t(a, "full_name");
    // "D" is the first letter of "Doctor", the title registryTitle falls back to.
    return name.isEmpty() ? QStringLiteral("D") : name.left(1).toUpper();
}

QString registryTitle(const Json& a) { return json::has(a, "full_name") ? t(a, "full_name") : QStringLiteral("Doctor"); }

QString registryProfession(const Json& a) {
    return (json::has(a, "medical_system") ? t(a, "medical_system") : QStringLiteral("Homeopathy")) + QStringLiteral(" • ") +
           (json::has(a, "qualification") ? t(a, "qualification") : QStringLiteral("Doctor")) + QStringLiteral(" • Reg: ") +
           (json::has(a, "registration_number") ? t(a, "registration_number") : QStringLiteral("N/A"));
}

QString registryContact(const Json& a) { return t(a, "email") + QStringLiteral(" • ") + t(a, "phone_number"); }

QString registryBank(const Json& a) {
    // The account number alone decides; the other two fields are shown as they are once it is
    // present.
    if (t(a, "bank_account_number").isEmpty()) return QStringLiteral("Bank: Not added");
    return QStringLiteral("Bank: ") + t(a, "bank_account_number") + QStringLiteral(" (") + t(a, "bank_ifsc_code") + QStringLiteral(") - ") +
           t(a, "bank_account_holder_name");
}

QString registryFee(const Json& a) {
    return QStringLiteral("Fee: ₹") + (json::has(a, "consultation_fee") ? t(a, "consultation_fee") : QStringLiteral("0"));
}

// ---- Store & Delivery ----

namespace {

// A number keeps the form the server wrote it in; anything else present is shown as its text.
QString numberText(const Json& map, std::string_view key, const char* start) {
    // Dumping the JSON number keeps 99 as "99" and 99.0 as "99.0". A null falls through to the
    // starting text, as an absent key does.
    const Json& value = json::at(map, key);
    if (value.is_number()) return QString::fromStdString(value.dump());
    return json::has(map, key) && !value.is_null() ? json::text(value) : QString::fromUtf8(start);
}

// Checks only that the number is finite. The sign is left to the caller, and an empty text gives
// nothing, which lets couponCreateBody tell blank from zero.
std::optional<double> decimalOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<qint64> integerOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A stored value as the server gave it, or null when absent.
Json storedOrNull(const Json& map, std::string_view key) { return json::has(map, key) ? json::at(map, key) : Json(nullptr); }

}  // namespace

// An entry's position is its identity: settingTexts writes the texts in this order, settingsBody
// reads them back by index, and badField reports that index.
const std::vector<SettingField>& settingFields() {
    using K = SettingField::Kind;
    static const std::vector<SettingField> fields = {
        {"delivery_fee", "Delivery fee (₹)", 220, K::Decimal, "99"},
        {"free_delivery_threshold", "Free delivery above (₹)", 250, K::Decimal, "500"},
        {"estimated_delivery_days", "Estimated delivery days", 220, K::Integer, "4"},
        {"gst_percent", "Default GST %", 180, K::Decimal, "12"},
        {"pickup_pincode", "Pickup pincode", 180, K::Text, "500072"},
    };
    return fields;
}

QStringList settingTexts(const Json& settings) {
    QStringList out;
    for (const SettingField& f : settingFields()) out << numberText(settings, f.key, f.start);
    return out;
}

std::optional<Json> settingsBody(const QStringList& texts, QString* problem, int* badField) {
    Json body = Json::object();
    const std::vector<SettingField>& fields = settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingField& f = fields[i];
        // A list that is too short yields an empty text here instead of failing, and a number
        // field then refuses it.
        const QString text = texts.value(static_cast<int>(i));
        // Both pointers may be null. The returned nullopt turns into the function's empty result,
        // so callers of the lambda can return it directly.
        const auto refuse = [&](const char* why) {
            if (problem) *problem = QString::fromUtf8(f.label) + QString::fromUtf8(why);
            if (badField) *badField = static_cast<int>(i);
            return std::nullopt;
        };
        switch (f.kind) {
            case SettingField::Decimal: {
                const std::optional<double> value = decimalOf(text);
                if (!value) return refuse(" must be a number.");
                body[f.key] = *value;
                break;
            }
            case SettingField::Integer: {
                const std::optional<qint64> value = integerOf(text);
                if (!value) return refuse(" must be a whole number.");
                body[f.key] = *value;
                break;
            }
            // The pincode stays a string, so a leading zero would not be lost.
            case SettingField::Text: body[f.key] = json::toStd(text.trimmed()); break;
        }
    }
    return body;
}

// Ignores case, so "vl199" counts as well.
bool isLaunchCoupon(const Json& coupon) { return t(coupon, "code").toUpper() == QLatin1String("VL199"); }

QString couponCode(const Json& coupon) { return json::at(coupon, "code").is_null() ? QString() : t(coupon, "code"); }

QString couponDiscountText(const Json& coupon) {
    // The launch coupon shows this fixed text whatever its discount fields hold, so a change to
    // those fields doesn't show here.
    if (isLaunchCoupon(coupon)) return QStringLiteral("20% off > ₹199 • Max ₹100");
    const QString value = numberText(coupon, "discount_value", "0");
    // Any type other than "percent" is read as an amount: 20 gives "20%" for a percentage and
    // "₹20" otherwise.
    return t(coupon, "discount_type") == QLatin1String("percent") ? value + QLatin1Char('%') : QStringLiteral("₹") + value;
}

QString couponUsageText(const Json& coupon) {
    QString out = numberText(coupon, "usage_count", "0");
    // The limit is added only when there is one: "3 / 100" with a limit of 100, plain "3" when it
    // is absent or null.
    if (json::has(coupon, "usage_limit") && !json::at(coupon, "usage_limit").is_null())
        out += QStringLiteral(" / ") + numberText(coupon, "usage_limit", "");
    return out;
}

QString couponSubtitle(const Json& coupon) { return couponDiscountText(coupon) + QStringLiteral(" • Used ") + couponUsageText(coupon); }

// Only a JSON true counts; 1 or "true" is inactive. The type is tested first because get<bool>
// throws on other types.
bool couponActive(const Json& coupon) { return json::at(coupon, "is_active").is_boolean() && json::at(coupon, "is_active").get<bool>(); }

// Sends the coupon's fields back with only the switch changed. The values are copied as JSON, not
// as text, so a number stays a number.
Json couponSwitchBody(const Json& coupon, bool active) {
    Json body = Json::object();
    body["code"] = storedOrNull(coupon, "code");
    body["discount_type"] = storedOrNull(coupon, "discount_type");
    body["discount_value"] = storedOrNull(coupon, "discount_value");
    // The one field that becomes 0 instead of null when the record has no value for it.
    body["min_order_amount"] = json::has(coupon, "min_order_amount") && !json::at(coupon, "min_order_amount").is_null()
                                   ? json::at(coupon, "min_order_amount")
                                   : Json(0);
    body["max_discount_amount"] = storedOrNull(coupon, "max_discount_amount");
    body["usage_limit"] = storedOrNull(coupon, "usage_limit");
    body["expires_at"] = storedOrNull(coupon, "expires_at");
    body["is_active"] = active;
    return body;
}

// Fields are checked in the order value, minimum order, maximum discount, usage limit, and
// badField names the first that fails.
std::optional<Json> couponCreateBody(const CouponForm& form, QString* problem, CouponField* badField) {
    const auto refuse = [&](CouponField field, const QString& why) {
        if (problem) *problem = why;
        if (badField) *badField = field;
        return std::nullopt;
    };
    const std::optional<double> value = decimalOf(form.discountValue);
    if (!value) return refuse(CouponField::DiscountValue, QStringLiteral("Discount value must be a number."));
    const std::optional<double> minOrder = decimalOf(form.minOrder);
    if (!minOrder) return refuse(CouponField::MinOrder, QStringLiteral("Minimum order value must be a number."));
    // Null stands for no cap. A blank field keeps it, while a text that isn't a number is refused
    // rather than taken as no cap; the usage limit below works the same way.
    Json maxDiscount = nullptr;
    if (!form.maxDiscount.trimmed().isEmpty()) {
        const std::optional<double> cap = decimalOf(form.maxDiscount);
        if (!cap) return refuse(CouponField::MaxDiscount, QStringLiteral("Maximum discount must be a number, or left empty."));
        maxDiscount = *cap;
    }
    Json usageLimit = nullptr;
    if (!form.usageLimit.trimmed().isEmpty()) {
        const std::optional<qint64> limit = integerOf(form.usageLimit);
        if (!limit) return refuse(CouponField::UsageLimit, QStringLiteral("Usage limit must be a whole number, or left empty."));
        usageLimit = *limit;
    }
    Json body = Json::object();
    // Trimmed and put in capitals, so " save20 " is stored as "SAVE20".
    body["code"] = json::toStd(form.code.trimmed().toUpper());
    body["discount_type"] = form.discountType.isEmpty() ? std::string("percent") : json::toStd(form.discountType);
    body["discount_value"] = *value;
    body["min_order_amount"] = *minOrder;
    body["max_discount_amount"] = maxDiscount;
    body["usage_limit"] = usageLimit;
    body["is_active"] = true;
    return body;
}

}  // namespace StoreRecords
