/*
 * Runs one security machine from purchase through its build countdown to its level upgrades. Level
 * and remaining build time are the base state; grade, stage, cost, bonus, check time, ticket price
 * and status are derived from them and the table row by CalculateCommonData. A purchase sets the
 * build time, a timer counts it down, and CompleteBuild then raises the room level and hands the
 * presentation to the owning manager. Each change is written to the building record as it happens,
 * except for SetLeftBuildTime, whose value is saved by the next tick.
 */
#include "economy/SecurityDataItem.h"

#include <algorithm>
#include <cmath>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyClock.h"
#include "economy/FacilityCommon.h"
#include "economy/SecurityDataMgr.h"
#include "tasks/TaskUtils.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
constexpr int kRoom = static_cast<int>(EnumRoomID::Security);
constexpr const char* kUnlockColor = "#EBDD77";
constexpr const char* kUpgradeColor = "#EA3599";

// A track of -1 asks for the level of the building itself, other values for one of its sub-items.
int LevelOf(int building, int track) {
    const DataTools& tools = DataTools::instance();
    return track == -1 ? tools.GetTransportBuildingLevel(building) : tools.GetTransportBuildingSubItemLevel(building, track);
}
} // namespace

SecurityDataItem::SecurityDataItem(const SecurityItemConfig& row, SecurityDataMgr& owner) : _owner(owner), _row(row) {
    _id = row.id;
    BuildingSaveData& building = facility::Building();
    _level = building.GetRoomItemLevel(kRoom, _id);
    if (RoomData* room = building.GetRoomData(kRoom)) _leftBuildTime = room->GetItemLeftBuildTime(_id);

    _unlockCost = facility::At(_row.unlockCostInfo, 0);
    _totalBuildTime = static_cast<int>(facility::At(_row.unlockCostInfo, 1));
    _maxLevel = static_cast<int>(facility::At(_row.upgradeCostInfo, 5));
    if (facility::At(_row.unlockReward, 1) > 0)
        _unlockRewardInfo = {static_cast<EnumCurrency>(facility::At(_row.unlockReward, 0)), facility::At(_row.unlockReward, 1)};
    // Needs the level, the top level and the remaining build time loaded above, because the grade
    // and the status are worked out from them.
    CalculateCommonData();

    // The callback captures this, so the item must keep its address while the timer runs; the
    // manager holds each item through a unique_ptr for that.
    EconomyClock::Get().Every(_timerOwner, 1.0, [this] { Countdown(); });
}

// ---- recomputations ----

void SecurityDataItem::CalculateCommonData() {
    // None of these steps reads another's result, only the level, top level, build time and table
    // row. Set those before calling.
    CalculateCurGrade();
    CalculateLevelStageInfo();
    CalculateUpgradeCost();
    CalculateUpgradeReward();
    CalculateCheckTime();
    CalculateTicketPrice();
    CalculateItemStatus();
}

// Counts bands by their end levels, and a level equal to an end already belongs to the next band.
// With ends 10, 25 and 50, level 9 is grade 1, level 10 is grade 2, and the top level 50 is grade
// 4, one more than the number of rows. Grade 0 means not bought.
void SecurityDataItem::CalculateCurGrade() {
    if (_level <= 0) {
        _grade = 0;
        return;
    }
    if (_level >= _maxLevel) {
        _grade = static_cast<int>(_row.upgradeRewards.size()) + 1;
        return;
    }
    for (size_t i = 0; i < _row.upgradeRewards.size(); ++i) {
        if (static_cast<int>(facility::At(_row.upgradeRewards[i], 0)) > _level) {
            _grade = static_cast<int>(i) + 1;
            return;
        }
    }
}

void SecurityDataItem::CalculateLevelStageInfo() {
    // At the top level no band ends above the level, so the search steps back one to find the last
    // band: with ends 10, 25, 50 and a top level of 50 it looks up 49 and yields {25, 50}. Level 5
    // yields {1, 10}.
    const int level = _level >= _maxLevel ? _level - 1 : _level;
    _curLevelStageInfo.clear();
    for (size_t i = 0; i < _row.upgradeRewards.size(); ++i) {
        const float end = facility::At(_row.upgradeRewards[i], 0);
        if (end > static_cast<float>(level)) {
            const int start = i == 0 ? 1 : static_cast<int>(facility::At(_row.upgradeRewards[i - 1], 0));
            _curLevelStageInfo = {start, static_cast<int>(end)};
            return;
        }
    }
}

void SecurityDataItem::CalculateUpgradeCost() {
    // growth^Id in double, times the single-precision product A × B × Level, times 100; narrowed to
    // single precision, then rounded half to even.
    const float product = facility::At(_row.upgradeCostInfo, 0) * facility::At(_row.upgradeCostInfo, 1) * static_cast<float>(_level);
    // For example, factors 2 and 1.5 at level 10 give a product of 30; with growth 2 and id 3 the
    // cost is 8 × 30 × 100 = 24000.
    const double p = std::pow(static_cast<double>(facility::At(_row.upgradeCostInfo, 2)), _id) * static_cast<double>(product) * 100.0;
    _upgradeCost = static_cast<float>(util::RoundToEven(static_cast<double>(static_cast<float>(p)), 0));
}

// A bonus exists only when the next level is listed in a row: with a row for level 10, the bonus
// shows at level 9, while at level 8 the pair stays {Default, 0}.
void SecurityDataItem::CalculateUpgradeReward() {
    _upgradeRewardInfo = {EnumCurrency::Default, 0};
    for (const std::vector<float>& row : _row.upgradeRewards) {
        if (static_cast<int>(facility::At(row, 0)) == _level + 1) {
            _upgradeRewardInfo = {static_cast<EnumCurrency>(static_cast<int>(facility::At(row, 1))),
                                  DataTools::RoundToEvenInt(facility::At(row, 2))};
            return;
        }
    }
}

void SecurityDataItem::CalculateCheckTime() {
    // Level 1 has the full base time and each further level takes one step off: base 5 and step
    // 0.02 give 5 - 0.02 × 10 = 4.8 at level 11.
    const float raw = facility::At(_row.upgradeCostInfo, 3) - facility::At(_row.upgradeCostInfo, 4) * static_cast<float>(_level - 1);
    _checkTime = util::RoundR2(raw);
}

// Takes the first row whose level is at or above the current one. With rows at 10 and 25, level 10
// reads the first row and level 11 the second.
void SecurityDataItem::CalculateTicketPrice() {
    for (const std::vector<float>& row : _row.upgradeRewards) {
        if (static_cast<int>(facility::At(row, 0)) >= _level) {
            _ticketPrice = facility::At(row, 3);
            return;
        }
    }
}

// The level is tested first, so leftover build time means nothing until the machine is bought.
// Buying makes the level 1, and the build time then decides between Unlocking and Unlocked.
void SecurityDataItem::CalculateItemStatus() {
    if (_level <= 0) _itemStatus = SecurityItemStatus::Locked;
    else if (_leftBuildTime > 0) _itemStatus = SecurityItemStatus::Unlocking;
    else _itemStatus = SecurityItemStatus::Unlocked;
}

// ---- conditions ----

std::vector<int> SecurityDataItem::GetUpgradeCondition(int curLevel) const {
    std::vector<int> out;
    for (const std::vector<int>& row : _row.upgradeConditions) {
        // The leading number of a row is the level it guards and is dropped from the result: for
        // level 9, the row {10, 1, 3, -1, 5} adds {1, 3, -1, 5}.
        if (!row.empty() && row[0] == curLevel + 1) out.insert(out.end(), row.begin() + 1, row.end());
    }
    return out;
}

bool SecurityDataItem::IsCanUnlockOrUpgrade(bool isUnlock) const {
    const std::vector<int> list = isUnlock ? _row.unlockCondition : GetUpgradeCondition(_level);
    if (list.empty()) return true;
    if (list[0] != 1) return true;
    // The list reads type, building, track, required level: {1, 3, -1, 5} asks for building 3
    // itself at level 5 or more.
    return LevelOf(facility::At(list, 1), facility::At(list, 2)) >= facility::At(list, 3);
}

std::string SecurityDataItem::GetConditionStr(bool isUnlock) const {
    if (_level >= _maxLevel) return {};
    const std::vector<int> list = isUnlock ? _row.unlockCondition : GetUpgradeCondition(_level);
    if (list.empty()) return {};
    const std::string color = isUnlock ? kUnlockColor : kUpgradeColor;
    const int building = facility::At(list, 1);
    const int track = facility::At(list, 2);
    const std::string level = std::to_string(facility::At(list, 3));
    const DataTools& tools = DataTools::instance();
    if (list[0] != 1) return DataTools::FormatText("City{0} required!", {std::to_string(building)});
    if (track == -1) return DataTools::FormatText(DataTools::GetText("解锁文本"), {tools.GetTransportBuildingName(building), color, level});
    return DataTools::FormatText(
        "{0} {1} <color={2}>LV.{3}</color> required!",
        {tools.GetTransportBuildingName(building), tools.GetTransportBuildingSubItemName(building, track), color, level});
}

// ---- changes ----

void SecurityDataItem::SaveLeftBuildTime() { facility::Building().SetRoomItemLeftBuildTime(kRoom, _id, _leftBuildTime); }

void SecurityDataItem::AddLevel() {
    if (_level >= _maxLevel) return;
    const bool buying = _level == 0;
    if (buying) {
        // The build time has to be set before CalculateCommonData below, or the new machine would
        // count as Unlocked at once.
        _leftBuildTime = std::max(0, _totalBuildTime);
        SaveLeftBuildTime();
    }
    const int oldGrade = _grade;
    _level += 1;
    CalculateCommonData();
    facility::Building().SetRoomItemLevel(kRoom, _id, _level);
    // A machine whose finished build still waits for the panel to close sends no update of its
    // own; closing the panel announces it.
    if (!_owner.IsInUnlockList(_id)) {
        // An old grade of 0 is the purchase itself, which is not a grade change to defer.
        const bool gradeRose = oldGrade != 0 && _grade > oldGrade;
        // DeferGradeChange also records the machine, so it may only be called when the grade rose.
        // When it returns false, the event is sent here at once.
        if (!(gradeRose && _owner.DeferGradeChange(_id)))
            MyGameEntry::Event().Fire(nullptr, Event::TransportItemUpdateEventArgs::Create(kRoom, _id));
    }
    TaskUtils::UpdateTask(EnumTask::UpgradeSecurity, 0, -1);
    // A machine without a build time is built as soon as it is bought.
    if (buying && _leftBuildTime <= 0) CompleteBuild();
}

void SecurityDataItem::Countdown() {
    // The timer keeps ticking for machines that are not being built, and this line makes those
    // ticks do nothing.
    if (_itemStatus != SecurityItemStatus::Unlocking) return;
    _leftBuildTime -= 1;
    SaveLeftBuildTime();
    // Recomputed before the event, so listeners to the last second already see the machine as
    // Unlocked.
    CalculateItemStatus();
    MyGameEntry::Event().Fire(nullptr, Event::BuildingLeftTimeEventArgs::Create(kRoom, _id, _leftBuildTime));
    // Unlocking implies at least one second was left, so counting down by one meets 0 exactly and
    // completes the build once.
    if (_leftBuildTime == 0) CompleteBuild();
}

bool SecurityDataItem::FinishCreateOneNewMachine() {
    if (_itemStatus != SecurityItemStatus::Unlocking) return false;
    _leftBuildTime = 0;
    SaveLeftBuildTime();
    // With no time left the status becomes Unlocked, so the next tick of the countdown returns
    // early and cannot complete the build a second time.
    CalculateItemStatus();
    MyGameEntry::Event().Fire(nullptr, Event::BuildingLeftTimeEventArgs::Create(kRoom, _id, 0));
    CompleteBuild();
    return true;
}

void SecurityDataItem::CompleteBuild() {
    // Ids count from 0, so finishing machine 2 makes the room level 3. This equals the number of
    // machines built because CheckBuyMachine offers them in id order.
    facility::Building().SetRoomLevel(kRoom, _id + 1);
    _owner.DealWithBuildingUpgradeEvent(_id);
    TaskUtils::UpdateTask(EnumTask::BuildSecurity, 0, -1);
}

// Does not run CompleteBuild. A running build given 0 here would turn Unlocked without its room
// level, event and task report, so callers leave at least 1 second for the countdown.
void SecurityDataItem::SetLeftBuildTime(int leftTime) {
    _leftBuildTime = leftTime;
    CalculateItemStatus();
}

} // namespace terminus
