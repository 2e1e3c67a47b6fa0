#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The value lists and rules of the clinic's stock items and movements.
namespace InventoryRecords {

const QStringList& categories();   // "Homeopathic Medicine" first: the default of a new item
const QStringList& forms();        // "liquid" first
const QStringList& units();        // "ml" first

struct MovementType {
    QString value;
    QString label;
    int sign;  // +1 adds stock, -1 removes it
};
const QList<MovementType>& movementTypes();  // "restock" first

// The signed quantity change of a movement; a quantity that is not above 0 gives nothing.
std::optional<qint64> movementChange(const QString& type, qint64 quantity);

// What the item dialog holds, as typed.
struct ItemEntry {
    QString name, brandName, potency, category, form, unit;
    QString sku, batchNumber, supplier, quantity, lowStockThreshold, unitCost, sellingPrice, expiryDate, notes;
};
// The item body of a create (with the opening stock) or an update (never a quantity).
Json itemBody(const ItemEntry& entry, bool create);

// An expiry before now plus 45 days, past dates included; absent or unreadable dates never expire.
bool isExpiring(const Json& item, const QDateTime& now);
// "OUT", "LOW", "EXPIRING" or "OK", first match wins.
QString statusLabel(const Json& item, const QDateTime& now);

}  // namespace InventoryRecords

// The inventory requests of the inventory screen: one request per call, nothing kept. Replies of
// the wrong shape fail with FormatError.
class InventoryRepository {
public:
    explicit InventoryRepository(ApiClient& api) : api_(api) {}
    explicit InventoryRepository(ServiceRegistry& services);

    // GET /clinics/{c}/inventory[?q=&category=&status_filter=], each part only when not empty.
    QCoro::Task<std::vector<Json>> listItems(QString clinicId, QString category, QString search, QString statusFilter);
    // GET /clinics/{c}/inventory/transactions.
    QCoro::Task<std::vector<Json>> transactions(QString clinicId);
    // PATCH /clinics/{c}/inventory/{item}/stock with {"transaction_type", "quantity_change"}.
    QCoro::Task<Json> adjustStock(QString clinicId, QString itemId, QString type, qint64 change);
    // POST "/clinics/{clinicId}/inventory" (a new item) or PATCH "/clinics/{clinicId}/inventory/{itemId}",
    // with the item's body.
    QCoro::Task<Json> saveItem(QString clinicId, QString itemId, bool create, Json body);

    static QString listPath(const QString& clinicId, const QString& category, const QString& search, const QString& statusFilter);

private:
    ApiClient& api_;
};
