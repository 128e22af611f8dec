#pragma once
// The station world's services (its hooks into the layers above, the room and item registry, the
// vehicle counts), built into a context at start-up after the economy's and the services'.
namespace terminus {

class Context;

void BuildWorldServices(Context& ctx);

} // namespace terminus
