/*
 * Brings prescriptions and counter sales into one shape, so that code showing orders can read the
 * same keys for both. The merge functions tag and copy the records, prescriptions first, and
 * sortedOrders then filters and orders the merged list. The functions return new values and leave
 * their input unchanged.
 */
#include "features/dispensary/data/dispensary_records.h"

#include <algorithm>

namespace DispensaryRecords {

Json asPrescriptionOrder(const Json& record) {
    // A record that is not an object becomes an object holding only record_type.
    Json order = record.is_object() ? record : Json::object();
    order["record_type"] = "prescription";
    return order;
}

// The sale's own keys stay beside the copied ones. Its sale_number fills both prescription_code
// and invoice_number, so a lookup by either key finds it.
Json asCounterOrder(const Json& sale) {
    Json order = sale.is_object() ? sale : Json::object();
    order["record_type"] = "counter";
    order["patient_name"] = json::at(sale, "customer_name");
    order["patient_phone"] = json::at(sale, "customer_phone");
    order["prescription_code"] = json::at(sale, "sale_number");
    order["invoice_number"] = json::at(sale, "sale_number");
    order["medicine_count"] = json::at(sale, "item_count");
    return order;
}

// A reply that is not an array counts as an empty list, and entries that are not objects are
// dropped.
std::vector<Json> mergeOrders(const Json& prescriptions, const Json& counterSales) {
    std::vector<Json> orders;
    if (prescriptions.is_array()) {
        for (const Json& p : prescriptions)
            if (p.is_object()) orders.push_back(asPrescriptionOrder(p));
    }
    if (counterSales.is_array()) {
        for (const Json& s : counterSales)
            if (s.is_object()) orders.push_back(asCounterOrder(s));
    }
    return orders;
}

// Nothing is filtered here: the result has exactly one order for each input entry.
std::vector<Json> mergeOrders(const std::vector<Json>& prescriptions, const std::vector<Json>& counterSales) {
    std::vector<Json> orders;
    orders.reserve(prescriptions.size() + counterSales.size());
    for (const Json& p : prescriptions) orders.push_back(asPrescriptionOrder(p));
    for (const Json& s : counterSales) orders.push_back(asCounterOrder(s));
    return orders;
}

bool isCounter(const Json& order) { return json::str(order, "record_type") == QLatin1String("counter"); }

QString paymentState(const Json& order) {
    // A payment_status that is present wins, even where the paid flag says otherwise.
    if (json::has(order, "payment_status")) return json::str(order, "payment_status");
    return json::isTrue(order, "paid") ? QStringLiteral("paid") : QStringLiteral("unpaid");
}

// An empty search keeps every order. Otherwise the text may occur anywhere in the code, the
// invoice number or the patient name, in upper or lower case. Sort keys other than "amount" leave
// the order as it came.
std::vector<Json> sortedOrders(const std::vector<Json>& orders, const QString& search, const QString& sortKey) {
    std::vector<Json> shown;
    const QString needle = search.toLower();
    for (const Json& o : orders) {
        if (!needle.isEmpty()) {
            const QString code = json::has(o, "prescription_code") ? json::str(o, "prescription_code") : json::str(o, "sale_number");
            const bool hit = code.toLower().contains(needle) || json::str(o, "invoice_number").toLower().contains(needle) ||
                             json::str(o, "patient_name").toLower().contains(needle);
            if (!hit) continue;
        }
        shown.push_back(o);
    }
    if (sortKey == QLatin1String("amount")) {
        // The comparison must stay strict, as the sort requires. Totals of 50, 80 and 50 come out
        // as 80, then the two 50s in their former order.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Json& a, const Json& b) { return json::number(a, "total") > json::number(b, "total"); });
    }
    return shown;
}

QString medicineLines(const Json& prescription) {
    QStringList lines;
    for (const Json& line : json::listOfMapsAt(prescription, "lines")) {
        // All three values go into one arg call, so a "%1" inside a remedy name is not taken for a
        // placeholder.
        lines << QStringLiteral("%1. %2 %3").arg(json::str(line, "line_number"), json::str(line, "remedy_name"),
                                                 json::str(line, "potency"));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace DispensaryRecords
