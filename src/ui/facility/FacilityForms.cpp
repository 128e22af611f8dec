/*
 * Registers the shared widgets and then the facility screens, each under a string equal to its
 * class name. That string is the form's name, so renaming a class means changing both together.
 */
#include "platform/scene/ComponentRegistry.h"
#include "ui/UiStartup.h"
#include "ui/facility/UIPopup_ParkingLotUpgrade.h"
#include "ui/facility/UIPopup_Security.h"
#include "ui/facility/UIPopup_ShopBuild.h"
#include "ui/facility/UIPopup_ShopUpgrade.h"
#include "ui/facility/UIPopup_TransportBuilding.h"
#include "ui/facility/UIView_Administration.h"
#include "ui/facility/UIView_TransportUpgrade.h"
#include "ui/widgets/NormalBtn.h"

namespace terminus {

void RegisterFacilityForms(ComponentRegistry& registry) {
    RegisterWidgets(registry);
    registry.Register<UIPopup_TransportBuilding>("UIPopup_TransportBuilding");
    registry.Register<UIView_Administration>("UIView_Administration");
    registry.Register<UIPopup_ParkingLotUpgrade>("UIPopup_ParkingLotUpgrade");
    registry.Register<UIPopup_Security>("UIPopup_Security");
    registry.Register<UIPopup_ShopBuild>("UIPopup_ShopBuild");
    registry.Register<UIPopup_ShopUpgrade>("UIPopup_ShopUpgrade");
    registry.Register<UIView_TransportUpgrade>("UIView_TransportUpgrade");
    // No header above bears this popup's name; its class is declared in one of the others, so
    // removing an include that looks unneeded can break this line.
    registry.Register<UIPopup_Rating>("UIPopup_Rating");
}

} // namespace terminus
