#pragma once

#include <QtGlobal>

// Money is kept in paise (whole numbers) everywhere, so sums of many lines never drift. Each
// feature writes amounts in its own format; reading an amount in rupees happens here only.
namespace Money {

// A decimal in rupees rounded to the nearest paisa (halves away from zero); 0 for NaN or infinity.
qint64 fromRupees(double rupees);

}  // namespace Money
