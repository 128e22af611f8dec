#pragma once
// Small helpers of the manager and task screens: widgets found below a row, colours from hex text,
// the boxed ids the forms open with.
#include <algorithm>
#include <any>
#include <string>
#include <string_view>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "economy/DataTools.h"
#include "economy/ManagerDataItem.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace terminus::managerui::support {

inline Color Hex(std::string_view text) { return Color::FromHex(text).value_or(Color{1, 1, 1, 1}); }

template <class T> T* In(SceneObject* root, std::string_view path) {
    SceneObject* o = root ? (path.empty() ? root : root->Find(path)) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}

inline void SetLabel(SceneObject* root, std::string_view path, const std::string& text) {
    if (auto* t = In<Text>(root, path)) t->SetText(text);
}

inline void SetSprite(SceneObject* root, std::string_view path, const std::string& sprite) {
    if (auto* i = In<Image>(root, path)) i->SetSprite(sprite);
}

inline void Show(SceneObject* root, std::string_view path, bool show) {
    if (SceneObject* o = root ? root->Find(path) : nullptr; o && o->ActiveSelf() != show) o->SetActive(show);
}

// The grey look of a button that cannot act now: its own colour turns grey, the accent otherwise.
inline void SetGrayLook(Button* button, bool gray, const char* accent) {
    if (!button) return;
    button->SetGray(gray);
    if (auto* image = button->Object().GetComponent<Image>()) image->SetColor(Hex(gray ? "#B3B9C4" : accent));
}

// An id the form was opened with: a boxed int, or its text; `fallback` otherwise.
inline int BoxedInt(const std::any& data, int fallback) {
    if (const int* i = std::any_cast<int>(&data)) return *i;
    if (const std::string* s = std::any_cast<std::string>(&data)) {
        try {
            size_t used = 0;
            const int v = std::stoi(*s, &used);
            if (used == s->size()) return v;
        } catch (...) {}
    }
    return fallback;
}

// The effect of a manager's first level ("+10%"), shown on the card of a manager not hired yet.
inline std::string FirstLevelEffectStr(const ManagerDataItem& item) {
    const ManagerConfig* table = ConfigDataComponent::Current().FindConfigData<ManagerConfig>();
    const ManagerItemConfig* row = table ? table->FindRow(item.Id) : nullptr;
    const int effect = row && !row->effectLevel.empty() && !row->effectLevel[0].empty() ? row->effectLevel[0][0] : 0;
    return DataTools::FormatText("{0}{1}%", {effect > 0 ? "+" : "", std::to_string(effect)});
}

// The views' column is laid out for a canvas `width` units wide (plus `margin` on each side) and
// `height` tall: on a narrower or lower canvas (a large UI scale) it is drawn smaller, at the scale
// returned here (1 when it fits).
inline float ColumnScale(const SceneObject& form, float width, float margin, float height) {
    const auto* rect = form.GetComponent<RectTransform>();
    if (!rect || rect->Size().x <= 0 || rect->Size().y <= 0) return 1.0f;
    const float fit = std::min((rect->Size().x - 2 * margin) / width, rect->Size().y / height);
    return std::clamp(fit, 0.1f, 1.0f);
}

// Draws `object` at `scale`; a rectangle stretched up the parent's height (pivot in the middle) keeps
// the room from `top` under the parent's top edge to `bottom` above its bottom edge.
inline void PlaceScaled(SceneObject* object, float scale, float top = -1, float bottom = -1) {
    auto* rect = object ? object->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    if (object->LocalScale().x != scale) object->SetLocalScale({scale, scale, 1});
    if (top < 0 || bottom < 0) return;
    const RectTransform* parent = rect->ParentRect();
    const float height = parent ? parent->Size().y : 0;
    const Vec2 delta{rect->SizeDelta().x, (height - top - bottom) / scale - height};
    const Vec2 pos{rect->AnchoredPosition().x, (bottom - top) / 2};
    if (rect->SizeDelta() != delta) rect->SetSizeDelta(delta);
    if (rect->AnchoredPosition() != pos) rect->SetAnchoredPosition(pos);
}

} // namespace terminus::managerui::support
