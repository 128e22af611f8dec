#pragma once
// RGBA colours with channels in [0, 1], and their "#RRGGBB" / "#RRGGBBAA" text form.
#include <optional>
#include <string>
#include <string_view>

namespace terminus {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    constexpr bool operator==(const Color& o) const = default;

    // "#RRGGBB" or "#RRGGBBAA" (hex digits of either case); nullopt for anything else.
    static std::optional<Color> FromHex(std::string_view text);
    // "#RRGGBBAA" in upper case.
    std::string ToHex() const;
};

} // namespace terminus
