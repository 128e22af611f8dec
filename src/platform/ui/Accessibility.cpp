/*
 * Holds the accessibility choices of a context and remaps colours for the colour-blind palette.
 * SafeColor converts to hue, saturation and value, moves the hue if it falls in one of two bands,
 * and converts back. Changing the palette stores the flag first and then lets the controls of a
 * world update their marks from it.
 */
#include "platform/ui/Accessibility.h"

#include <algorithm>
#include <cmath>

#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Controls.h"

namespace terminus {

namespace {

struct Hsv {
    float h, s, v;
};

Hsv ToHsv(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    float h = 0;
    if (d > 0) {
        // fmod keeps the sign of its first argument, so reds leaning to blue come out negative:
        // (1, 0, 0.5) gives -30, which the wrap below turns into 330.
        if (mx == c.r) h = 60.0f * std::fmod((c.g - c.b) / d, 6.0f);
        else if (mx == c.g) h = 60.0f * ((c.b - c.r) / d + 2.0f);
        else h = 60.0f * ((c.r - c.g) / d + 4.0f);
    }
    if (h < 0) h += 360.0f;
    return {h, mx > 0 ? d / mx : 0, mx};
}

Color FromHsv(const Hsv& x, float a) {
    const float c = x.v * x.s;
    const float hp = x.h / 60.0f;
    const float k = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // The remainder sends a hue of exactly 360 to the same sector as 0.
    switch (static_cast<int>(hp) % 6) {
    case 0: r = c, g = k; break;
    case 1: r = k, g = c; break;
    case 2: g = c, b = k; break;
    case 3: g = k, b = c; break;
    case 4: r = k, b = c; break;
    default: r = c, b = k; break;
    }
    const float m = x.v - c;
    return {r + m, g + m, b + m, a};
}

} // namespace

UiAccess& UiAccess::Current() {
    Context& ctx = Context::Current();
    // The first use in a context creates the choices with their defaults; the static shorthands
    // below only look them up and create nothing.
    if (auto* access = ctx.Find<UiAccess>()) return *access;
    return ctx.Make<UiAccess>();
}

bool UiAccess::ReducedMotion() {
    Context* ctx = Context::TryCurrent();
    const UiAccess* access = ctx ? ctx->Find<UiAccess>() : nullptr;
    return access && access->_reducedMotion;
}

bool UiAccess::ColorBlind() {
    Context* ctx = Context::TryCurrent();
    const UiAccess* access = ctx ? ctx->Find<UiAccess>() : nullptr;
    return access && access->_colorBlind;
}

// Greens (what can be done, what is on or ready) turn blue, reds (markers, warnings, what is short)
// turn vermilion; brightness and alpha stay, so the contrast with the text on them stays. Greys,
// whites and dark inks are left as they are.
Color UiAccess::SafeColor(const Color& c) {
    Hsv x = ToHsv(c);
    // Hue says little in pale or dark colours, so they return before the hue tests.
    if (x.s < 0.25f || x.v < 0.2f) return c;
    if (x.h >= 70.0f && x.h <= 170.0f) {
        // Pure green (0, 1, 0) has hue 120 and ends up near (0, 0.54, 0.92).
        x.h = 205.0f;
        x.s = std::max(x.s, 0.6f);
        x.v *= 0.92f;
    } else if (x.h >= 335.0f || x.h <= 15.0f) {
        // The red band wraps around 0, hence the "or" in its test. Pure red becomes (1, 0.4, 0).
        x.h = 24.0f;
        x.s = std::max(x.s, 0.75f);
    } else {
        return c;
    }
    return FromHsv(x, c.a);
}

void UiAccess::SetColorBlind(bool on, SceneWorld* world) {
    // Must come before the loop, because RefreshStateMark reads the palette flag to decide whether
    // to show a mark.
    _colorBlind = on;
    if (!world) return;
    for (UiControl* control : world->FindObjectsOfType<UiControl>(true)) control->RefreshStateMark();
}

} // namespace terminus
