#pragma once
// The engine facilities' part of the start-up: every platform component type the scene data may name,
// the per-frame ticks of the facilities that have one, and the sound clips.
namespace terminus {

class ComponentRegistry;

void RegisterPlatformComponents(ComponentRegistry& registry);
// Input (Input phase), UI layout (Draw), tweens (Tweens).
void InstallPlatformFrameHooks();
// Registers the sound clips of the asset folder's clip catalog with the audio system (a missing or bad
// catalog is logged; the game then plays without those clips).
void LoadSoundClips();

} // namespace terminus
