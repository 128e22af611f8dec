#include "platform/ui/RectTransform.h"

#include "platform/json/Json.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

bool ReadVec2(const json::Value& value, Vec2& out) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
    out = {value[0].get<float>(), value[1].get<float>()};
    return true;
}

void RectTransform::Record(Component& part) const {
    auto note = [](auto*& slot, auto* p, bool* more) {
        if (!p) return;
        if (!slot) slot = p;
        else if (slot != p && more) *more = true;
    };
    note(_parts.graphic, dynamic_cast<Graphic*>(&part), &_parts.moreGraphics);
    note(_parts.group, dynamic_cast<CanvasGroup*>(&part), &_parts.moreGroups);
    note(_parts.mask, dynamic_cast<RectMask*>(&part), nullptr);
    note(_parts.grayscale, dynamic_cast<Grayscale*>(&part), nullptr);
    note(_parts.layoutGroup, dynamic_cast<LayoutGroup*>(&part), nullptr);
    note(_parts.controller, dynamic_cast<LayoutController*>(&part), nullptr);
    note(_parts.layoutElement, dynamic_cast<LayoutElement*>(&part), nullptr);
}

void RectTransform::Rescan(const Component* leaving) const {
    _parts = UiParts{};
    const SceneObject& o = Object();
    for (size_t i = 0; i < o.ComponentCount(); ++i)
        if (Component* c = o.ComponentAt(i); c && c != leaving && c != this) Record(*c);
}

void RectTransform::Awake() {
    if (!Object().RectPart()) Object().SetRectPart(this);
    Rescan(nullptr);
    _awake = true;
    ForgetChildrensParent();
    SizesChanged();
}

void RectTransform::OnDisable() {
    if (TakesPartInLayout()) NoteLayoutChange();
}

void RectTransform::OnDestroy() {
    if (Object().RectPart() == this) Object().SetRectPart(nullptr);
    SizesChanged();
}

void RectTransform::OnParentChanged() {
    SizesChanged();
    ApplyLayout(true);
}

void RectTransform::SizesChanged() {
    if (_versions) {
        ++_versions->sizes;
        ++_versions->layout;
    }
}

bool RectTransform::TakesPartInLayout() const {
    if (_parts.controller) return true;
    const RectTransform* parent = ParentRect();
    return parent && parent->Parts().layoutGroup;
}

void RectTransform::ForgetChildrensParent() const {
    const SceneObject& o = Object();
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (RectTransform* rt = RectTransform::Of(*o.Child(i))) rt->_parentKnown = false;
}

void RectTransform::JoinParts(Component& part) {
    if (RectTransform* rt = RectTransform::Of(part.Object()); rt && rt->_awake) rt->Record(part);
    NoteLayoutChange();
}

void RectTransform::LeaveParts(Component& part) {
    if (RectTransform* rt = RectTransform::Of(part.Object()); rt && rt->_awake) rt->Rescan(&part);
    NoteLayoutChange();
}

RectTransform* RectTransform::ParentRect() const {
    const SceneObject* parent = Object().Parent();
    RectTransform* cached = _parentRect.Get();
    if (_parentKnown && parent == _parentObject && (cached || !_parentHadRect)) return cached;
    _parentObject = parent;
    cached = parent ? RectTransform::Of(*parent) : nullptr;
    _parentRect.Reset(cached);
    _parentHadRect = cached != nullptr;
    _parentKnown = true;
    return cached;
}

Vec2 RectTransform::Size() const {
    if (_versions && _sizeStamp == _versions->sizes) return _size;
    RectTransform* parent = ParentRect();
    _size = parent ? Vec2::Scale(parent->Size(), _anchorMax - _anchorMin) + _sizeDelta : _sizeDelta;
    if (_versions) _sizeStamp = _versions->sizes;
    return _size;
}

UiRect RectTransform::Rect() const {
    Vec2 size = Size();
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

void RectTransform::ApplyLayout(bool recursive) {
    // A move matters to a layout only when a group places this rectangle (it puts it back); a change
    // of size also when this rectangle is laid out or fitted itself.
    if (_versions) {
        const RectTransform* parent = ParentRect();
        if ((parent && parent->Parts().layoutGroup) || (recursive && _parts.controller)) ++_versions->layout;
    }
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
        if (auto* rt = RectTransform::Of(*o.Child(i))) rt->ApplyLayout(true);
}

void RectTransform::SetAnchorMin(const Vec2& v) {
    _anchorMin = v;
    SizesChanged();
    ApplyLayout();
}
void RectTransform::SetAnchorMax(const Vec2& v) {
    _anchorMax = v;
    SizesChanged();
    ApplyLayout();
}
void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    _anchorMin = min;
    _anchorMax = max;
    SizesChanged();
    ApplyLayout();
}
void RectTransform::SetPivot(const Vec2& v) {
    _pivot = v;
    ApplyLayout();
}
void RectTransform::SetSizeDelta(const Vec2& v) {
    _sizeDelta = v;
    SizesChanged();
    ApplyLayout();
}
void RectTransform::SetAnchoredPosition(const Vec2& v) {
    _anchoredPosition = v;
    ApplyLayout(false);
}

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
    if (resized) {
        SizesChanged();
        ApplyLayout(true);
    } else if (moved) {
        ApplyLayout(false);
    }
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
    SizesChanged();
    Vec2* target = field == "anchorMin" ? &_anchorMin
        : field == "anchorMax"          ? &_anchorMax
        : field == "pivot"              ? &_pivot
        : field == "sizeDelta"          ? &_sizeDelta
        : field == "anchoredPosition"   ? &_anchoredPosition
                                        : nullptr;
    return target && ReadVec2(value, *target);
}

} // namespace terminus
