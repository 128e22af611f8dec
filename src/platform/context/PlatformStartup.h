#pragma once
// The engine's services, built into a context at start-up.
namespace terminus {

class Context;

// The random generator has seed 1 until the host seeds it; the station's NavWorld is the game's.
void BuildPlatformServices(Context& ctx);

} // namespace terminus
