#pragma once
// Scene component types of the presentation layer, and the world's doors into it.
namespace terminus {

class ComponentRegistry;
class Context;

// Registers "MyDragCamera", "CameraManager", "AudioManager", "EffectManager", "HUDManager",
// "HUDClickArea", "SetParticlePos", "StateTweens" and the overlay kinds ("HUDRepairTip", "HUDCountdown", "HUDBuildLeftTime",
// "HUDEmoji", "HUDManagerState", "HUDBuyTicketPeople", "HUDAddNum").
void RegisterPresentationComponents(ComponentRegistry& registry);

// Fills the presentation hooks of WorldHooks and AgentHooks (overlays, effects, sounds, music, camera
// focus, animations, 3D labels) so the station world reaches the overlays, the effect and audio
// managers and the camera.
void InstallPresentationHooks();
// Gives the security and shop managers their build-complete presentation; call once they exist.
void InstallEconomyPresentation();
// Builds the state those hooks keep (overlays and held sounds by key) in the context; at start-up.
void BuildPresentationHookState(Context& ctx);

} // namespace terminus
