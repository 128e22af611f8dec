#pragma once
// The security checkpoint (room 13): its machines, the coins a passenger pays there, and the player's
// operations on the machines.
#include <functional>
#include <memory>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/SecurityDataItem.h"

namespace terminus {

class SecurityDataMgr : public SingletonBase<SecurityDataMgr> {
public:
    // One machine per table row (after the building record has loaded); installs the checkpoint's
    // income rate and build catch-up in EconomyHooks.
    void InitAllData();
    SecurityDataItem* GetSecurityDataItem(int id);

    int GetSecurityBuildingLv() const;
    int GetTotalNum() const { return static_cast<int>(securityDataItems.size()); }
    int GetSecurityUnlockedNum() const;
    // Built machines plus the next one to buy, in table order.
    std::vector<SecurityDataItem*> GetShowedItems() const;
    // Mean coins per passenger over the built machines (two decimals), doubled while double income runs.
    float GetAverageTicketPrice() const;
    // Coins per second of fully busy built machines at base prices.
    float GetIncome() const;
    // Offline catch-up: every running build keeps at least 1 s, so the next tick completes it.
    void ReduceLeftBuildTime(int time);

    // ---- player operations (check, pay and apply in one step) ----
    // Buys the next machine: it must be the one offered, unbought, its condition met and the coins
    // must cover its price. Pays the price, grants the unlock bonus, starts the build.
    Outcome BuyMachine(int id);
    // Raises a built machine one level: condition, then coins.
    Outcome UpgradeMachine(int id);
    // Finishes a running build now for one diamond per started ten seconds left (free while the
    // security build guide runs).
    Outcome FinishBuildNow(int id);
    int GetFinishBuildNowCost(int id) const;
    // What the three operations would answer now, changing nothing (same Outcome).
    Outcome CheckBuyMachine(int id) const;
    Outcome CheckUpgradeMachine(int id) const;
    Outcome CheckFinishBuildNow(int id) const;

    // ---- the security panel ----
    // Opening defers grade changes and finished builds; closing announces them (with the presentation
    // at each machine) and clears both lists.
    void SetPanelOpen(bool isOpen);
    bool IsPanelOpen() const { return _panelOpen; }
    const std::vector<int>& UpgradeList() const { return upgradeList; }
    const std::vector<int>& UnlockList() const { return unlockList; }

    // Presentation at a machine (camera focus when `focusCamera`, build-complete effect, unlock sound);
    // installed by the presentation layer.
    std::function<void(int machineId, bool focusCamera)> PlayMachineEffect;

    // Called by the items.
    void DealWithBuildingUpgradeEvent(int machineId);
    // Whether the grade change of a machine waits for the panel to close.
    bool DeferGradeChange(int machineId);
    bool IsInUnlockList(int machineId) const;

private:
    const SecurityDataItem* FindItem(int id) const;
    std::vector<std::unique_ptr<SecurityDataItem>> securityDataItems; // table order
    std::vector<int> upgradeList;
    std::vector<int> unlockList;
    bool _panelOpen = false;
};

} // namespace terminus
