/*
 * Drives showing and hiding of panels through one state machine, on which a fading view, a popup
 * and a sliding drawer build their looks. Show and Hide set the state, raise the started event and
 * pass a target of 1 or 0 to Animate, whose tween writes through SetProgress into the virtual
 * ApplyProgress. The completion callback then settles the state and raises the finished event. An
 * Awake in a derived panel must collect its parts and resting values before it calls
 * UiPanel::Awake, because that call already applies a progress.
 */
#include "platform/ui/Panels.h"

#include <algorithm>

#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/UiFields.h"

namespace terminus {

namespace {

using namespace uifields;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

CanvasGroup& GroupOf(SceneObject& o) {
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) return *g;
    return o.AddComponent<CanvasGroup>();
}

// A full-size image made as the first child: the dim of a popup, the overlay of a drawer.
Image& MakeBackdrop(SceneObject& parent, const char* name, const Color& color) {
    SceneObject& o = parent.World().CreateObject(name, &parent);
    o.SetAsFirstSibling();
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetSizeDelta({0, 0});
    auto& image = o.AddComponent<Image>();
    image.SetColor(color);
    return image;
}

// The listener on a backdrop, made when it has none.
PointerListener& ListenerOf(SceneObject& o) {
    if (PointerListener* l = o.GetComponent<PointerListener>()) return *l;
    return o.AddComponent<PointerListener>();
}

} // namespace

// ---- UiPanel ----

bool UiPanel::IsVisible() const { return (_state == State::Showing || _state == State::Shown) && Object().ActiveInHierarchy(); }

// Negative values become 0, which makes Animate jump to the target without a tween.
void UiPanel::SetDurations(float show, float hide) {
    _showDuration = show > 0 ? show : 0;
    _hideDuration = hide > 0 ? hide : 0;
}

CanvasGroup& UiPanel::Group() { return GroupOf(Object()); }

void UiPanel::Awake() {
    _state = _startShown ? State::Shown : State::Hidden;
    SetProgress(_startShown ? 1.0f : 0.0f);
}

// Input follows the state, not t: a panel in Hiding at progress 0.9 already takes no clicks.
// Callers therefore set _state first, and flags set on the group from outside are overwritten at
// the next step.
void UiPanel::SetProgress(float t) {
    _progress = t;
    ApplyProgress(t);
    CanvasGroup& g = Group();
    const bool live = _state == State::Showing || _state == State::Shown;
    g.SetBlocksRaycasts(live);
    g.SetInteractable(live);
}

void UiPanel::Animate(float target, float duration, Ease ease, std::function<void()> done) {
    // Stopped even when the new duration is 0; otherwise the older tween could go on writing
    // progress after the jump.
    if (_tween && _tween->IsActive()) _tween->Kill();
    if (duration <= 0) {
        SetProgress(target);
        // Nothing touches the panel after this call, as a finished handler may destroy it.
        done();
        return;
    }
    // One tween for the panel's life, played again at each show and hide. It targets the panel, so it
    // stops with it and its callbacks may hold the panel by pointer.
    if (!_tween) {
        _tween =
            std::make_shared<Tweener<float>>([this] { return _progress; }, [this](const float& v) { SetProgress(v); }, target, duration);
    } else {
        _tween->Restart(target, duration);
    }
    // Ease and completion are set on each run because Show and Hide share the tween and need
    // different ones.
    _tween->SetEase(ease).SetUnscaledTime(true).SetTarget(*this).OnComplete(std::move(done));
    TweenService::Current().Add(_tween);
}

void UiPanel::Show() {
    if (_state == State::Showing || _state == State::Shown) return;
    if (!Object().ActiveSelf()) {
        Object().SetActive(true); // a first activation runs Awake
        // With _startShown, Awake has already put the panel at progress 1, so neither show event
        // is raised.
        if (_state == State::Shown) return;
    }
    _state = State::Showing;
    // Same progress, new state: this turns input on before the first tween step. A hide
    // interrupted at 0.4 keeps its 0.4 here.
    SetProgress(_progress);
    ObjectHandle<UiPanel> self(this);
    OnShowStarted.Invoke();
    if (!self || _state != State::Showing) return; // a handler changed its mind
    Animate(1, _showDuration, ShowEase(), [this] {
        _state = State::Shown;
        SetProgress(1);
        OnShowFinished.Invoke();
    });
}

void UiPanel::Hide() {
    if (_state == State::Hidden || _state == State::Hiding) return;
    _state = State::Hiding;
    SetProgress(_progress);
    ObjectHandle<UiPanel> self(this);
    OnHideStarted.Invoke();
    // A handler that called Show() has set the state to Showing and started its own animation,
    // which must not be replaced by this one.
    if (!self || _state != State::Hiding) return;
    Animate(0, _hideDuration, HideEase(), [this] {
        // Deactivating may run code that destroys the panel, so the event is raised only if the
        // handle still holds. By then the state is Hidden and the object inactive.
        ObjectHandle<UiPanel> alive(this);
        _state = State::Hidden;
        SetProgress(0);
        Object().SetActive(false);
        if (alive) OnHideFinished.Invoke();
    });
}

void UiPanel::CompleteAnimation() {
    if (_tween && _tween->IsActive()) _tween->Complete();
}

bool UiPanel::SetField(const std::string& field, const json::Value& value) {
    // A negative duration is not clamped as in SetDurations; it fails the test and falls through
    // to the base class.
    if (field == "showDuration" && value.is_number() && value.get<float>() >= 0) return ReadFloat(value, _showDuration);
    if (field == "hideDuration" && value.is_number() && value.get<float>() >= 0) return ReadFloat(value, _hideDuration);
    if (field == "startShown") return ReadBool(value, _startShown);
    return Widget::SetField(field, value);
}

// ---- ViewPanel ----

void ViewPanel::ApplyProgress(float t) { Group().SetAlpha(Clamp01(t)); }

// ---- PopupPanel ----

void PopupPanel::Awake() {
    SceneObject& self = Object();
    // A content set by reference wins over the child lookup; with neither, the panel itself is the
    // content.
    if (!_content) {
        SceneObject* c = self.FindChild("Content");
        _content.Reset(c ? c : &self);
    }
    if (!_dim)
        if (SceneObject* d = self.FindChild("Dim")) _dim.Reset(d->GetComponent<Image>());
    // Also reached when the "Dim" child has no Image. _dimColor is used only here; an existing dim
    // keeps its own colour.
    if (!_dim) _dim.Reset(&MakeBackdrop(self, "Dim", _dimColor));
    // Read before UiPanel::Awake, which scales the dim's alpha, to 0 for a panel that starts
    // hidden.
    _dimAlpha = _dim->GetColor().a;
    ObjectHandle<PopupPanel> handle(this);
    ListenerOf(_dim->Object()).OnClick.Add(this, [handle](const PointerEvent&) {
        PopupPanel* p = handle.Get();
        if (!p) return;
        p->OnDimClicked.Invoke();
        // The handle is tested again because an OnDimClicked handler may have destroyed the popup.
        if (handle && p->_closeOnDim) p->Hide();
    });
    UiPanel::Awake();
}

void PopupPanel::ApplyProgress(float t) {
    const float a = Clamp01(t);
    if (Image* dim = _dim.Get()) {
        Color c = dim->GetColor();
        // Scaled from the stored alpha, not the current one, so steps don't compound: 0.6 at t =
        // 0.5 gives 0.3.
        c.a = _dimAlpha * a;
        dim->SetColor(c);
    }
    SceneObject* content = _content.Get();
    // Uses the unclamped t, so an overshooting ease shows in the scale: 0 gives 0.8, 0.5 gives
    // 0.9, 1.1 gives 1.02.
    const float scale = 0.8f + 0.2f * t;
    if (content && content != &Object()) {
        content->SetLocalScale({scale, scale, 1});
        GroupOf(*content).SetAlpha(a);
    } else {
        Group().SetAlpha(a);
    }
}

bool PopupPanel::SetField(const std::string& field, const json::Value& value) {
    if (field == "closeOnDimClick") return ReadBool(value, _closeOnDim);
    if (field == "dimColor") return ReadColor(value, _dimColor);
    return UiPanel::SetField(field, value);
}

// References belong before Awake, which is where the dim's alpha is read and its click listener
// attached.
bool PopupPanel::SetReference(const std::string& field, SceneObject& target) {
    if (field == "content") {
        _content.Reset(&target);
        return true;
    }
    if (field == "dim") {
        Image* image = target.GetComponent<Image>();
        if (!image) return false;
        _dim.Reset(image);
        return true;
    }
    return UiPanel::SetReference(field, target);
}

// ---- DrawerPanel ----

void DrawerPanel::Awake() {
    SceneObject& self = Object();
    if (!_content) {
        SceneObject* c = self.FindChild("Content");
        _content.Reset(c ? c : &self);
    }
    // Must precede UiPanel::Awake, which moves the content; read later, a hidden drawer's closed
    // position would be taken as the open one.
    if (RectTransform* rt = _content->GetComponent<RectTransform>()) _openPosition = rt->AnchoredPosition();
    if (!_overlay)
        if (SceneObject* o = self.FindChild("Overlay")) _overlay.Reset(o->GetComponent<Image>());
    if (!_overlay) _overlay.Reset(&MakeBackdrop(self, "Overlay", Color(0, 0, 0, 0.5f)));
    _overlayAlpha = _overlay->GetColor().a;
    ObjectHandle<DrawerPanel> handle(this);
    ListenerOf(_overlay->Object()).OnClick.Add(this, [handle](const PointerEvent&) {
        DrawerPanel* d = handle.Get();
        if (!d) return;
        d->OnOverlayClicked.Invoke();
        if (handle && d->_closeOnOverlay) d->Close();
    });
    UiPanel::Awake();
}

void DrawerPanel::ApplyProgress(float t) {
    if (Image* overlay = _overlay.Get()) {
        Color c = overlay->GetColor();
        c.a = _overlayAlpha * Clamp01(t);
        overlay->SetColor(c);
    }
    SceneObject* content = _content.Get();
    RectTransform* rt = content ? content->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    const Vec2 size = rt->Size();
    Vec2 away;
    switch (_side) {
    case Side::Left: away = {-size.x, 0}; break;
    case Side::Right: away = {size.x, 0}; break;
    case Side::Top: away = {0, size.y}; break;
    case Side::Bottom: away = {0, -size.y}; break;
    }
    // Shifts the content by its own size, read at each step so a resize is followed. For Left and
    // a width of 300, t = 0 gives -300, 0.25 gives -225 and 1 the open position.
    rt->SetAnchoredPosition(_openPosition + away * (1 - t));
}

bool DrawerPanel::SetField(const std::string& field, const json::Value& value) {
    if (field == "closeOnOverlayClick") return ReadBool(value, _closeOnOverlay);
    if (field == "side") return ReadEnum(value, std::array<std::string_view, 4>{"Left", "Right", "Top", "Bottom"}, _side);
    return UiPanel::SetField(field, value);
}

bool DrawerPanel::SetReference(const std::string& field, SceneObject& target) {
    if (field == "content") {
        _content.Reset(&target);
        return true;
    }
    if (field == "overlay") {
        Image* image = target.GetComponent<Image>();
        // A target without an Image is refused and the earlier overlay stays.
        if (!image) return false;
        _overlay.Reset(image);
        return true;
    }
    return UiPanel::SetReference(field, target);
}

} // namespace terminus
