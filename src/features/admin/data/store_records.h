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
// The lower-cased text a product's search looks through, made once per load.
QString productHaystack(const Json& product);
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

// ---- The platform's store tab and home-delivery queue ----
QString productRow(const Json& product);  // sku • ₹price • Stock … • ♥ … likes • ★ … (… reviews)
// The short editor's five keys; a price or stock that does not read as a number is refused.
std::optional<Json> shortEditorBody(const QString& sku, const QString& name, const QString& brand, const QString& price,
                                    const QString& stock, QString* problem);
// "Order placed", "Preparing order", "Shipped", "Delivered" and the values they send.
const std::vector<std::pair<const char*, const char*>>& platformOrderSteps();
double queueTotal(const Json& prescription);
bool queuePaid(const Json& prescription);
bool queueShipped(const Json& prescription);
bool queueNeedsQuote(const Json& prescription);
QString queueBadge(const Json& prescription);
QColor queueBadgeColor(const Json& prescription);
QString queueMedicineLine(const Json& medicine);  // on the card
QString quoteMedicineLine(const Json& medicine);  // in the quote dialog
QString quoteFeeStart(const Json& prescription, const char* key, const char* fallback);
// A fee's text as a decimal; 0 when it does not read as one.
double feeValue(const QString& text);
QString rupees2(double amount);  // "₹" and two decimals

// ---- The doctor registry ----
bool registryMatches(const Json& account, const QString& query);  // name, e-mail, system; as typed
QString registryInitial(const Json& account);
QString registryTitle(const Json& account);
QString registryProfession(const Json& account);  // system • qualification • Reg: …
QString registryContact(const Json& account);
QString registryBank(const Json& account);
QString registryFee(const Json& account);

// ---- Store & Delivery: the delivery settings and the coupons ----
// One of the five delivery settings: its key, label, field width and kind, and the text a field
// starts with (also shown for a key the reply lacks).
struct SettingField {
    const char* key;
    const char* label;
    int width;
    enum Kind { Decimal, Integer, Text } kind;
    const char* start;
};
const std::vector<SettingField>& settingFields();
// The five field texts a reply gives: a number in the form it came in (99.0 stays 99.0).
QStringList settingTexts(const Json& settings);
// The body of a save from the five texts; none (with the reason, which names the field) when a
// number does not read as one of its kind. The pincode goes as its trimmed text.
std::optional<Json> settingsBody(const QStringList& texts, QString* problem, int* badField = nullptr);

bool isLaunchCoupon(const Json& coupon);  // "VL199", in any case
QString couponCode(const Json& coupon);
QString couponDiscountText(const Json& coupon);
QString couponUsageText(const Json& coupon);
QString couponSubtitle(const Json& coupon);  // discount • Used usage
bool couponActive(const Json& coupon);
// The PATCH body of a switch: the stored keys (an absent one as null, min_order_amount as 0) with
// is_active set to the new value.
Json couponSwitchBody(const Json& coupon, bool active);

// What the coupon dialog holds.
struct CouponForm {
    QString code;
    QString discountType;  // "percent" or "flat"; empty counts as "percent"
    QString discountValue;
    QString minOrder;
    QString maxDiscount;  // optional: empty sends null
    QString usageLimit;   // optional: empty sends null
};
enum class CouponField { None, DiscountValue, MinOrder, MaxDiscount, UsageLimit };
// The POST body: the code trimmed in capitals, the numbers read, is_active true; none (with the
// reason and the field) when a number does not read as one of its kind.
std::optional<Json> couponCreateBody(const CouponForm& form, QString* problem, CouponField* badField = nullptr);

}  // namespace StoreRecords
