#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

// ---- CanvasScaler ----

float CanvasScaler::ScaleFactorFor(const Vec2& screen) const {
    if (_mode == ScaleMode::ConstantPixelSize) return _scaleFactor;
    if (screen.x <= 0 || screen.y <= 0) return 1;
    float logW = std::log2(screen.x / _referenceResolution.x);
    float logH = std::log2(screen.y / _referenceResolution.y);
    return std::exp2(logW + (logH - logW) * _match);
}

bool CanvasScaler::SetField(const std::string& field, const json::Value& value) {
    if (field == "uiScaleMode" && value.is_string()) {
        std::string m = value.get<std::string>();
        if (m == "ConstantPixelSize") _mode = ScaleMode::ConstantPixelSize;
        else if (m == "ScaleWithScreenSize") _mode = ScaleMode::ScaleWithScreenSize;
        else return false;
        return true;
    }
    if (field == "scaleFactor" && value.is_number() && value.get<float>() > 0) {
        _scaleFactor = value.get<float>();
        return true;
    }
    if (field == "referenceResolution") {
        Vec2 r;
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

void Collect(SceneObject& o, int order, CanvasGroupState groups, std::vector<UiDrawItem>& out, bool isRoot) {
    if (!o.ActiveInHierarchy()) return;
    if (!isRoot)
        if (Canvas* nested = o.GetComponent<Canvas>()) {
            if (!nested->Enabled()) return; // a switched-off canvas hides its subtree
            if (nested->OverrideSorting()) order = nested->SortingOrder();
        }
    for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
        if (!g->Enabled()) continue;
        if (g->IgnoreParentGroups()) groups = CanvasGroupState{};
        groups.alpha *= g->Alpha();
        groups.blocksRaycasts = groups.blocksRaycasts && g->BlocksRaycasts();
        groups.interactable = groups.interactable && g->Interactable();
    }
    for (Graphic* g : o.GetComponents<Graphic>())
        if (g->IsActiveAndEnabled()) out.push_back({g, order, groups.alpha * g->Alpha(), groups.blocksRaycasts});
    for (SceneObject* child : o.Children()) Collect(*child, order, groups, out, false);
}

} // namespace

const std::vector<Canvas*>& UiSystem::RootCanvases(SceneWorld& world) {
    _roots.clear();
    for (Canvas* c : world.CanvasesInTreeOrder()) {
        if (!c->IsActiveAndEnabled() || !c->Object().GetComponent<RectTransform>()) continue;
        SceneObject* parent = c->Object().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        _roots.push_back(c);
    }
    // Stable by sorting order (insertion sort: short, and no buffer).
    for (size_t i = 1; i < _roots.size(); ++i)
        for (size_t j = i; j > 0 && _roots[j]->SortingOrder() < _roots[j - 1]->SortingOrder(); --j) std::swap(_roots[j], _roots[j - 1]);
    return _roots;
}

void UiSystem::UpdateLayout(SceneWorld& world) {
    Vec2 screen = Screen::Current().Size();
    const std::vector<Canvas*>& roots = RootCanvases(world);
    for (Canvas* canvas : roots) {
        SceneObject& o = canvas->Object();
        auto* scaler = o.GetComponent<CanvasScaler>();
        float factor = scaler && scaler->Enabled() ? scaler->ScaleFactorFor(screen) : 1.0f;
        if (!(factor > 0)) factor = 1;
        RectTransform* rt = o.GetComponent<RectTransform>();
        Vec3 pos = o.Position();
        o.SetPosition({screen.x * 0.5f, screen.y * 0.5f, pos.z});
        o.SetLocalScale({factor, factor, factor});
        if (rt->Pivot() != Vec2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
        Vec2 size = screen / factor;
        if (rt->SizeDelta() != size) rt->SetSizeDelta(size); // lays out the tree again
        else if (std::find(_laidOut.begin(), _laidOut.end(), canvas) == _laidOut.end()) rt->ApplyLayout(true);
    }
    _laidOut.clear();
    for (Canvas* c : roots) _laidOut.emplace_back(c);
}

void UiSystem::UpdateLayout() { UpdateLayout(SceneWorld::Current()); }

std::vector<UiDrawItem> UiSystem::DrawOrder(SceneWorld& world) {
    std::vector<UiDrawItem> items;
    for (Canvas* canvas : RootCanvases(world)) Collect(canvas->Object(), canvas->SortingOrder(), CanvasGroupState{}, items, true);
    std::stable_sort(items.begin(), items.end(), [](const UiDrawItem& a, const UiDrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    return items;
}

std::vector<Graphic*> UiSystem::Raycast(const Vec2& screen) {
    SceneWorld& world = SceneWorld::Current();
    UpdateLayout(world);
    std::vector<UiDrawItem> items = DrawOrder(world);
    std::vector<Graphic*> hits;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->blocksRaycasts || !it->graphic->RaycastTarget()) continue;
        RectTransform* rt = it->graphic->Rect();
        if (rt && rt->ContainsWorldPoint({screen.x, screen.y, 0})) hits.push_back(it->graphic);
    }
    return hits;
}

Graphic* UiSystem::RaycastTop(const Vec2& screen) {
    auto hits = Raycast(screen);
    return hits.empty() ? nullptr : hits.front();
}

Widget* UiSystem::PointerHandlerFor(Graphic& hit) {
    for (SceneObject* o = &hit.Object(); o; o = o->Parent())
        for (Widget* w : o->GetComponents<Widget>())
            if (w->HandlesPointer() && w->IsActiveAndEnabled()) return w;
    return nullptr;
}

Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screen) { return rect.WorldToLocal({screen.x, screen.y, 0}); }

Vec2 RectScreenPosition(const RectTransform& rect) {
    Vec3 p = rect.Object().Position();
    return {p.x, p.y};
}

void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<RectTransform>("RectTransform");
    registry.Register<CanvasScaler>("CanvasScaler");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<RectMask2D>("RectMask2D");
    registry.Register<Image>("Image");
    registry.Register<Text>("Text");
}

} // namespace terminus
