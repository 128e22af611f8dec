/*
 * Turns the list texts of configuration rows into vectors of numbers, with ',' between elements,
 * '|' between rows and ';' between the pairs of a row. The public list functions forward to two
 * templates, which cut the text with one splitter and pass each element to the strict number
 * parsers. Parsing is all or nothing: the first bad element empties the output list, describes the
 * fault in the optional error string and returns false. Blank text counts as a fault too, so a
 * caller that permits an empty list has to handle that case before calling.
 */
#include "config/ConfigText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace terminus::configtext {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Returns at least one part and keeps empty ones: "1,,2" gives "1", "", "2", and "1," gives "1",
// "". The parsers rely on this to notice stray separators. The parts are views into the text, so
// they must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// A null error pointer means the caller wants only the true or false result.
void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Lets the list templates choose the number parser by element type. Only int and float have a
// definition, so another element type needs its own specialization.
template <class T> bool ParseNumber(std::string_view element, T& out);
template <> bool ParseNumber<int>(std::string_view element, int& out) { return ParseInt(element, out); }
template <> bool ParseNumber<float>(std::string_view element, float& out) { return ParseFloat(element, out); }

template <class T> bool ParseList(std::string_view text, std::vector<T>& out, std::string* error) {
    out.clear();
    if (Trim(text).empty()) {
        SetError(error, "empty text");
        return false;
    }
    for (std::string_view element : Split(text, ',')) {
        T value{};
        if (!ParseNumber(element, value)) {
            SetError(error,
                     Trim(element).empty() ? "empty element in '" + std::string(text) + "'"
                                           : "bad number '" + std::string(Trim(element)) + "' in '" + std::string(text) + "'");
            out.clear();
            return false;
        }
        out.push_back(value);
    }
    return true;
}

// Rows may differ in length: "1,2|3" gives {1,2} and {3}, so readers must not assume a rectangular
// table.
template <class T> bool ParseRows(std::string_view text, std::vector<std::vector<T>>& out, std::string* error) {
    out.clear();
    if (Trim(text).empty()) {
        SetError(error, "empty text");
        return false;
    }
    for (std::string_view row : Split(text, '|')) {
        // Checked ahead of ParseList so that "1,2||3" is reported as an empty row of the whole
        // text.
        if (Trim(row).empty()) {
            SetError(error, "empty row in '" + std::string(text) + "'");
            out.clear();
            return false;
        }
        std::vector<T> values;
        std::string rowError;
        if (!ParseList(row, values, &rowError)) {
            SetError(error, "row '" + std::string(row) + "' of '" + std::string(text) + "': " + rowError);
            out.clear();
            return false;
        }
        out.push_back(std::move(values));
    }
    return true;
}

} // namespace

bool ParseInt(std::string_view text, int& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars takes no leading '+', so one was removed above; a second one is refused here.
    if (text.empty() || text.front() == '+') return false;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Parsing must reach the end of the text; "12x" and "1.5" stop early and are rejected.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    // The 64-bit value makes this range test possible: 2147483648 parses but is refused instead of
    // wrapping. The output is written only on success.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    // Only digits, one sign, '.', and an exponent: no "inf", "nan" or hexadecimal forms.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return false;
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    float narrowed = static_cast<float>(value);
    // A number can fit a double yet be too large for a float, such as 1e39.
    if (!std::isfinite(narrowed)) return false;
    out = narrowed;
    return true;
}

bool ParseIntList(std::string_view text, std::vector<int>& out, std::string* error) { return ParseList(text, out, error); }
bool ParseFloatList(std::string_view text, std::vector<float>& out, std::string* error) { return ParseList(text, out, error); }
bool ParseIntRows(std::string_view text, std::vector<std::vector<int>>& out, std::string* error) { return ParseRows(text, out, error); }
bool ParseFloatRows(std::string_view text, std::vector<std::vector<float>>& out, std::string* error) { return ParseRows(text, out, error); }

// "3,10;4,5|5,1" gives two rows: (3,10) and (4,5), then (5,1). Pairs keep their text order, and
// repeated first values are not merged.
bool ParsePairRows(std::string_view text, std::vector<std::vector<std::pair<int, int>>>& out, std::string* error) {
    out.clear();
    if (Trim(text).empty()) {
        SetError(error, "empty text");
        return false;
    }
    for (std::string_view row : Split(text, '|')) {
        std::vector<std::pair<int, int>> pairs;
        for (std::string_view pairText : Split(row, ';')) {
            std::vector<int> values;
            std::string pairError;
            // An empty row or a trailing ';' also ends here, because Split yields an empty piece
            // that ParseList refuses.
            if (!ParseList(pairText, values, &pairError) || values.size() != 2) {
                SetError(error, "pair '" + std::string(pairText) + "' of '" + std::string(text) + "' is not two integers");
                out.clear();
                return false;
            }
            pairs.emplace_back(values[0], values[1]);
        }
        out.push_back(std::move(pairs));
    }
    return true;
}

} // namespace terminus::configtext
