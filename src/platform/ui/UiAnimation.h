#pragma once
// UI animations on the tween service, all in real (unscaled) time: pops and fades of objects through
// their canvas group (made when missing), number counters on labels, a typing effect and a pool of
// toasts that rise, rest and fade. Every tween has its object as target, so it stops when the object
// dies; completion callbacks then do not run.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Signal.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widget.h"

namespace terminus {

// From 80 % scale and transparent to full size (overshooting a little) and opaque.
SequencePtr PopIn(SceneObject& object, float duration = 0.25f, std::function<void()> done = {});
// From where it is to 80 % scale and transparent.
SequencePtr PopOut(SceneObject& object, float duration = 0.2f, std::function<void()> done = {});
// The object's canvas group alpha to `alpha`.
TweenerPtr<float> FadeTo(SceneObject& object, float alpha, float duration, std::function<void()> done = {});
// Counts the label from `from` to `to` (up or down), writing format(value) at each step and the end
// value's text last; without a format, the value rounded to a whole number.
TweenerPtr<double> CountTo(Text& text, double from, double to, float duration, std::function<std::string(double)> format = {});

// Types the text of the Text on its object: characters appear evenly over the duration, tags kept
// whole (the text's layout is that of the whole text from the start, so lines do not move). Complete
// shows everything at once; with `completeOnTap` a tap on the text does it.
class TextTyper : public Widget {
public:
    Signal<> OnComplete;

    void Play(std::string text, float duration);
    // A duration of `secondsPerCharacter` per displayed character.
    void PlayPerCharacter(std::string text, float secondsPerCharacter);
    void Complete();
    bool IsTyping() const { return _typing; }
    bool CompleteOnTap() const { return _completeOnTap; }
    void SetCompleteOnTap(bool v) { _completeOnTap = v; }
    // Game time instead of real time.
    void SetScaledTime(bool v) { _scaled = v; }

    bool HandlesPointer() const override { return _completeOnTap && _typing; }
    void OnPointerClick(const PointerEvent&) override { Complete(); }
    void Update(float elapseSeconds, float realElapseSeconds) override;
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    bool _typing = false, _completeOnTap = false, _scaled = false;
    float _duration = 0, _elapsed = 0;
    size_t _total = 0;
};

// Toasts: entries made from a template (an image with a Text below it) under this object and reused.
// Each rises from below the screen to its resting height, stays, then leaves upwards and fades; several
// can be under way at once.
class ToastPool : public Component {
public:
    struct Timing {
        float rise = 0.5f; // from below the screen to the resting height (ease out, quartic)
        float fadeIn = 0.3f; // background and text, from the start
        float stay = 1.0f; // at rest after the rise
        float leave = 0.5f; // up and off the screen (ease in, sine)
        float fadeOutDelay = 0.3f; // from the start of the leave
        float fadeOut = 0.2f;
    };

    void SetTemplate(std::shared_ptr<const SceneTemplate> tmpl) { _template = std::move(tmpl); }
    const Timing& GetTiming() const { return _timing; }
    void SetTiming(const Timing& t) { _timing = t; }
    // Shows a toast with the text resting `restY` units above the middle of this object's rectangle.
    // Returns its object, or nullptr (error logged) without a template.
    SceneObject* Show(std::string_view text, float restY = 0);
    size_t ActiveCount() const;
    size_t PooledCount() const { return _entries.size(); }

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    struct Entry {
        ObjectHandle<SceneObject> object;
        ObjectHandle<Image> background;
        ObjectHandle<Text> text;
        float restAlpha = 1; // the background's alpha in the template
        SequencePtr sequence;
        bool busy = false;
    };
    Entry* Take();

    std::shared_ptr<const SceneTemplate> _template;
    Timing _timing;
    std::vector<std::unique_ptr<Entry>> _entries;
};

} // namespace terminus
