#pragma once
// Puts the engine facilities into the current context: every platform component type the scene data
// may name, and the per-frame ticks of the facilities that have one.
namespace terminus {

void InstallPlatformServices();

} // namespace terminus
