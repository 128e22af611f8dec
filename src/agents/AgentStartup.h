#pragma once
// The agents' services (their hooks into the presentation, the entity groups, the spawn table, the
// registry of agents, the pool of looks), built into a context at start-up after the world's.
namespace terminus {

class Context;

void BuildAgentServices(Context& ctx);

} // namespace terminus
