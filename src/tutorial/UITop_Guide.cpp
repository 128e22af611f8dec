/*
 * Looks up the overlay's parts once, at init, and keeps them in handles that the accessors read. A
 * failed look-up is logged and clears a shared flag, yet the search goes on, so one init reports
 * all the gaps together. After that, the per-frame update moves only the continue marker, around
 * the height recorded at init.
 */
#include "tutorial/UITop_Guide.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

namespace {
template <class T> T* Part(SceneObject& root, const char* path, bool& complete) {
    SceneObject* o = root.Find(path);
    T* c = nullptr;
    // A SceneObject is the part itself rather than a component on it, so the found object is
    // returned as it is.
    if constexpr (std::is_same_v<T, SceneObject>) c = o;
    else if (o) c = o->GetComponent<T>();
    if (!c) {
        log::Error(fmt::format("Form 'UITop_Guide' has no part '{}'.", path));
        complete = false;
    }
    return c;
}
} // namespace

void UITop_Guide::OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) {
    UIForm::OnInit(serialId, uiFormAssetName, uiGroup, userData);
    SceneObject& root = Object();
    // Raised before the look-ups because Part only ever lowers it: one missing part keeps it false
    // whatever the later ones find.
    _complete = true;
    _unmasked.Reset(Part<RectTransform>(root, "UnmaskedPanel", _complete));
    _bg.Reset(Part<CutOutImage>(root, "UnmaskedPanel/Bg", _complete));
    _dig.Reset(Part<Image>(root, "UnmaskedPanel/Dig", _complete));
    _dig2.Reset(Part<Image>(root, "UnmaskedPanel/Dig2", _complete));
    _dialog.Reset(Part<SceneObject>(root, "SafeArea/Dialog", _complete));
    _text.Reset(Part<Text>(root, "SafeArea/Dialog/Text", _complete));
    _continue.Reset(Part<SceneObject>(root, "SafeArea/Dialog/Continue", _complete));
    _character.Reset(Part<SceneObject>(root, "SafeArea/Character", _complete));
    _finger.Reset(Part<SceneObject>(root, "Finger", _complete));
    // The resting height is taken before OnUpdate first moves the marker; read later, it would
    // include part of the swing.
    if (SceneObject* c = _continue.Get())
        if (auto* rt = c->GetComponent<RectTransform>()) _continueY = rt->AnchoredPosition().y;
}

void UITop_Guide::OnUpdate(float, float realElapseSeconds) {
    SceneObject* c = _continue.Get();
    if (!c || !c->ActiveInHierarchy() || UiAccess::ReducedMotion()) return;
    auto* rt = c->GetComponent<RectTransform>();
    if (!rt) return;
    // Wrapping at 1 gives one swing per second and keeps the value small. The sine has the same
    // phase at 0 and 1, so the wrap causes no jump: 0.25 puts the marker 6 units above its rest,
    // 0.75 puts it 6 below.
    _bob = std::fmod(_bob + realElapseSeconds, 1.0f);
    Vec2 p = rt->AnchoredPosition();
    p.y = _continueY + 6.0f * std::sin(_bob * 6.2831853f);
    rt->SetAnchoredPosition(p);
}

} // namespace terminus
