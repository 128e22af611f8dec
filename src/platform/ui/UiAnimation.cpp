/*
 * Starts UI animations by writing the first state to the object at once and handing the rest to
 * tweens, which are returned so that the caller can still change or kill them. The typing effect
 * uses no tween: Play sets it up, Update reveals characters by elapsed time and Complete ends it.
 * Toasts are recycled: Show gets a free entry from Take, marks it busy and builds a sequence whose
 * last callback hides the object and frees the entry. Objects that must outlive a call are held by
 * handles, which are checked again before use.
 */
#include "platform/ui/UiAnimation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenService.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/UiFields.h"

namespace terminus {

namespace {

using namespace uifields;

CanvasGroup& GroupOf(SceneObject& o) {
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) return *g;
    return o.AddComponent<CanvasGroup>();
}

// Rounding a NaN or an infinity has no usable result, so these show as "0". Halves go away from
// zero: 2.5 gives "3" and -2.5 gives "-3".
std::string WholeNumber(double v) {
    if (!std::isfinite(v)) return "0";
    return fmt::format("{}", static_cast<long long>(std::llround(v)));
}

} // namespace

// ---- Object animations ----

SequencePtr PopIn(SceneObject& object, float duration, std::function<void()> done) {
    CanvasGroup& group = GroupOf(object);
    // With reduced motion the popup keeps its size and only fades in.
    const bool still = UiAccess::ReducedMotion();
    // Scale and alpha are set before the tweens exist, because neither tween is given a start
    // value here. It also undoes what an earlier PopOut left behind.
    object.SetLocalScale(still ? Vec3{1, 1, 1} : Vec3{0.8f, 0.8f, 1});
    group.SetAlpha(0);
    SequencePtr seq = TweenService::Current().NewSequence();
    auto fade = DOFade(group, 1.0f, duration);
    if (still) {
        seq->Append(fade);
    } else {
        auto scale = DOScale(object, Vec3{1, 1, 1}, duration);
        scale->SetEase(Ease::OutBack);
        seq->Append(scale).Join(fade);
    }
    seq->SetUnscaledTime(true).SetTarget(object);
    if (done) seq->OnComplete(std::move(done));
    return seq;
}

// At the end the object is still active, at alpha 0 and possibly at 80 % scale. Switching it off
// is left to `done`.
SequencePtr PopOut(SceneObject& object, float duration, std::function<void()> done) {
    CanvasGroup& group = GroupOf(object);
    SequencePtr seq = TweenService::Current().NewSequence();
    auto fade = DOFade(group, 0.0f, duration);
    fade->SetEase(Ease::InQuad);
    if (UiAccess::ReducedMotion()) {
        seq->Append(fade);
    } else {
        auto scale = DOScale(object, Vec3{0.8f, 0.8f, 1}, duration);
        scale->SetEase(Ease::InQuad);
        seq->Append(scale).Join(fade);
    }
    seq->SetUnscaledTime(true).SetTarget(object);
    if (done) seq->OnComplete(std::move(done));
    return seq;
}

TweenerPtr<float> FadeTo(SceneObject& object, float alpha, float duration, std::function<void()> done) {
    auto fade = DOFade(GroupOf(object), alpha, duration);
    fade->SetUnscaledTime(true);
    if (done) fade->OnComplete(std::move(done));
    return fade;
}

TweenerPtr<double> CountTo(Text& text, double from, double to, float duration, std::function<std::string(double)> format) {
    if (!format) format = WholeNumber;
    ObjectHandle<Text> handle(text);
    // The start text shows at once, without waiting for the first step of the tween.
    text.SetText(format(from));
    // The getter stays empty because From supplies the start value below. The setter holds a
    // handle, not the reference, since the label may be destroyed while the count runs.
    auto t = TweenService::Current().To<double>(
        std::function<double()>{},
        [handle, format](const double& v) {
            if (Text* label = handle.Get()) label->SetText(format(v));
        },
        to, duration);
    t->From(from);
    t->SetUnscaledTime(true).SetTarget(text).OnComplete([handle, format, to] {
        if (Text* label = handle.Get()) label->SetText(format(to));
    });
    return t;
}

// ---- TextTyper ----

void TextTyper::Play(std::string text, float duration) {
    // Without a Text nothing changes and OnComplete is not raised. A Play during typing starts
    // over, and the interrupted text raises no OnComplete of its own.
    Text* t = Object().GetComponent<Text>();
    if (!t) return;
    t->SetText(std::move(text));
    _total = t->CharacterCount();
    _duration = duration > 0 ? duration : 0;
    _elapsed = 0;
    _typing = true;
    t->SetMaxVisibleCharacters(0);
    // Nothing to reveal: the text ends inside this call, so listeners must be connected to
    // OnComplete before Play. It also keeps Update from dividing by a zero duration.
    if (_duration <= 0 || _total == 0) Complete();
}

void TextTyper::PlayPerCharacter(std::string text, float secondsPerCharacter) {
    // Counted before the text is moved away, and without its tags: 20 displayed characters at 0.05
    // s each make 1 s. A negative time per character counts as 0.
    const size_t chars = CodePointCount(StripRichText(text));
    Play(std::move(text), static_cast<float>(chars) * std::max(0.0f, secondsPerCharacter));
}

void TextTyper::Complete() {
    // One Play raises OnComplete at most once, however often this is called. The flag falls before
    // the signal, so a listener may start the next text with Play.
    if (!_typing) return;
    _typing = false;
    if (Text* t = Object().GetComponent<Text>()) t->SetMaxVisibleCharacters(-1);
    OnComplete.Invoke();
}

void TextTyper::Update(float elapseSeconds, float realElapseSeconds) {
    if (!_typing) return;
    const float dt = _scaled ? elapseSeconds : realElapseSeconds;
    _elapsed += dt > 0 ? dt : 0;
    if (_elapsed >= _duration) {
        Complete();
        return;
    }
    // The share of the time gone by, rounded down: 40 characters over 2 s show 10 after 0.5 s. The
    // full text comes only from Complete, which lifts the limit with -1.
    if (Text* t = Object().GetComponent<Text>())
        t->SetMaxVisibleCharacters(static_cast<int>(static_cast<double>(_total) * _elapsed / _duration));
}

bool TextTyper::SetField(const std::string& field, const json::Value& value) {
    if (field == "completeOnTap") return ReadBool(value, _completeOnTap);
    if (field == "scaledTime") return ReadBool(value, _scaled);
    return Widget::SetField(field, value);
}

// ---- ToastPool ----

size_t ToastPool::ActiveCount() const {
    size_t n = 0;
    // An entry whose toast was destroyed may still be marked busy until Take drops it, so the
    // object is checked as well.
    for (auto& e : _entries)
        if (e->busy && e->object) ++n;
    return n;
}

ToastPool::Entry* ToastPool::Take() {
    // Toasts destroyed from outside go first, since their last callback may never free them.
    // Entries sit behind unique_ptr, so pointers to the others survive the erase and later growth.
    // The entry returned is not yet marked busy; Show does that.
    std::erase_if(_entries, [](const std::unique_ptr<Entry>& e) { return !e->object; });
    for (auto& e : _entries)
        if (!e->busy) return e.get();
    if (!_template) {
        log::Error(fmt::format("Toast pool '{0}' has no template.", Object().Path()));
        return nullptr;
    }
    SceneObject& o = Object().World().Instantiate(*_template, &Object());
    auto entry = std::make_unique<Entry>();
    entry->object.Reset(&o);
    entry->background.Reset(o.GetComponent<Image>());
    entry->text.Reset(o.GetComponentInChildren<Text>(true));
    // Read before Show first sets the background to 0, as each later fade-in needs this value as
    // its goal.
    if (Image* bg = entry->background.Get()) entry->restAlpha = bg->Alpha();
    _entries.push_back(std::move(entry));
    return _entries.back().get();
}

SceneObject* ToastPool::Show(std::string_view text, float restY) {
    Entry* e = Take();
    if (!e) return nullptr;
    SceneObject& o = *e->object;
    // An entry is freed by a callback inside its own sequence, which may not have ended yet.
    // Killing it keeps two sequences from moving the same toast.
    if (e->sequence && e->sequence->IsActive()) e->sequence->Kill();
    RectTransform* rt = o.GetComponent<RectTransform>();
    const RectTransform* own = Object().GetComponent<RectTransform>();
    // Half of each height: a pool 1080 high and a toast 100 high give 540 + 50 = 590, so the toast
    // enters from -590 and leaves to 590.
    const float away = (own ? own->Size().y * 0.5f : 0) + (rt ? rt->Size().y * 0.5f : 0); // just off the screen
    Image* bg = e->background.Get();
    Text* label = e->text.Get();
    if (label) {
        label->SetText(text);
        label->SetAlpha(0);
    }
    if (bg) bg->SetAlpha(0);
    // With reduced motion a toast appears where it rests and only fades in and out.
    const bool still = UiAccess::ReducedMotion();
    if (rt) rt->SetAnchoredPosition({0, still ? restY : -away});
    if (!o.ActiveSelf()) o.SetActive(true);
    o.SetAsLastSibling(); // the newest over the others

    const Timing& t = _timing;
    SequencePtr seq = TweenService::Current().NewSequence();
    // With the default timing the leave starts at 0.5 + 1.0 = 1.5 s and ends at 2.0 s, while the
    // fade-out runs from 1.8 s to 2.0 s.
    const float leaveAt = t.rise + t.stay;
    if (rt && !still) {
        auto rise = DOAnchorPosAxis(*rt, 1, restY, t.rise);
        rise->SetEase(Ease::OutQuart);
        seq->Insert(0, rise);
        auto leave = DOAnchorPosAxis(*rt, 1, away, t.leave);
        leave->SetEase(Ease::InSine);
        seq->Insert(leaveAt, leave);
    }
    if (bg) {
        seq->Insert(0, DOFade(*bg, e->restAlpha, t.fadeIn));
        seq->Insert(leaveAt + t.fadeOutDelay, DOFade(*bg, 0.0f, t.fadeOut));
    }
    if (label) {
        seq->Insert(0, DOFade(*label, 1.0f, t.fadeIn));
        seq->Insert(leaveAt + t.fadeOutDelay, DOFade(*label, 0.0f, t.fadeOut));
    }
    ObjectHandle<SceneObject> handle(o);
    ObjectHandle<ToastPool> pool(this);
    // Placed after the later of the leave and the fade-out, so that neither is cut off by other
    // timings. The entry is looked up by its object, because Take may have erased entries since.
    seq->InsertCallback(std::max(leaveAt + t.leave, leaveAt + t.fadeOutDelay + t.fadeOut), [handle, pool] {
        SceneObject* toast = handle.Get();
        if (toast) toast->SetActive(false);
        if (ToastPool* p = pool.Get())
            for (auto& entry : p->_entries)
                if (entry->object == toast) entry->busy = false;
    });
    seq->SetUnscaledTime(true).SetTarget(o);
    e->sequence = seq;
    e->busy = true;
    return &o;
}

bool ToastPool::SetField(const std::string& field, const json::Value& value) {
    if (field != "template") return false;
    std::string error;
    auto tmpl = SceneTemplate::Nested(value, &error);
    if (!tmpl) {
        log::Warning(fmt::format("Toast template refused: {0}", error));
        return false;
    }
    // A refused template leaves the former one in place. Toasts already made are kept and reused;
    // only new ones come from this template.
    _template = std::move(tmpl);
    return true;
}

} // namespace terminus
