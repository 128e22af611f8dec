/*
 * Takes one shop room from unbuilt to built and on through its goods and cashier levels. The item
 * levels in the building record are the source of truth: AddItemLevel writes there first, and the
 * room level and cashier figures are then worked out from them again. A build runs from StartBuild
 * through one Countdown a second to CompleteBuild, which unlocks the first goods line and so lifts
 * the room to level 1. From then on a small shop adds to its unclaimed income every minute until
 * ReceiveIncome moves the sum to the wallet.
 */
#include "economy/ShopDataItem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "config/ConfigTables.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyClock.h"
#include "economy/FacilityCommon.h"
#include "economy/IncomeLedger.h"
#include "economy/SupermarketDataMgr.h"
#include "tasks/TaskUtils.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
// A non-negative float amount as int, saturating at the largest int (NaN counts as 0).
int TruncToIntSaturated(float value) {
    if (!(value > 0)) return 0;
    // As a float this literal is 2147483648, one past INT_MAX, so the test catches every value the
    // cast below could not hold; the next smaller float, 2147483520, still fits.
    if (value >= 2147483647.0f) return INT_MAX;
    return static_cast<int>(value);
}
} // namespace

ShopDataItem::ShopDataItem(const SupermarketItemConfig& row, SupermarketDataMgr& owner) : _owner(owner), _roomId(row.id) {
    if (const RoomData* room = facility::Building().GetRoomData(_roomId)) {
        _leftBuildTime = room->GetLeftBuildTime();
        _unclaimedIncome = room->GetUnclaimedIncome();
    }
    goodsIds = row.GetGoodsIds();
    paymentInfo = row.GetPaymentInfo();
    const std::vector<int>& buildInfo = row.GetBuildInfo();
    _maxLevel = static_cast<int>(facility::At(paymentInfo, 4));
    _buildCostInfo = {static_cast<EnumCurrency>(facility::At(buildInfo, 0)), facility::At(buildInfo, 1)};
    _buildRewardInfo = {static_cast<EnumCurrency>(facility::At(buildInfo, 3)), facility::At(buildInfo, 4)};
    _totalBuildTime = facility::At(buildInfo, 2);
    for (int goodsId : goodsIds) goodsDataItemsList.push_back(std::make_unique<GoodsDataItem>(_roomId, goodsId, GetItemLevel(goodsId)));
    // The order matters: the build status and the income start both read the room level set here,
    // and the level counts the goods ids loaded above.
    CalculateRoomLevel();
    CalculateCashierInfo();
    CalculateBuildingStatus();
    StartCalculateShopIncome();
    EconomyClock::Get().Every(_timerOwner, 1.0, [this] { Countdown(); });
}

GoodsDataItem* ShopDataItem::GetGoodsDataItem(int itemId) {
    for (auto& goods : goodsDataItemsList)
        if (goods->GoodsId() == itemId) return goods.get();
    return nullptr;
}

int ShopDataItem::GetItemLevel(int itemId) const {
    const RoomData* room = facility::Building().GetRoomData(_roomId);
    const ItemData* item = room ? room->FindItem(itemId) : nullptr;
    return item ? item->GetLevel() : 0;
}

std::vector<GoodsDataItem*> ShopDataItem::GetUnlockedGoodsDataItems() const {
    std::vector<GoodsDataItem*> out;
    for (const auto& goods : goodsDataItemsList)
        if (goods->Level() > 0) out.push_back(goods.get());
    return out;
}

float ShopDataItem::GetAvgGoodsPrice() const {
    float sum = 0;
    bool any = false;
    for (const auto& goods : goodsDataItemsList) {
        if (goods->Level() <= 0) continue;
        // Adds up without dividing: unlocked prices of 10 and 15 give 25.
        sum += goods->Price();
        any = true;
    }
    return any ? static_cast<float>(util::RoundToEven(static_cast<double>(sum), 0)) : 0.0f;
}

// IncomeAdd is a fraction on top of the base: 0.5 turns 100 into 150.
float ShopDataItem::GetAvgGoodsPriceWithAdd() const { return GetAvgGoodsPrice() * (Global::Get().IncomeAdd + 1); }

void ShopDataItem::CalculateBuildingStatus() {
    // A level outranks any time left, so a built shop never counts as building, whatever its saved
    // time says.
    if (_level > 0) _buildingStatus = SecurityItemStatus::Unlocked;
    else if (_leftBuildTime > 0) _buildingStatus = SecurityItemStatus::Unlocking;
    else _buildingStatus = SecurityItemStatus::Locked;
}

void ShopDataItem::CalculateRoomLevel() {
    int count = 0;
    for (int goodsId : goodsIds)
        if (GetItemLevel(goodsId) > 0) ++count;
    // The supermarket gains a level per unlocked goods line, a small shop one per two lines,
    // starting with the first: 1 or 2 lines give level 1, 3 or 4 give level 2, 5 give level 3.
    _level = IsSupermarket() ? count : (count + 1) / 2;

    BuildingSaveData& building = facility::Building();
    const int old = building.GetRoomLevel(_roomId);
    if (old != _level) building.SetRoomLevel(_roomId, _level);

    // The first level is announced at once together with the build effect and is never offered for
    // deferral.
    if (_level > old && _level == 1) {
        MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(_roomId));
        if (_owner.PlayShopEffect) _owner.PlayShopEffect(_roomId, _owner.IsBuildPanelShowing(_roomId));
        return;
    }
    // The new level is already saved here; when the owner defers it, only the announcement is held
    // back.
    if (_level > old && _level > 1 && _owner.DeferLevelChange(_roomId)) return;
    // Also reached when the level is unchanged, for instance when a goods line goes from 1 to 2,
    // so listeners must not take the event as proof of a higher level.
    MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(_roomId));
}

void ShopDataItem::CalculateCashierInfo() {
    // The cost grows geometrically and the time falls linearly with the level n: a base of 100 and
    // a factor of 1.5 cost 225 at n = 3, and 5 seconds with a step of 0.2 become 4.6.
    const int n = GetItemLevel(kCashierItemId);
    const double cost =
        static_cast<double>(facility::At(paymentInfo, 0)) * std::pow(static_cast<double>(facility::At(paymentInfo, 1)), n - 1);
    _cashierUpgradeCost = static_cast<float>(util::RoundToEven(cost, 0));
    _cashierTime = util::RoundR2(facility::At(paymentInfo, 2) - facility::At(paymentInfo, 3) * static_cast<float>(n - 1));
}

bool ShopDataItem::AddItemLevel(int itemId) {
    BuildingSaveData& building = facility::Building();
    if (itemId == kCashierItemId) {
        const int level = GetItemLevel(kCashierItemId);
        if (level >= kCashierMaxLevel) return false;
        // Saved before CalculateCashierInfo, which reads the level back from the record.
        building.SetRoomItemLevel(_roomId, kCashierItemId, level + 1);
        CalculateCashierInfo();
        MyGameEntry::Event().Fire(nullptr, Event::TransportItemUpdateEventArgs::Create(_roomId, kCashierItemId));
        return true;
    }
    GoodsDataItem* goods = GetGoodsDataItem(itemId);
    if (!goods) return false;
    const int level = GetItemLevel(itemId);
    if (level >= GoodsDataItem::kMaxLevel) return false;
    building.SetRoomItemLevel(_roomId, itemId, level + 1);
    // Counts saved levels, so it already sees the raise although the goods object is updated only
    // on the next line.
    CalculateRoomLevel();
    goods->SetItemLevel(level + 1);
    return true;
}

void ShopDataItem::StartBuild() {
    if (_totalBuildTime <= 0) { // nothing to wait for: built at once
        CompleteBuild();
        return;
    }
    _leftBuildTime = _totalBuildTime;
    facility::Building().SetRoomLeftBuildTime(_roomId, _leftBuildTime);
    CalculateBuildingStatus();
}

void ShopDataItem::Countdown() {
    if (_buildingStatus != SecurityItemStatus::Unlocking) return;
    // With 3 seconds left, two ticks save and announce 2 and 1, and the third completes the build.
    _leftBuildTime -= 1;
    if (_leftBuildTime <= 0) {
        CompleteBuild();
        return;
    }
    facility::Building().SetRoomLeftBuildTime(_roomId, _leftBuildTime);
    MyGameEntry::Event().Fire(nullptr, Event::BuildingLeftTimeEventArgs::Create(_roomId, 0, _leftBuildTime));
}

bool ShopDataItem::BuildComplete() {
    // Completing changes the status, so a second call finds no running build and cannot raise the
    // goods line again.
    if (_buildingStatus != SecurityItemStatus::Unlocking) return false;
    CompleteBuild();
    return true;
}

void ShopDataItem::CompleteBuild() {
    _leftBuildTime = 0;
    // Raising the first goods line is what makes the shop built: it brings the room to level 1,
    // which the status and the income start below depend on.
    if (!goodsIds.empty()) AddItemLevel(goodsIds.front());
    CalculateBuildingStatus();
    StartCalculateShopIncome();
    facility::Building().SetRoomLeftBuildTime(_roomId, 0);
    MyGameEntry::Event().Fire(nullptr, Event::BuildingLeftTimeEventArgs::Create(_roomId, 0, 0));
    TaskUtils::UpdateTask(EnumTask::UnlockShop, 0, -1);
}

void ShopDataItem::SetLeftBuildTime(int leftTime) {
    _leftBuildTime = leftTime;
    // Zero on an unbuilt shop would give Locked, which Countdown ignores, so a caller must leave a
    // running build at least 1 second.
    CalculateBuildingStatus();
}

// ---- small-shop income ----

void ShopDataItem::StartCalculateShopIncome() {
    // The held flag covers the wait for the running game and the active timer the time after it,
    // so repeated calls never start a second timer.
    if (!IsSmallShop() || _level <= 0 || _incomeTimer.Active() || _incomeHeld) return;
    // Set before WhenRunning, so a callback run at once would still leave the flag cleared.
    _incomeHeld = true;
    EconomyClock::Get().WhenRunning(_timerOwner, [this] {
        _incomeHeld = false;
        _incomeTimer = MyGameEntry::Timer().Every(_timerOwner, kIncomeIntervalSeconds, [this] { AccrueIncome(); });
    });
}

void ShopDataItem::AccrueIncome() {
    const int add = TruncToIntSaturated(GetAvgGoodsPriceWithAdd());
    // Summed in 64 bits so the cap can be tested before narrowing; a negative saved amount counts
    // as 0.
    const long long sum = static_cast<long long>(std::max(0, _unclaimedIncome)) + add;
    _unclaimedIncome = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
    facility::Building().SetUnclaimedIncome(_roomId, _unclaimedIncome);
    EventManager::Get().OnUpdateUnclaimedIncome.BroadCastEvent(static_cast<EnumRoomID>(_roomId));
}

int ShopDataItem::ReceiveIncome() {
    if (_unclaimedIncome <= 0) return 0;
    const int amount = _unclaimedIncome;
    facility::Wallet().AddCurrency(EnumCurrency::Coin, static_cast<float>(amount));
    IncomeLedger::Get().Add(IncomeSource::Shops, amount);
    _unclaimedIncome = 0;
    facility::Building().SetUnclaimedIncome(_roomId, 0);
    TaskUtils::UpdateTask(EnumTask::GainShopIncome, 1, _roomId);
    return amount;
}

bool ShopDataItem::IsCashierMaxLevel() const { return GetItemLevel(kCashierItemId) >= kCashierMaxLevel; }

} // namespace terminus
