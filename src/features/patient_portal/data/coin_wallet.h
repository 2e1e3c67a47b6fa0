#pragma once

#include "core/json/json_util.h"

#include <optional>

// The patient's CareCoins wallet ("/rewards/wallet"). The portal's top bar, the booking screen and
// the store checkout all read the balance through this one rule.
namespace CoinWallet {

// The first of "balance", "balance_coins" and "coins" that is present and not null, cut to a whole
// number towards zero. Nothing when none is there, or when the first one there is not a number (a
// text, a boolean): a balance is never guessed from another key or from a text.
std::optional<qint64> balance(const Json& wallet);

}  // namespace CoinWallet
