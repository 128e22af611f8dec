#pragma once
// The core services (clocks, preferences, flags, the frame hooks, events, the loaders of assets,
// scenes and forms), built into a context at start-up after the platform's.
namespace terminus {

class Context;

void BuildCoreServices(Context& ctx);

} // namespace terminus
