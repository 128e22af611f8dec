/*
 * Lays out the scene's canvases, turns them into one ordered list of graphics to draw, and answers
 * pointer, focus and scroll requests from that list. UpdateLayout fits the root canvases to the
 * screen and then runs the layout controllers; DrawOrder walks each root's tree and gathers its
 * graphics. Hit tests do both steps and read the list from its end, so what draws last is hit
 * first. Keyboard focus relies on these hit tests while being updated from the layout itself, and
 * _inFocusUpdate breaks that circle. The lists of roots, canvas objects and draw items are members
 * refilled by each call, so results must not be kept across calls.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Controls.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Panels.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimation.h"

#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

// ---- CanvasScaler ----

float CanvasScaler::ScaleFactorFor(const Vec2& screen) const {
    if (_mode == ScaleMode::ConstantPixelSize) return _scaleFactor;
    // A screen without a size would give a scale of 0 or the logarithm of 0 below.
    if (screen.x <= 0 || screen.y <= 0) return 1;
    // A 2160 by 1080 screen with a reference short side of 720 and a user scale of 1 gives 1080 /
    // 720 = 1.5, in either orientation.
    if (_mode == ScaleMode::ShortSide) return _userScale * std::min(screen.x, screen.y) / _referenceShortSide;
    // Blending the logarithms lets opposite ratios cancel out: twice the reference width and half
    // its height give 1 and -1, so a match of 0.5 yields a factor of 1, where a plain average of 2
    // and 0.5 would be 1.25. A match of 0 follows the width alone, 1 the height alone.
    float logW = std::log2(screen.x / _referenceResolution.x);
    float logH = std::log2(screen.y / _referenceResolution.y);
    return std::exp2(logW + (logH - logW) * _match);
}

bool CanvasScaler::SetField(const std::string& field, const json::Value& value) {
    if (field == "uiScaleMode" && value.is_string()) {
        std::string m = value.get<std::string>();
        if (m == "ConstantPixelSize") _mode = ScaleMode::ConstantPixelSize;
        else if (m == "ScaleWithScreenSize") _mode = ScaleMode::ScaleWithScreenSize;
        else if (m == "ShortSide") _mode = ScaleMode::ShortSide;
        else return false;
        return true;
    }
    // Zero and negative factors are refused, as the canvas size is the screen divided by the
    // factor. The former value then stays.
    if (field == "scaleFactor" && value.is_number() && value.get<float>() > 0) {
        _scaleFactor = value.get<float>();
        return true;
    }
    if (field == "referenceResolution") {
        Vec2 r;
        // ScaleFactorFor divides by both sides and takes a logarithm, so both must be above zero.
        if (!ReadVec2(value, r) || r.x <= 0 || r.y <= 0) return false;
        _referenceResolution = r;
        return true;
    }
    if (field == "matchWidthOrHeight" && value.is_number()) {
        SetMatchWidthOrHeight(value.get<float>());
        return true;
    }
    return false;
}

// ---- UiSystem ----

namespace {

// Rectangles that do not meet give an empty one, not a negative size: spans 0 to 10 and 20 to 30
// yield a start of 20 and a width of max(0, 10 - 20) = 0.
UiRect Intersect(const UiRect& a, const UiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Asks for the memory of an object the walk is about to read: the misses of a node's children then
// overlap instead of following one another.
void Prefetch(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    // One request for every 64 bytes, a common cache line size. A prefetch is only a hint, so
    // leaving it out changes the speed but no result.
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
}

// What an object inherits on the way down. Collect takes it by value, so what one subtree changes
// never reaches its siblings.
struct CollectState {
    int order = 0;
    CanvasGroupState groups;
    bool clipped = false;
    UiRect clip;
    bool grayscale = false;
    // The parent's world placement and rectangle size, carried down instead of walked up per object.
    Vec3 position;
    Quat rotation;
    bool turned = false; // rotation is not the identity
    Vec3 scale{1, 1, 1};
    Vec2 parentSize;
    // False below an object without a RectTransform; anchors then have nothing to stretch over and
    // the size delta alone is the size.
    bool parentRect = false;
};

// The upright box around four corners. For a turned rectangle it is larger than the rectangle: a
// 10 by 10 square at 45 degrees gives about 14.1 by 14.1.
UiRect ScreenBounds(const std::array<Vec3, 4>& corners) {
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// `canvases`: the objects that hold a canvas, sorted.
void Collect(SceneObject& o, CollectState state, std::vector<UiDrawItem>& out, bool isRoot,
             const std::vector<const SceneObject*>& canvases) {
    // The parent was active: the object's own flag decides.
    if (isRoot ? !o.ActiveInHierarchy() : !o.ActiveSelf()) return;
    // Objects are visited parent first and siblings in order, and that order is the draw order:
    // children draw over their parent, later siblings over earlier ones.
    const size_t childCount = o.ChildCount();
    for (size_t i = 0; i < childCount; ++i) Prefetch(o.Child(i), sizeof(SceneObject));
    // The search in the sorted list spares most objects a component lookup. The list has to come
    // from the same RootCanvases call as the root being walked.
    if (!isRoot && std::binary_search(canvases.begin(), canvases.end(), &o))
        if (Canvas* nested = o.GetComponent<Canvas>()) {
            if (!nested->Enabled()) return; // a switched-off canvas hides its subtree
            // Without the override the subtree keeps the order of the canvas around it.
            if (nested->OverrideSorting()) state.order = nested->SortingOrder();
        }
    const RectTransform* rt = RectTransform::Of(o);
    const UiParts* parts = rt ? &rt->Parts() : nullptr;
    // This object's placement and rectangle, as SceneObject::TransformPoint and RectTransform::Rect
    // would give them.
    if (isRoot) {
        state.position = o.Position();
        state.rotation = o.Rotation();
        state.turned = !(state.rotation == Quat::Identity());
        state.scale = o.LossyScale();
    } else {
        // Widgets rarely turn: an unturned chain needs no quaternion products.
        const Quat& local = o.LocalRotation();
        const bool turned = state.turned || !(local == Quat::Identity());
        // The offset uses the parent's scale and rotation, so it must be computed before this
        // object's own are mixed in: under a parent at x 100 with scale 2, a local x of 10 lands
        // at 120.
        const Vec3 offset = Vec3::Scale(state.scale, o.LocalPosition());
        state.position = (state.turned ? state.rotation * offset : offset) + state.position;
        // Normalizing at each level keeps rounding errors from growing down a deep tree.
        if (turned) state.rotation = (state.rotation * local).Normalized();
        state.turned = turned;
        state.scale = Vec3::Scale(state.scale, o.LocalScale());
    }
    UiRect rect;
    if (rt) {
        // The anchors take a share of the parent and the size delta adds to it: with a parent 400
        // wide, anchors at 0.25 and 0.75 and a delta of 20, the width is 200 + 20 = 220. A pivot
        // of 0.5 then puts the left edge at -110.
        const Vec2 size =
            state.parentRect ? Vec2::Scale(state.parentSize, rt->AnchorMax() - rt->AnchorMin()) + rt->SizeDelta() : rt->SizeDelta();
        rect = {-rt->Pivot().x * size.x, -rt->Pivot().y * size.y, size.x, size.y};
    }
    auto applyGroup = [&](const CanvasGroup& g) {
        if (!g.Enabled()) return;
        // The reset must come before the group's own values, which still apply. Otherwise alphas
        // multiply down the tree (0.5 inside 0.5 gives 0.25), and a flag switched off above cannot
        // be switched on again below.
        if (g.IgnoreParentGroups()) state.groups = CanvasGroupState{};
        state.groups.alpha *= g.Alpha();
        state.groups.blocksRaycasts = state.groups.blocksRaycasts && g.BlocksRaycasts();
        state.groups.interactable = state.groups.interactable && g.Interactable();
    };
    // The parts give one group directly. With several groups, or without a RectTransform to hold
    // the parts, the lookup goes through the components instead; taking both ways would apply a
    // group twice.
    if (parts && parts->group && !parts->moreGroups) applyGroup(*parts->group);
    else if (!parts || parts->moreGroups)
        for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) applyGroup(*g);
    if (parts && parts->grayscale && parts->grayscale->Enabled()) state.grayscale = true;
    // A graphic draws in its rectangle: none without one.
    auto emit = [&](Graphic* g) {
        if (!rt || !g->Enabled() || g->IsDestroying()) return;
        UiDrawItem item;
        item.graphic = g;
        item.sortingOrder = state.order;
        item.alpha = state.groups.alpha * g->Alpha();
        item.blocksRaycasts = state.groups.blocksRaycasts;
        item.color = g->DrawColor();
        item.color.a *= state.groups.alpha;
        item.clipped = state.clipped;
        item.clipRect = state.clip;
        item.grayscale = state.grayscale;
        item.rect = rect;
        item.position = state.position;
        item.rotation = state.rotation;
        item.scale = state.scale;
        out.push_back(item);
    };
    if (parts && parts->graphic && !parts->moreGraphics) emit(parts->graphic);
    else if (!parts || parts->moreGraphics)
        for (Graphic* g : o.GetComponents<Graphic>()) emit(g);
    // A mask clips what is below it, not its own graphic.
    if (parts && parts->mask && parts->mask->Enabled()) {
        // A draw item made only for its Corners. The clip is the upright box around them, so a
        // turned mask clips by its bounds, and a mask inside another narrows the clip further.
        UiDrawItem self;
        self.rect = rect;
        self.position = state.position;
        self.rotation = state.rotation;
        self.scale = state.scale;
        const UiRect r = ScreenBounds(self.Corners());
        state.clip = state.clipped ? Intersect(state.clip, r) : r;
        state.clipped = true;
    }
    // From here the state describes this object as the parent of its children, so the graphics
    // above had to be emitted first.
    state.parentRect = rt != nullptr;
    state.parentSize = rect.Size();
    // The children's rectangles, whose objects are on their way by now.
    for (size_t i = 0; i < childCount; ++i)
        if (const Component* part = o.Child(i)->RectPart()) Prefetch(part, sizeof(RectTransform));
    for (size_t i = 0; i < childCount; ++i) Collect(*o.Child(i), state, out, false, canvases);
}

// The nearest widget at or above the object that takes pointers, usable or not.
Widget* NearestPointerWidget(SceneObject& from) {
    for (SceneObject* o = &from; o; o = o->Parent())
        for (Widget* w : o->GetComponents<Widget>())
            if (w->HandlesPointer() && w->IsActiveAndEnabled()) return w;
    return nullptr;
}

} // namespace

// The returned list is a member that the next call refills. Hit tests come through here too, so no
// loop over the result may run one.
const std::vector<Canvas*>& UiSystem::RootCanvases(SceneWorld& world) {
    _roots.clear();
    _canvasObjects.clear();
    for (Canvas* c : world.CanvasesInTreeOrder()) {
        // Listed before the checks, so that nested and switched-off canvases are in it too:
        // Collect has to find those to sort or hide their subtrees.
        _canvasObjects.push_back(&c->Object());
        if (!c->IsActiveAndEnabled() || !RectTransform::Of(c->Object())) continue;
        SceneObject* parent = c->Object().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        _roots.push_back(c);
    }
    // Stable by sorting order (insertion sort: short, and no buffer).
    for (size_t i = 1; i < _roots.size(); ++i)
        for (size_t j = i; j > 0 && _roots[j]->SortingOrder() < _roots[j - 1]->SortingOrder(); --j) std::swap(_roots[j], _roots[j - 1]);
    // Sorted by address, which the binary search in Collect requires.
    std::sort(_canvasObjects.begin(), _canvasObjects.end());
    return _roots;
}

void UiSystem::UpdateLayout(SceneWorld& world) {
    Vec2 screen = Screen::Current().Size();
    const std::vector<Canvas*>& roots = RootCanvases(world);
    for (Canvas* canvas : roots) {
        SceneObject& o = canvas->Object();
        auto* scaler = o.GetComponent<CanvasScaler>();
        float factor = scaler && scaler->Enabled() ? scaler->ScaleFactorFor(screen) : 1.0f;
        // Written this way round so that a NaN is caught as well as zero and negative factors,
        // since the screen is divided by it below.
        if (!(factor > 0)) factor = 1;
        RectTransform* rt = RectTransform::Of(o);
        Vec3 pos = o.Position();
        o.SetPosition({screen.x * 0.5f, screen.y * 0.5f, pos.z});
        o.SetLocalScale({factor, factor, factor});
        if (rt->Pivot() != Vec2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
        // The canvas works in its own units and the scale brings them back to pixels: 1920 by 1080
        // at a factor of 1.5 gives 1280 by 720. World positions under a root canvas are therefore
        // screen pixels, which the hit tests build on.
        Vec2 size = screen / factor;
        // Setting an equal size would lay nothing out, so a canvas that was not among the roots of
        // the last call gets one forced pass.
        if (rt->SizeDelta() != size) rt->SetSizeDelta(size); // lays out the tree again
        else if (std::find(_laidOut.begin(), _laidOut.end(), canvas) == _laidOut.end()) rt->ApplyLayout(true);
    }
    _laidOut.clear();
    for (Canvas* c : roots) _laidOut.emplace_back(c);
    // Runs after the canvases have their sizes, because the controllers place children inside
    // them.
    RunLayoutControllers();
    // The ring's own hit tests run the layout again: not from inside its update.
    if ((_keyFocus || _focusRing) && !_inFocusUpdate) {
        _inFocusUpdate = true;
        UpdateFocusRing(world);
        _inFocusUpdate = false;
    }
}

// Call this with _inFocusUpdate set: its hit tests run the layout, which would otherwise update
// the focus ring in the middle of the search.
std::vector<Widget*> UiSystem::FocusCandidates(SceneWorld& world) {
    // A popup over a dim holds the keyboard while it shows: the one whose dim draws last.
    const SceneObject* modal = nullptr;
    {
        std::vector<const Graphic*> dims;
        for (PopupPanel* p : world.FindObjectsOfType<PopupPanel>())
            if (p->IsVisible() && p->Dim()) dims.push_back(p->Dim());
        if (!dims.empty()) {
            // The hit tests further down refill _items, so only the popup's object is kept from
            // this list.
            DrawOrder(world, _items);
            for (auto it = _items.rbegin(); it != _items.rend() && !modal; ++it)
                if (std::find(dims.begin(), dims.end(), it->graphic) != dims.end())
                    if (const PopupPanel* p = it->graphic->Object().GetComponentInParent<PopupPanel>()) modal = &p->Object();
        }
    }
    auto under = [](const SceneObject& o, const SceneObject* root) {
        for (const SceneObject* p = &o; p; p = p->Parent())
            if (p == root) return true;
        return false;
    };
    std::vector<Widget*> out;
    for (Widget* w : world.FindObjectsOfType<Widget>()) {
        if (modal && !under(w->Object(), modal)) continue;
        if (!w->HandlesPointer() || !w->IsActiveAndEnabled() || !w->IsInteractable() || !w->Rect()) continue;
        // The same two kinds that ActivateFocus can click; any other widget would take the focus
        // without reacting to it.
        if (!dynamic_cast<Button*>(w) && !dynamic_cast<Toggle*>(w)) continue;
        if (WidgetAt(ScreenCenter(*w->Rect())) != w) continue; // covered, clipped or not hit
        out.push_back(w);
    }
    // Reading order: rows from the top of the screen (y grows upwards), then left to right.
    std::sort(out.begin(), out.end(), [](Widget* a, Widget* b) {
        const Vec2 ca = ScreenCenter(*a->Rect()), cb = ScreenCenter(*b->Rect());
        if (std::fabs(ca.y - cb.y) > 8) return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return out;
}

void UiSystem::MoveFocus(int step) {
    SceneWorld& world = SceneWorld::Current();
    UpdateLayout(world);
    _inFocusUpdate = true;
    std::vector<Widget*> candidates = FocusCandidates(world);
    _inFocusUpdate = false;
    if (candidates.empty()) {
        ClearKeyboardFocus();
        return;
    }
    const auto n = static_cast<int>(candidates.size());
    auto at = std::find(candidates.begin(), candidates.end(), _keyFocus.Get());
    // Without a current focus the start lies just outside the list, so that one step forward
    // reaches the first candidate and one step back the last.
    int index = at == candidates.end() ? (step >= 0 ? -1 : 0) : static_cast<int>(at - candidates.begin());
    // The remainder keeps its sign in C++, hence the added n: with 3 candidates, index -1 becomes
    // (-1 + 3) % 3 = 2, the last one.
    index = ((index + step) % n + n) % n;
    _keyFocus.Reset(candidates[static_cast<size_t>(index)]);
    _inFocusUpdate = true;
    UpdateFocusRing(world);
    _inFocusUpdate = false;
}

// The state is checked anew because the control may have been switched off since the last layout.
// Otherwise the result is that of the control's own Click.
bool UiSystem::ActivateFocus() {
    Widget* w = _keyFocus.Get();
    if (!w || !w->IsActiveAndEnabled() || !w->IsInteractable()) return false;
    if (auto* b = dynamic_cast<Button*>(w)) return b->Click();
    if (auto* t = dynamic_cast<Toggle*>(w)) return t->Click();
    return false;
}

void UiSystem::ClearKeyboardFocus() {
    _keyFocus.Reset(nullptr);
    // The ring is only switched off, and UpdateFocusRing shows the same object again for the next
    // focus.
    if (SceneObject* ring = _focusRing.Get(); ring && ring->ActiveSelf()) ring->SetActive(false);
}

std::optional<UiRect> UiSystem::FocusRingRect() const {
    const SceneObject* ring = _focusRing.Get();
    if (!ring || !ring->ActiveInHierarchy() || ring->ChildCount() == 0) return std::nullopt;
    // The ring object is a canvas as large as the screen; the visible frame is its first child.
    return ScreenRect(*RectTransform::Of(*ring->Child(0)));
}

// Moves the ring to the focused control, or drops the focus. WidgetAt runs the layout, which calls
// this again unless _inFocusUpdate is set, so callers set the flag first.
void UiSystem::UpdateFocusRing(SceneWorld& world) {
    Widget* w = _keyFocus.Get();
    // A focused control that can no longer be reached (hidden, covered, closed) loses the focus.
    if (w && (!w->IsActiveAndEnabled() || !w->IsInteractable() || !w->Rect() || WidgetAt(ScreenCenter(*w->Rect())) != w)) {
        ClearKeyboardFocus();
        return;
    }
    if (!w) return;
    SceneObject* ring = _focusRing.Get();
    // Built on first use, and again if the ring was destroyed in the meantime.
    if (!ring) {
        ring = &world.CreateObject("KeyboardFocusRing");
        ring->SetLayer("UI");
        ring->AddComponent<RectTransform>();
        // A canvas of its own draws the ring over canvases with a lower order. It has no scaler,
        // so its units are screen pixels.
        ring->AddComponent<Canvas>().SetSortingOrder(32000);
        world.DontDestroyOnLoad(*ring);
        SceneObject& frame = world.CreateObject("Ring", ring);
        frame.SetLayer("UI");
        auto& rt = frame.AddComponent<RectTransform>();
        // Anchors and pivot in the lower left corner let the frame take a screen rectangle's
        // position and size unchanged.
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        // Four bars along the frame's edges (anchor min, anchor max, size, position).
        constexpr float kBar = 4;
        const struct {
            const char* name;
            Vec2 min, max, size;
        } bars[] = {{"Top", {0, 1}, {1, 1}, {0, kBar}},
                    {"Bottom", {0, 0}, {1, 0}, {0, kBar}},
                    {"Left", {0, 0}, {0, 1}, {kBar, 0}},
                    {"Right", {1, 0}, {1, 1}, {kBar, 0}}};
        for (const auto& b : bars) {
            SceneObject& bar = world.CreateObject(b.name, &frame);
            bar.SetLayer("UI");
            auto& brt = bar.AddComponent<RectTransform>();
            brt.SetAnchors(b.min, b.max);
            // The middle of the anchors as pivot puts each bar just inside its edge: the top bar
            // gets (0.5, 1), hangs down 4 from the upper edge and spans the full width.
            brt.SetPivot({(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2});
            brt.SetSizeDelta(b.size);
            auto& image = bar.AddComponent<Image>();
            image.SetColor({1.0f, 0.78f, 0.18f, 1});
            image.SetCornerRadius(2);
            // The bars would otherwise take clicks meant for what lies under them.
            image.SetRaycastTarget(false);
        }
        _focusRing.Reset(ring);
    }
    if (!ring->ActiveSelf()) ring->SetActive(true);
    const UiRect r = ScreenRect(*w->Rect());
    auto* rt = RectTransform::Of(*ring->Child(0));
    constexpr float kPad = 6;
    // A control at (100, 200) of 80 by 40 gets a frame at (94, 194) of 92 by 52. With bars 4
    // thick, a gap of 2 remains around the control.
    const Vec2 pos{r.x - kPad, r.y - kPad}, size{r.width + 2 * kPad, r.height + 2 * kPad};
    if (rt->AnchoredPosition() != pos) rt->SetAnchoredPosition(pos);
    if (rt->SizeDelta() != size) rt->SetSizeDelta(size);
}

void UiSystem::UpdateLayout() { UpdateLayout(SceneWorld::Current()); }

void UiSystem::AddLayoutController(LayoutController& controller) {
    // Adding a controller twice has no effect, so it runs once in a pass.
    for (auto& h : _controllers)
        if (h.Get() == &controller) return;
    _controllers.emplace_back(&controller);
}

void UiSystem::RemoveLayoutController(LayoutController& controller) {
    std::erase_if(_controllers, [&](const ObjectHandle<LayoutController>& h) { return h.Get() == &controller; });
}

void UiSystem::RunLayoutControllers() {
    std::erase_if(_controllers, [](const ObjectHandle<LayoutController>& h) { return !h.Get(); });
    _pending.clear();
    // Nothing a pass reads changed since the last one: skip it. The change counter misses one thing,
    // children put in another order, so the controllers' children are read for that.
    uint64_t children = 0;
    for (size_t i = 0; i < _controllers.size(); ++i) {
        LayoutController* c = _controllers[i].Get();
        if (!c->IsActiveAndEnabled()) continue;
        int depth = 0;
        for (const SceneObject* o = c->Object().Parent(); o; o = o->Parent()) ++depth;
        _pending.push_back({c->LayoutPhase(), depth, i});
        const SceneObject& o = c->Object();
        for (size_t k = 0; k < o.ChildCount(); ++k) {
            const SceneObject* child = o.Child(k);
            // Multiplying before each addition makes the sum depend on the order of the children.
            // The active flag goes into the lowest address bit, which alignment leaves at 0, so
            // showing or hiding a child changes the sum too.
            children = children * 1099511628211ull + (reinterpret_cast<uintptr_t>(child) ^ (child->ActiveSelf() ? 1u : 0u));
        }
    }
    UiLayoutVersion* version = UiLayoutVersion::Find();
    // Without a version object there is nothing to compare with, and the pass runs each time.
    if (version && version->layout == _laidOutVersion && children == _laidOutChildren) return;
    // Taken before the pass: what the pass itself writes calls for one more pass, which settles it.
    if (version) _laidOutVersion = version->layout;
    _laidOutChildren = children;
    // Fitters from the deepest up (a parent's size may follow its children's), then groups from the
    // outermost down (a group sets its children's sizes before they place their own children).
    std::sort(_pending.begin(), _pending.end(), [](const Pending& a, const Pending& b) {
        if (a.phase != b.phase) return a.phase < b.phase;
        if (a.depth != b.depth) return a.phase == 0 ? a.depth > b.depth : a.depth < b.depth;
        // std::sort does not keep the order of equal elements; the index does, so controllers of
        // equal phase and depth run in the order they were added.
        return a.index < b.index;
    });
    // Each handle is read again, as a controller that ran earlier in the pass may have destroyed
    // or switched off this one.
    for (const Pending& p : _pending)
        if (LayoutController* c = _controllers[p.index].Get(); c && c->IsActiveAndEnabled()) c->RunLayout();
}

void UiSystem::DrawOrder(SceneWorld& world, std::vector<UiDrawItem>& items) {
    items.clear();
    const std::vector<Canvas*>& roots = RootCanvases(world); // also lists the objects with a canvas
    for (Canvas* canvas : roots) {
        // Each root starts from a fresh state, so groups, clips and grayscale do not pass from one
        // canvas to the next.
        CollectState state;
        state.order = canvas->SortingOrder();
        Collect(canvas->Object(), state, items, true, _canvasObjects);
    }
    // Nested canvases that sort themselves are rare: most frames the items are in order already (and
    // the stable sort's buffer is not needed).
    auto byOrder = [](const UiDrawItem& a, const UiDrawItem& b) { return a.sortingOrder < b.sortingOrder; };
    // Items of equal order must keep their tree order, or siblings would change places. Orders 0,
    // 5, 0 become 0, 0, 5 with the two zeros as they were.
    if (!std::is_sorted(items.begin(), items.end(), byOrder)) std::stable_sort(items.begin(), items.end(), byOrder);
}

std::vector<UiDrawItem> UiSystem::DrawOrder(SceneWorld& world) {
    std::vector<UiDrawItem> items;
    DrawOrder(world, items);
    return items;
}

// Graphics under the point, topmost first. Layout runs beforehand, so the result matches changes
// made since the last frame.
std::vector<Graphic*> UiSystem::Raycast(const Vec2& screen) {
    SceneWorld& world = SceneWorld::Current();
    UpdateLayout(world);
    DrawOrder(world, _items);
    std::vector<Graphic*> hits;
    for (auto it = _items.rbegin(); it != _items.rend(); ++it)
        if (it->blocksRaycasts && it->graphic->RaycastTarget() && it->Contains(screen) && it->graphic->TakesHitAt(screen))
            hits.push_back(it->graphic);
    return hits;
}

// Uses the same tests as Raycast but stops at the first hit and builds no list. A change to one
// set of tests belongs in the other as well.
Graphic* UiSystem::RaycastTop(const Vec2& screen) {
    SceneWorld& world = SceneWorld::Current();
    UpdateLayout(world);
    // Has to follow UpdateLayout, because a focus check in there runs hit tests of its own and
    // refills _items.
    DrawOrder(world, _items);
    for (auto it = _items.rbegin(); it != _items.rend(); ++it)
        if (it->blocksRaycasts && it->graphic->RaycastTarget() && it->Contains(screen) && it->graphic->TakesHitAt(screen))
            return it->graphic;
    return nullptr;
}

Widget* UiSystem::PointerHandlerFor(Graphic& hit) {
    Widget* first = NearestPointerWidget(hit.Object());
    if (!first || first->IsInteractable()) return first;
    // A control that is not interactable passes the pointer to the nearest usable widget above it
    // that handles drags, so a list can still be dragged by a disabled button in it. If there is
    // none, the control itself is returned and nothing behind it gets the pointer.
    for (SceneObject* o = first->Object().Parent(); o; o = o->Parent())
        for (Widget* w : o->GetComponents<Widget>())
            if (w->HandlesPointer() && w->HandlesDrag() && w->IsActiveAndEnabled() && w->IsInteractable()) return w;
    return first;
}

// Only the topmost graphic counts: if no pointer widget lies at or above it, the result is null
// even when a widget lies behind.
Widget* UiSystem::WidgetAt(const Vec2& screen) {
    Graphic* top = RaycastTop(screen);
    return top ? PointerHandlerFor(*top) : nullptr;
}

bool UiSystem::IsCovered(const Widget& widget) {
    if (!widget.IsActiveAndEnabled()) return true;
    RectTransform* rt = widget.Rect();
    if (!rt) return true;
    // The centre stands for the whole widget. No hit there, as for a widget off the screen, counts
    // as covered.
    Graphic* top = RaycastTop(ScreenCenter(*rt));
    if (!top) return true;
    // Compared with the nearest pointer widget, not with PointerHandlerFor, which would report a
    // disabled button as covered by the drag widget around it. Widgets that take no pointer need
    // the hit to be within their own subtree.
    if (widget.HandlesPointer()) return NearestPointerWidget(top->Object()) != &widget;
    return !top->Object().IsChildOf(widget.Object());
}

Vec2 UiSystem::ScreenCenter(const RectTransform& rect) {
    const UiRect r = rect.Rect();
    // The middle of the rectangle, not the pivot: with the pivot at (0, 0) and a size of 100 by 40
    // this is the local point (50, 20).
    const Vec3 c = rect.Object().TransformPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0});
    return {c.x, c.y};
}

UiRect UiSystem::ScreenRect(const RectTransform& rect) { return ScreenBounds(rect.WorldCorners()); }

void UiSystem::Hover(const Vec2& screen) {
    Graphic* top = RaycastTop(screen);
    Widget* now = top ? NearestPointerWidget(top->Object()) : nullptr;
    Widget* before = _hovered.Get();
    if (now == before) return;
    // Stored before the callbacks run, so they see the new state. The exit callback may destroy
    // the new widget, which is why the handle is tested again before the enter callback.
    _hovered.Reset(now);
    if (before) before->OnPointerExit();
    if (now && _hovered) now->OnPointerEnter();
}

void UiSystem::ClearHover() {
    Widget* before = _hovered.Get();
    _hovered.Reset();
    if (before) before->OnPointerExit();
}

bool UiSystem::Scroll(const Vec2& screen, const Vec2& delta) {
    Graphic* top = RaycastTop(screen);
    if (!top) return false;
    for (SceneObject* o = &top->Object(); o; o = o->Parent())
        for (Widget* w : o->GetComponents<Widget>())
            if (w->HandlesScroll() && w->IsActiveAndEnabled() && w->IsInteractable()) {
                w->OnScroll(delta);
                return true;
            }
    // Nothing took the scroll, but a graphic was hit, so the UI still claims it. False means that
    // no graphic was under the point.
    return true;
}

void UiSystem::SetTextFocus(Widget* widget) {
    Widget* before = _textFocus.Get();
    if (before == widget) return;
    // Changed before the old widget is told, so that its callback sees the new focus.
    _textFocus.Reset(widget);
    if (before) before->OnTextFocusLost();
    if (!_textInputHandler) return;
    // Read again, since the callback above may have moved the focus or destroyed the widget. Going
    // from one widget to another reports only the new rectangle, with no closing call in between.
    if (Widget* now = _textFocus.Get()) {
        RectTransform* rt = now->Rect();
        _textInputHandler(true, rt ? ScreenRect(*rt) : UiRect{});
    } else if (before) {
        _textInputHandler(false, UiRect{});
    }
}

void UiSystem::SendText(std::string_view utf8) {
    Widget* w = _textFocus.Get();
    // A widget that is switched off keeps the focus but receives no text until it is active again.
    if (w && w->IsActiveAndEnabled()) w->OnTextInput(utf8);
}

void UiSystem::SendKey(TextKey key) {
    Widget* w = _textFocus.Get();
    if (w && w->IsActiveAndEnabled()) w->OnTextKey(key);
}

// UiHooks::SetTextLookup only stores the function, so labels already showing a key's text need
// this call after the lookup or the language changes.
void UiSystem::RefreshTextKeys(SceneWorld& world) {
    for (Text* t : world.FindObjectsOfType<Text>(true)) t->RefreshTextKey();
}

// The screen point serves directly as a world point at depth 0, which holds because root canvases
// are placed in screen pixels.
Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screen) {
    return rect.WorldToLocal({screen.x, screen.y, 0});
}

// This is where the pivot lies; ScreenCenter gives the middle, and the two agree only when the
// pivot is centred.
Vec2 RectScreenPosition(const RectTransform& rect) {
    Vec3 p = rect.Object().Position();
    return {p.x, p.y};
}

// The strings are the names under which the registry knows the types, so changing one breaks
// whatever refers to the component by that name.
void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<RectTransform>("RectTransform");
    registry.Register<CanvasScaler>("CanvasScaler");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<Image>("Image");
    registry.Register<CutOutImage>("CutOutImage");
    registry.Register<Text>("Text");
    registry.Register<RectMask>("RectMask");
    registry.Register<Grayscale>("Grayscale");
    registry.Register<LayoutElement>("LayoutElement");
    registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    registry.Register<GridLayoutGroup>("GridLayoutGroup");
    registry.Register<ContentSizeFitter>("ContentSizeFitter");
    registry.Register<ChildTemplate>("ChildTemplate");
    registry.Register<Button>("Button");
    registry.Register<Toggle>("Toggle");
    registry.Register<ToggleGroup>("ToggleGroup");
    registry.Register<Tabs>("Tabs");
    registry.Register<Slider>("Slider");
    registry.Register<ScrollView>("ScrollView");
    registry.Register<InputField>("InputField");
    registry.Register<Dropdown>("Dropdown");
    registry.Register<SafeArea>("SafeArea");
    registry.Register<PointerListener>("PointerListener");
    registry.Register<ViewPanel>("ViewPanel");
    registry.Register<PopupPanel>("PopupPanel");
    registry.Register<DrawerPanel>("DrawerPanel");
    registry.Register<TextTyper>("TextTyper");
    registry.Register<ToastPool>("ToastPool");
}

} // namespace terminus
