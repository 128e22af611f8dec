/*
 * Turns the starting wallet JSON into a map of balances, all or nothing. The text is parsed, its
 * shape checked, and each entry validated into a local map that replaces the caller's only after
 * the last one passes. An empty "currencyPatch" object succeeds with no balances.
 */
#include "config/StartingWallet.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "config/ConfigData.h"
#include "platform/json/Json.h"

namespace terminus {

bool ReadStartingWallet(std::string_view text, std::map<int, float>& amounts, std::string& error) {
    amounts.clear();
    std::string parseError;
    std::optional<json::Value> root = json::Parse(text, &parseError);
    if (!root) {
        error = "malformed JSON: " + parseError;
        return false;
    }
    if (!root->is_object()) {
        error = "expected an object holding \"currencyPatch\", got a " + JsonTypeName(*root);
        return false;
    }
    auto patch = root->find("currencyPatch");
    if (patch == root->end() || !patch->is_object()) {
        error = "field 'currencyPatch': " +
            (patch == root->end() ? std::string("missing") : "expected an object of currency amounts, got a " + JsonTypeName(*patch));
        return false;
    }
    std::map<int, float> read;
    for (auto it = patch->begin(); it != patch->end(); ++it) {
        const std::string& key = it.key();
        const std::string where = "entry \"" + key + "\", field 'currencyPatch': ";
        int id = 0;
        // The whole key must be consumed: "12" passes, while "12a", " 12" and a number too large
        // for int are refused.
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        if (key.empty() || ec != std::errc() || end != key.data() + key.size() || id < 0) {
            error = where + "the key is no currency id";
            return false;
        }
        const json::Value& v = it.value();
        const double amount = v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN();
        // The negated comparison also catches NaN, which stands in for non-numbers above. The cast
        // is tested because 1e39 is finite as a double but not as a float.
        if (!(amount >= 0) || !std::isfinite(static_cast<float>(amount))) {
            error = where + "expected an amount of 0 or more, got " + json::Dump(v);
            return false;
        }
        read[id] = static_cast<float>(amount);
    }
    amounts = std::move(read);
    return true;
}

} // namespace terminus
