/*
 * Holds the state of one transport building: its level and stage, ticket price, upgrade cost and
 * reward, its separately upgraded tracks, and the countdown of its construction. The constructor
 * takes level and remaining time from the building record and the rest from a table row, then
 * derives the current numbers. A level change recomputes those numbers and writes the new level
 * back to the record. CalculateLevelState must run before the price and cost calculations, because
 * it leaves the stage factors they multiply by. Player operations first run a const check that
 * names the price, then pay from the wallet, then apply the change.
 */
#include "economy/TransportBuildingDataItem.h"

#include <algorithm>
#include <cmath>

#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyClock.h"
#include "economy/EconomyHooks.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/random/Random.h"
#include "tasks/TaskUtils.h"
#include "util/NumberFormat.h"

namespace terminus {
namespace {

// These values index the Item vectors directly, so they have to stay below kItemCount.
constexpr int kSeat = static_cast<int>(EnumTransportItem::Seat);
constexpr int kQueue = static_cast<int>(EnumTransportItem::Queue);
constexpr int kTravelTime = static_cast<int>(EnumTransportItem::TravelTime);
constexpr int kQueueTime = static_cast<int>(EnumTransportItem::QueueTime);
constexpr const char* kUnlockColor = "#FBEB4E";
constexpr const char* kUpgradeColor = "#EF4730";

// Element i of a parsed table list; 0 when the text is shorter (a content fault must not read past the end).
template <class T> T At(const std::vector<T>& list, size_t i) { return i < list.size() ? list[i] : T{}; }

// Looked up afresh on each call and possibly null, so callers test the result before using it.
BuildingSaveData* BuildingRecord() { return SaveComponent::Get().FindSaveData<BuildingSaveData>(); }
FrequentSaveData* Wallet() { return SaveComponent::Get().FindSaveData<FrequentSaveData>(); }

// Queue time is left out because it has no level of its own to buy: its value follows the queue's
// level.
bool IsUpgradableTrack(int itemId) { return itemId == kSeat || itemId == kQueue || itemId == kTravelTime; }

// Track cost: the single-precision product, rounded up through a 32-bit integer.
float TrackCost(float base, float growth, int level) {
    // The exponent is level - 1, so level 1 costs the base. Base 100 with growth 1.5 gives 225 at
    // level 3; at level 0 the exponent is -1 and 66.7 becomes 67.
    const float value = base * std::pow(growth, static_cast<float>(level - 1));
    return static_cast<float>(DataTools::CeilToInt32(value));
}

} // namespace

TransportBuildingDataItem::TransportBuildingDataItem(const TransportBuildingItemConfig& config) {
    Id = config.id;
    // Without a record, or without an entry for this building, Level and LeftBuildTime keep their
    // initial values.
    if (BuildingSaveData* record = BuildingRecord()) {
        if (const RoomData* room = record->GetRoomData(Id)) {
            Level = room->GetLevel();
            LeftBuildTime = room->GetLeftBuildTime();
        }
    }

    _unlockConditionInfo = config.GetUnlockConditionInfo();
    LevelStateInfo = config.GetLevelStateInfo();
    TicketPriceInfo = config.GetTicketPriceInfo();
    UpgradeConditions = config.GetUpgradeConditions();
    UpgradeRewards = config.GetUpgradeRewards();
    UnlockPlatformInfo = config.GetUnlockPlatformInfo();
    BreakRateInfo = config.GetBreakRateInfo();
    RepairRewardInfo = config.GetRepairRewardInfo();
    SeatInfo = config.GetSeatInfo();
    IntervalInfo = config.GetIntervalInfo();
    BuyQueueInfo = config.GetBuyQueueInfo();
    SeatUpgradeConditions = config.GetSeatUpgradeConditions();
    IntervalUpgradeConditions = config.GetIntervalUpgradeConditions();
    BuyQueueUpgradeConditions = config.GetBuyQueueUpgradeConditions();
    SeatUpgradeRewards = config.GetSeatUpgradeRewards();
    IntervalUpgradeRewards = config.GetIntervalUpgradeRewards();
    BuyQueueUpgradeRewards = config.GetBuyQueueUpgradeRewards();

    // The last stage row's level bound is the highest level. An empty table gives 0, which makes
    // CheckBuild refuse and AddBuildingLevel do nothing.
    MaxLevel = LevelStateInfo.empty() ? 0 : static_cast<int>(At(LevelStateInfo.back(), 0));

    // The stage comes first: it sets LevelState and the two factors that the price and cost below
    // multiply by.
    CalculateLevelState();
    CalculateTicketPrice();
    CalculateUpgradeCost();
    CalculateUpgradeReward();

    const std::vector<int>& unlockCost = config.GetUnlockCostInfo();
    // The list reads currency, amount, build seconds: {1, 500, 60} means 500 of currency 1 and a
    // build of 60 s.
    UnlockCostInfo = {static_cast<EnumCurrency>(At(unlockCost, 0)), At(unlockCost, 1)};
    UnlockNeedTime = At(unlockCost, 2);

    BuildingSaveData* record = BuildingRecord();
    // The five vectors grow together, so one index below kItemCount is valid in all of them. The
    // per-track calculations below write by index and need this done first.
    for (int i = 0; i < kItemCount; ++i) {
        ItemLevels.push_back(record && record->GetRoomData(Id) ? record->GetRoomItemLevel(Id, i) : 0);
        ItemMaxLevels.push_back(0);
        ItemResultNums.push_back(0);
        ItemUpgradeCost.push_back(0);
        ItemUpgradeRewardInfo.push_back({EnumCurrency::Default, 0});
    }
    // Queue time has no pass of its own; the queue's result calculation fills it in.
    for (int track : {kSeat, kQueue, kTravelTime}) {
        CalculateTransportItemMaxLevel(track);
        CalculateTransportItemResult(track);
        CalculateTransportItemCost(track);
        CalculateUpgradeItemReward(track);
    }

    CheckBuildingStatus();
    // The tick is registered whatever the status and returns at once when no build is running. The
    // lambda captures this, so the object must stay at its address while the timer is registered.
    EconomyClock::Get().Every(_timerOwner, 1.0, [this] { BuildCountdownTick(); });
}

// ---- stages, prices, rewards ----------------------------------------------------------------------

void TransportBuildingDataItem::CalculateLevelState() {
    // An unbuilt building has stage 0 and no platforms. The factors and the break rate are left as
    // they were.
    if (Level == 0) {
        LevelState = 0;
        UnlockedPlatformCount = 0;
        return;
    }
    const size_t rows = LevelStateInfo.size();
    // Starts one past the last stage and takes the first row whose bound lies strictly above
    // Level. With bounds 10, 25 and 50, level 9 is stage 1, level 10 is already stage 2, and level
    // 50 is stage 4.
    LevelState = static_cast<int>(rows) + 1;
    for (size_t i = 0; i < rows; ++i) {
        if (At(LevelStateInfo[i], 0) > static_cast<float>(Level)) {
            LevelState = static_cast<int>(i) + 1;
            break;
        }
    }
    if (rows > 0) {
        // Stages count from 1 and rows from 0. The stage past the last row, reached at the highest
        // level, has no row and reuses the last one's factors.
        const auto& factors =
            static_cast<size_t>(LevelState) <= rows ? LevelStateInfo[static_cast<size_t>(LevelState) - 1] : LevelStateInfo.back();
        _priceAddParam = At(factors, 1);
        _upgradeCostAddParam = At(factors, 2);
    }

    UnlockedPlatformCount = 0;
    // The last entry reached decides the count, so the list must ascend: {1, 10, 30} at level 12
    // gives 2 platforms.
    for (size_t i = 0; i < UnlockPlatformInfo.size(); ++i)
        if (Level >= UnlockPlatformInfo[i]) UnlockedPlatformCount = static_cast<int>(i) + 1;

    // Later rows overwrite earlier ones, so these must ascend by level too. Below the first row's
    // level the previous rate stays.
    for (const auto& row : BreakRateInfo)
        if (At(row, 0) <= static_cast<float>(Level)) BreakRate = At(row, 1);
}

void TransportBuildingDataItem::CalculateTicketPrice() {
    if (LevelState <= 0) return;
    // The base grows by a fixed step per level and is then scaled by the stage factor: base 2,
    // step 0.5, level 5 and factor 1.5 give (2 + 4 × 0.5) × 1.5 = 6.
    const float perLevel = At(TicketPriceInfo, 1) + At(TicketPriceInfo, 2) * static_cast<float>(Level - 1);
    TicketPrice = util::RoundR2(_priceAddParam * perLevel);
}

void TransportBuildingDataItem::CalculateUpgradeCost() {
    // Element 0 of the ticket list is the cost per level, not a price: 10 at level 5 with a stage
    // factor of 2 makes 100.
    const float base = At(TicketPriceInfo, 0) * static_cast<float>(Level);
    UpgradeCost = util::RoundR2(_upgradeCostAddParam * base);
}

void TransportBuildingDataItem::CalculateUpgradeReward() { CalculateUpgradeRewardBase(UpgradeRewardInfo, Level, UpgradeRewards); }

void TransportBuildingDataItem::CalculateUpgradeRewardBase(CurrencyAmount& rewardInfo, int curLevel,
                                                           const std::vector<std::vector<float>>& rows) {
    // Cleared first, so a level without a row grants nothing instead of keeping the reward of the
    // previous step.
    rewardInfo = {EnumCurrency::Default, 0};
    for (const auto& row : rows) {
        // Rows are keyed by the level being reached: at level 4 the row starting with 5 applies.
        // The first match wins, unlike the condition rows, which are joined.
        if (static_cast<int>(At(row, 0)) != curLevel + 1) continue;
        rewardInfo = {static_cast<EnumCurrency>(static_cast<int>(At(row, 1))), DataTools::RoundToEvenInt(At(row, 2))};
        return;
    }
}

// ---- tracks ---------------------------------------------------------------------------------------

void TransportBuildingDataItem::CalculateTransportItemMaxLevel(int itemId) {
    switch (itemId) {
    case kSeat: ItemMaxLevels[kSeat] = static_cast<int>(At(SeatInfo, 3)); break;
    // The queue list holds two pairs of value and step, queue at 1 and 2 and queue time at 3 and
    // 4, so its highest level and growth sit at 5 and 6 instead of 3 and 4.
    case kQueue: ItemMaxLevels[kQueue] = static_cast<int>(At(BuyQueueInfo, 5)); break;
    case kTravelTime: ItemMaxLevels[kTravelTime] = static_cast<int>(At(IntervalInfo, 3)); break;
    default: break;
    }
}

void TransportBuildingDataItem::CalculateTransportItemResult(int itemId) {
    if (itemId < 0 || itemId >= kItemCount) return;
    // Level 1 gives the plain base value: a base of 10 with a step of 2 makes 16 at level 4. At
    // level 0 the count is -1, one step short of the base.
    const float steps = static_cast<float>(ItemLevels[static_cast<size_t>(itemId)] - 1);
    switch (itemId) {
    case kSeat: ItemResultNums[kSeat] = At(SeatInfo, 1) + At(SeatInfo, 2) * steps; break;
    case kQueue:
        ItemResultNums[kQueue] = At(BuyQueueInfo, 1) + At(BuyQueueInfo, 2) * steps;
        // Queue time shrinks with the queue's level: 30 with a step of 2 is 24 at level 4. No
        // lower bound is applied here or to travel time, so the table's highest level has to keep
        // both above zero.
        ItemResultNums[kQueueTime] = At(BuyQueueInfo, 3) - At(BuyQueueInfo, 4) * steps;
        break;
    case kTravelTime: ItemResultNums[kTravelTime] = At(IntervalInfo, 1) - At(IntervalInfo, 2) * steps; break;
    default: break;
    }
}

void TransportBuildingDataItem::CalculateTransportItemCost(int itemId) {
    if (itemId < 0 || itemId >= kItemCount) return;
    const int level = ItemLevels[static_cast<size_t>(itemId)];
    switch (itemId) {
    case kSeat: ItemUpgradeCost[kSeat] = TrackCost(At(SeatInfo, 0), At(SeatInfo, 4), level); break;
    case kQueue: ItemUpgradeCost[kQueue] = TrackCost(At(BuyQueueInfo, 0), At(BuyQueueInfo, 6), level); break;
    case kTravelTime: ItemUpgradeCost[kTravelTime] = TrackCost(At(IntervalInfo, 0), At(IntervalInfo, 4), level); break;
    default: break;
    }
}

void TransportBuildingDataItem::CalculateUpgradeItemReward(int itemId) {
    if (itemId < 0 || itemId >= kItemCount) return;
    auto& reward = ItemUpgradeRewardInfo[static_cast<size_t>(itemId)];
    const int level = ItemLevels[static_cast<size_t>(itemId)];
    switch (itemId) {
    case kSeat: CalculateUpgradeRewardBase(reward, level, SeatUpgradeRewards); break;
    case kQueue: CalculateUpgradeRewardBase(reward, level, BuyQueueUpgradeRewards); break;
    case kTravelTime: CalculateUpgradeRewardBase(reward, level, IntervalUpgradeRewards); break;
    default: reward = {EnumCurrency::Default, 0}; break;
    }
}

bool TransportBuildingDataItem::IsItemMaxLevel(int itemId) const {
    // An unknown track counts as fully raised, which makes AddItemLevel return before it indexes
    // the vectors.
    if (itemId < 0 || itemId >= kItemCount) return true;
    return ItemLevels[static_cast<size_t>(itemId)] >= ItemMaxLevels[static_cast<size_t>(itemId)];
}

// ---- conditions -----------------------------------------------------------------------------------

bool TransportBuildingDataItem::IsLevelConditionMet(const std::vector<int>& condition, size_t first) const {
    DataTools& tools = DataTools::instance();
    // Reads three values from `first` on: building, track, required level. Track -1 asks for the
    // building's own level, so {1, 3, -1, 10} read from index 1 demands that building 3 has
    // reached level 10.
    const int building = At(condition, first);
    const int track = At(condition, first + 1);
    const int required = At(condition, first + 2);
    const int level = track == -1 ? tools.GetTransportBuildingLevel(building) : tools.GetTransportBuildingSubItemLevel(building, track);
    return level >= required;
}

bool TransportBuildingDataItem::IsCanUnlock() const {
    const int type = At(_unlockConditionInfo, 0);
    // An empty list also reads as type 0, so a building without a condition can be unlocked. Types
    // other than 0 and 1 keep it locked.
    if (type == 0) return true;
    if (type == 1) return IsLevelConditionMet(_unlockConditionInfo, 1);
    return false;
}

std::vector<int> TransportBuildingDataItem::GetUpgradeConditionBase(int curLevel, const std::vector<std::vector<int>>& rows) {
    std::vector<int> out;
    // All rows for the next level are joined with their level dropped: at level 4, {5, 1, 3, -1,
    // 10} and {5, 2, 7} become {1, 3, -1, 10, 2, 7}. The callers here evaluate the first group of
    // the result.
    for (const auto& row : rows)
        if (!row.empty() && row[0] == curLevel + 1) out.insert(out.end(), row.begin() + 1, row.end());
    return out;
}

std::vector<int> TransportBuildingDataItem::GetUpgradeToNextCondition() const { return GetUpgradeConditionBase(Level, UpgradeConditions); }

std::vector<int> TransportBuildingDataItem::GetUpgradeItemCondition(int itemId) const {
    switch (itemId) {
    case kSeat: return GetUpgradeConditionBase(ItemLevels[kSeat], SeatUpgradeConditions);
    case kQueue: return GetUpgradeConditionBase(ItemLevels[kQueue], BuyQueueUpgradeConditions);
    case kTravelTime: return GetUpgradeConditionBase(ItemLevels[kTravelTime], IntervalUpgradeConditions);
    default: return {};
    }
}

// For the building itself itemId is ignored. A missing row, or a condition type other than 1, does
// not hold the upgrade back.
bool TransportBuildingDataItem::IsCanUpgradeToNextLevel(bool isItem, int itemId) const {
    // The usual case, one row for the next level, is read in place (the condition is the row past its level).
    const std::vector<std::vector<int>>* rows = &UpgradeConditions;
    int level = Level;
    if (isItem) {
        switch (itemId) {
        case kSeat: rows = &SeatUpgradeConditions; break;
        case kQueue: rows = &BuyQueueUpgradeConditions; break;
        case kTravelTime: rows = &IntervalUpgradeConditions; break;
        default: return true;
        }
        level = ItemLevels[static_cast<size_t>(itemId)];
    }
    const std::vector<int>* only = nullptr;
    int matches = 0;
    for (const auto& row : *rows)
        if (!row.empty() && row[0] == level + 1) {
            only = &row;
            ++matches;
        }
    if (matches == 0) return true;
    if (matches == 1) {
        if (only->size() == 1) return true;
        // The row still has its level in front, so the type is at index 1 and the condition starts
        // at 2. In the joined list further down both sit one place earlier.
        if ((*only)[1] == 1) return IsLevelConditionMet(*only, 2);
        return true;
    }
    // Several rows match, so the joined list is built and its first condition decides, as in the
    // text that GetUpgradeToNextConditionDesStr shows.
    const std::vector<int> condition = isItem ? GetUpgradeItemCondition(itemId) : GetUpgradeToNextCondition();
    if (condition.empty()) return true;
    if (condition[0] == 1) return IsLevelConditionMet(condition, 1);
    return true;
}

// ---- stage helpers --------------------------------------------------------------------------------

int TransportBuildingDataItem::GetLevelStateMaxLevel(int levelStateIdx) const {
    // The index counts from 0 while LevelState counts from 1. Negative values are caught before
    // the cast, which would turn them into huge ones; an index past the end is clamped to the last
    // stage.
    if (levelStateIdx < 0 || LevelStateInfo.empty()) return 1;
    const size_t row = std::min(static_cast<size_t>(levelStateIdx), LevelStateInfo.size() - 1);
    return static_cast<int>(At(LevelStateInfo[row], 0));
}

int TransportBuildingDataItem::GetLevelStateByLevel(int level) const {
    const int rows = static_cast<int>(LevelStateInfo.size());
    // Applies the bounds of CalculateLevelState to an arbitrary level without touching the state.
    // Level 0 gets no stage 0 here: it falls into the first row whose bound is above it.
    if (level >= MaxLevel) return rows + 1;
    for (int i = 0; i < rows; ++i)
        if (At(LevelStateInfo[static_cast<size_t>(i)], 0) > static_cast<float>(level)) return i + 1;
    return rows + 1;
}

bool TransportBuildingDataItem::IsUnlockNewPlatform(int level) const {
    for (int entry : UnlockPlatformInfo)
        if (entry == level) return true;
    return false;
}

// ---- effective values -----------------------------------------------------------------------------

float TransportBuildingDataItem::EffectAdd(EnumEffectType type) const {
    auto& hook = EconomyHooks::Get().GetBuildingAdd;
    // Without an installed hook the bonus is 0, which leaves the values below unchanged by it.
    return hook ? hook(Id, type) : 0.0f;
}

float TransportBuildingDataItem::GetTicketPriceWithAdd() const {
    // Bonuses are summed before multiplying: a price of 10 with an income bonus of 0.5 and an
    // effect of 0.2 gives 17, not the 18 of chained factors.
    return TicketPrice * (Global::Get().IncomeAdd + 1.0f + EffectAdd(EnumEffectType::AddTicketPrice));
}

float TransportBuildingDataItem::GetTravelTimeWithAdd() const {
    // The effect is added to 1, so a reduction has to arrive as a negative number: -0.2 turns 50 s
    // into 40 s. The upgrade costs below follow the same rule.
    return (EffectAdd(EnumEffectType::ReduceTravelTime) + 1.0f) * ItemResultNums[kTravelTime];
}

// This bonus divides instead: a value of 1 halves the time, and larger values shorten it further
// without reaching zero.
float TransportBuildingDataItem::GetQueueTimeWithAdd() const { return ItemResultNums[kQueueTime] / (Global::Get().AdQueueTimeAdd + 1.0f); }

float TransportBuildingDataItem::GetUpgradeCostWithAdd() const {
    return UpgradeCost * (EffectAdd(EnumEffectType::ReduceUpgradeCost) + 1.0f);
}

float TransportBuildingDataItem::GetItemUpgradeCostWithAdd(int itemId) const {
    if (itemId < 0 || itemId >= kItemCount) return 0;
    return (EffectAdd(EnumEffectType::ReduceUpgradeCost) + 1.0f) * ItemUpgradeCost[static_cast<size_t>(itemId)];
}

// ---- texts ----------------------------------------------------------------------------------------

std::string TransportBuildingDataItem::GetConditionStr() const {
    if (At(_unlockConditionInfo, 0) != 1) return {};
    DataTools& tools = DataTools::instance();
    // Same layout as IsLevelConditionMet reads from index 1: building, track or -1 for the
    // building itself, level.
    const int building = At(_unlockConditionInfo, 1);
    const int track = At(_unlockConditionInfo, 2);
    const std::string level = std::to_string(At(_unlockConditionInfo, 3));
    if (track == -1)
        return DataTools::FormatText(DataTools::GetText("解锁文本"), {tools.GetTransportBuildingName(building), kUnlockColor, level});
    return DataTools::FormatText(
        "{0} {1} <color={2}>LV.{3}</color> required!",
        {tools.GetTransportBuildingName(building), tools.GetTransportBuildingSubItemName(building, track), kUnlockColor, level});
}

std::string TransportBuildingDataItem::GetUpgradeToNextConditionDesStr(bool isItem, int itemId) const {
    const std::vector<int> condition = isItem ? GetUpgradeItemCondition(itemId) : GetUpgradeToNextCondition();
    if (condition.empty()) return {};
    // Any type other than 1 is worded as a city requirement, with the number that follows the
    // type.
    if (condition[0] != 1) return DataTools::FormatText("City{0} required!", {std::to_string(At(condition, 1))});
    DataTools& tools = DataTools::instance();
    const int building = At(condition, 1);
    const int track = At(condition, 2);
    const std::string level = std::to_string(At(condition, 3));
    if (track == -1)
        return DataTools::FormatText(DataTools::GetText("解锁文本"), {tools.GetTransportBuildingName(building), kUpgradeColor, level});
    return DataTools::FormatText("{0} {1} LV.{2} required!",
                                 {tools.GetTransportBuildingName(building), tools.GetTransportBuildingSubItemName(building, track), level});
}

std::string TransportBuildingDataItem::GetItemResultStr(int itemId) const {
    switch (itemId) {
    // Times are shown with their bonuses applied and in whole seconds, while seats and queue show
    // the plain result of their level.
    case kQueueTime: return std::to_string(DataTools::RoundToEvenInt(GetQueueTimeWithAdd())) + "s";
    case kTravelTime: return std::to_string(DataTools::RoundToEvenInt(GetTravelTimeWithAdd())) + "s";
    case kSeat:
    case kQueue: return util::FormatFloat(ItemResultNums[static_cast<size_t>(itemId)]);
    default: return {};
    }
}

// ---- changes --------------------------------------------------------------------------------------

void TransportBuildingDataItem::CheckBuildingStatus() {
    // The level outranks the remaining time, so a built building with leftover seconds still
    // counts as unlocked. At level 0 a build needs time left to count as running, which is why
    // Build handles zero build time separately.
    if (Level > 0) BuildingStatus = SecurityItemStatus::Unlocked;
    else if (LeftBuildTime > 0) BuildingStatus = SecurityItemStatus::Unlocking;
    else BuildingStatus = SecurityItemStatus::Locked;
}

void TransportBuildingDataItem::AddBuildingLevel() {
    if (Level >= MaxLevel) return;
    Level += 1;
    // Same order as in the constructor: the new level may enter another stage, whose factors the
    // price and cost need.
    CalculateLevelState();
    CalculateTicketPrice();
    CalculateUpgradeCost();
    CalculateUpgradeReward();
    if (BuildingSaveData* record = BuildingRecord()) record->SetRoomLevel(Id, Level);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
}

void TransportBuildingDataItem::AddItemLevel(int itemId) {
    if (IsItemMaxLevel(itemId)) return;
    const size_t i = static_cast<size_t>(itemId);
    ItemLevels[i] += 1;
    // Result, cost and reward depend on the level and are refreshed together; the highest level
    // comes from the table and stays.
    CalculateTransportItemResult(itemId);
    CalculateTransportItemCost(itemId);
    CalculateUpgradeItemReward(itemId);
    if (BuildingSaveData* record = BuildingRecord()) record->SetRoomItemLevel(Id, itemId, ItemLevels[i]);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
}

void TransportBuildingDataItem::StartBuild() {
    if (BuildingStatus != SecurityItemStatus::Locked) return;
    LeftBuildTime = UnlockNeedTime;
    if (BuildingSaveData* record = BuildingRecord()) record->SetRoomLeftBuildTime(Id, LeftBuildTime);
    // The status is derived from LeftBuildTime, so this has to follow the assignment above;
    // earlier it would still answer Locked.
    CheckBuildingStatus();
    if (auto& hook = EconomyHooks::Get().SetWaitShowRoom) hook(Id, SecurityItemStatus::Unlocking);
}

void TransportBuildingDataItem::BuildCountdownTick() {
    if (BuildingStatus != SecurityItemStatus::Unlocking || LeftBuildTime <= 0) return;
    LeftBuildTime -= 1;
    // The last second goes to BuildComplete, which writes the zero and fires the time event
    // itself, so neither happens twice.
    if (LeftBuildTime == 0) {
        BuildComplete();
        return;
    }
    // Recorded on each tick, so a reloaded building resumes from the last counted second.
    if (BuildingSaveData* record = BuildingRecord()) record->SetRoomLeftBuildTime(Id, LeftBuildTime);
    MyGameEntry::Event().Fire(this, Event::BuildingLeftTimeEventArgs::Create(Id, 0, LeftBuildTime));
}

void TransportBuildingDataItem::BuildComplete() {
    // Only a running build completes, once: a second call (or one on a built building) changes nothing.
    if (BuildingStatus != SecurityItemStatus::Unlocking || Level > 0) return;
    LeftBuildTime = 0;
    // The level goes from 0 to 1 before the status is derived from it, and both are in place
    // before the broadcast, so listeners already see a built building.
    AddBuildingLevel();
    CheckBuildingStatus();
    EventManager::Get().OnBuildingUnlock.BroadCastEvent(static_cast<EnumRoomID>(Id));
    if (BuildingSaveData* record = BuildingRecord()) record->SetRoomLeftBuildTime(Id, 0);
    MyGameEntry::Event().Fire(this, Event::BuildingLeftTimeEventArgs::Create(Id, 0, 0));
    EconomyHooks& hooks = EconomyHooks::Get();
    // When the hook answers true, the upgrade event is held back here. Without a hook, or when it
    // answers false, the event fires at once.
    const bool viewWaits = hooks.SetWaitShowRoom && hooks.SetWaitShowRoom(Id, SecurityItemStatus::Unlocked);
    if (!viewWaits) MyGameEntry::Event().Fire(this, Event::BuildingUpgradeEventArgs::Create(Id));
    TaskUtils::UpdateTask(EnumTask::BuildTransport, 0, -1);
    if (hooks.CreateRoleManagerEntity) hooks.CreateRoleManagerEntity(Id);
    if (hooks.UpdateRecruitList) hooks.UpdateRecruitList();
}

void TransportBuildingDataItem::GetRepairRewardCount(int& rewardType, int& rewardCount) const {
    const int r = MyGameEntry::Rand().Range(0, 100);
    // Element 0 is the highest roll that still pays coins: with 90, a roll of 90 gives coins and
    // 95 gives diamonds.
    if (At(RepairRewardInfo, 0) < r) {
        rewardType = static_cast<int>(EnumCurrency::Diamond);
        rewardCount = At(RepairRewardInfo, 2);
    } else {
        rewardType = static_cast<int>(EnumCurrency::Coin);
        // Coins scale with the plain ticket price, without bonuses, and round up: 12.5 times 3
        // gives 38.
        rewardCount = DataTools::CeilToInt32(TicketPrice * static_cast<float>(At(RepairRewardInfo, 1)));
    }
}

void TransportBuildingDataItem::RaiseQueueChanged() {
    // One queue level changes both the queue and its time, so both are announced before the queue
    // list broadcast.
    MyGameEntry::Event().Fire(this, Event::TransportItemUpdateEventArgs::Create(Id, kQueue));
    MyGameEntry::Event().Fire(this, Event::TransportItemUpdateEventArgs::Create(Id, kQueueTime));
    EventManager::Get().OnBuildingQueueListChange.BroadCastEvent(static_cast<EnumRoomID>(Id));
}

// ---- player operations ----------------------------------------------------------------------------

int TransportBuildingDataItem::GetFinishBuildCost() const {
    return DataTools::FinishNowCost(LeftBuildTime, GuideId::ShortDistanceBusBuild);
}

Outcome TransportBuildingDataItem::CheckCoins(float cost) const {
    const FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");
    // Written as a negated comparison so that a NaN cost becomes 0 along with negative ones.
    if (!(cost > 0)) cost = 0;
    const float balance = wallet->GetCurrency(EnumCurrency::Coin);
    // The refusal carries the shortfall, not the price: a cost of 50 against a balance of 30
    // reports 20.
    if (balance < cost) return Outcome::NotEnough(EnumCurrency::Coin, cost - balance);
    return Outcome::Success(EnumCurrency::Coin, cost);
}

Outcome TransportBuildingDataItem::PayAndReward(const Outcome& checked, const CurrencyAmount& reward) {
    FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");
    const float cost = checked.amount;
    // The amount comes from the check and is not worked out again. If the wallet refuses after
    // all, the method leaves before the reward is added.
    if (cost > 0 && !wallet->TrySpendCurrency(EnumCurrency::Coin, cost)) return Outcome::NotEnough(EnumCurrency::Coin, cost);
    // A reward without a currency or with amount 0 is how CalculateUpgradeRewardBase says there is
    // none.
    if (reward.first != EnumCurrency::Default && reward.second != 0) wallet->AddCurrency(reward.first, static_cast<float>(reward.second));
    return checked;
}

Outcome TransportBuildingDataItem::CheckBuild() const {
    if (BuildingStatus == SecurityItemStatus::Unlocked) return Outcome::NotNow("the building is already built");
    if (BuildingStatus == SecurityItemStatus::Unlocking) return Outcome::NotNow("the building is already being built");
    // Without a first level BuildComplete could not raise the building, so the player would pay
    // and get nothing.
    if (MaxLevel < 1) return Outcome::NotNow("the building has no levels");
    if (!IsCanUnlock()) return Outcome::Condition(GetConditionStr());

    const auto [currency, amount] = UnlockCostInfo;
    const bool priced = amount > 0 && currency != EnumCurrency::Default; // (Default, n) is no price
    if (!priced) return Outcome::Success();
    const FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");
    // The currency is a number cast from the table, so it is tested before the wallet is asked for
    // its balance.
    if (!IsWalletCurrency(static_cast<int>(currency))) return Outcome::NotNow("the unlock price names no wallet currency");
    const float balance = wallet->GetCurrency(currency);
    if (balance < static_cast<float>(amount)) return Outcome::NotEnough(currency, static_cast<float>(amount) - balance);
    return Outcome::Success(currency, static_cast<float>(amount));
}

Outcome TransportBuildingDataItem::Build() {
    Outcome checked = CheckBuild();
    if (!checked.Ok()) return checked;
    // The wallet is used without a null test because a positive amount comes from a check that has
    // already found it.
    if (checked.amount > 0 && !Wallet()->TrySpendCurrency(checked.currency, checked.amount))
        return Outcome::NotEnough(checked.currency, checked.amount);

    if (UnlockNeedTime <= 0) {
        // StartBuild with zero seconds would leave the status at Locked, and BuildComplete accepts
        // nothing but a running build, so the status is set by hand.
        BuildingStatus = SecurityItemStatus::Unlocking; // a build without build time finishes at once
        BuildComplete();
    } else {
        StartBuild();
    }
    return checked;
}

Outcome TransportBuildingDataItem::CheckFinishBuildNow() const {
    if (BuildingStatus != SecurityItemStatus::Unlocking || Level > 0 || LeftBuildTime <= 0) return Outcome::NotNow("no build is running");
    const int cost = GetFinishBuildCost();
    // A free finish succeeds before the wallet is looked up, so it does not depend on one being
    // loaded.
    if (cost <= 0) return Outcome::Success(EnumCurrency::Default, 0);
    const FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");
    const float balance = wallet->GetCurrency(EnumCurrency::Diamond);
    if (balance < static_cast<float>(cost)) return Outcome::NotEnough(EnumCurrency::Diamond, static_cast<float>(cost) - balance);
    return Outcome::Success(EnumCurrency::Diamond, static_cast<float>(cost));
}

Outcome TransportBuildingDataItem::FinishBuildNow() {
    Outcome checked = CheckFinishBuildNow();
    if (!checked.Ok()) return checked;
    if (checked.amount > 0 && !Wallet()->TrySpendCurrency(EnumCurrency::Diamond, checked.amount))
        return Outcome::NotEnough(EnumCurrency::Diamond, checked.amount);
    BuildComplete();
    return checked;
}

Outcome TransportBuildingDataItem::CheckUpgradeLevel() const {
    if (BuildingStatus != SecurityItemStatus::Unlocked) return Outcome::NotNow("the building is not built yet");
    if (IsMaxLevel()) return Outcome::Cap("the building is at its highest level");
    // The track argument is a mere filler here, ignored when the first argument is false.
    if (!IsCanUpgradeToNextLevel(false, kSeat)) return Outcome::Condition(GetUpgradeToNextConditionDesStr(false, kSeat));
    return CheckCoins(GetUpgradeCostWithAdd());
}

Outcome TransportBuildingDataItem::UpgradeLevel() {
    Outcome checked = CheckUpgradeLevel();
    if (!checked.Ok()) return checked;
    // The reward must be paid before AddBuildingLevel, which replaces it with the next one: at
    // level 4 it holds the reward for reaching 5, afterwards the one for reaching 6.
    Outcome paid = PayAndReward(checked, UpgradeRewardInfo);
    if (!paid.Ok()) return paid;
    AddBuildingLevel();
    return paid;
}

Outcome TransportBuildingDataItem::CheckUpgradeItem(int itemId) const {
    // Besides refusing queue time, this keeps unknown ids away from the vector access in
    // UpgradeItem.
    if (!IsUpgradableTrack(itemId)) return Outcome::NotNow("this track is not upgraded on its own");
    if (BuildingStatus != SecurityItemStatus::Unlocked) return Outcome::NotNow("the building is not built yet");
    if (IsItemMaxLevel(itemId)) return Outcome::Cap("the track is at its highest level");
    if (!IsCanUpgradeToNextLevel(true, itemId)) return Outcome::Condition(GetUpgradeToNextConditionDesStr(true, itemId));
    return CheckCoins(GetItemUpgradeCostWithAdd(itemId));
}

Outcome TransportBuildingDataItem::UpgradeItem(int itemId) {
    Outcome checked = CheckUpgradeItem(itemId);
    if (!checked.Ok()) return checked;
    // Paid before the track rises, because AddItemLevel recalculates this entry for the following
    // level.
    Outcome paid = PayAndReward(checked, ItemUpgradeRewardInfo[static_cast<size_t>(itemId)]);
    if (!paid.Ok()) return paid;
    if (itemId == kQueue) {
        AddItemLevel(kQueue);
        AddItemLevel(kQueueTime);
    } else {
        AddItemLevel(itemId);
        // Fired after the level has risen, so a listener reading the track gets its new result and
        // cost.
        MyGameEntry::Event().Fire(this, Event::TransportItemUpdateEventArgs::Create(Id, itemId));
    }
    return paid;
}

} // namespace terminus
