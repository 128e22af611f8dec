#pragma once
// The scripted player: a list of timed actions, one a line, "at <game seconds> <action> [args]".
// Actions are the economy's player operations by name, "tap <scene path>" and "repair" (the first
// vehicle waiting for repair), and the screens' actions: "click <form>/<path>" (a press and release at
// the widget's centre through the input system, refused when the widget is hidden, covered or cannot
// be used), "hold <form>/<path> <seconds>" (released that many game seconds later), "open <form>",
// "close <form>", "language en|s_cn|t_cn", "key <name>" and, in a window, "screenshot FILE". Blank lines and lines starting with '#' are skipped. Each action runs
// once the running game has reached its time, in file order, and reports its outcome as one line.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace terminus {

struct ScriptAction {
    double at = 0;
    std::string action;
    std::vector<std::string> args;
    int line = 0;
};

class ScriptPlayer {
public:
    // Parses the whole text; false with "line N: why" in `error` on the first malformed line.
    bool Parse(const std::string& text, std::string& error);
    // Reads and parses a script file: a regular file of at most kMaxScriptBytes.
    static constexpr uintmax_t kMaxScriptBytes = 16u * 1024 * 1024;
    bool LoadFile(const std::string& path, std::string& error);
    // Runs every action due at `gameSeconds` (the current context), writing one line per action.
    void Update(double gameSeconds, std::ostream& out);
    size_t Remaining() const { return _actions.size() - _next; }
    const std::vector<ScriptAction>& Actions() const { return _actions; }

    // Runs one action now; the outcome as text ("done", "not_enough_currency 1 missing 250", ...).
    static std::string Run(const ScriptAction& action);
    // A press and release at the centre of "<form>/<path>" ("done", or why not); the events go through
    // the input system, so the click happens in the next frame's input step.
    static std::string Click(const std::string& target);
    // Writes what the window shows to a PNG file: "done", or why not.
    using ScreenshotHook = std::function<std::string(const std::string& path)>;
    void SetScreenshotHook(ScreenshotHook hook) { _screenshot = std::move(hook); }
    // "key <name>": a keyboard shortcut by name (the game's HandleKey: "Tab", "Return", "Escape", ...).
    using KeyHook = std::function<bool(const std::string& name)>;
    void SetKeyHook(KeyHook hook) { _key = std::move(hook); }
    // Hears every action as it runs, with the game time it ran at (a recording writes them).
    using ActionObserver = std::function<void(double gameSeconds, const ScriptAction& action)>;
    void SetActionObserver(ActionObserver observer) { _observer = std::move(observer); }
    // The action names the player knows, for messages.
    static std::string KnownActions();

private:
    static std::string Press(const std::string& target);
    static void Release();
    std::vector<ScriptAction> _actions;
    std::optional<double> _releaseAt; // game time at which a hold ends
    ScreenshotHook _screenshot;
    KeyHook _key;
    ActionObserver _observer;
    size_t _next = 0;
};

} // namespace terminus
