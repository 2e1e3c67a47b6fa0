#pragma once

// The Sunrise clinic's dispensary: prescriptions waiting for their medicines, billed ones, counter
// sales, stock items and the stock ledger. Dates are fixed so screenshots stay the same.

#include "core/json/json_util.h"

namespace fixtures {

Json pendingPrescriptions();
Json prescriptionHistory();
Json counterSales();
Json inventoryItems();
Json inventoryTransactions();
// Names for the billing dialog's remedy search.
Json remedyNames();
// A small PDF, for the documents the platform renders.
QByteArray samplePdf();

}  // namespace fixtures
