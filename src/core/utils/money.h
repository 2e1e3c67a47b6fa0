#pragma once

#include <QString>
#include <QtGlobal>

// Money is kept in paise (whole numbers) everywhere, so sums of many lines never drift. Each
// feature writes amounts in its own format; reading an amount in rupees happens here only.
namespace Money {

// A decimal in rupees rounded to the nearest paisa (halves away from zero); 0 for NaN or infinity.
qint64 fromRupees(double rupees);

// The one written form of an amount on the patient's and the online doctor's screens: "₹" and
// whole rupees when there are no paise ("₹350"), else two decimals ("₹350.50"); never an
// exponent, never a fraction cut or rounded away.
QString text(qint64 paise);
// The figure alone ("350", "350.50"), for a line that names its currency in words.
QString figure(qint64 paise);
// The same for an amount the server sent in rupees.
QString textFromRupees(double rupees);

}  // namespace Money
