#pragma once
// The starting wallet asset: {"currencyPatch":{"<currency id>": amount, ...}}, the balances a new save
// starts with.
#include <map>
#include <string>
#include <string_view>

namespace terminus {

// Reads the asset's text into currency id → amount. False with a message naming the entry and field
// of the first fault (malformed JSON, no "currencyPatch" object, a key that is no currency id, an
// amount that is not a number of 0 or more).
bool ReadStartingWallet(std::string_view text, std::map<int, float>& amounts, std::string& error);

} // namespace terminus
