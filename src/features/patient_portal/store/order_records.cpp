/*
 * Turns the JSON of a store order into the texts, tones, amounts and links that are shown for it.
 * The functions keep no state and build on one another: plain reads such as status, carrier and
 * items feed the composed lines, and trackingAddress settles the link that whatsAppMessage then
 * quotes. Values outside the known set get a fallback instead of an error: an unfamiliar status is
 * spelled out in words, and an unknown courier leads to the generic tracking site.
 */
#include "features/patient_portal/store/order_records.h"

#include "features/patient_portal/store/checkout_records.h"

#include <QStringList>

namespace OrderRecords {

// Matches the status exactly, case included. Any other status becomes its own words in capitals:
// "out_for_delivery" gives "OUT FOR DELIVERY".
QString statusLabel(const QString& status) {
    if (status == QLatin1String("pending_payment")) return QStringLiteral("PAYMENT PENDING");
    if (status == QLatin1String("paid")) return QStringLiteral("ORDER PLACED");
    if (status == QLatin1String("processing")) return QStringLiteral("PREPARING");
    if (status == QLatin1String("shipped")) return QStringLiteral("SHIPPED");
    if (status == QLatin1String("delivered")) return QStringLiteral("DELIVERED");
    if (status == QLatin1String("payment_failed")) return QStringLiteral("PAYMENT FAILED");
    QString words = status;
    return words.replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

Tone statusTone(const QString& status) {
    if (status == QLatin1String("pending_payment")) return Tone::Neutral;
    if (status == QLatin1String("paid") || status == QLatin1String("processing")) return Tone::Orange;
    if (status == QLatin1String("shipped")) return Tone::Indigo;
    if (status == QLatin1String("delivered")) return Tone::Green;
    if (status == QLatin1String("payment_failed")) return Tone::Error;
    // Catches statuses not listed above: "refund_failed" gets the error tone, while "cancelled"
    // stays neutral.
    return status.contains(QLatin1String("failed")) ? Tone::Error : Tone::Neutral;
}

QString orderId(const Json& order) { return json::text(json::at(order, "id")); }

QString status(const Json& order) { return json::text(json::at(order, "status")); }

// Looks at payment_status, a field apart from the order's status, so the stage of the delivery
// plays no part in the answer.
bool isPaid(const Json& order) { return json::text(json::at(order, "payment_status")) == QLatin1String("paid"); }

std::vector<Json> items(const Json& order) { return json::listOfMapsAt(order, "items"); }

// "Medicine" stands in only when json::has finds no name; namesLine checks the result for
// emptiness on its own.
QString itemName(const Json& item) {
    return json::has(item, "name") ? json::text(json::at(item, "name")) : QStringLiteral("Medicine");
}

qint64 itemQuantity(const Json& item) {
    const Json& quantity = json::at(item, "quantity");
    // A quantity sent as text, such as "3", counts as 0 and so adds nothing to countLine or to the
    // line's price.
    return quantity.is_number() ? json::toInteger(quantity) : 0;
}

// Joins the first two names that are not empty: items A, an unnamed blank, B and C give "A • B",
// since a blank is skipped without using up a place.
QString namesLine(const Json& order) {
    QStringList names;
    for (const Json& item : items(order)) {
        const QString name = itemName(item);
        if (name.isEmpty()) continue;
        names << name;
        if (names.size() == 2) break;
    }
    return names.join(QStringLiteral(" • "));
}

// Counts units, not lines: quantities 2 and 1 give "3 items". With no units the text is empty, so
// the caller has nothing to show.
QString countLine(const Json& order) {
    qint64 units = 0;
    for (const Json& item : items(order)) units += itemQuantity(item);
    if (units <= 0) return {};
    return QString::number(units) + (units == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString deliveryText(const Json& order) {
    return json::has(order, "estimated_delivery_on") ? json::text(json::at(order, "estimated_delivery_on"))
                                                      : QStringLiteral("To be confirmed");
}

// Compares in lower case, unlike statusLabel, so "Shipped" matches too. The fallback keeps the
// original letters: "payment_failed" gives "Order payment failed".
QString statusHeading(const QString& status) {
    const QString lower = status.toLower();
    if (lower == QLatin1String("delivered")) return QStringLiteral("Order Delivered 🎉");
    if (lower == QLatin1String("shipped")) return QStringLiteral("Order Shipped 🚚");
    if (lower == QLatin1String("processing")) return QStringLiteral("Preparing Order 📦");
    if (lower == QLatin1String("paid")) return QStringLiteral("Order Placed Successfully ✅");
    if (lower == QLatin1String("cancelled")) return QStringLiteral("Order Cancelled ❌");
    return QStringLiteral("Order ") + statusWords(status);
}

QString statusWords(const QString& status) {
    QString words = status;
    return words.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

// The result is the step's position counted from 1, so a status equal to the third entry of
// kTrackSteps gives 3. 0 means the status is not on the track, as with "payment_failed" when no
// step carries it.
int progress(const QString& status) {
    for (std::size_t i = 0; i < kTrackSteps.size(); ++i) {
        if (status == QLatin1String(kTrackSteps[i].status)) return int(i) + 1;
    }
    return 0;
}

QString carrier(const Json& order) { return json::text(json::at(order, "carrier_name")).trimmed(); }

QString trackingNumber(const Json& order) { return json::text(json::at(order, "tracking_number")).trimmed(); }

// Picks the link in order of preference: the server's own, then the page of a courier recognised
// by name, then the generic site.
QString carrierTrackingUrl(const QString& carrierName, const QString& number, const std::optional<QString>& serverUrl,
                           const AppConfig::TrackingSites& sites) {
    if (serverUrl) {
        const QString given = serverUrl->trimmed();
        // A blank value or one that does not begin with "http", such as a bare path, is passed
        // over and the link is built from the courier's name instead.
        if (!given.isEmpty() && given.startsWith(QLatin1String("http"))) return given;
    }
    // As a URI component: only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(number.trimmed(), "!~*'()"));
    // Names are matched by part and in lower case, so "Blue Dart Express" is found through "blue
    // dart". The first match below wins, which makes the order of the checks matter for a name
    // that holds two of the words.
    const QString name = carrierName.toLower();
    const auto holds = [&name](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (name.contains(QLatin1String(word))) return true;
        return false;
    };
    if (holds({"shadowfax"})) return sites.shadowfax + QStringLiteral("/#/track?tracking_id=") + encoded;
    if (holds({"delhivery"})) return sites.delhivery + QStringLiteral("/track/package/") + encoded;
    if (holds({"bluedart", "blue dart"})) return sites.blueDart + QStringLiteral("/tracking?trackNumber=") + encoded;
    if (holds({"dtdc"})) return sites.dtdc + QStringLiteral("/tracking.asp?tracking_no=") + encoded;
    if (holds({"ekart"})) return sites.ekart + QStringLiteral("/shipmenttrack/") + encoded;
    if (holds({"shiprocket"})) return sites.shiprocket + QStringLiteral("/tracking/") + encoded;
    if (holds({"xpressbees"})) return sites.xpressbees + QStringLiteral("/track?isawb=Yes&trackid=") + encoded;
    // This address carries no number; the reader has to enter it on the site.
    if (holds({"india post", "speed post"})) return sites.indiaPost;
    return sites.generic + QStringLiteral("/en/tracking/") + encoded;
}

// With a tracking number the choice is left to carrierTrackingUrl. Without one no courier page can
// be built, so the order's own link is returned as it is, or an empty text when there is none.
QString trackingAddress(const Json& order, const AppConfig::TrackingSites& sites) {
    const std::optional<QString> given =
        json::has(order, "tracking_url") ? std::optional<QString>(json::text(json::at(order, "tracking_url"))) : std::nullopt;
    const QString number = trackingNumber(order);
    if (!number.isEmpty()) return carrierTrackingUrl(carrier(order), number, given, sites);
    return given.value_or(QString());
}

QString whatsAppMessage(const Json& order, const AppConfig::TrackingSites& sites) {
    // Each line stays even when its value is empty, so the message keeps its shape. The empty
    // entry makes the blank line before the closing sentence.
    const QStringList lines{QStringLiteral("Order Update: Velmora Order #") + json::str(order, "order_number"),
                            QStringLiteral("• Status: ") + statusHeading(status(order)),
                            QStringLiteral("• Courier: ") + carrier(order),
                            QStringLiteral("• AWB Tracking: ") + trackingNumber(order),
                            QStringLiteral("• Live Tracking Link: ") + trackingAddress(order, sites),
                            QString(),
                            QStringLiteral("Track your medicines anytime on Velmora.")};
    return lines.join(QLatin1Char('\n'));
}

QUrl whatsAppShareLink(const QString& message, const QString& shareBase) {
    // Trailing slashes are dropped because the path added below begins with its own.
    const QByteArray base = AppConfig::withoutTrailingSlashes(shareBase).toUtf8();
    // The message is encoded first, so a line break becomes %0A and an "&" becomes %26 and neither
    // can end the text parameter. fromEncoded then takes those escapes as they are; encoding them
    // again would show them to the reader.
    return QUrl::fromEncoded(base + QByteArrayLiteral("/?text=") + QUrl::toPercentEncoding(message, "!~*'()"), QUrl::StrictMode);
}

double amount(const Json& order, std::string_view key) { return CheckoutRecords::amount(order, key); }

std::vector<AmountRow> amountRows(const Json& order) {
    std::vector<AmountRow> rows;
    const double subtotal = amount(order, "subtotal_amount");
    const double discount = amount(order, "discount_amount");
    // The subtotal is already net of the product discount, so the MRP is found by adding it back:
    // subtotal 450 and discount 50 give 500, −50 and 450.
    if (discount > 0) {
        rows.push_back({QStringLiteral("Total MRP"), subtotal + discount, false});
        rows.push_back({QStringLiteral("Product discount"), discount, true});
        rows.push_back({QStringLiteral("Discounted Price"), subtotal, false});
    } else {
        rows.push_back({QStringLiteral("Item subtotal"), subtotal, false});
    }
    const double voucher = amount(order, "coupon_discount_amount");
    // The amount is kept positive and the flag supplies the minus sign, as for the product
    // discount.
    if (voucher > 0) rows.push_back({QStringLiteral("Voucher ") + json::str(order, "coupon_code"), voucher, true});
    rows.push_back({QStringLiteral("Delivery charges"), amount(order, "delivery_fee"), false});
    rows.push_back({QStringLiteral("Taxable value"), amount(order, "taxable_amount"), false});
    // GST is already inside the prices, so this row informs and is not one more charge to add to
    // the total.
    rows.push_back({QStringLiteral("GST (included in price)"), amount(order, "gst_amount"), false});
    return rows;
}

QString billFileName(const std::optional<Json>& order, const QString& orderId) {
    // Stays empty while no order is loaded or its number is blank, and the order id then takes its
    // place in the name.
    const QString number = order ? json::str(*order, "order_number").trimmed() : QString();
    // The save dialog keeps only the last path component of a proposed name, so a number such as
    // "SO/2026/91" would lose all but "91": every character that cannot stand in a file name
    // becomes "-" here, and the whole number stays.
    QString part;
    for (const QChar c : number.isEmpty() ? orderId.trimmed() : number) {
        // Control characters such as tabs and line breaks are replaced as well. "SO/2026/91" ends
        // up as "Velmora_Order_SO-2026-91.pdf".
        const bool unsafe = c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c);
        part.append(unsafe ? QLatin1Char('-') : c);
    }
    return QStringLiteral("Velmora_Order_") + part + QStringLiteral(".pdf");
}

}  // namespace OrderRecords
