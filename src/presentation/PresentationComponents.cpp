/*
 * Makes the presentation components loadable from scene data by binding type names and field names
 * to C++ classes and members. The overlay classes go through RegisterHud, which binds the fields
 * they share and hands the binder back, so that each registration chains its own references after
 * them. The strings are what scenes and templates spell, so renaming one breaks the content that
 * uses it.
 */
#include "presentation/PresentationComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "presentation/AudioManager.h"
#include "presentation/CameraManager.h"
#include "presentation/EffectManager.h"
#include "presentation/HUD.h"
#include "presentation/HUDManager.h"
#include "presentation/StateTweens.h"

namespace terminus {

namespace {
// T needs hudType and offset members. The returned binder still accepts fields, which the callers
// below rely on.
template <class T> ComponentRegistry::Binder<T> RegisterHud(ComponentRegistry& registry, const char* name) {
    auto b = registry.Register<T>(name);
    // The kind is stored as a whole number from 0 to kHUDTypeCount - 1. A fraction, a string or a
    // number outside that range makes the setter return false and leaves hudType as it was.
    b.Field("hudType", [](T& t, const json::Value& v) {
        if (!v.is_number_integer()) return false;
        int i = v.get<int>();
        if (i < 0 || i >= kHUDTypeCount) return false;
        t.hudType = static_cast<HUDType>(i);
        return true;
    });
    b.Field("offset", [](T& t, const json::Value& v) { return detail::ReadFieldValue(v, t.offset); });
    return b;
}
} // namespace

void RegisterPresentationComponents(ComponentRegistry& registry) {
    registry.Register<MyDragCamera>("MyDragCamera");
    registry.Register<CameraManager>("CameraManager");
    registry.Register<AudioManager>("AudioManager");
    registry.Register<EffectManager>("EffectManager");
    registry.Register<HUDManager>("HUDManager");
    registry.Register<HUDClickArea>("HUDClickArea");
    registry.Register<StateTweens>("StateTweens");
    registry.Register<SetParticlePos>("SetParticlePos")
        .Ref("par", &SetParticlePos::par)
        .Ref("target", &SetParticlePos::target)
        .Field("speed", &SetParticlePos::speed)
        .Field("PlayTime", &SetParticlePos::PlayTime);

    RegisterHud<HUDRepairTip>(registry, "HUDRepairTip")
        .Ref("goRepairTip", &HUDRepairTip::goRepairTip)
        .Ref("goRepairOk", &HUDRepairTip::goRepairOk)
        .Ref("imgCircle", &HUDRepairTip::imgCircle);
    RegisterHud<HUDCountdown>(registry, "HUDCountdown")
        .Ref("imgCircle", &HUDCountdown::imgCircle)
        .Ref("button", &HUDCountdown::button)
        .Ref("finger", &HUDCountdown::finger);
    RegisterHud<HUDBuildLeftTime>(registry, "HUDBuildLeftTime").Ref("txtTime", &HUDBuildLeftTime::txtTime);
    RegisterHud<HUDEmoji>(registry, "HUDEmoji")
        .Ref("particleSystem", &HUDEmoji::particleSystem)
        .Ref("txtFace", &HUDEmoji::txtFace)
        .Field("duringTime", &HUDEmoji::duringTime);
    RegisterHud<HUDManagerState>(registry, "HUDManagerState")
        .Ref("goWorking", &HUDManagerState::goWorking)
        .Ref("imgWorkProgress", &HUDManagerState::imgWorkProgress)
        .Ref("txtWorkTime", &HUDManagerState::txtWorkTime)
        .Ref("goCd", &HUDManagerState::goCd)
        .Ref("imgCdProgress", &HUDManagerState::imgCdProgress)
        .Ref("txtCdTime", &HUDManagerState::txtCdTime)
        .Ref("goReadyToWork", &HUDManagerState::goReadyToWork);
    // This class also serves the HUDGetInPeople kind, which the hooks create as a
    // HUDBuyTicketPeople, so the class name alone does not tell the kind.
    RegisterHud<HUDBuyTicketPeople>(registry, "HUDBuyTicketPeople").Ref("txtCount", &HUDBuyTicketPeople::txtCount);
    RegisterHud<HUDAddNum>(registry, "HUDAddNum").Ref("txtAddNum", &HUDAddNum::txtAddNum).Ref("animator", &HUDAddNum::animator);
}

} // namespace terminus
