#pragma once
// Clock texts of countdowns and timers, and the text builder of short labels.
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/NumberFormat.h"

namespace terminus {

class SceneObject;
class SceneTemplate;

enum class TimeStrType : int { Hhmmss = 0, Hhmm = 1, Mmss = 2 };

class GameTools {
public:
    // Seconds as a clock text: "01:02:05", "01h 02m 05s", "62:05" (Mmss lets minutes pass 59),
    // "01h 02m " (Hhmm with units ends in a blank; without units "01:02"). `isShort` drops a zero
    // hour part, then a zero minute part ("02:05", "5s"). Hours are not capped at two digits;
    // negative times show as 0.
    static std::string GetTimeStr(int time, TimeStrType type, bool useUnit = false, bool isShort = false);

    // "{0}s" below a minute, else "{0}m" with the whole minutes.
    static std::string GetFormatTimeStr(int time);

    // Sets the object's active state when it differs; a missing object logs a warning.
    static void SetActiveBetter(SceneObject* go, bool status);
    // Shows the first `count` children of `parent` and hides the rest, first adding copies of
    // `tmpl` under it until it has `count` children (list rows are reused this way).
    static void SetChildByCount(SceneObject& parent, int count, const SceneTemplate& tmpl);

    // The text forms of the values, concatenated: texts as they are, integers in decimal, floats in
    // their default text form, bools as "True" / "False".
    template <class... Args> static std::string StringBuilder(const Args&... args) {
        std::string out;
        (Append(out, args), ...);
        return out;
    }

private:
    static void Append(std::string& out, std::string_view text) { out += text; }
    static void Append(std::string& out, const char* text) { out += text ? text : ""; }
    static void Append(std::string& out, char c) { out.push_back(c); }
    static void Append(std::string& out, bool b) { out += b ? "True" : "False"; }
    static void Append(std::string& out, float f) { out += util::FormatFloat(f); }
    static void Append(std::string& out, double d) { out += util::FormatDouble(d); }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) static void Append(std::string& out, T value) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof(buf), value);
        out.append(buf, res.ptr);
    }
};

} // namespace terminus
