#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QString>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

// The medical-store console's reading of products and orders: pure rules, tested as tables.
namespace StoreRecords {

// ---- Products ----
// Whether a product matches the catalogue's search (name, brand, sku and category).
bool productMatches(const Json& product, const QString& query);
QString productSubtitle(const Json& product);  // brand • category
QString productFigures(const Json& product);   // SKU … • ₹… • Stock …

// One field of the full editor: its key, label, kind and start value for a new product.
struct EditorField {
    const char* key;
    const char* label;
    enum Kind { Text, Decimal, Integer, MultiLine } kind;
    int lines;
    const char* fallback;  // the start text when the product has no value
};
const std::vector<EditorField>& editorFields();
// The start text of a field for a product (none: a new product).
QString editorStart(const EditorField& field, const Json* product);
// The body of the editor's twenty-one keys from the field texts (by key) and the two flags; a
// number that does not read as one is refused: `problem` names the field and nothing is built.
std::optional<Json> editorBody(const QHash<QString, QString>& texts, bool featured, bool active, QString* problem);
// The content type of a product photo from its file name's last extension.
QString photoType(const QString& fileName);
constexpr qint64 kPhotoMaxBytes = 5 * 1024 * 1024;

// ---- Orders ----
QString orderNumber(const Json& order);
QString orderStatus(const Json& order);  // lower case
QColor statusColor(const QString& status);
bool isPlaced(const Json& order);
bool isFailed(const Json& order);
bool orderMatches(const Json& order, const QString& query);
// The five values the status menu offers.
const QStringList& adminStatuses();
bool hasDispatch(const Json& order);
QString dispatchLine(const Json& order);

struct Courier {
    const char* name;
    const char* site;
};
// The couriers the dispatch dialog offers, with the web site each starts with.
const std::vector<Courier>& couriers();
QString courierSite(const QString& name);
// The dialog's starting courier for an order.
QString startCourier(const Json& order);
// The dispatch form's refusals; empty when the field passes.
QString websiteProblem(const QString& site);
QString trackingProblem(const QString& tracking);

}  // namespace StoreRecords
