/*
 * Plays named animation states by rotating parts of the object with tweens. SetField loads the
 * entries from scene data, and Play scans them all, so one state can move several parts.
 */
#include "presentation/StateTweens.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/tween/TweenShortcuts.h"

namespace terminus {

bool StateTweens::HasState(std::string_view state) const {
    for (const Entry& e : tweens)
        if (e.state == state) return true;
    return false;
}

bool StateTweens::Play(std::string_view state) {
    bool played = false;
    for (const Entry& e : tweens) {
        if (e.state != state) continue;
        SceneObject* part = Object().Resolve(e.targetPath);
        if (!part) {
            // A missing part is logged and skipped, so the state's other entries still run.
            log::Error("Content error: '" + Object().Path() + "' has no part '" + e.targetPath + "' to animate");
            continue;
        }
        // If two entries of one state name the same part, the later one stops the earlier.
        TweenService::Current().Kill(part); // the other state's turn stops where it is
        DOLocalRotate(*part, Quat::Euler(e.rotation.x, e.rotation.y, e.rotation.z), e.duration)->SetEase(e.ease);
        played = true;
    }
    return played;
}

bool StateTweens::SetField(const std::string& field, const json::Value& value) {
    if (field != "tweens" || !value.is_array()) return false;
    // Entries are collected aside and swapped in at the end, so one bad entry leaves the previous
    // list untouched.
    std::vector<Entry> list;
    for (const auto& v : value) {
        Entry e;
        std::string ease;
        if (!v.is_object() || !v.contains("state") || !v["state"].is_string() || !v.contains("target") ||
            !IsReferenceValue(v["target"], &e.targetPath) || !v.contains("rotation") || !detail::ReadFieldValue(v["rotation"], e.rotation))
            return false;
        e.state = v["state"].get<std::string>();
        // Written as a negated comparison so that NaN is refused along with negative values; zero
        // is accepted.
        if (v.contains("duration") && (!detail::ReadFieldValue(v["duration"], e.duration) || !(e.duration >= 0))) return false;
        if (v.contains("ease") && (!v["ease"].is_string() || !ParseEase(v["ease"].get<std::string>().c_str(), e.ease))) return false;
        list.push_back(std::move(e));
    }
    tweens = std::move(list);
    return true;
}

} // namespace terminus
