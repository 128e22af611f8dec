#pragma once
// Easing curves: map the linear progress t in [0, 1] of a tween to the eased progress. Every curve
// gives 0 at t = 0 and 1 at t = 1; OutBack overshoots 1 on its way.
namespace terminus {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad, // the default of new tweens
    InOutQuad,
    InQuart,
    OutQuart,
    InBack,
    OutBack,
};

constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress; t is clamped to [0, 1].
float EaseValue(Ease ease, float t);

// Parses a curve name as written in data ("Linear", "OutSine", ...); false when unknown.
bool ParseEase(const char* name, Ease& out);

} // namespace terminus
