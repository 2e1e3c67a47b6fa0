#include "core/utils/money.h"

#include <cmath>

namespace Money {

qint64 fromRupees(double rupees) {
    if (!std::isfinite(rupees)) return 0;
    const double paise = rupees * 100.0;
    // Beyond this no amount goes; clamping keeps llround defined.
    constexpr double kLimit = 1e15;
    if (paise > kLimit) return static_cast<qint64>(kLimit);
    if (paise < -kLimit) return static_cast<qint64>(-kLimit);
    return static_cast<qint64>(std::llround(paise));
}

}  // namespace Money
