#pragma once
// The engine's services, built into a context at start-up.
namespace terminus {

class Context;

// Builds the platform's services, in this order: the random generator (seed 1 until the host seeds
// it), the frame clock, assets, the save file, the component registry, input, UI, tweens, timers, the
// scene world, the screen, the reference pool, paths and audio.
void BuildPlatformServices(Context& ctx);

} // namespace terminus
