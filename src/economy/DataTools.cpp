/*
 * Answers level and name questions from the building record and the config tables, keeps the
 * measured time away, and works out income and finish-now prices. SetOfflineTimeToInt fills
 * OfflineTime and its capped twin OfflineTimeValid; ReduceLeftBuildTimeByOfflineTime then applies
 * the capped value to running builds, and ClearOfflineTime resets both. Measuring has to come
 * first, since the other methods only read, re-cap or clear what it stored. Income and build
 * shortening reach the neighbouring facilities through EconomyHooks, where an unset hook counts as
 * nothing.
 */
#include "economy/DataTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "economy/EconomyHooks.h"
#include "economy/OfflineMath.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "util/NumberFormat.h"

namespace terminus {
namespace {

constexpr int kSecurityRoom = static_cast<int>(EnumRoomID::Security);
constexpr int kParkingRoom = static_cast<int>(EnumRoomID::Parking);
constexpr int kStationRoom = static_cast<int>(EnumRoomID::TransportStation);

// Ids 2 and 20 are both inside; 1 and 21 are not. The level look-ups test this before touching the
// save, so an id outside the range never reaches GetRoomData.
bool IsLevelRoom(int buildingId) { return buildingId >= 2 && buildingId <= 20; }

BuildingSaveData* BuildingRecord() { return SaveComponent::Get().FindSaveData<BuildingSaveData>(); }

// Calling an empty std::function throws std::bad_function_call, so a facility without a hook
// contributes 0 instead.
float Rate(const std::function<float()>& hook) { return hook ? hook() : 0.0f; }

} // namespace

// ---- look-ups -------------------------------------------------------------------------------------

int DataTools::GetTransportBuildingLevel(int buildingId) const {
    if (!IsLevelRoom(buildingId)) return 0;
    BuildingSaveData* record = BuildingRecord();
    if (!record) return 0;
    const RoomData* room = record->GetRoomData(buildingId);
    return room ? room->GetLevel() : 0;
}

int DataTools::GetTransportBuildingSubItemLevel(int buildingId, int itemId) const {
    if (!IsLevelRoom(buildingId)) return 0;
    BuildingSaveData* record = BuildingRecord();
    if (!record || !record->GetRoomData(buildingId)) return 0;
    return record->GetRoomItemLevel(buildingId, itemId);
}

// The kinds of room are tried in order and the first match wins, so the supermarket table is
// searched only for ids that are no transport room, station or parking. An id that matches none
// gives an empty string.
std::string DataTools::GetTransportBuildingName(int buildingId) const {
    if (IsTransportRoom(buildingId)) return TransportBuildingConfig::GetTransportBuildingName(buildingId);
    if (buildingId == kStationRoom) return GetText("客运站总等级");
    if (buildingId == kParkingRoom) return GetText(ParkingConfigData::ParkingItemConfig().name);
    if (const SupermarketItemConfig* row = SupermarketConfig::SupermarketItemConfigsDic().Find(buildingId)) return GetText(row->name);
    if (buildingId == kSecurityRoom) return GetText("安检机标题");
    return {};
}

std::string DataTools::GetTransportBuildingSubItemName(int buildingId, int itemId) const {
    if (buildingId == kSecurityRoom) {
        // The machine's row (machine ids are the table's keys), its name as stored.
        const SecurityItemConfig* row = SecurityConfig::SecurityItemConfigsDic().Find(itemId);
        return row ? row->name : std::string();
    }
    if (buildingId == kParkingRoom) {
        switch (itemId) {
        case static_cast<int>(EnumParkingItem::Taxi): return GetText("来车频率");
        case static_cast<int>(EnumParkingItem::Parking): return GetText("停车泊位");
        case static_cast<int>(EnumParkingItem::Subway): return GetText("地铁交通标题");
        default: return {};
        }
    }
    if (IsTransportRoom(buildingId)) {
        switch (itemId) {
        case static_cast<int>(EnumTransportItem::Seat): return GetText("容量");
        case static_cast<int>(EnumTransportItem::Queue): return GetText("购票队列");
        case static_cast<int>(EnumTransportItem::TravelTime): return GetText("发车间隔");
        case static_cast<int>(EnumTransportItem::QueueTime): return "CHECK IN TIME";
        default: return {};
        }
    }
    return {};
}

std::string DataTools::GetTransportBuildingSubItemDes(int buildingId, int itemId) const {
    if (buildingId == kParkingRoom) {
        switch (itemId) {
        case static_cast<int>(EnumParkingItem::Taxi): return GetText("来车频率描述");
        case static_cast<int>(EnumParkingItem::Parking): return GetText("停车泊位描述");
        case static_cast<int>(EnumParkingItem::Subway): return GetText("地铁交通描述");
        default: return {};
        }
    }
    if (IsTransportRoom(buildingId)) {
        switch (itemId) {
        case static_cast<int>(EnumTransportItem::Seat): return GetText("容量描述");
        case static_cast<int>(EnumTransportItem::Queue): return GetText("购票队列描述");
        case static_cast<int>(EnumTransportItem::TravelTime): return GetText("发车间隔描述");
        case static_cast<int>(EnumTransportItem::QueueTime): return "Reduce the check time";
        default: return {};
        }
    }
    return {};
}

// ---- time away ------------------------------------------------------------------------------------

bool DataTools::HasOfflineManager() {
    const StoreSaveData* store = SaveComponent::Get().FindSaveData<StoreSaveData>();
    return store && store->IsOfflineManagerOn;
}

int DataTools::SetOfflineTimeToInt(bool isValid) {
    // Cleared first so that both early returns leave no time from an earlier measurement behind.
    OfflineTime = 0;
    OfflineTimeValid = 0;
    const TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>();
    std::optional<double> span = timer ? timer->OfflineSeconds() : std::nullopt;
    if (!span) {
        log::Info("第一次登陆，没有保存离线时间");
        return 0;
    }
    // The negated comparison also turns away a NaN span, which a plain "span < 300" would let
    // through. 299.9 is refused with both fields still 0; 300 is measured.
    if (!(*span >= kMinOfflineSeconds)) {
        log::Info(FormatText("离线时间少于{0}分钟，离线了{1}秒", {"5", util::FormatDouble(*span)}));
        return 0;
    }
    OfflineTime = offline::OfflineSecondsFromSpan(*span);
    UpdateOfflineTimeValid();
    log::Info(FormatText("离线时间：{0}，有效时间：{1}", {std::to_string(OfflineTime), std::to_string(OfflineTimeValid)}));
    return isValid ? OfflineTimeValid : OfflineTime;
}

void DataTools::UpdateOfflineTimeValid() {
    const int cap = HasOfflineManager() ? kOfflineManagerCapSeconds : kOfflineCapSeconds;
    // An OfflineTime of 10000 gives 7200 without the manager and 10000 with it; 30000 gives 7200
    // or 21600. The lower bound keeps a negative time out of the build timers.
    OfflineTimeValid = std::clamp(OfflineTime, 0, cap);
}

int DataTools::GetOfflineTime(bool isValid) {
    if (!isValid) return OfflineTime;
    // Capped again at each read, because the manager may have been switched on since the time was
    // measured.
    UpdateOfflineTimeValid();
    return OfflineTimeValid;
}

// The measured time is kept afterwards, so a further call would take the same seconds off again;
// call it once per measurement.
void DataTools::ReduceLeftBuildTimeByOfflineTime() {
    UpdateOfflineTimeValid();
    if (OfflineTimeValid <= 0) return;
    TransportBuildingDataMgr::instance().ReduceLeftBuildTime(OfflineTimeValid);
    EconomyHooks& hooks = EconomyHooks::Get();
    if (hooks.ReduceShopBuildTime) hooks.ReduceShopBuildTime(OfflineTimeValid);
    if (hooks.ReduceSecurityBuildTime) hooks.ReduceSecurityBuildTime(OfflineTimeValid);
}

void DataTools::ClearOfflineTime() {
    OfflineTime = 0;
    OfflineTimeValid = 0;
}

double DataTools::GetIncome(int seconds) const {
    EconomyHooks& hooks = EconomyHooks::Get();
    const double security = Rate(hooks.SecurityIncome);
    const double transport = TransportBuildingDataMgr::instance().GetIncome();
    const double supermarket = Rate(hooks.SupermarketIncome);
    const double shops = Rate(hooks.ShopIncome);
    // With security 2, transport 4, supermarket 2 and shops 1 over 10 seconds: (8 × 0.5 + 1) × 10
    // = 50.
    const double income = ((security + transport + supermarket) * 0.5 + shops) * static_cast<double>(seconds);
    // A NaN rate from one source spreads to the whole sum and would go on into whatever the income
    // is added to, so it becomes 0.
    return std::isnan(income) ? 0.0 : income;
}

// ---- shared rules ---------------------------------------------------------------------------------

int DataTools::RoundToEvenInt(double value) {
    const double r = util::RoundToEven(value, 0);
    // NaN is the one value unequal to itself. It and out-of-range values are handled before the
    // cast, because converting them to int is undefined behaviour.
    if (!(r == r)) return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

int DataTools::FinishNowCost(int leftBuildTime, GuideId freeDuring) {
    auto& guide = EconomyHooks::Get().IsGuideRunning;
    // With 41 seconds left the price is 5 diamonds, or 0 while the guide runs.
    return guide && guide(freeDuring) ? 0 : FinishNowDiamonds(leftBuildTime);
}

int32_t DataTools::CeilToInt32(float value) {
    // Widened to double because the largest int32_t has no exact float value; the range tests
    // below then compare exactly. 2.1 gives 3 and -2.1 gives -2.
    const double c = std::ceil(static_cast<double>(value));
    if (!(c == c)) return 0;
    if (c >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (c <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(c);
}

std::string DataTools::FormatText(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    std::string error;
    if (!FormatComposite(format, args, out, &error))
        log::Warning("Text '" + std::string(format) + "' does not fit its arguments: " + error);
    return out;
}

std::string DataTools::GetText(const std::string& key) { return TextManager::instance().GetText(key); }

} // namespace terminus
