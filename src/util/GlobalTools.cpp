/*
 * Turns amounts into short display texts, parses separated lists of ints, strips markup tags and
 * computes small layout values. For large amounts serializeNumber chooses between a scientific and
 * a unit-suffix form; the latter takes decimal digits from SevenDigits and rounds them in integer
 * arithmetic. The two-level list parser splits rows and hands each to the one-level parser, and
 * the throwing parsers wrap the non-throwing ones. Nothing is stored between calls; the one
 * outside setting read is the number notation in the current context.
 */
#include "util/GlobalTools.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/Global.h"
#include "platform/context/Context.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {

// Indexed by MoneyUnit, so the order must match that enum. Too few names would still compile and
// leave empty suffixes at the end.
constexpr std::array<std::string_view, kMoneyUnitCount> kUnitNames = {
    "N",     "K",    "M",     "B",    "T",   "Quad", "Quint", "Sext", "Sept", "Oct", "Non", "Dec", "Und", "Duod", "Tred", "Quat",
    "Quind", "Sexd", "Septe", "Octo", "Nov", "V",    "RR",    "SS",   "TT",   "UU",  "VV",  "WW",  "XX",  "YY",   "ZZ",
};

// A positive finite value to seven significant digits (nearest): digits as a 7-digit integer and the
// decimal exponent of the first digit.
void SevenDigits(double value, int64_t& digits, int& exponent) {
    char buf[48];
    // Precision 6 means one digit before the point and six after: 12.345 becomes "1.234500e+01",
    // giving digits 1234500 and exponent 1.
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, 6);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    digits = 0;
    size_t ePos = text.find('e');
    for (char c : text.substr(0, ePos))
        if (c >= '0' && c <= '9') digits = digits * 10 + (c - '0');
    std::string_view expText = text.substr(ePos + 1);
    // from_chars does not accept a leading plus, so it is removed first.
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    exponent = 0;
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one empty part. The parts
// are views into `str` and must not outlive its characters.
std::vector<std::string_view> Split(std::string_view str, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t pos = str.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.push_back(str.substr(start));
            return parts;
        }
        parts.push_back(str.substr(start, pos - start));
        start = pos + 1;
    }
}

// "1.23E+4": three significant digits, halves to even, trailing zeros dropped.
std::string ScientificNumber(float num) {
    // Relies on the caller having dealt with NaN, infinity and everything below 10000, since the
    // logarithm needs a positive finite number.
    int exponent = static_cast<int>(std::floor(std::log10(static_cast<double>(num))));
    double mantissa = util::RoundToEven(static_cast<double>(num) / std::pow(10.0, exponent), 2);
    // Rounding can lift the mantissa to 10: 99990 gives 9.999, then 10, and is shown as "1E+5".
    if (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    std::string text = util::FormatDouble(mantissa);
    text += "E+";
    text += std::to_string(exponent);
    return text;
}

} // namespace

std::string_view MoneyUnitName(int unit) {
    if (unit < 0 || unit >= kMoneyUnitCount) return {};
    return kUnitNames[static_cast<size_t>(unit)];
}

std::string GlobalTools::serializeNumber(float num, int digit) {
    // NaN has to be caught first because it fails the comparison that follows. Negative amounts of
    // any size take that plain branch, so -25000 gets no suffix.
    if (std::isnan(num)) return "NaN";
    if (num < 10000.0f) return util::FormatDouble(util::RoundToEven(static_cast<double>(num), digit));
    if (std::isinf(num)) return "Infinity";
    // Without a current context or a Global in it, the suffix form is used.
    if (const Context* ctx = Context::TryCurrent())
        if (const Global* global = ctx->Find<Global>(); global && global->NumberNotation == 1) return ScientificNumber(num);

    int unit = 0;
    int64_t digits = 0;
    int exponent = 0; // decimal exponent of the mantissa's first digit
    if (num < 1e7f) {
        // Below ten million the amount is divided down to its unit in single precision before the
        // digits are taken.
        unit = static_cast<int>(std::floor(std::log10(std::floor(static_cast<double>(num))) / 3.0));
        float mantissa = num / static_cast<float>(std::pow(1000.0, unit));
        SevenDigits(static_cast<double>(mantissa), digits, exponent);
    } else {
        // Here the digits come from the amount itself and the exponent is split into unit and
        // position: 2.5e7 has exponent 7, so unit 2 with exponent 1, shown as "25M".
        SevenDigits(static_cast<double>(num), digits, exponent);
        unit = exponent / 3;
        exponent %= 3;
    }
    if (unit >= kMoneyUnitCount) unit = kMoneyUnitCount - 1; // beyond any float; kept safe

    // Mantissa = digits × 10^(exponent − 6); in tenths, halves to even.
    int64_t divisor = 1;
    // The exponent is 0 to 2 here, so the divisor runs from 100000 down to 1000 and leaves the
    // mantissa in tenths.
    for (int i = 0; i < 5 - exponent; ++i) divisor *= 10;
    int64_t tenths = digits / divisor;
    int64_t rest = digits % divisor;
    // 999950 has digits 9999500 and divisor 1000: 9999 tenths with rest 500, a tie. As 9999 is odd
    // it goes up to 10000, which prints "1000K".
    if (2 * rest > divisor || (2 * rest == divisor && (tenths % 2) != 0)) ++tenths;

    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text.push_back('.');
        text.push_back(static_cast<char>('0' + tenths % 10));
    }
    text += MoneyUnitName(unit);
    return text;
}

bool GlobalTools::TryConvertStrToList(std::string_view str, std::vector<int>& out, std::string* error) {
    out.clear();
    for (std::string_view part : Split(str, ',')) {
        std::optional<int> value = util::ParseInt(part);
        if (!value) {
            if (error) {
                std::string message = "'";
                message.append(part).append("' in '").append(str).append("' is not a whole number");
                *error = std::move(message);
            }
            // Drops the elements already parsed, so a failed call leaves no partial list.
            out.clear();
            return false;
        }
        out.push_back(*value);
    }
    return true;
}

bool GlobalTools::TryConvertStrToList2(std::string_view str, std::vector<std::vector<int>>& out, std::string* error) {
    out.clear();
    for (std::string_view row : Split(str, '|')) {
        std::vector<int> values;
        // The message quotes only the row that failed, not the whole text, because the row is what
        // the inner parser receives.
        if (!TryConvertStrToList(row, values, error)) {
            out.clear();
            return false;
        }
        out.push_back(std::move(values));
    }
    return true;
}

std::vector<int> GlobalTools::ConvertStrToList(std::string_view str) {
    std::vector<int> out;
    std::string error;
    if (!TryConvertStrToList(str, out, &error)) throw std::invalid_argument(error);
    return out;
}

std::vector<std::vector<int>> GlobalTools::ConvertStrToList2(std::string_view str) {
    std::vector<std::vector<int>> out;
    std::string error;
    if (!TryConvertStrToList2(str, out, &error)) throw std::invalid_argument(error);
    return out;
}

std::string GlobalTools::GetExcludeRichString(std::string_view str) {
    // A tag is "<", any one character but a line break, then anything up to the next ">".
    std::string out;
    out.reserve(str.size());
    size_t i = 0;
    while (i < str.size()) {
        if (str[i] == '<' && i + 1 < str.size() && str[i + 1] != '\n') {
            // The search skips the character after "<", so that one belongs to the tag even if it
            // is ">": "<>a>b" becomes "b". With no closing ">" the "<" is kept as ordinary text.
            size_t close = str.find('>', i + 2);
            if (close != std::string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(str[i]);
        ++i;
    }
    return out;
}

float GlobalTools::GetAlignment(int alignment) {
    switch (alignment) {
    case 0: return 0.0f;
    case 2: return 1.0f;
    default: return 0.5f;
    }
}

Point2 GlobalTools::GetCenterPos(const UiRectGeometry& rect) {
    // Steps back from the pivot to the rectangle's lower edge in each axis, then forward by half
    // the size. Width 200, pivot 0 and X 1 give 2; with a pivot of 0.5 the two steps cancel.
    return Point2{rect.Position.X - rect.Pivot.X * rect.Width / 100.0f + rect.Width / 200.0f,
                  rect.Position.Y - rect.Pivot.Y * rect.Height / 100.0f + rect.Height / 200.0f};
}

} // namespace terminus
