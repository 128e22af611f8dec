#pragma once
// The engine facilities' part of the start-up: every platform component type the scene data may name,
// and the per-frame ticks of the facilities that have one.
namespace terminus {

class ComponentRegistry;

void RegisterPlatformComponents(ComponentRegistry& registry);
// Input (Input phase), UI layout (Draw), tweens (Tweens).
void InstallPlatformFrameHooks();

} // namespace terminus
