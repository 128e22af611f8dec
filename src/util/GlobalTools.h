#pragma once
// Text and number helpers shared by every display: the big-number form of currency amounts, the list
// parsers of table texts, rich-text stripping and small layout helpers.
#include <string>
#include <string_view>
#include <vector>

namespace terminus {

class SceneObject;

// Unit suffixes of the big-number form; unit u stands for 1000^u and prints its own name.
enum class MoneyUnit : int {
    N = 0,
    K,
    M,
    B,
    T,
    Quad,
    Quint,
    Sext,
    Sept,
    Oct,
    Non,
    Dec,
    Und,
    Duod,
    Tred,
    Quat,
    Quind,
    Sexd,
    Septe,
    Octo,
    Nov,
    V,
    RR,
    SS,
    TT,
    UU,
    VV,
    WW,
    XX,
    YY,
    ZZ,
};
constexpr int kMoneyUnitCount = 31;

// The suffix of a unit ("K" for 1); empty outside 0..30.
std::string_view MoneyUnitName(int unit);

struct Point2 {
    float X = 0;
    float Y = 0;
};

// A UI rectangle's world position, pivot (0..1 of its size) and size in pixels.
struct UiRectGeometry {
    Point2 Position;
    Point2 Pivot{0.5f, 0.5f};
    float Width = 0;
    float Height = 0;
};

class GlobalTools {
public:
    // Big-number text: below 10000 the amount rounded to `digit` places (halves to even), else a
    // mantissa with at most one decimal and a unit suffix ("12.3K", "1000K", "340.3Und"). The mantissa
    // never carries into the next unit. NaN gives "NaN", positive infinity "Infinity".
    static std::string serializeNumber(float num, int digit = 0);

    // "1,2,3" → {1, 2, 3}. Every element must be a decimal int (blanks around it allowed); throws
    // std::invalid_argument naming the bad element otherwise, an empty text included.
    static std::vector<int> ConvertStrToList(std::string_view str);
    // "1,2|3,4" → {{1, 2}, {3, 4}}; throws like ConvertStrToList.
    static std::vector<std::vector<int>> ConvertStrToList2(std::string_view str);
    // Non-throwing forms: false with a message in *error (when given) on a bad element.
    static bool TryConvertStrToList(std::string_view str, std::vector<int>& out, std::string* error = nullptr);
    static bool TryConvertStrToList2(std::string_view str, std::vector<std::vector<int>>& out, std::string* error = nullptr);

    // The text with every markup tag ("<color=#fff>", "</size>") removed.
    static std::string GetExcludeRichString(std::string_view str);

    // Scroll alignment: 0 → 0, 1 → 0.5, 2 → 1, anything else → 0.5.
    static float GetAlignment(int alignment);

    // A new empty object under `parent` (or a root of the active scene) with a neutral local placement.
    static SceneObject& CreateGO(const std::string& name, SceneObject* parent);

    // World position of a rectangle's centre at 100 pixels per world unit.
    static Point2 GetCenterPos(const UiRectGeometry& rect);
};

} // namespace terminus
