/*
 * Builds the requests that read and change a clinic's stock, and holds the rules that turn typed
 * dialog values into request bodies and stock records into status words. The screen fills an
 * ItemEntry, itemBody turns it into JSON and saveItem sends it; a stock change goes through
 * movementChange to adjustStock instead, so an update body carries no quantity. The repository
 * keeps only a reference to the ApiClient, which has to outlive it and its pending requests.
 */
#include "features/inventory/data/inventory_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"
#include "features/dispensary/data/billing_math.h"

InventoryRepository::InventoryRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace InventoryRecords {

const QStringList& categories() {
    static const QStringList list = {
        QStringLiteral("Homeopathic Medicine"), QStringLiteral("Homeopathic Liquid"), QStringLiteral("Drops"),
        QStringLiteral("Globules"),             QStringLiteral("Tablets"),            QStringLiteral("Cream"),
        QStringLiteral("Face Wash"),            QStringLiteral("Ointment"),           QStringLiteral("Lotion"),
        QStringLiteral("External Medicine"),    QStringLiteral("Medical Supplies"),   QStringLiteral("Other"),
    };
    return list;
}

const QStringList& forms() {
    static const QStringList list = {QStringLiteral("liquid"), QStringLiteral("drops"),  QStringLiteral("globules"),
                                     QStringLiteral("tablets"), QStringLiteral("cream"), QStringLiteral("ointment"),
                                     QStringLiteral("lotion"),  QStringLiteral("tube"),  QStringLiteral("bottle"),
                                     QStringLiteral("box"),     QStringLiteral("other")};
    return list;
}

const QStringList& units() {
    static const QStringList list = {QStringLiteral("ml"),   QStringLiteral("drops"),  QStringLiteral("units"),
                                     QStringLiteral("gm"),   QStringLiteral("tube"),   QStringLiteral("bottle"),
                                     QStringLiteral("box"),  QStringLiteral("pack")};
    return list;
}

// The sign decides the direction of a movement: only restock adds, the other three remove.
// movementChange reads it from here, so a new type needs its sign in this table.
const QList<MovementType>& movementTypes() {
    static const QList<MovementType> list = {
        {QStringLiteral("restock"), QStringLiteral("Stock In / Purchase"), +1},
        {QStringLiteral("adjustment"), QStringLiteral("Manual Adjustment"), -1},
        {QStringLiteral("expired"), QStringLiteral("Expired / Damaged"), -1},
        {QStringLiteral("supplier_return"), QStringLiteral("Supplier Return"), -1},
    };
    return list;
}

// The user enters a positive quantity and the type gives the direction: restock with 5 gives +5,
// expired with 5 gives -5, and 0 gives nothing. A type missing from the table counts as a removal.
std::optional<qint64> movementChange(const QString& type, qint64 quantity) {
    if (quantity <= 0) return std::nullopt;
    for (const auto& m : movementTypes()) {
        if (m.value == type) return quantity * m.sign;
    }
    return -quantity;
}

namespace {

// Trims first, so a value of spaces counts as empty; the key is then left out of the body.
void putIfNotEmpty(Json& body, const char* key, const QString& value) {
    const QString v = value.trimmed();
    if (!v.isEmpty()) body[key] = json::toStd(v);
}

// Three outcomes: a blank price leaves the key out, a readable one is stored as the parsed
// decimal, and text that cannot be parsed is sent as null.
void putPrice(Json& body, const char* key, const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return;
    const auto price = Money::parseDecimal(v);
    body[key] = price ? Json(*price) : Json(nullptr);
}

}  // namespace

Json itemBody(const ItemEntry& e, bool create) {
    Json body = Json::object();
    body["name"] = json::toStd(e.name.trimmed());
    const QString brand = e.brandName.trimmed();
    body["brand_name"] = brand.isEmpty() ? Json(nullptr) : Json(json::toStd(brand));
    body["potency"] = json::toStd(e.potency.trimmed());
    body["category"] = json::toStd(e.category);
    body["form"] = json::toStd(e.form);
    body["unit"] = json::toStd(e.unit);
    putIfNotEmpty(body, "sku", e.sku);
    putIfNotEmpty(body, "batch_number", e.batchNumber);
    putIfNotEmpty(body, "supplier", e.supplier);
    // Only a create sends the opening stock, with 0 for unreadable text.
    if (create) body["quantity"] = Money::parseWhole(e.quantity).value_or(0);
    // Blank or unreadable text falls back to 10, the same level the dialog offers for a new item.
    body["low_stock_threshold"] = Money::parseWhole(e.lowStockThreshold).value_or(10);
    putPrice(body, "unit_cost", e.unitCost);
    putPrice(body, "selling_price", e.sellingPrice);
    putIfNotEmpty(body, "expiry_date", e.expiryDate);
    putIfNotEmpty(body, "notes", e.notes);
    return body;
}

bool isExpiring(const Json& item, const QDateTime& now) {
    const QString text = json::str(item, "expiry_date").trimmed();
    if (text.isEmpty()) return false;
    // The first ten characters are the date part, so 2025-06-30T08:00:00 reads as 2025-06-30.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid()) return false;
    const QDateTime localNow = now.toLocalTime();
    // The expiry counts from local midnight. With now at 1 March 10:00 the limit is 15 April
    // 10:00, so an expiry on 15 April is inside and one on 16 April is not.
    return QDateTime(date, QTime(0, 0)) < localNow.addDays(45);
}

QString statusLabel(const Json& item, const QDateTime& now) {
    if (json::isTrue(item, "is_out_of_stock")) return QStringLiteral("OUT");
    if (json::isTrue(item, "is_low_stock")) return QStringLiteral("LOW");
    if (isExpiring(item, now)) return QStringLiteral("EXPIRING");
    return QStringLiteral("OK");
}

}  // namespace InventoryRecords

QString InventoryRepository::listPath(const QString& clinicId, const QString& category, const QString& search,
                                      const QString& statusFilter) {
    ApiPath::QueryItems items;
    // An empty argument adds no query item: search arnica with status low and no category gives q
    // and status_filter only.
    if (!search.isEmpty()) items.append({QStringLiteral("q"), search});
    if (!category.isEmpty()) items.append({QStringLiteral("category"), category});
    if (!statusFilter.isEmpty()) items.append({QStringLiteral("status_filter"), statusFilter});
    return ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/inventory")), ApiPath::queryPercent(items));
}

QCoro::Task<std::vector<Json>> InventoryRepository::listItems(QString clinicId, QString category, QString search,
                                                              QString statusFilter) {
    const QByteArray reply = co_await api_.getJsonBytes(listPath(clinicId, category, search, statusFilter));
    co_return ReplyChecks::requireListOfMaps(reply, "The inventory list");
}

QCoro::Task<std::vector<Json>> InventoryRepository::transactions(QString clinicId) {
    const QByteArray reply = co_await api_.getJsonBytes(ApiPath::clinic(clinicId, QStringLiteral("/inventory/transactions")));
    co_return ReplyChecks::requireListOfMaps(reply, "The stock ledger");
}

// Sends the difference, not the resulting total, so the count shown on screen is not part of the
// request. The sign has to be set already: -4 removes four.
QCoro::Task<Json> InventoryRepository::adjustStock(QString clinicId, QString itemId, QString type, qint64 change) {
    Json body = Json::object();
    body["transaction_type"] = json::toStd(type);
    body["quantity_change"] = change;
    const Json reply = co_await api_.patch(
        ApiPath::clinic(clinicId, QStringLiteral("/inventory/") + ApiPath::segment(itemId) + QStringLiteral("/stock")), body);
    co_return ReplyChecks::requireObject(reply, "The stock movement reply");
}

// itemId is used only by an update; a create may pass it empty.
QCoro::Task<Json> InventoryRepository::saveItem(QString clinicId, QString itemId, bool create, Json body) {
    if (create) co_return co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/inventory")), std::move(body));
    co_return co_await api_.patch(ApiPath::clinic(clinicId, QStringLiteral("/inventory/") + ApiPath::segment(itemId)), std::move(body));
}
