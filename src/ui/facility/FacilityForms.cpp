#include "ui/UiStartup.h"

#include "platform/scene/ComponentRegistry.h"

namespace terminus {

void RegisterFacilityForms(ComponentRegistry&) {}

} // namespace terminus
