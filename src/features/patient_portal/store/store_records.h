#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The medicine store's rules without widgets: how a product record is read, the cart and its
// stored form, the catalogue's path and the grids' proportions.
namespace StoreRecords {

inline constexpr char kCartKey[] = "velmora_cart_v4";
// The most units one cart line takes, whatever the stock.
inline constexpr int kLineLimit = 20;
// What a product without a stock figure counts as.
inline constexpr qint64 kUnknownStock = 999999;
inline constexpr int kMaxFetchesPerLoad = 40;

QString lineLimitText();
QString outOfStockText();
QString onlyAvailableText(qint64 stock);

// The product's id in the cart, the wishlist and the paths: its "id" as text.
QString idOf(const Json& product);
double salePrice(const Json& product);
double mrp(const Json& product);
// "discount_percent" as a whole number, its fraction cut off.
qint64 discountPercent(const Json& product);
// "stock_qty", else "stock", as a whole number; kUnknownStock when neither is there (or no record).
qint64 stockOf(const Json* product);
bool inStock(const Json& product);
QString text(const Json& product, std::string_view key);

// "₹" and the amount in whole rupees, halves away from zero, without separators.
QString rupees(double amount);

// The cart in the patient's order; a removed and re-added id goes to the end.
class Cart {
public:
    using Line = std::pair<QString, int>;
    const std::vector<Line>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.empty(); }
    int quantity(const QString& id) const;
    bool contains(const QString& id) const;
    // Sets a line (appending it when new); a quantity below 1 removes it.
    void set(const QString& id, int quantity);
    void remove(const QString& id);
    void clear() { lines_.clear(); }
    int count() const;
    QStringList ids() const;

private:
    std::vector<Line> lines_;
};

// The stored cart: the JSON object text of the cart, in cart order.
QString storedCartText(const Cart& cart);
// The cart a stored text holds: nothing when it is empty, not JSON or not an object; each
// member's value read as the whole number its text spells (2.5 and letters give 0), and lines
// below 1 left out.
std::optional<Cart> parseStoredCart(const QString& text);

// The catalogue request: q always present, category only when chosen, the sort key as it is.
QString cataloguePath(const QString& query, const std::optional<QString>& category, const QString& sort);
QString productPath(const QString& id);
QString wishlistPath(const QString& id);
QString deliveryEstimatePath(const QString& id, const QString& pincode);
// The product's web page on the API host.
QString productPageUrl(const QString& apiBase, const QString& id);

struct SortChoice {
    QString label;
    QString key;
};
const std::vector<SortChoice>& sortChoices();

// Columns of the catalogue and wishlist grids by the width they have.
int gridColumns(int width);
// The catalogue card's width to height.
double catalogueCardRatio(int width);
inline constexpr double kWishlistCardRatio = 0.64;
inline constexpr int kGridGap = 12;

// What a catalogue card shows of a product: the price, the struck list price (empty when the sale
// price is not below it), the discount badge (empty at 0) and the buy control.
struct CardFace {
    enum class Buy { AddButton, Stepper, OutOfStock };
    QString price;
    QString listPrice;
    QString badge;
    Buy buy = Buy::AddButton;
    QString inCart;   // "2 in cart" with the stepper
};
CardFace catalogueCard(const Json& product, int qty);

// The savings of the cart's known lines: max(mrp - sale price, 0) times the quantity.
double savings(const std::vector<Json>& products, const Cart& cart);
// "3 items • Review medicines, quantities and delivery before payment."
QString cartHeaderText(int count);
// The detail page's pictures: "images" without empty entries, else "image_url" when not empty.
QStringList detailPictures(const Json& product);
// The detail page's quantity cap: "stock_qty" (absent: kUnknownStock) bounded to 0..20.
int detailCap(const Json& product);
// "Manufacturer & pack": the non-empty ones joined by " • ".
QString manufacturerAndPack(const Json& product);
// "About this medicine": "description", or "short_description" only when "description" is absent.
QString aboutText(const Json& product);

}  // namespace StoreRecords
