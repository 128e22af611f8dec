/*
 * Formats floating-point numbers, rounds halves to even and parses ints without depending on the
 * locale. Both formatters share FormatShortest, which takes the shortest digits from to_chars and
 * lays them out again, and differ only in where the exponent form begins. ParseInt stands apart
 * and reports failure as nullopt.
 */
#include "util/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace terminus::util {

namespace {

// Lays out shortest digits the way the general number format does. `precision` is the number of
// digits after which a plain integer switches to the exponent form.
template <class T> std::string FormatShortest(T value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Also catches negative zero, which would otherwise keep its sign.
    if (value == 0) return "0";

    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));

    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int count = static_cast<int>(digits.size());
    const int scale = exponent + 1; // value = 0.digits × 10^scale
    std::string out;
    if (negative) out.push_back('-');
    // `scale` counts the digits before the point. For doubles 1e14 has scale 15 and stays plain,
    // while 1e15 has 16 and becomes "1E+15". Taking the larger of count and precision keeps an
    // integer plain when all its digits are significant. At the small end 0.0001 has scale -3 and
    // stays plain; 0.00001 becomes "1E-05".
    if (scale > std::max(count, precision) || scale < -3) {
        out.push_back(digits[0]);
        if (count > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        int absExp = std::abs(exponent);
        if (absExp < 10) out.push_back('0');
        out += std::to_string(absExp);
    } else if (scale <= 0) {
        out += "0.";
        // 0.05 has digits "5" and scale -1, so one zero goes in after the point.
        out.append(static_cast<size_t>(-scale), '0');
        out += digits;
    } else if (scale >= count) {
        out += digits;
        // 1200 has digits "12" and scale 4, so two zeros are added.
        out.append(static_cast<size_t>(scale - count), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(scale));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(scale), std::string::npos);
    }
    return out;
}

double RoundHalfEvenInteger(double x) {
    double floor = std::floor(x);
    double diff = x - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Since floor goes
    // downward, -2.5 starts from -3, which is odd, and gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

} // namespace

std::string FormatDouble(double value) { return FormatShortest(value, 15); }

std::string FormatFloat(float value) { return FormatShortest(value, 7); }

double RoundToEven(double value, int digits) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Doubles this large have no fractional part, so there is nothing to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e16) return value;
    digits = std::clamp(digits, 0, 15);
    double power = kPowers[digits];
    // Ties are judged on the scaled binary product: 1.005 * 100 comes out just under 100.5, so two
    // decimals give 1.
    return RoundHalfEvenInteger(value * power) / power;
}

float RoundR2(float value) { return static_cast<float>(RoundToEven(static_cast<double>(value), 2)); }

std::optional<int> ParseInt(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars would read the rest of "+-5" as -5, so a second sign is refused here.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing characters such as in "12a"; the error code covers overflow
    // and texts without a number.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace terminus::util
