#include "platform/scene/ComponentRegistry.h"
#include "ui/UiStartup.h"
#include "ui/facility/UIPopup_TransportBuilding.h"
#include "ui/facility/UIView_Administration.h"
#include "ui/widgets/NormalBtn.h"

namespace terminus {

void RegisterFacilityForms(ComponentRegistry& registry) {
    RegisterWidgets(registry);
    registry.Register<UIPopup_TransportBuilding>("UIPopup_TransportBuilding");
    registry.Register<UIView_Administration>("UIView_Administration");
}

} // namespace terminus
