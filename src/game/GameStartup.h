#pragma once
// The written order of the start-up. BuildServices builds every service of the game into a context,
// layer by layer from the bottom: each layer's builder lists its services, one a line, in the order
// they are made (and destroyed in reverse). A lookup never makes a service, so one that no builder
// lists fails at its first use, naming it. Tests build their contexts with the same functions.
namespace terminus {

class Context;

void BuildServices(Context& ctx);
// The game's own: the procedure machine and the station's navigation.
void BuildGameServices(Context& ctx);
// The services' per-frame work, added in the order they run within a phase (the frame's phases are
// in Game::Frame). Once, after BuildServices, with the context installed.
void InstallFrameHooks();

} // namespace terminus
