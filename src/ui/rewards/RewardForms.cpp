#include "ui/UiStartup.h"

#include "platform/scene/ComponentRegistry.h"

namespace terminus {

void RegisterRewardForms(ComponentRegistry&) {}

} // namespace terminus
