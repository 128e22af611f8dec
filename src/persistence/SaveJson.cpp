/*
 * Converts parsed JSON values into typed fields and refuses those the target type cannot hold.
 * Member finds the value, a ReadValue overload checks its kind and converts it, and both integer
 * overloads share ReadInteger. Map keys go through ParseKey, which narrows the 64-bit result of
 * ParseDecimalInt64 to int. Outputs are assigned only on the way to returning true, so a failed
 * read leaves the caller's value as it was.
 */
#include "persistence/SaveJson.h"

#include <cmath>
#include <limits>

namespace terminus::savejson {

namespace {

// Folds only the ASCII letters A to Z; other bytes must match exactly, whatever the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

template <class I> bool ReadInteger(const json::Value& v, I& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        // Compared as uint64_t, so a number above the signed 64-bit maximum is refused instead of
        // wrapping to a negative one.
        if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
        out = static_cast<I>(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto s = v.get<int64_t>();
        if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) || s > static_cast<int64_t>(std::numeric_limits<I>::max()))
            return false;
        out = static_cast<I>(s);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Whole numbers written with a decimal point are accepted.
        if (!std::isfinite(d) || d != std::floor(d)) return false;
        // The upper bound is the negated minimum because that is an exact power of two as a
        // double, while the int64_t maximum would round up to 2^63 and let 2^63 itself through.
        // For int, 2147483647.0 passes and 2147483648.0 fails.
        if (d < static_cast<double>(std::numeric_limits<I>::min()) || d >= -static_cast<double>(std::numeric_limits<I>::min()))
            return false;
        out = static_cast<I>(d);
        return true;
    }
    return false;
}

} // namespace

const json::Value* Member(const json::Value& o, std::string_view name) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(std::string(name));
    if (it == o.end()) {
        // Runs only when the exact name is absent; the first key in iteration order that matches
        // without case wins.
        for (auto i = o.begin(); i != o.end(); ++i) {
            if (EqualsIgnoreCase(i.key(), name)) {
                it = i;
                break;
            }
        }
    }
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

bool ReadValue(const json::Value& v, int& out) { return ReadInteger(v, out); }
bool ReadValue(const json::Value& v, int64_t& out) { return ReadInteger(v, out); }

bool ReadValue(const json::Value& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // Out of single-precision range reads as infinity (the record's validation clamps it).
    if (d > std::numeric_limits<float>::max()) out = std::numeric_limits<float>::infinity();
    else if (d < -std::numeric_limits<float>::max()) out = -std::numeric_limits<float>::infinity();
    else out = static_cast<float>(d);
    return true;
}

bool ReadValue(const json::Value& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

bool ReadValue(const json::Value& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool ParseDecimalInt64(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return false;
    // Accumulate negatively so the smallest value fits.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // -922337203685477580, a next digit 8 gives exactly the minimum and passes, while 9 makes
        // the limit -922337203685477579 and is refused.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" without a minus sign
        // is refused here.
        if (value == std::numeric_limits<int64_t>::min()) return false;
        value = -value;
    }
    out = value;
    return true;
}

bool ParseKey(const std::string& key, int& out) {
    int64_t value = 0;
    if (!ParseDecimalInt64(key, value)) return false;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace terminus::savejson
