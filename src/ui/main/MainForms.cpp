/*
 * Enters the main screen's form classes in the component registry, each under a string equal to
 * its class name; the main view opens some forms by the same strings, so a rename has to cover
 * both.
 */
#include "ui/main/MainForms.h"

#include "platform/scene/ComponentRegistry.h"
#include "ui/UiStartup.h"

namespace terminus {

void RegisterMainForms(ComponentRegistry& registry) {
    registry.Register<UIView_Main>("UIView_Main");
    registry.Register<UITop_TopCurrency>("UITop_TopCurrency");
    registry.Register<UITop_Toast>("UITop_Toast");
    registry.Register<UIView_Loading>("UIView_Loading");
    registry.Register<UIPopup_Setting>("UIPopup_Setting");
    registry.Register<UIPopup_OfflineTime>("UIPopup_OfflineTime");
    registry.Register<UIPopup_Map>("UIPopup_Map");
    registry.Register<UIPopup_Confirm>("UIPopup_Confirm");
    registry.Register<UIPopup_Debug>("UIPopup_Debug");
}

} // namespace terminus
