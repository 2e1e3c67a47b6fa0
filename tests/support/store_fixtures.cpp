/*
 * Serves a medicine shop from one table of thirty products: catalogue, wishlist, drawn pictures
 * and orders. Each product's JSON is derived from its table row on request, and orders take their
 * names and prices from the same products, so the screens agree with each other. scriptStore and
 * scriptStoreOrders put these records behind the fake server's routes. Picture paths are stored
 * without a host and get the server's own just before a reply leaves. Nothing is changed by a
 * request, so the same request brings the same answer.
 */
#include "support/png_bytes.h"
#include "support/store_fixtures.h"

#include "support/fake_api_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fixtures {

namespace {

// One product as the table states it; ids, picture paths, discount and the longer texts are worked
// out in medicineOf. A stock of 0 differs from -1: it stays in_stock with a quantity of 0, as for
// Lycopodium.
struct Row {
    const char* name;
    const char* category;
    const char* brand;
    const char* pack;
    double mrp;
    double sale;
    int stock;     // -1: out of stock
    int pictures;  // 0: none, 1: one, 2+: a gallery
    const char* uses;
};

// Ids come from the position in this table, and the wishlist and the orders name products by id.
// New rows belong at the end; one put in the middle would silently change what those lists contain
// and what the orders cost.
const Row kRows[] = {
    {"Arnica Montana 30C", "Dilutions", "Sunleaf Homoeo", "30 ml dilution", 120, 102, 140, 3, "Bruises, sprains and muscle soreness after exertion."},
    {"Belladonna 200C", "Dilutions", "Greenvale Labs", "30 ml dilution", 130, 130, 80, 1, "Sudden high fever with a flushed face."},
    {"Nux Vomica 30C", "Dilutions", "Medora Pharma", "30 ml dilution", 120, 96, 60, 1, "Indigestion and acidity after rich food."},
    {"Rhus Toxicodendron 30C", "Dilutions", "Sunleaf Homoeo", "30 ml dilution", 125, 110, 3, 1, "Joint stiffness that eases with movement."},
    {"Bryonia Alba 30C", "Dilutions", "Greenvale Labs", "30 ml dilution", 120, 108, 45, 1, "Dry cough and pain worse from motion."},
    {"Pulsatilla Nigricans 30C", "Dilutions", "Medora Pharma", "30 ml dilution", 120, 99, 52, 1, "Colds with thick bland discharge."},
    {"Arsenicum Album 30C", "Dilutions", "Sunleaf Homoeo", "30 ml dilution", 125, 100, 70, 2, "Restlessness and burning pains."},
    {"Gelsemium Sempervirens 30C", "Dilutions", "Greenvale Labs", "30 ml dilution", 120, 120, 2, 1, "Heaviness and weakness with flu."},
    {"Ignatia Amara 200C", "Dilutions", "Medora Pharma", "30 ml dilution", 140, 119, 30, 1, "Grief and emotional strain."},
    {"Lycopodium Clavatum 200C", "Dilutions", "Sunleaf Homoeo", "30 ml dilution", 140, 126, 0, 1, "Bloating and flatulence in the afternoon."},
    {"Calendula Officinalis Q", "Mother Tinctures", "Greenvale Labs", "30 ml mother tincture", 180, 153, 40, 2, "Cuts, grazes and wound care."},
    {"Berberis Vulgaris Q", "Mother Tinctures", "Medora Pharma", "30 ml mother tincture", 210, 189, 25, 1, "Support for the kidneys and urinary tract."},
    {"Echinacea Angustifolia Q", "Mother Tinctures", "Sunleaf Homoeo", "30 ml mother tincture", 220, 176, 33, 1, "Seasonal immunity support."},
    {"Crataegus Oxyacantha Q", "Mother Tinctures", "Greenvale Labs", "30 ml mother tincture", 230, 230, 18, 0, "Support for the heart muscle."},
    {"Avena Sativa Q", "Mother Tinctures", "Medora Pharma", "30 ml mother tincture", 200, 170, -1, 1, "Nervous exhaustion and poor sleep."},
    {"Ferrum Phosphoricum 6X", "Biochemic", "Sunleaf Homoeo", "25 g tablets", 95, 81, 90, 1, "Early stages of fever and inflammation."},
    {"Kali Phosphoricum 6X", "Biochemic", "Greenvale Labs", "25 g tablets", 95, 86, 75, 1, "Mental fatigue and nervous weakness."},
    {"Magnesia Phosphorica 6X", "Biochemic", "Medora Pharma", "25 g tablets", 95, 76, 4, 1, "Cramping and spasmodic pains."},
    {"Natrum Muriaticum 6X", "Biochemic", "Sunleaf Homoeo", "25 g tablets", 95, 95, 66, 1, "Water balance and dry skin."},
    {"Calcarea Fluorica 6X", "Biochemic", "Greenvale Labs", "25 g tablets", 95, 85, 58, 0, "Elasticity of tissues and veins."},
    {"Five Phos Tablets", "Biochemic", "Medora Pharma", "20 g tablets", 160, 128, 120, 2, "Everyday nerve tonic."},
    {"Calendula Healing Ointment", "Ointments & Oils", "Sunleaf Homoeo", "25 g tube", 110, 94, 64, 1, "Minor cuts, burns and dry skin."},
    {"Arnica Hair Oil", "Ointments & Oils", "Greenvale Labs", "200 ml bottle", 260, 208, 37, 2, "Hair fall and a dry scalp."},
    {"Rhus Tox Pain Relief Gel", "Ointments & Oils", "Medora Pharma", "30 g tube", 150, 135, 1, 1, "Local relief for stiff joints."},
    {"Thuja Occidentalis Ointment", "Ointments & Oils", "Sunleaf Homoeo", "25 g tube", 120, 120, 29, 1, "Warts and skin growths."},
    {"Alfalfa Tonic", "Tonics", "Greenvale Labs", "450 ml syrup", 285, 228, 48, 3, "Appetite and general wellbeing."},
    {"Bio-Combination 28 Tonic", "Tonics", "Medora Pharma", "450 ml syrup", 270, 243, 22, 1, "Strength and recovery after illness."},
    {"Cough Relief Syrup", "Tonics", "Sunleaf Homoeo", "100 ml syrup", 145, 116, 85, 1, "Dry and wet cough in all ages."},
    {"Digestive Enzyme Drops", "Tonics", "Greenvale Labs", "30 ml drops", 175, 149, 3, 1, "Heaviness and gas after meals."},
    {"Sleep Well Drops", "Tonics", "Medora Pharma", "30 ml drops", 190, 190, 40, 0, "Restful sleep without dependence."},
};

// Counts from one with two digits, so the first row is "m-01". The dash is relied on by
// medicinePicturePng, which cuts the id out of a file name by its dashes.
QString idOfRow(int index) { return QStringLiteral("m-%1").arg(index + 1, 2, 10, QLatin1Char('0')); }

Json medicineOf(int index) {
    const Row& row = kRows[index];
    const QString id = idOfRow(index);
    Json images = Json::array();
    // Three pictures give "/local/medicines/m-01-0.png" to "/local/medicines/m-01-2.png". The
    // number after the id is the variant that medicinePicturePng draws.
    for (int p = 0; p < row.pictures; ++p) images.push_back(json::toStd(QStringLiteral("/local/medicines/%1-%2.png").arg(id).arg(p)));
    // A sale price of 102 on an mrp of 120 gives 18 * 100 / 120 = 15 percent. Equal prices give 0,
    // and the comparison also keeps a price of zero out of the divisor.
    const double discount = row.mrp > row.sale ? (row.mrp - row.sale) * 100.0 / row.mrp : 0.0;
    const bool available = row.stock >= 0;
    Json m{{"id", json::toStd(id)},
           {"name", row.name},
           {"brand", row.brand},
           {"category", row.category},
           {"composition", json::toStd(QString::fromUtf8(row.name).section(QLatin1Char(' '), 0, -2) + QStringLiteral(" in alcohol base"))},
           {"pack_size", row.pack},
           {"manufacturer", json::toStd(QString::fromUtf8(row.brand) + QStringLiteral(" Pvt. Ltd., Pune"))},
           {"description", json::toStd(QString::fromUtf8(row.name) +
                                       QStringLiteral(" is prepared to the homoeopathic pharmacopoeia and sealed for freshness."))},
           {"short_description", row.uses},
           {"uses", row.uses},
           {"directions", "Take 4 to 6 drops in a little water three times a day, or as your physician advises."},
           {"warnings", "Keep out of the reach of children. Do not exceed the advised dose."},
           {"return_policy", "Sealed packs can be returned within 7 days of delivery."},
           {"image_url", row.pictures > 0 ? images[0] : Json("")},
           {"images", images},
           {"sale_price", row.sale},
           {"mrp", row.mrp},
           {"discount_percent", discount},
           {"in_stock", available},
           {"stock_qty", available ? row.stock : 0}};
    return m;
}

// Taken from the table itself, so the loops below follow when rows are added.
constexpr int kCount = int(sizeof(kRows) / sizeof(kRows[0]));

}  // namespace

// These names must equal the category texts in the table letter for letter, because storeCatalogue
// compares them exactly; a category missing here would still have products but no entry in the
// list.
QStringList storeCategories() {
    return {QStringLiteral("Dilutions"), QStringLiteral("Mother Tinctures"), QStringLiteral("Biochemic"),
            QStringLiteral("Ointments & Oils"), QStringLiteral("Tonics")};
}

// Builds a fresh list on each call, so a caller may change its copy without touching what others
// get.
Json storeMedicines() {
    Json list = Json::array();
    for (int i = 0; i < kCount; ++i) list.push_back(medicineOf(i));
    return list;
}

Json storeMedicine(const QString& id) {
    for (int i = 0; i < kCount; ++i)
        if (idOfRow(i) == id) return medicineOf(i);
    // Becomes a JSON null, which storeWishlist and the product route test for. Ids match exactly,
    // so "m-1" is not "m-01".
    return nullptr;
}

Json storeCatalogue(const QString& query, const std::optional<QString>& category, const QString& sort) {
    return storeCatalogue(storeMedicines(), query, category, sort);
}

// Filters first, then sorts what is left. Taking the products as a parameter lets a caller search
// a list it has changed, while the overload above uses the table.
Json storeCatalogue(const Json& products, const QString& query, const std::optional<QString>& category, const QString& sort) {
    const QString q = query.trimmed();
    std::vector<Json> rows;
    for (const Json& m : products) {
        // No category at all lets everything through, whereas an empty text is a category like
        // another and matches none of the table's products.
        if (category && json::str(m, "category") != *category) continue;
        // The spaces keep the three texts apart but also let a query run across them, as "30c
        // sunleaf" does from name to brand. The query is one piece of text and is not split into
        // words. As each composition ends in "in alcohol base", searching for "alcohol" returns
        // every product of the table.
        const QString haystack = json::str(m, "name") + ' ' + json::str(m, "brand") + ' ' + json::str(m, "composition");
        if (!q.isEmpty() && !haystack.contains(q, Qt::CaseInsensitive)) continue;
        rows.push_back(m);
    }
    // Makes the comparison for a sort key. It has to stay strict (> or <, not >= or <=), since the
    // standard sorts require that equal elements compare false both ways.
    const auto by = [](const char* key, bool descending) {
        return [key, descending](const Json& a, const Json& b) {
            const double x = json::number(a, key), y = json::number(b, key);
            return descending ? x > y : x < y;
        };
    };
    // At most one of the three sorts runs; another value of sort keeps the order of the products.
    // Ties keep that order as well: by discount, the eight products at 20 percent come first, led
    // by "m-03" and "m-07".
    if (sort == QLatin1String("discount")) std::stable_sort(rows.begin(), rows.end(), by("discount_percent", true));
    if (sort == QLatin1String("price_low")) std::stable_sort(rows.begin(), rows.end(), by("sale_price", false));
    if (sort == QLatin1String("price_high")) std::stable_sort(rows.begin(), rows.end(), by("sale_price", true));
    Json list = Json::array();
    // Moving is harmless to the caller's products, because rows holds copies.
    for (Json& m : rows) list.push_back(std::move(m));
    return list;
}

QStringList storeWishlistIds() { return {QStringLiteral("m-07"), QStringLiteral("m-11"), QStringLiteral("m-26")}; }

// Fills both lists together, so ids and items match index by index in the order given. An unknown
// id is left out of both, and a repeated one appears twice.
Json storeWishlist(const QStringList& ids) {
    Json reply{{"ids", Json::array()}, {"items", Json::array()}};
    for (const QString& id : ids) {
        const Json m = storeMedicine(id);
        if (m.is_null()) continue;
        reply["ids"].push_back(json::toStd(id));
        reply["items"].push_back(m);
    }
    return reply;
}

// Works on its own copy, taken by value, and returns it. It accepts a list of products, a reply
// with an "items" list such as the wishlist, or a single product. An empty host returns the
// products as they came.
Json withMedicineHost(Json products, const QByteArray& host) {
    if (host.isEmpty()) return products;
    const auto fix = [&host](Json& value) {
        const QString path = json::text(value);
        // Only paths on the local server are changed, so an empty image_url and full links stay as
        // they are. A second pass changes nothing either, as a rewritten path no longer starts
        // with "/local/".
        if (path.startsWith(QLatin1String("/local/"))) value = json::toStd(QStringLiteral("http://") + QString::fromLatin1(host) + path);
    };
    const auto fixOne = [&fix](Json& m) {
        // Lets null and other values that are not objects pass through untouched.
        if (!m.is_object()) return;
        if (m.contains("image_url")) fix(m["image_url"]);
        if (m.contains("images") && m["images"].is_array())
            for (Json& image : m["images"]) fix(image);
    };
    if (products.is_array()) {
        for (Json& m : products) fixOne(m);
    } else if (products.is_object() && products.contains("items") && products["items"].is_array()) {
        for (Json& m : products["items"]) fixOne(m);
    } else {
        fixOne(products);
    }
    return products;
}

// Draws the picture from the file name alone, so a name that belongs to no product still gets a
// bottle instead of an error. For "m-01-2.png" the id is "m-01" and the variant 2.
QByteArray medicinePicturePng(const QString& file) {
    QString name = file;
    if (name.endsWith(QLatin1String(".png"))) name.chop(4);
    const QString id = name.section(QLatin1Char('-'), 0, 1);
    // A name without a third part gives an empty text, which toInt reads as 0: the upright
    // picture.
    const int variant = name.section(QLatin1Char('-'), 2, 2).toInt();
    QImage image(480, 480, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the background must be painted before anything
    // else.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The hue depends on the id only, so all pictures in a product's gallery show the same colour
    // and differ just in their tilt.
    const QColor colour = QColor::fromHsv(int(qHash(id) % 360), 150, 170);
    // From here on the drawing uses a square of 240 units on 480 pixels. The scale has to come
    // first, so that 120, 120 in the next lines is the centre.
    p.scale(2, 2);
    p.translate(120, 120);
    // The two translations around it turn the bottle about the centre of the picture instead of
    // its top left corner. Each variant adds 12 degrees, so variant 2 leans by 24.
    p.rotate(variant * 12.0);
    p.translate(-120, -120);
    // An amber bottle with a label and a cap.
    QPainterPath bottle;
    bottle.addRoundedRect(QRectF(78, 70, 84, 140), 18, 18);
    p.fillPath(bottle, QColor(0x8d, 0x5a, 0x2b));
    p.fillRect(QRectF(100, 44, 40, 30), QColor(0x5d, 0x40, 0x37));
    p.fillRect(QRectF(92, 36, 56, 14), colour.darker(130));
    QPainterPath label;
    label.addRoundedRect(QRectF(84, 110, 72, 64), 8, 8);
    p.fillPath(label, colour);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(QPointF(104, 142), QPointF(136, 142));
    p.drawLine(QPointF(120, 126), QPointF(120, 158));
    // Ends the painting so that the painter has let go of the image before it is encoded.
    p.end();
    return pngBytes(image);
}

QString storeShippingAddress() {
    return QStringLiteral("Asha Rao, B-204, Lake View Apartments, Indiranagar, Bengaluru, Karnataka, 560038, Phone: 9876543210");
}

// Prices an order from the current table. Lines of 2 x "m-01", 1 x "m-11" and 1 x "m-22" give 204
// + 153 + 94 = 451; a coupon of 50 leaves 401, delivery adds 40, and the total is 441. The coupon
// amount is taken as given and is not checked against the subtotal.
Json storeOrder(const QString& id, const QString& number, const QString& status, const QString& paymentStatus,
                const std::vector<std::pair<QString, int>>& lines, double couponDiscount, const QString& couponCode) {
    Json items = Json::array();
    double subtotal = 0, discount = 0;
    for (const auto& [medicineId, quantity] : lines) {
        const Json m = storeMedicine(medicineId);
        const double sale = json::number(m, "sale_price");
        const double mrp = json::number(m, "mrp");
        subtotal += sale * quantity;
        // The saving against the mrp, for display: the subtotal already uses sale prices, so this
        // amount must not be taken off the total again.
        discount += (mrp - sale) * quantity;
        items.push_back(Json{{"medicine_id", json::toStd(medicineId)},
                             {"name", json::at(m, "name")},
                             {"sku", json::toStd(QStringLiteral("VLM-") + medicineId.toUpper())},
                             {"quantity", quantity},
                             {"unit_price", sale}});
    }
    const double afterVoucher = subtotal - couponDiscount;
    // The limit looks at the subtotal before the coupon, so a coupon cannot cost a buyer free
    // delivery. The orders of storeOrders all stay below 499 and pay the 40.
    const double delivery = subtotal >= 499 ? 0 : 40;
    const double total = afterVoucher + delivery;
    // Prices include 12 % GST; delivery carries none.
    const double taxable = std::round(afterVoucher / 1.12 * 100.0) / 100.0;
    Json order{{"id", json::toStd(id)},
               {"order_number", json::toStd(number)},
               {"status", json::toStd(status)},
               {"payment_status", json::toStd(paymentStatus)},
               {"created_at", "2026-12-10 11:20"},
               {"subtotal_amount", subtotal},
               {"discount_amount", discount},
               {"coupon_discount_amount", couponDiscount},
               {"delivery_fee", delivery},
               {"taxable_amount", taxable},
               {"gst_amount", std::round((afterVoucher - taxable) * 100.0) / 100.0},
               {"total_amount", total},
               {"shipping_address", json::toStd(storeShippingAddress())},
               {"items", items}};
    // Without a coupon the key is absent, not empty, while coupon_discount_amount is always sent.
    if (!couponCode.isEmpty()) order["coupon_code"] = json::toStd(couponCode);
    return order;
}

// Eight orders, newest first, that show the different states of order and payment. Carrier,
// tracking and delivery keys appear only where an order has them, so a screen must cope without
// them.
Json storeOrders() {
    Json orders = Json::array();
    // Replaces the creation time set by storeOrder and then copies the extra keys over the order;
    // a key that is already there would be overwritten.
    const auto add = [&orders](Json order, const char* created, Json extra) {
        order["created_at"] = created;
        for (auto it = extra.begin(); it != extra.end(); ++it) order[it.key()] = it.value();
        orders.push_back(std::move(order));
    };
    add(storeOrder(QStringLiteral("so-2608"), QStringLiteral("VLM-2608"), QStringLiteral("pending_payment"), QStringLiteral("pending"),
                   {{QStringLiteral("m-26"), 1}, {QStringLiteral("m-28"), 1}}),
        "18 Dec 2026, 7:42 PM", Json::object());
    // The one order with a coupon. Its tracking number has spaces inside and at both ends, and it
    // is sent that way.
    add(storeOrder(QStringLiteral("so-2606"), QStringLiteral("VLM-2606"), QStringLiteral("shipped"), QStringLiteral("paid"),
                   {{QStringLiteral("m-01"), 2}, {QStringLiteral("m-11"), 1}, {QStringLiteral("m-22"), 1}}, 50, QStringLiteral("CARE50")),
        "16 Dec 2026, 9:05 AM",
        Json{{"carrier_name", "Blue Dart"}, {"tracking_number", " BD 7781 2290 "},
             {"status_updated_at", "18 Dec 2026, 10:15 AM"}, {"estimated_delivery_on", "Sat, 19 Dec"}});
    add(storeOrder(QStringLiteral("so-2604"), QStringLiteral("VLM-2604"), QStringLiteral("processing"), QStringLiteral("paid"),
                   {{QStringLiteral("m-21"), 1}, {QStringLiteral("m-16"), 2}}),
        "15 Dec 2026, 6:12 PM", Json{{"status_updated_at", "17 Dec 2026, 6:20 PM"}, {"estimated_delivery_on", "Tue, 22 Dec"}});
    add(storeOrder(QStringLiteral("so-2603"), QStringLiteral("VLM-2603"), QStringLiteral("paid"), QStringLiteral("paid"),
                   {{QStringLiteral("m-07"), 1}}),
        "15 Dec 2026, 8:40 AM", Json{{"status_updated_at", "15 Dec 2026, 8:41 AM"}});
    add(storeOrder(QStringLiteral("so-2601"), QStringLiteral("VLM-2601"), QStringLiteral("payment_failed"), QStringLiteral("failed"),
                   {{QStringLiteral("m-23"), 1}}),
        "14 Dec 2026, 9:30 PM", Json::object());
    add(storeOrder(QStringLiteral("so-2597"), QStringLiteral("VLM-2597"), QStringLiteral("delivered"), QStringLiteral("paid"),
                   {{QStringLiteral("m-03"), 1}, {QStringLiteral("m-05"), 1}}),
        "9 Dec 2026, 1:15 PM",
        Json{{"carrier_name", "India Post Speed Post"}, {"tracking_number", "EK123456789IN"},
             {"status_updated_at", "12 Dec 2026, 2:05 PM"}, {"estimated_delivery_on", "Sat, 12 Dec"}});
    // The one order with a tracking_url; the other two with a carrier give only its name and the
    // number.
    add(storeOrder(QStringLiteral("so-2594"), QStringLiteral("VLM-2594"), QStringLiteral("delivered"), QStringLiteral("paid"),
                   {{QStringLiteral("m-13"), 1}, {QStringLiteral("m-17"), 3}}),
        "6 Dec 2026, 10:02 AM",
        Json{{"carrier_name", "Shiprocket (Delhivery Surface)"}, {"tracking_number", "SR/4471/09"},
             {"tracking_url", "https://velmora.shiprocket.example/tracking/SR447109"},
             {"status_updated_at", "9 Dec 2026, 4:48 PM"}, {"estimated_delivery_on", "Wed, 9 Dec"}});
    // Cancelled but still marked as paid, so scriptStoreOrders serves a bill for it.
    add(storeOrder(QStringLiteral("so-2590"), QStringLiteral("VLM-2590"), QStringLiteral("cancelled"), QStringLiteral("paid"),
                   {{QStringLiteral("m-09"), 1}}),
        "2 Dec 2026, 5:30 PM", Json{{"status_updated_at", "3 Dec 2026, 9:00 AM"}});
    return orders;
}

void scriptStore(FakeApiServer& server) {
    // Read once and copied into the handlers, which run after this function has returned. The
    // server must already have its final port here, or the picture links would point elsewhere.
    const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1();
    Json categories = Json::array();
    for (const QString& c : storeCategories()) categories.push_back(json::toStd(c));
    server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(categories));
    server.on("GET", QStringLiteral("/store/medicines"), [host](const RecordedRequest& request) {
        // Keeps a missing category apart from an empty one, as storeCatalogue treats them
        // differently. Full decoding matters for "Ointments & Oils", whose ampersand has to travel
        // as %26 inside a query.
        const std::optional<QString> category = request.query.hasQueryItem(QStringLiteral("category"))
                                                    ? std::optional<QString>(request.query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded))
                                                    : std::nullopt;
        return FakeReply::json(withMedicineHost(storeCatalogue(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                                                               category, request.query.queryItemValue(QStringLiteral("sort"))),
                                                host));
    });
    server.on("GET", QStringLiteral("/store/medicines/*"), [host](const RecordedRequest& request) {
        // The leading slash makes section 0 empty, so in "/store/medicines/m-01/delivery-estimate"
        // section 3 is "m-01".
        const QString id = request.path.section(QLatin1Char('/'), 3, 3);
        const Json m = storeMedicine(id);
        // Comes before the delivery estimate, so an unknown product gets a 404 on both routes.
        if (m.is_null()) return FakeReply::json(Json{{"detail", "Medicine not found."}}, 404);
        if (request.path.endsWith(QLatin1String("/delivery-estimate")))
            return FakeReply::json(Json{{"estimated_delivery_label", "Tue, 22 Dec"}, {"days", 3}});
        return FakeReply::json(withMedicineHost(m, host));
    });
    server.on("GET", QStringLiteral("/store/wishlist"), [host](const RecordedRequest&) {
        return FakeReply::json(withMedicineHost(storeWishlist(storeWishlistIds()), host));
    });
    // The target of the links that withMedicineHost completes; section 3 of the path is the file
    // name.
    server.on("GET", QStringLiteral("/local/medicines/*"), [](const RecordedRequest& request) {
        return FakeReply::raw(200, medicinePicturePng(request.path.section(QLatin1Char('/'), 3, 3)), "image/png");
    });
}

// Scripts the order list, single orders and their bills. It is separate from scriptStore, so a
// test can set up either without the other.
void scriptStoreOrders(FakeApiServer& server) {
    server.on("GET", QStringLiteral("/store/orders"), FakeReply::json(storeOrders()));
    server.on("GET", QStringLiteral("/store/orders/*"), [](const RecordedRequest& request) {
        const QString id = request.path.section(QLatin1Char('/'), 3, 3);
        const bool bill = request.path.endsWith(QLatin1String("/bill"));
        for (const Json& order : storeOrders()) {
            if (json::str(order, "id") != id) continue;
            if (!bill) return FakeReply::json(order);
            // Leaves the loop for the 404 below, so the bill of an unpaid order is answered like
            // an unknown order: "so-2608" has none, while "so-2606" returns the PDF.
            if (json::str(order, "payment_status") != QLatin1String("paid")) break;
            // Just a PDF header, a comment and the end marker, without pages: enough to test a
            // download, not to show a bill.
            return FakeReply::raw(200, QByteArrayLiteral("%PDF-1.4\n% a store bill\n%%EOF\n"), "application/pdf");
        }
        return FakeReply::json(Json{{"detail", "Order not found."}}, 404);
    });
}

}  // namespace fixtures
