#include "platform/ui/RectTransform.h"

#include "platform/json/Json.h"
namespace terminus {

bool ReadVec2(const json::Value& value, Vec2& out) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
    out = {value[0].get<float>(), value[1].get<float>()};
    return true;
}

RectTransform* RectTransform::ParentRect() const {
    SceneObject* parent = Object().Parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::Size() const {
    RectTransform* parent = ParentRect();
    if (!parent) return _sizeDelta;
    return Vec2::Scale(parent->Size(), _anchorMax - _anchorMin) + _sizeDelta;
}

UiRect RectTransform::Rect() const {
    Vec2 size = Size();
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

void RectTransform::ApplyLayout(bool recursive) {
    if (RectTransform* parent = ParentRect()) {
        UiRect pr = parent->Rect();
        Vec2 refMin = pr.Min() + Vec2::Scale(pr.Size(), _anchorMin);
        Vec2 refMax = pr.Min() + Vec2::Scale(pr.Size(), _anchorMax);
        Vec2 pivotAt = Vec2::Lerp(refMin, refMax, _pivot) + _anchoredPosition;
        Vec3 local = Object().LocalPosition();
        Object().SetLocalPosition({pivotAt.x, pivotAt.y, local.z});
    }
    if (!recursive) return;
    const SceneObject& o = Object();
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (auto* rt = o.Child(i)->GetComponent<RectTransform>()) rt->ApplyLayout(true);
}

void RectTransform::SetAnchorMin(const Vec2& v) { _anchorMin = v; ApplyLayout(); }
void RectTransform::SetAnchorMax(const Vec2& v) { _anchorMax = v; ApplyLayout(); }
void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) { _anchorMin = min; _anchorMax = max; ApplyLayout(); }
void RectTransform::SetPivot(const Vec2& v) { _pivot = v; ApplyLayout(); }
void RectTransform::SetSizeDelta(const Vec2& v) { _sizeDelta = v; ApplyLayout(); }
void RectTransform::SetAnchoredPosition(const Vec2& v) { _anchoredPosition = v; ApplyLayout(false); }

void RectTransform::SetSize(const Vec2& size) {
    RectTransform* parent = ParentRect();
    Vec2 area = parent ? Vec2::Scale(parent->Size(), _anchorMax - _anchorMin) : Vec2::Zero();
    SetSizeDelta(size - area);
}

void RectTransform::SetSizeAlongAxis(int axis, float size) {
    RectTransform* parent = ParentRect();
    const Vec2 parentSize = parent ? parent->Size() : Vec2::Zero();
    Vec2 delta = _sizeDelta;
    if (axis == 0) delta.x = size - parentSize.x * (_anchorMax.x - _anchorMin.x);
    else delta.y = size - parentSize.y * (_anchorMax.y - _anchorMin.y);
    if (delta != _sizeDelta) SetSizeDelta(delta);
}

void RectTransform::SetAxisPlacement(int axis, float anchor, float size, float anchoredPosition) {
    auto pick = [axis](Vec2& v) -> float& { return axis == 0 ? v.x : v.y; };
    bool resized = false, moved = false;
    if (pick(_anchorMin) != anchor || pick(_anchorMax) != anchor) {
        pick(_anchorMin) = anchor;
        pick(_anchorMax) = anchor;
        resized = true;
    }
    if (size >= 0 && pick(_sizeDelta) != size) {
        pick(_sizeDelta) = size;
        resized = true;
    }
    if (pick(_anchoredPosition) != anchoredPosition) {
        pick(_anchoredPosition) = anchoredPosition;
        moved = true;
    }
    if (resized) ApplyLayout(true);
    else if (moved) ApplyLayout(false);
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
    UiRect r = Rect();
    const SceneObject& o = Object();
    return {o.TransformPoint({r.x, r.y, 0}), o.TransformPoint({r.x, r.y + r.height, 0}),
            o.TransformPoint({r.x + r.width, r.y + r.height, 0}), o.TransformPoint({r.x + r.width, r.y, 0})};
}

Vec2 RectTransform::WorldToLocal(const Vec3& world) const {
    Vec3 l = Object().InverseTransformPoint(world);
    return {l.x, l.y};
}

bool RectTransform::SetField(const std::string& field, const json::Value& value) {
    Vec2* target = field == "anchorMin"          ? &_anchorMin
                   : field == "anchorMax"        ? &_anchorMax
                   : field == "pivot"            ? &_pivot
                   : field == "sizeDelta"        ? &_sizeDelta
                   : field == "anchoredPosition" ? &_anchoredPosition
                                                 : nullptr;
    return target && ReadVec2(value, *target);
}

} // namespace terminus
