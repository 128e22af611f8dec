/*
 * Turns linear progress into eased progress with one closed formula per curve, and finds a curve
 * by name in a fixed table. Neither function keeps state. A new curve needs a case in EaseValue,
 * or it runs linearly, and a row in the table of ParseEase, or its name stays unknown.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace terminus {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f; // overshoot of the back curves (about 10 %)
} // namespace

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear: return t;
    // In float, cos(kPi / 2) is not exactly 0, so the end is returned as an exact 1.
    case Ease::InSine: return t >= 1 ? 1.0f : 1.0f - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1.0f - 2 * (1.0f - t) * (1.0f - t);
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
        float u = 1.0f - t;
        return 1.0f - u * u * u * u;
    }
    case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
    // InBack run from the other end: at t = 0.5, u is -0.5 and the result about 1.088, where
    // InBack gives about -0.088.
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + u * u * ((kBack + 1) * u + kBack);
    }
    }
    return t;
}

// Matches the whole name, case included; on failure `out` keeps its value.
bool ParseEase(const char* name, Ease& out) {
    static constexpr struct {
        const char* name;
        Ease ease;
    } kNames[] = {{"Linear", Ease::Linear},     {"InSine", Ease::InSine},   {"OutSine", Ease::OutSine},     {"InOutSine", Ease::InOutSine},
                  {"InQuad", Ease::InQuad},     {"OutQuad", Ease::OutQuad}, {"InOutQuad", Ease::InOutQuad}, {"InQuart", Ease::InQuart},
                  {"OutQuart", Ease::OutQuart}, {"InBack", Ease::InBack},   {"OutBack", Ease::OutBack}};
    if (!name) return false;
    for (auto& n : kNames)
        if (std::strcmp(n.name, name) == 0) {
            out = n.ease;
            return true;
        }
    return false;
}

} // namespace terminus
