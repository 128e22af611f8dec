#pragma once
// Locale-free number texts and rounding with the exact results the game's displays rely on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace terminus::util {

// Default text form of a double: shortest digits that read back to the same value, "." as decimal
// point, exponent form ("1E+15", "1.5E-05") when the decimal exponent is 15 or more beyond the digits
// or below -4. NaN → "NaN", infinities → "Infinity" / "-Infinity", both zeros → "0".
std::string FormatDouble(double value);
// The same for single precision, switching to the exponent form from 7 digits on ("1E+07").
std::string FormatFloat(float value);

// `value` rounded to `digits` decimal places (clamped to 0..15), halves to the even neighbour, computed
// by scaling with a power of ten; magnitudes of 1e16 and more, NaN and infinities pass unchanged.
double RoundToEven(double value, int digits = 0);
// A single-precision amount widened to double, rounded to two decimals (halves to even), stored back.
float RoundR2(float value);

// Decimal int with optional surrounding blanks and sign; nullopt when empty, not a number or out of
// the int range.
std::optional<int> ParseInt(std::string_view text);

} // namespace terminus::util
