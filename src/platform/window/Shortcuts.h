#pragma once
// The keyboard shortcuts of the window, in one table: which key does what. The window reports the
// action; what it means for the game is decided by whoever listens.
#include <span>

namespace terminus::window {

enum class Shortcut {
    None,
    Back, // Esc: close what is on top (a house-ad card, a popup), else open the settings
    ToggleFullscreen, // F11
    Screenshot, // F12: a PNG of the window into the data folder
    TogglePause, // Space: stop and restart the game clock
    FocusNext, // Tab, Right, Down: the keyboard focus to the next control
    FocusPrevious, // Shift+Tab, Left, Up: to the previous one
    Activate, // Enter: press the focused control
};

struct KeyBinding {
    int key; // SDL key code
    Shortcut action;
    const char* description;
};

// Every binding, in the order a help screen would list them.
std::span<const KeyBinding> ShortcutTable();
// The action of a key (an SDL key code) with Shift held or not; None for a key without one.
Shortcut ShortcutForKey(int key, bool shift = false);
const char* ShortcutName(Shortcut shortcut);

} // namespace terminus::window
