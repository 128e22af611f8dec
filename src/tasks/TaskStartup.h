#pragma once
// The task system's state and hooks, built into a context at start-up after the save store.
namespace terminus {

class Context;

void BuildTaskServices(Context& ctx);

} // namespace terminus
