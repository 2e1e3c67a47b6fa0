/*
 * Turns the store's JSON products into the texts, numbers and card contents its pages show, and
 * builds the paths they request. Products stay as Json and are read through small helpers, on
 * which the card and savings functions build. The cart is a plain list of id and quantity in the
 * order of adding, stored as a JSON object. Nothing here fetches or draws.
 */
#include "features/patient_portal/store/store_records.h"

#include "core/api/api_path.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace StoreRecords {

QString lineLimitText() { return QStringLiteral("You can add at most 20 units of this medicine."); }
QString outOfStockText() { return QStringLiteral("This medicine is currently out of stock."); }
QString onlyAvailableText(qint64 stock) {
    return QStringLiteral("Only ") + QString::number(stock) + QStringLiteral(" available for this medicine.");
}

QString idOf(const Json& product) { return json::text(json::at(product, "id")); }
double salePrice(const Json& product) { return json::number(product, "sale_price"); }
double mrp(const Json& product) { return json::number(product, "mrp"); }
qint64 discountPercent(const Json& product) { return json::integer(product, "discount_percent"); }

// stock_qty wins over stock when a product has both. A null product counts as unknown stock, not
// as none.
qint64 stockOf(const Json* product) {
    if (!product) return kUnknownStock;
    if (json::has(*product, "stock_qty")) return json::integer(*product, "stock_qty", kUnknownStock);
    if (json::has(*product, "stock")) return json::integer(*product, "stock", kUnknownStock);
    return kUnknownStock;
}

bool inStock(const Json& product) { return json::isTrue(product, "in_stock"); }

QString text(const Json& product, std::string_view key) { return json::str(product, key); }

// Rounds to whole rupees, halves away from zero: 99.5 shows as ₹100 and 99.49 as ₹99. Use it for
// display only and keep sums in double.
QString rupees(double amount) {
    return QStringLiteral("₹") + QString::number(static_cast<qint64>(std::llround(amount)));
}

// An id that is not in the cart gives 0, which contains() and savings() rely on.
int Cart::quantity(const QString& id) const {
    for (const Line& line : lines_) {
        if (line.first == id) return line.second;
    }
    return 0;
}

bool Cart::contains(const QString& id) const { return quantity(id) > 0; }

// A quantity below 1 removes the line, so set() never stores an empty one. A known id keeps its
// place in the list and a new one goes to the end. The limit per line is not applied here.
void Cart::set(const QString& id, int quantity) {
    if (quantity < 1) {
        remove(id);
        return;
    }
    for (Line& line : lines_) {
        if (line.first == id) {
            line.second = quantity;
            return;
        }
    }
    lines_.emplace_back(id, quantity);
}

void Cart::remove(const QString& id) {
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.first == id; }), lines_.end());
}

int Cart::count() const {
    int total = 0;
    for (const Line& line : lines_) total += line.second;
    return total;
}

QStringList Cart::ids() const {
    QStringList out;
    for (const Line& line : lines_) out << line.first;
    return out;
}

QString storedCartText(const Cart& cart) {
    Json object = Json::object();
    for (const auto& [id, quantity] : cart.lines()) object[json::toStd(id)] = quantity;
    return QString::fromUtf8(json::dump(object));
}

// No value means that the text was empty, unreadable or not an object. An object without usable
// lines gives an empty cart instead, so callers can tell the two apart.
std::optional<Cart> parseStoredCart(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const std::optional<Json> parsed = json::parse(text.toUtf8());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Cart cart;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        bool ok = false;
        const qint64 value = json::text(it.value()).trimmed().toLongLong(&ok);
        // Clamping comes before the cast because a large value would not fit an int: 5,000,000,000
        // becomes 1,000,000. A negative value or one that is not a whole number ends below 1, and
        // its line is dropped.
        const int quantity = ok ? static_cast<int>(std::clamp<qint64>(value, -1, 1'000'000)) : 0;
        if (quantity >= 1) cart.set(json::toQString(it.key()), quantity);
    }
    return cart;
}

// The search text and category are percent-encoded but sort is appended as it is, so it must be
// one of the plain keys from sortChoices(). q is sent even when the search is empty.
QString cataloguePath(const QString& query, const std::optional<QString>& category, const QString& sort) {
    ApiPath::QueryItems items{{QStringLiteral("q"), query}};
    if (category) items.append({QStringLiteral("category"), *category});
    return QStringLiteral("/store/medicines?") + ApiPath::queryPercent(items) + QStringLiteral("&sort=") + sort;
}

QString productPath(const QString& id) { return QStringLiteral("/store/medicines/") + ApiPath::segment(id); }
QString wishlistPath(const QString& id) { return QStringLiteral("/store/wishlist/") + ApiPath::segment(id); }
QString deliveryEstimatePath(const QString& id, const QString& pincode) {
    return productPath(id) + QStringLiteral("/delivery-estimate?") +
           ApiPath::queryPercent({{QStringLiteral("pincode"), pincode}});
}

// apiBase must come without a closing slash, since the path starts with one. Encoding leaves only
// ASCII, so reading it as Latin-1 loses nothing.
QString productPageUrl(const QString& apiBase, const QString& id) {
    return apiBase + QStringLiteral("/store/medicines/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
           QStringLiteral("/page");
}

const std::vector<SortChoice>& sortChoices() {
    // Each entry pairs the label shown with the key sent to the server. The list is built once, so
    // the returned reference stays valid.
    static const std::vector<SortChoice> choices{
        {QStringLiteral("Recommended"), QStringLiteral("relevance")},
        {QStringLiteral("Discount"), QStringLiteral("discount")},
        {QStringLiteral("Price: low to high"), QStringLiteral("price_low")},
        {QStringLiteral("Price: high to low"), QStringLiteral("price_high")},
    };
    return choices;
}

// The bounds are exclusive: a width of 1000 gives 4 columns and 1001 gives 5.
int gridColumns(int width) { return width > 1000 ? 5 : width > 760 ? 4 : width > 500 ? 3 : 2; }

// These steps differ from those of gridColumns(): a width of 700 has 3 columns and a ratio of
// 0.58.
double catalogueCardRatio(int width) {
    return width < 400 ? 0.5 : width < 600 ? 0.53 : width < 800 ? 0.58 : 0.66;
}

// Being out of stock outranks a quantity already in the cart. With a sale price of 80, an mrp of
// 100, a discount of 20 and 2 in the cart, an in-stock card shows ₹80, ₹100 as list price, "20%
// OFF" and a stepper with "2 in cart".
CardFace catalogueCard(const Json& product, int qty) {
    CardFace face;
    face.price = rupees(salePrice(product));
    if (salePrice(product) < mrp(product)) face.listPrice = rupees(mrp(product));
    if (discountPercent(product) > 0) face.badge = QString::number(discountPercent(product)) + QStringLiteral("% OFF");
    face.buy = !inStock(product) ? CardFace::Buy::OutOfStock : qty > 0 ? CardFace::Buy::Stepper : CardFace::Buy::AddButton;
    if (face.buy == CardFace::Buy::Stepper) face.inCart = QString::number(qty) + QStringLiteral(" in cart");
    return face;
}

double savings(const std::vector<Json>& products, const Cart& cart) {
    double total = 0;
    for (const Json& product : products) {
        const int q = cart.quantity(idOf(product));
        // An mrp below the sale price counts as no saving rather than a negative one. An mrp of
        // 100, a price of 80 and 3 units add 60; products outside the cart add 0.
        total += std::max(mrp(product) - salePrice(product), 0.0) * q;
    }
    return total;
}

QString cartHeaderText(int count) {
    return QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" • Review medicines, quantities and delivery before payment.");
}

QStringList detailPictures(const Json& product) {
    QStringList pictures;
    const Json& images = json::at(product, "images");
    if (images.is_array()) {
        for (const Json& entry : images) {
            const QString address = json::text(entry);
            if (!address.isEmpty()) pictures << address;
        }
    }
    // image_url is used only when images yields no address, so it is never shown twice.
    if (pictures.isEmpty()) {
        const QString single = json::str(product, "image_url");
        if (!single.isEmpty()) pictures << single;
    }
    return pictures;
}

int detailCap(const Json& product) {
    const qint64 stock = json::has(product, "stock_qty") ? json::integer(product, "stock_qty", kUnknownStock) : kUnknownStock;
    // The most units the detail page may offer: never negative and never above kLineLimit. Only
    // stock_qty is read here, unlike in stockOf().
    return static_cast<int>(std::clamp<qint64>(stock, 0, kLineLimit));
}

QString manufacturerAndPack(const Json& product) {
    QStringList parts;
    for (const char* key : {"manufacturer", "pack_size"}) {
        const QString value = json::str(product, key);
        // Empty parts are left out, so a lone value gets no stray dot.
        if (!value.isEmpty()) parts << value;
    }
    return parts.join(QStringLiteral(" • "));
}

QString aboutText(const Json& product) {
    // A description that is present wins even if it is empty; the short one serves only when the
    // key is missing.
    if (product.is_object() && product.contains("description")) return json::str(product, "description");
    return json::str(product, "short_description");
}

}  // namespace StoreRecords
