/*
 * Registers the twelve reward screens with the component registry, each under a string equal to
 * its class name.
 */
#include "ui/rewards/RewardForms.h"

#include "platform/scene/ComponentRegistry.h"
#include "ui/UiStartup.h"

namespace terminus {

// BoostPopupBase is left out because its pure virtual methods make it impossible to create; its
// two derived popups are registered instead. A new screen needs its own line here to be known
// under a name.
void RegisterRewardForms(ComponentRegistry& registry) {
    registry.Register<UIPopup_DoubleIncome>("UIPopup_DoubleIncome");
    registry.Register<UIPopup_QueueTimeAdd>("UIPopup_QueueTimeAdd");
    registry.Register<UIPopup_CustomerAdd>("UIPopup_CustomerAdd");
    registry.Register<UIPopup_SkipVideo>("UIPopup_SkipVideo");
    registry.Register<UIPopup_Login>("UIPopup_Login");
    registry.Register<UIPopup_Turntable>("UIPopup_Turntable");
    registry.Register<UIPopup_DiamondBonus>("UIPopup_DiamondBonus");
    registry.Register<UIPopup_GetMoney>("UIPopup_GetMoney");
    registry.Register<UIPopup_ExchangeMoney>("UIPopup_ExchangeMoney");
    registry.Register<UIView_Store>("UIView_Store");
    registry.Register<UIPopup_Newbie>("UIPopup_Newbie");
    registry.Register<UIView_Explore>("UIView_Explore");
}

} // namespace terminus
