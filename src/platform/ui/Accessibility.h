#pragma once
// The player's accessibility choices as the toolkit and the layers above read them:
// - a colour-blind-safe palette: drawn colours of the green family turn blue and those of the red
//   family vermilion (the pair told apart with every common colour-vision deficiency), and a control
//   in its grey "not possible" look also carries a mark (a child "StateMark" with the glyph set here),
//   so the state is told by shape as well as by colour;
// - reduced motion: animations that move things show their end state at once (popups only fade,
//   toasts only fade, camera focus jumps, pointing hands stand still, flying rewards do not fly).
// The choices live in the context; the game sets them from its preferences.
#include <string>

#include "platform/ui/Color.h"

namespace terminus {

class SceneWorld;
class UiControl;

class UiAccess {
public:
    static UiAccess& Current();
    // Shorthands for the current context's choices (false where no context is current).
    static bool ReducedMotion();
    static bool ColorBlind();

    bool IsColorBlind() const { return _colorBlind; }
    bool IsReducedMotion() const { return _reducedMotion; }
    void SetReducedMotion(bool on) { _reducedMotion = on; }
    // Switches the palette and refreshes the marks of every control in `world` (when given).
    void SetColorBlind(bool on, SceneWorld* world = nullptr);

    // The colour to draw for `c` under the palette in effect (unchanged without the colour-blind one).
    Color Shown(const Color& c) const { return _colorBlind ? SafeColor(c) : c; }
    static Color SafeColor(const Color& c);

    // The mark a grey control carries under the colour-blind palette: the glyph (text, drawn with the
    // toolkit's fonts), its colour and the disc behind it.
    std::string markGlyph = "x";
    Color markColor = Color::White();
    Color markDisc{0.23f, 0.25f, 0.29f, 0.9f};
    float markSize = 22;

private:
    bool _colorBlind = false;
    bool _reducedMotion = false;
};

} // namespace terminus
