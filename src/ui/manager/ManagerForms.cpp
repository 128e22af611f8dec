#include "ui/UiStartup.h"

#include "platform/scene/ComponentRegistry.h"

namespace terminus {

void RegisterManagerForms(ComponentRegistry&) {}

} // namespace terminus
