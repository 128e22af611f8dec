/*
 * Owns the security machines and decides whether the player may buy, upgrade or finish them,
 * paying before it changes an item. It also supplies the room's income and the offline shortening
 * of builds to the rest of the economy through hooks. Items call back when a grade rises or a
 * build ends; while the panel is open those ids are queued, and SetPanelOpen plays and announces
 * them on closing. The queues hold ids rather than pointers to the items.
 */
#include "economy/SecurityDataMgr.h"

#include <algorithm>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/EconomyHooks.h"
#include "economy/FacilityCommon.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
constexpr int kRoom = static_cast<int>(EnumRoomID::Security);

// Keeps the first position of a repeated id, so two grade rises in one panel visit play one
// effect.
void AddOnce(std::vector<int>& list, int id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}
} // namespace

void SecurityDataMgr::InitAllData() {
    securityDataItems.clear();
    upgradeList.clear();
    unlockList.clear();
    for (const SecurityItemConfig& row : SecurityConfig::SecurityItemConfigsDic())
        securityDataItems.push_back(std::make_unique<SecurityDataItem>(row, *this));
    EconomyHooks& hooks = EconomyHooks::Get();
    // The hooks capture this and look through the current list on each call, so they stay valid
    // when the items are rebuilt, but not beyond the manager's life.
    hooks.SecurityIncome = [this] { return GetIncome(); };
    hooks.ReduceSecurityBuildTime = [this](int seconds) { ReduceLeftBuildTime(seconds); };
}

SecurityDataItem* SecurityDataMgr::GetSecurityDataItem(int id) {
    for (auto& item : securityDataItems)
        if (item->Id() == id) return item.get();
    return nullptr;
}

int SecurityDataMgr::GetSecurityBuildingLv() const { return facility::Building().GetRoomLevel(kRoom); }

int SecurityDataMgr::GetSecurityUnlockedNum() const {
    int count = 0;
    for (const auto& item : securityDataItems)
        if (item->ItemStatus() == SecurityItemStatus::Unlocked) ++count;
    return count;
}

std::vector<SecurityDataItem*> SecurityDataMgr::GetShowedItems() const {
    const int unlocked = GetSecurityUnlockedNum();
    std::vector<SecurityDataItem*> out;
    // Ids start at 0, so this gives the built machines plus the next one to buy: with 2 unlocked,
    // ids 0, 1 and 2.
    for (const auto& item : securityDataItems)
        if (item->Id() <= unlocked) out.push_back(item.get());
    return out;
}

float SecurityDataMgr::GetAverageTicketPrice() const {
    float sum = 0;
    int count = 0;
    for (const auto& item : securityDataItems) {
        if (item->ItemStatus() != SecurityItemStatus::Unlocked) continue;
        sum += item->TicketPrice();
        ++count;
    }
    if (count == 0) return 0; // no machine at work: nobody pays
    const float mean = sum / static_cast<float>(count);
    // The mean is rounded before the bonus applies. Prices 4 and 6 have a mean of 5, and an
    // IncomeAdd of 1 makes it 10.
    return util::RoundR2(mean) * (Global::Get().IncomeAdd + 1);
}

float SecurityDataMgr::GetIncome() const {
    float income = 0;
    for (const auto& item : securityDataItems) {
        // Machines still being built earn nothing, and the check time test keeps the division
        // below away from zero.
        if (item->ItemStatus() != SecurityItemStatus::Unlocked || !(item->CheckTime() > 0)) continue;
        // Coins per second of one machine: a ticket price of 6 and a check time of 4 seconds add
        // 1.5. The income bonus used for the average ticket price is not part of this.
        income += item->TicketPrice() / item->CheckTime();
    }
    return income;
}

void SecurityDataMgr::ReduceLeftBuildTime(int time) {
    // Stops at 1 so that the regular countdown finishes the build with its events and room level.
    // With 500 seconds left and 3600 away, 1 remains and the next tick completes it.
    for (auto& item : securityDataItems)
        if (item->LeftBuildTime() > 1) item->SetLeftBuildTime(std::max(1, item->LeftBuildTime() - time));
}

// ---- player operations ----

const SecurityDataItem* SecurityDataMgr::FindItem(int id) const {
    for (const auto& item : securityDataItems)
        if (item->Id() == id) return item.get();
    return nullptr;
}

Outcome SecurityDataMgr::CheckBuyMachine(int id) const {
    const SecurityDataItem* item = FindItem(id);
    if (!item) return Outcome::NotNow("no such security machine");
    if (item->Level() > 0) return Outcome::NotNow("machine already bought");
    // Only unlocked machines count, so while machine 1 is still being built the count is 1 and
    // machine 2 is refused.
    if (id > GetSecurityUnlockedNum()) return Outcome::NotNow("machine not offered yet");
    if (item->IsMaxLevel()) return Outcome::Cap();
    if (!item->IsCanUnlockOrUpgrade(true)) return Outcome::Condition(item->GetConditionStr(true));
    return facility::CheckSpend(EnumCurrency::Coin, item->UnlockCost());
}

Outcome SecurityDataMgr::BuyMachine(int id) {
    // The check runs again as part of the purchase, so a caller need not have asked
    // CheckBuyMachine before.
    Outcome paid = facility::Spend(CheckBuyMachine(id));
    if (!paid.Ok()) return paid;
    SecurityDataItem* item = GetSecurityDataItem(id);
    facility::PayReward(item->UnlockRewardInfo());
    item->AddLevel();
    return paid;
}

Outcome SecurityDataMgr::CheckUpgradeMachine(int id) const {
    const SecurityDataItem* item = FindItem(id);
    if (!item) return Outcome::NotNow("no such security machine");
    // Tells both earlier states apart by level: above 0 the machine is paid for and under
    // construction, at 0 it was not bought.
    if (item->ItemStatus() != SecurityItemStatus::Unlocked)
        return Outcome::NotNow(item->Level() > 0 ? "machine is still being built" : "machine not bought");
    if (item->IsMaxLevel()) return Outcome::Cap();
    if (!item->IsCanUnlockOrUpgrade(false)) return Outcome::Condition(item->GetConditionStr(false));
    return facility::CheckSpend(EnumCurrency::Coin, item->UpgradeCost());
}

Outcome SecurityDataMgr::UpgradeMachine(int id) {
    Outcome paid = facility::Spend(CheckUpgradeMachine(id));
    if (!paid.Ok()) return paid;
    SecurityDataItem* item = GetSecurityDataItem(id);
    // Must come before AddLevel, which recomputes the bonus. On the way from 9 to 10 the bonus for
    // level 10 is paid here; afterwards the item holds that of level 11.
    facility::PayReward(item->UpgradeRewardInfo());
    item->AddLevel();
    return paid;
}

Outcome SecurityDataMgr::CheckFinishBuildNow(int id) const {
    const SecurityDataItem* item = FindItem(id);
    if (!item) return Outcome::NotNow("no such security machine");
    return facility::CheckFinishBuildNow(item->ItemStatus(), GetFinishBuildNowCost(id));
}

// Priced from the time left at the moment of the call, so the answer can change with each tick of
// the countdown. An unknown id costs 0, and both callers refuse it beforehand.
int SecurityDataMgr::GetFinishBuildNowCost(int id) const {
    for (const auto& item : securityDataItems)
        if (item->Id() == id) return DataTools::FinishNowCost(item->LeftBuildTime(), GuideId::SecurityBuild);
    return 0;
}

Outcome SecurityDataMgr::FinishBuildNow(int id) {
    SecurityDataItem* item = GetSecurityDataItem(id);
    if (!item) return Outcome::NotNow("no such security machine");
    // Finishing is passed as a callback and goes through the item, so an early finish takes the
    // same completion path as the countdown.
    return facility::FinishBuildNow(item->ItemStatus(), GetFinishBuildNowCost(id), [item] { item->FinishCreateOneNewMachine(); });
}

// ---- panel and presentation ----

bool SecurityDataMgr::IsInUnlockList(int machineId) const {
    return std::find(unlockList.begin(), unlockList.end(), machineId) != unlockList.end();
}

// True means the manager has taken over the announcement and the item must stay silent; false
// leaves it to the item.
bool SecurityDataMgr::DeferGradeChange(int machineId) {
    if (!_panelOpen) return false;
    AddOnce(upgradeList, machineId);
    return true;
}

// Reached from CompleteBuild once the room level is saved, so listeners to the event read the new
// level.
void SecurityDataMgr::DealWithBuildingUpgradeEvent(int machineId) {
    if (_panelOpen) {
        AddOnce(unlockList, machineId);
        return;
    }
    MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(kRoom));
    if (PlayMachineEffect) PlayMachineEffect(machineId, false);
}

void SecurityDataMgr::SetPanelOpen(bool isOpen) {
    const bool wasOpen = _panelOpen;
    _panelOpen = isOpen;
    // Only a change from open to closed goes on; closing twice or opening leaves the queues as
    // they are.
    if (!wasOpen || isOpen) return;
    // Both queues are emptied before the first effect or event. A handler that asks IsInUnlockList
    // then gets false, and one that queues new ids does not disturb the loops below.
    const std::vector<int> upgraded = std::move(upgradeList);
    const std::vector<int> unlocked = std::move(unlockList);
    upgradeList.clear();
    unlockList.clear();
    for (int id : upgraded) {
        if (PlayMachineEffect) PlayMachineEffect(id, true);
        MyGameEntry::Event().Fire(nullptr, Event::TransportItemUpdateEventArgs::Create(kRoom, id));
    }
    // Each finished machine gets its own effect and event, although the event names only the room.
    for (int id : unlocked) {
        if (PlayMachineEffect) PlayMachineEffect(id, true);
        MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(kRoom));
    }
}

} // namespace terminus
