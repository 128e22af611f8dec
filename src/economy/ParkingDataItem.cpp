/*
 * Keeps one parking track's level together with the value, cost and bonus derived from it. The
 * constructor loads the level and the table rows, then runs the three calculations; AddLevel runs
 * them again after each raise and saves the new level. The derived fields are caches, so a change
 * of level must be followed by all three.
 */
#include "economy/ParkingDataItem.h"

#include "config/ConfigTables.h"
#include "core/Global.h"
#include "economy/DataTools.h"
#include "economy/FacilityCommon.h"
#include "tasks/TaskUtils.h"
#include "util/NumberFormat.h"

namespace terminus {

ParkingDataItem::ParkingDataItem(int itemId) : _itemId(itemId) {
    _level = facility::Building().GetRoomItemLevel(ToInt(EnumRoomID::Parking), itemId);
    _itemUpgradeInfo = ParkingConfigData::ParkingItemConfig().GetItemUpgradeInfos(static_cast<EnumParkingItem>(itemId));
    _maxLevel = static_cast<int>(_itemUpgradeInfo.size());
    CalculateItemResultNum();
    CalculateUpgradeCost();
    CalculateUpgradeReward();
}

void ParkingDataItem::CalculateItemResultNum() {
    // Level n reads row n - 1, so level 1 uses row 0. At level 0 no row applies and the value
    // stays at its initial 0.
    if (_level > 0 && static_cast<int>(_itemUpgradeInfo.size()) >= _level)
        _itemResultNum = facility::At(_itemUpgradeInfo[static_cast<size_t>(_level - 1)], 0);
}

void ParkingDataItem::CalculateUpgradeCost() {
    // Row index _level describes the next level: at level 3 the cost comes from row 3, which is
    // level 4. At the top level there is no such row and the last cost remains, so test IsMaxLevel
    // before using it.
    if (_level >= 0 && static_cast<int>(_itemUpgradeInfo.size()) >= _level + 1)
        _upgradeCost = facility::At(_itemUpgradeInfo[static_cast<size_t>(_level)], 1);
}

void ParkingDataItem::CalculateUpgradeReward() {
    // Cleared first, so the top level shows no bonus instead of the one already granted.
    _upgradeRewardInfo = {EnumCurrency::Default, 0};
    if (_level >= 0 && static_cast<int>(_itemUpgradeInfo.size()) >= _level + 1) {
        const std::vector<float>& row = _itemUpgradeInfo[static_cast<size_t>(_level)];
        _upgradeRewardInfo = {static_cast<EnumCurrency>(static_cast<int>(facility::At(row, 2))),
                              DataTools::RoundToEvenInt(facility::At(row, 3))};
    }
}

bool ParkingDataItem::AddLevel() {
    if (IsMaxLevel()) return false;
    _level += 1;
    CalculateItemResultNum();
    CalculateUpgradeCost();
    CalculateUpgradeReward();
    facility::Building().SetRoomItemLevel(ToInt(EnumRoomID::Parking), _itemId, _level);
    TaskUtils::UpdateTask(EnumTask::ParkingItemLevel, 0, -1);
    return true;
}

float ParkingDataItem::GetSubwayNumWithAdd() const {
    // AdCustomerAdd is an extra share on top of the base: 6 with an add of 1 gives 12, with 0 it
    // stays 6.
    if (_itemId == static_cast<int>(EnumParkingItem::Subway)) return _itemResultNum * (Global::Get().AdCustomerAdd + 1);
    return _itemResultNum;
}

std::string ParkingDataItem::GetItemResultStr() const {
    switch (static_cast<EnumParkingItem>(_itemId)) {
    case EnumParkingItem::Subway: return std::to_string(DataTools::RoundToEvenInt(GetSubwayNumWithAdd())) + "p/m";
    case EnumParkingItem::Parking: return util::FormatFloat(_itemResultNum);
    case EnumParkingItem::Taxi: return util::FormatFloat(_itemResultNum) + "s";
    }
    return util::FormatFloat(_itemResultNum);
}

} // namespace terminus
