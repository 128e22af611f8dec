#pragma once
// The JSON service: nlohmann's ordered JSON for reading, and the game's exact text form for writing:
// compact, keys in member (insertion) order, floats always with a decimal point in their shortest
// single-precision form when the value is a float (150.0, 0.1), int-keyed maps as objects with decimal
// keys, 64-bit integers as integers. Numbers never depend on the locale.
#include <charconv>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

namespace terminus::json {

using Value = nlohmann::ordered_json;

// Compact text in the game's form. A stored number that converts to float and back unchanged prints in
// the float's shortest form ("0.1" for 0.1f, which the value holds widened as 0.100000001490116...);
// other floating values print as the shortest double. Either way with a decimal point ("150.0",
// "1.0e+20"); NaN and infinities print as null. Strings that are not UTF-8 get U+FFFD for the bad bytes.
std::string Dump(const Value& value);
// Parses; nullopt (and the parser's message in *error) on malformed text or nesting deeper than 512.
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

// Dump's pieces, appending to the caller's buffer, for writers that print a text without building a
// tree: each prints the same bytes Dump prints for the same value.
void AppendTo(std::string& out, const Value& value);
void AppendQuoted(std::string& out, std::string_view s);
void AppendInteger(std::string& out, int64_t v);
void AppendFloating(std::string& out, double v); // as a floating value prints ("150.0", "0.1" for 0.1f)

// Int-keyed maps as objects with decimal keys.
template <class V> Value FromIntMap(const std::map<int, V>& m) {
    Value o = Value::object();
    for (auto& [k, v] : m) o[std::to_string(k)] = v;
    return o;
}
// Reads an int-keyed map; keys that are not decimal integers within int's range are skipped. Returns false when the value
// is not an object or a value has the wrong type (the map then holds what was readable).
template <class V> bool ToIntMap(const Value& o, std::map<int, V>& out) {
    if (!o.is_object()) return false;
    bool ok = true;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string& key = it.key();
        int k = 0;
        auto res = std::from_chars(key.data(), key.data() + key.size(), k);
        if (key.empty() || res.ec != std::errc() || res.ptr != key.data() + key.size()) {
            ok = false;
            continue;
        }
        try {
            out[k] = it.value().template get<V>();
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

// Typed field reads that keep the default when the key is missing or of the wrong type.
// They return false only when the key is present with a wrong type.
bool Read(const Value& o, const char* key, int& out);
bool Read(const Value& o, const char* key, int64_t& out);
bool Read(const Value& o, const char* key, float& out);
bool Read(const Value& o, const char* key, double& out);
bool Read(const Value& o, const char* key, bool& out);
bool Read(const Value& o, const char* key, std::string& out);

// Locale-independent number text.
std::string FormatFloat(float v); // shortest round-trip, e.g. "0.1", "150" (no forced ".0")
std::string FormatDouble(double v); // shortest round-trip
bool ParseInt64(std::string_view text, int64_t& out);
bool ParseDouble(std::string_view text, double& out);

} // namespace terminus::json
