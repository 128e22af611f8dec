#pragma once
// The configuration services (the table store, the online constants, the texts and their language),
// built into a context at start-up after the core's.
namespace terminus {

class Context;

void BuildConfigServices(Context& ctx);

} // namespace terminus
