#pragma once

// The Sunrise clinic's dispensary: prescriptions waiting for their medicines, billed ones, counter
// sales, stock items and the stock ledger. Dates are fixed so screenshots stay the same.

#include "core/json/json_util.h"

#include <QHash>
#include <QString>

#include <vector>

namespace fixtures {

Json pendingPrescriptions();
Json prescriptionHistory();
Json counterSales();
Json inventoryItems();
Json inventoryTransactions();
// Names for the billing dialog's remedy search.
Json remedyNames();
// Prescriptions that a checkout sent to a clinic's dispensary (by clinic id), until the
// dispensary takes them into its queue.
struct DispensaryInbox {
    QHash<QString, std::vector<Json>> byClinic;
};
// The dispensary's record of a prescription made at a checkout (its id, code, date, notes,
// follow-up, doctor and lines) for that patient: each line priced, formed and sold by the stock
// item of its remedy's name, or as globules at a flat price when the stock has no such item.
Json pendingRecord(const Json& prescription, const Json& patient);

// A small PDF, for the documents the platform renders.
QByteArray samplePdf();

}  // namespace fixtures
