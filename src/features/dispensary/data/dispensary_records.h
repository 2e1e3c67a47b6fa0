#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <vector>

// Readers of the dispensary's records: the prescriptions of the queue and the history, and the
// counter sales, all JSON maps read by key.
namespace DispensaryRecords {

// The history's two kinds as one list: prescriptions marked "prescription", then counter sales
// marked "counter" with their customer, number and count copied under the prescription's keys.
Json asPrescriptionOrder(const Json& record);
Json asCounterOrder(const Json& sale);
std::vector<Json> mergeOrders(const Json& prescriptions, const Json& counterSales);
// The same from the maps of the two lists (getMapList), as the order history loads them.
std::vector<Json> mergeOrders(const std::vector<Json>& prescriptions, const std::vector<Json>& counterSales);

bool isCounter(const Json& order);
// "paid", "partial" or another text: payment_status when present, else from paid.
QString paymentState(const Json& order);

// The orders shown for a search text (already trimmed) and a sort key ("date" keeps the merged
// order; "amount" sorts by total, highest first, stable among equals).
std::vector<Json> sortedOrders(const std::vector<Json>& orders, const QString& search, const QString& sortKey);

// "<line_number>. <remedy_name> <potency>" per line of a prescription, one per line.
QString medicineLines(const Json& prescription);

}  // namespace DispensaryRecords
