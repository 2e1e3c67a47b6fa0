/*
 * Reads a whole coin balance from a wallet object, letting the first key that is present decide
 * the result even when its value is unusable.
 */
#include "features/patient_portal/data/coin_wallet.h"

#include <cmath>
#include <limits>

namespace CoinWallet {

std::optional<qint64> balance(const Json& wallet) {
    if (!wallet.is_object()) return std::nullopt;
    for (const char* key : {"balance", "balance_coins", "coins"}) {
        if (!json::has(wallet, key)) continue;
        const Json& value = wallet.at(key);
        if (value.is_number_integer()) {
            // Casting a larger unsigned value would wrap to a negative balance.
            if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return value.get<qint64>();
        }
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // The limit lies just under the qint64 maximum, about 9.22e18, keeping the cast below
            // defined.
            if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
            return static_cast<qint64>(std::trunc(number));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace CoinWallet
