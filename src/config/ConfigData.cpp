/*
 * Turns JSON row objects into typed fields and checks a table's text before its rows are read.
 * ParseConfigRows goes first and yields an array of objects; a RowReader then serves one row, and
 * its typed readers reach their value through Member(). A fault does not stop the row: it goes to
 * Fail(), and the caller can ask Ok() once after the last field. The encoded lists and rows share
 * ReadEncoded, which leaves the parsing itself to configtext.
 */
#include "config/ConfigData.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "config/ConfigText.h"
#include "platform/json/Json.h"

namespace terminus {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, and a signed char is
        // negative for bytes above 127, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

} // namespace

std::string JsonTypeName(const json::Value& value) {
    switch (value.type()) {
    case json::Value::value_t::null: return "null";
    case json::Value::value_t::object: return "object";
    case json::Value::value_t::array: return "array";
    case json::Value::value_t::string: return "string";
    case json::Value::value_t::boolean: return "boolean";
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
    case json::Value::value_t::number_float: return "number";
    default: return "other";
    }
}

const json::Value* RowReader::Member(const char* field) const {
    auto it = _row.find(field);
    if (it == _row.end()) {
        // Only a field with no exact match costs this linear pass; if two keys differ from it in
        // case alone, the first in iteration order wins.
        for (auto m = _row.begin(); m != _row.end(); ++m) {
            if (EqualsIgnoreCase(m.key(), field)) {
                it = m;
                break;
            }
        }
    }
    // An exact key holding null counts as absent even when another spelling of it carries a value,
    // since the pass above is then skipped.
    if (it == _row.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string RowReader::Where() const {
    std::string where = "element " + std::to_string(_index);
    if (!_keyText.empty()) where += " (" + _keyText + ")";
    return where;
}

void RowReader::Fail(const char* field, const std::string& reason) {
    // Keeping the first fault lets a row's Read() run on through its remaining fields without
    // testing Ok() after each one.
    if (!_error.empty()) return;
    _error = Where() + ", field '" + field + "': " + reason;
}

bool RowReader::Require(const char* field) {
    if (Member(field)) return true;
    Fail(field, "missing; every row needs it");
    return false;
}

namespace {
template <class T> std::string NumberText(T v) {
    if constexpr (std::is_same_v<T, float>) return json::FormatFloat(v);
    else return std::to_string(v);
}
// Describes the first value below zero with its one-based position: {3, -5} gives "-5 (item 2)".
// Zero passes, and `at` is untouched when nothing is negative.
template <class T> bool FirstNegative(const std::vector<T>& values, std::string& at) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] < 0) {
            at = NumberText(values[i]) + " (item " + std::to_string(i + 1) + ")";
            return true;
        }
    return false;
}
template <class T> bool FirstNegative(const std::vector<std::vector<T>>& rows, std::string& at) {
    for (size_t r = 0; r < rows.size(); ++r)
        if (FirstNegative(rows[r], at)) {
            // Slips the row in before the closing parenthesis written by the inner call: "-5 (item
            // 2)" found in the third row becomes "-5 (item 2 of row 3)".
            at.insert(at.size() - 1, " of row " + std::to_string(r + 1));
            return true;
        }
    return false;
}
constexpr const char* kNegative = "a cost, reward or price cannot be negative, got ";
} // namespace

// The NotNegative checks look at values already read, so they must come after the reading calls. A
// field that failed to read still holds its earlier value here.
void RowReader::NotNegative(const char* field, float value) {
    if (value < 0) Fail(field, kNegative + json::FormatFloat(value));
}
void RowReader::NotNegative(const char* field, const std::vector<int>& values) {
    if (std::string at; FirstNegative(values, at)) Fail(field, kNegative + at);
}
void RowReader::NotNegative(const char* field, const std::vector<float>& values) {
    if (std::string at; FirstNegative(values, at)) Fail(field, kNegative + at);
}
void RowReader::NotNegative(const char* field, const std::vector<std::vector<int>>& rows) {
    if (std::string at; FirstNegative(rows, at)) Fail(field, kNegative + at);
}
void RowReader::NotNegative(const char* field, const std::vector<std::vector<float>>& rows) {
    if (std::string at; FirstNegative(rows, at)) Fail(field, kNegative + at);
}

// Accepts whole numbers however they are written: 3 and 3.0 both give 3, while 3.5, "3" and
// 3000000000 are faults that leave `out` alone.
void RowReader::Int(const char* field, int& out) {
    const json::Value* v = Member(field);
    if (!v) return;
    if (v->is_number_integer()) {
        // Unsigned values are compared as uint64_t: one above INT64_MAX would turn negative as
        // int64_t and could pass the range test below.
        if (v->is_number_unsigned()) {
            uint64_t u = v->get<uint64_t>();
            if (u > static_cast<uint64_t>(INT32_MAX)) return Fail(field, "integer out of range");
            out = static_cast<int>(u);
            return;
        }
        int64_t i = v->get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return Fail(field, "integer out of range");
        out = static_cast<int>(i);
        return;
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        // The range is tested before the cast because converting a double outside int's range is
        // undefined; the floor comparison turns away fractions.
        if (std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) {
            out = static_cast<int>(d);
            return;
        }
        return Fail(field, "expected an integer, got " + json::Dump(*v));
    }
    Fail(field, "expected an integer, got a " + JsonTypeName(*v));
}

void RowReader::Float(const char* field, float& out) {
    const json::Value* v = Member(field);
    if (!v) return;
    if (!v->is_number()) return Fail(field, "expected a number, got a " + JsonTypeName(*v));
    // A finite double can be too large for a float: 1e39 becomes infinite here and is reported
    // instead of stored.
    float f = static_cast<float>(v->get<double>());
    if (!std::isfinite(f)) return Fail(field, "number out of range");
    out = f;
}

void RowReader::String(const char* field, std::string& out) {
    const json::Value* v = Member(field);
    if (!v) return;
    if (!v->is_string()) return Fail(field, "expected a string, got a " + JsonTypeName(*v));
    out = v->get<std::string>();
}

namespace {
// Reads the field's text and parses it with `parse` (one of the configtext parsers) into `out`.
template <class T, class Parse> void ReadEncoded(RowReader& reader, const char* field, T& out, const char* what, Parse parse) {
    // Absent and empty differ: a missing field keeps what `out` held, while an empty text clears
    // it.
    if (!reader.Member(field)) return;
    std::string text;
    reader.String(field, text);
    // Ok() covers the whole row, so after a fault in an earlier field this text is not parsed
    // either and `out` stays as it was.
    if (!reader.Ok()) return;
    if (text.empty()) {
        out.clear();
        return;
    }
    // Parsing fills a local first, so a text that fails halfway cannot leave `out` partly filled.
    T values;
    std::string error;
    if (!parse(text, values, &error)) return reader.Fail(field, std::string("not ") + what + ": " + error);
    out = std::move(values);
}
} // namespace

void RowReader::IntList(const char* field, std::vector<int>& out) {
    ReadEncoded(*this, field, out, "a list of integers", configtext::ParseIntList);
}
void RowReader::FloatList(const char* field, std::vector<float>& out) {
    ReadEncoded(*this, field, out, "a list of numbers", configtext::ParseFloatList);
}
void RowReader::IntRows(const char* field, std::vector<std::vector<int>>& out) {
    ReadEncoded(*this, field, out, "rows of integers", configtext::ParseIntRows);
}
void RowReader::FloatRows(const char* field, std::vector<std::vector<float>>& out) {
    ReadEncoded(*this, field, out, "rows of numbers", configtext::ParseFloatRows);
}
void RowReader::PairRows(const char* field, std::vector<std::vector<std::pair<int, int>>>& out) {
    ReadEncoded(*this, field, out, "rows of integer pairs", configtext::ParsePairRows);
}

void RowReader::StringArray(const char* field, std::vector<std::string>& out) {
    const json::Value* v = Member(field);
    if (!v) return;
    if (!v->is_array()) return Fail(field, "expected an array of strings, got a " + JsonTypeName(*v));
    std::vector<std::string> values;
    for (size_t i = 0; i < v->size(); ++i) {
        const json::Value& item = (*v)[i];
        // Items are counted from zero here, unlike the one-based items in the messages about
        // negative values.
        if (!item.is_string()) return Fail(field, "item " + std::to_string(i) + " is a " + JsonTypeName(item) + ", expected a string");
        values.push_back(item.get<std::string>());
    }
    out = std::move(values);
}

bool ParseConfigRows(std::string_view text, json::Value& rows, std::string* error) {
    std::string parseError;
    std::optional<json::Value> parsed = json::Parse(text, &parseError);
    if (!parsed) {
        if (error) *error = "malformed JSON: " + parseError;
        return false;
    }
    if (!parsed->is_array()) {
        if (error) *error = "expected a JSON array of rows, got a " + JsonTypeName(*parsed);
        return false;
    }
    // Checked up front so that a RowReader can take each element as an object; `rows` is written
    // only once they have all passed.
    for (size_t i = 0; i < parsed->size(); ++i) {
        if (!(*parsed)[i].is_object()) {
            if (error) *error = "element " + std::to_string(i) + " is a " + JsonTypeName((*parsed)[i]) + ", expected a row object";
            return false;
        }
    }
    rows = std::move(*parsed);
    return true;
}

} // namespace terminus
