#pragma once
// Readers of the JSON field values the toolkit's components accept from layouts: booleans, numbers,
// colours ("#RRGGBB[AA]" or [r, g, b(, a)] in [0, 1]), enumerations by name, vectors and paddings.
#include <array>
#include <string>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/ui/Color.h"
#include "platform/ui/RectTransform.h"

namespace terminus::uifields {

inline bool ReadBool(const json::Value& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

inline bool ReadFloat(const json::Value& v, float& out) {
    if (!v.is_number()) return false;
    out = v.get<float>();
    return true;
}

inline bool ReadInt(const json::Value& v, int& out) {
    if (!v.is_number_integer()) return false;
    out = v.get<int>();
    return true;
}

inline bool ReadString(const json::Value& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

inline bool ReadColor(const json::Value& v, Color& out) {
    if (v.is_string()) {
        auto c = Color::FromHex(v.get<std::string>());
        if (!c) return false;
        out = *c;
        return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f);
    return true;
}

template <class E, size_t N> bool ReadEnum(const json::Value& v, const std::array<std::string_view, N>& names, E& out) {
    if (!v.is_string()) return false;
    std::string s = v.get<std::string>();
    for (size_t i = 0; i < N; ++i)
        if (names[i] == s) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

// The nine alignments, in the order of Text::Alignment and ChildAlignment.
constexpr std::array<std::string_view, 9> kAlignments{"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                                      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};

} // namespace terminus::uifields
