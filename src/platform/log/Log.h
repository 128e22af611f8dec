#pragma once
// Game log over spdlog. Levels debug, info, warning, error, fatal; debug prints nothing unless enabled.
// Messages are plain texts: callers format with fmt or the game's {n} formatter, never with printf.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace terminus::log {

enum class Level { Debug = 0, Info, Warning, Error, Fatal, Off };

void Write(Level level, std::string_view message);
inline void Debug(std::string_view m) { Write(Level::Debug, m); }
inline void Info(std::string_view m) { Write(Level::Info, m); }
inline void Warning(std::string_view m) { Write(Level::Warning, m); }
inline void Error(std::string_view m) { Write(Level::Error, m); }
inline void Fatal(std::string_view m) { Write(Level::Fatal, m); }

// Lowest level that is printed (default Info). Parses "debug", "info", "warning", "error", "fatal", "off".
void SetLevel(Level level);
Level GetLevel();
// Debug text made only when debug lines are printed (hot paths: the text costs more than the line).
template <class Make> void DebugLazy(Make&& make) {
    if (GetLevel() <= Level::Debug) Write(Level::Debug, make());
}
bool ParseLevel(std::string_view text, Level& out);
// Also writes to this file (appending); empty path stops file output. Returns false when it cannot open.
bool SetFile(const std::string& path);

// Records every line at or above the printed level while it lives (for tests); nests.
class Capture {
public:
    struct Line {
        Level level;
        std::string text;
    };
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<Line>& Lines() const { return _lines; }
    // Number of lines at the level containing the fragment (empty fragment: every line of the level).
    int Count(Level level, std::string_view fragment = {}) const;
    bool Contains(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    Capture* _previous;
    friend void Write(Level, std::string_view);
};

} // namespace terminus::log
