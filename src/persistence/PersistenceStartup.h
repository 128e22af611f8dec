#pragma once
// The save store and the hooks its records call, built into a context at start-up after the
// configuration's.
namespace terminus {

class Context;

void BuildPersistenceServices(Context& ctx);

} // namespace terminus
