#pragma once
// What the economy calls in subsystems that sit beside or above it (managers, tutorial, administration
// view, the other facility managers), installed in the context by those subsystems or by the app. An
// empty hook answers with the neutral value (no effect, no tutorial, view closed, rate 0).
#include <functional>

#include "config/GuideId.h"
#include "core/Enums.h"
#include "platform/context/Context.h"

namespace terminus {

struct EconomyHooks {
    static EconomyHooks& Get() { return Context::Current().Get<EconomyHooks>(); }

    // ManagerDataMgr.GetBuildingAdd: the working manager's effect as a signed fraction (0.2 = +20 %).
    std::function<float(int buildingId, EnumEffectType effectType)> GetBuildingAdd;
    // ManagerDataMgr.CreateRoleManagerEntity / UpdateRecruitList after a building is finished.
    std::function<void(int buildingId)> CreateRoleManagerEntity;
    std::function<void()> UpdateRecruitList;
    // ManagerDataMgr.SetUnLockState after the station level rose.
    std::function<void()> SetManagerUnLockState;

    // GuideManager: `guide` is the guide that runs now.
    std::function<bool(GuideId guide)> IsGuideRunning;

    // UIView_Administration.SetWaitShowRoom when the view is open and active; false when it is not
    // (the caller then raises the building's upgrade event itself).
    std::function<bool(int roomId, SecurityItemStatus state)> SetWaitShowRoom;

    // AdManager.ShowRewardAdOrUsePrivilege for a store item paid by watching an ad: answers true once
    // the reward is earned (or the ad-free privilege stands in), false otherwise.
    std::function<void(std::function<void(bool rewarded)> done)> ShowStoreRewardAd;

    // Rates and build timers of the facilities managed elsewhere (coins per second at base prices).
    std::function<float()> SecurityIncome; // SecurityDataMgr.GetIncome
    std::function<float()> SupermarketIncome; // SupermarketDataMgr.GetSuperMarketIncome
    std::function<float()> ShopIncome; // SupermarketDataMgr.GetShopIncome
    std::function<void(int seconds)> ReduceShopBuildTime; // SupermarketDataMgr.ReduceLeftBuildTime
    std::function<void(int seconds)> ReduceSecurityBuildTime; // SecurityDataMgr.ReduceLeftBuildTime
};

} // namespace terminus
