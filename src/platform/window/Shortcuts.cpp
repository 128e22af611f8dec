/*
 * Maps SDL key codes to window actions and gives each action a printable name. One constant table
 * is the source for both the lookup and the span handed to callers such as a help screen. Nothing
 * here holds changing state, so the calls need no order.
 */
#include "platform/window/Shortcuts.h"

#include <array>

#include <SDL_keycode.h>

namespace terminus::window {
namespace {

// The lookup takes the first row whose key matches, so a key belongs in one row only, while
// several keys may share an action.
constexpr std::array<KeyBinding, 11> kBindings{{
    {SDLK_ESCAPE, Shortcut::Back, "close the card or popup on top, else open the settings"},
    {SDLK_F11, Shortcut::ToggleFullscreen, "full screen on and off"},
    {SDLK_F12, Shortcut::Screenshot, "save a screenshot into the data folder"},
    {SDLK_SPACE, Shortcut::TogglePause, "pause and resume the game"},
    {SDLK_TAB, Shortcut::FocusNext, "move the keyboard focus to the next control (Shift+Tab: the previous one)"},
    {SDLK_RIGHT, Shortcut::FocusNext, "the next control"},
    {SDLK_DOWN, Shortcut::FocusNext, "the next control"},
    {SDLK_LEFT, Shortcut::FocusPrevious, "the previous control"},
    {SDLK_UP, Shortcut::FocusPrevious, "the previous control"},
    {SDLK_RETURN, Shortcut::Activate, "press the focused control"},
    {SDLK_KP_ENTER, Shortcut::Activate, "press the focused control"},
}};

} // namespace

std::span<const KeyBinding> ShortcutTable() { return kBindings; }

Shortcut ShortcutForKey(int key, bool shift) {
    // Rows carry no modifier, so Shift+Tab must be caught before the search, which would answer
    // FocusNext. Shift changes nothing for the other keys.
    if (key == SDLK_TAB && shift) return Shortcut::FocusPrevious;
    for (const KeyBinding& b : kBindings)
        if (b.key == key) return b.action;
    return Shortcut::None;
}

const char* ShortcutName(Shortcut shortcut) {
    switch (shortcut) {
    case Shortcut::Back: return "Back";
    case Shortcut::ToggleFullscreen: return "ToggleFullscreen";
    case Shortcut::Screenshot: return "Screenshot";
    case Shortcut::TogglePause: return "TogglePause";
    case Shortcut::FocusNext: return "FocusNext";
    case Shortcut::FocusPrevious: return "FocusPrevious";
    case Shortcut::Activate: return "Activate";
    case Shortcut::None: break;
    }
    return "None";
}

} // namespace terminus::window
