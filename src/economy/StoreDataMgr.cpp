/*
 * Builds the store catalogue from its table, answers questions about items and privileges, and
 * carries out purchases. Every purchase passes CheckBuyable first, is then paid in the way its
 * item asks for, and ends in StoreDataItem::Buy, which records and grants. Free and diamond items
 * go through Buy; ad items go through BuyThroughAd, which shows the ad and calls BuyWithAd once
 * the reward is earned. The thirty-day pack differs in that buying only starts it and
 * ClaimDay30Pack hands out the goods once a day. Purchase state lives in the store save record,
 * looked up anew by each method that needs it.
 */
#include "economy/StoreDataMgr.h"

#include <cmath>
#include <limits>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/Constant.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "economy/FacilityCommon.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {
StoreSaveData* StoreRecord() { return SaveComponent::Get().FindSaveData<StoreSaveData>(); }
} // namespace

void StoreDataMgr::InitAllData() {
    // Clearing destroys the old items, so pointers from GetStoreDataItem and id lists from
    // GetStoreItemIdsByType must not be kept across a reload. A missing table leaves the catalogue
    // empty.
    _storeDataItemDic.clear();
    _typeDic.clear();
    const StoreConfig* table = ConfigDataComponent::Current().FindConfigData<StoreConfig>();
    if (!table) return;
    for (const StoreItemConfig& row : table->StoreItemConfigsDic()) {
        auto item = std::make_unique<StoreDataItem>(row);
        // Must come before the move below, which empties item. Ids stay in table order within a
        // type, and the first one stands for the type in single-item lookups.
        _typeDic[item->Type].push_back(row.id);
        _storeDataItemDic[row.id] = std::move(item);
    }
}

StoreDataItem* StoreDataMgr::GetStoreDataItem(int id) const {
    auto it = _storeDataItemDic.find(id);
    return it == _storeDataItemDic.end() ? nullptr : it->second.get();
}

// Treats a type without items as an error and logs it; callers for whom that is normal use
// GetStoreItemIdsByType, which silently gives an empty list.
StoreDataItem* StoreDataMgr::GetStoreDataItemByType(EnumStoreItemType type) const {
    const std::vector<int>& ids = GetStoreItemIdsByType(type);
    if (ids.empty()) {
        log::Error(DataTools::FormatText("未找到类型{0}的商品", {StoreItemTypeName(type)}));
        return nullptr;
    }
    return GetStoreDataItem(ids.front());
}

int StoreDataMgr::GetStoreItemIdByType(EnumStoreItemType type) const {
    const StoreDataItem* item = GetStoreDataItemByType(type);
    return item ? item->Id : -1;
}

const std::vector<int>& StoreDataMgr::GetStoreItemIdsByType(EnumStoreItemType type) const {
    // Static because the method returns a reference, which must outlive the call even when the
    // type has no items.
    static const std::vector<int> kNone;
    auto it = _typeDic.find(type);
    return it == _typeDic.end() ? kNone : it->second;
}

// The privilege types have no currency and end in the logged default, so callers must sort them
// out first, as GetGoodsIconPath does.
EnumCurrency StoreDataMgr::ConvertGoodsTypeToCurrencyType(EnumStoreGoodsType type) {
    switch (type) {
    case EnumStoreGoodsType::Diamond: return EnumCurrency::Diamond;
    case EnumStoreGoodsType::Coin:
    // An Income row is counted in minutes but paid out in coins.
    case EnumStoreGoodsType::Income: return EnumCurrency::Coin;
    case EnumStoreGoodsType::VideoTicket: return EnumCurrency::VideoTicket;
    case EnumStoreGoodsType::LandResearch: return EnumCurrency::LandResearch;
    case EnumStoreGoodsType::MaritimeResearch: return EnumCurrency::MaritimeResearch;
    case EnumStoreGoodsType::AirfreightResearch: return EnumCurrency::AirfreightResearch;
    default:
        log::Error("The store goods type " + std::to_string(static_cast<int>(type)) + " has no currency");
        return EnumCurrency::Default;
    }
}

std::string StoreDataMgr::GetGoodsIconPath(EnumStoreGoodsType type) const {
    if (type == EnumStoreGoodsType::AdFree || type == EnumStoreGoodsType::Offline) {
        const EnumStoreItemType privilege =
            type == EnumStoreGoodsType::AdFree ? EnumStoreItemType::Day30AdFree : EnumStoreItemType::Day30OfflineManager;
        const std::vector<int>& ids = GetStoreItemIdsByType(privilege);
        // A privilege borrows the icon of the first store item that sells it; with none in the
        // catalogue the type's own number serves as the id.
        return Constant::Config::GetStoreItemIconPath(ids.empty() ? static_cast<int>(privilege) : ids.front());
    }
    const EnumCurrency currency = ConvertGoodsTypeToCurrencyType(type);
    // An empty path means the goods type has no icon.
    return currency == EnumCurrency::Default ? std::string() : Constant::Config::GetCurrencyIconPath(currency);
}

// ---- record views ---------------------------------------------------------------------------------

bool StoreDataMgr::IsClaimDay30PackToday() const {
    const StoreSaveData* record = StoreRecord();
    // Reads as not claimed while the record is not loaded.
    return record && record->IsClaimDay30PackToday;
}

bool StoreDataMgr::IsAdFreeOn() const {
    const StoreSaveData* record = StoreRecord();
    return record && record->IsAdFreeOn;
}

void StoreDataMgr::CheckDeadline() {
    if (StoreSaveData* record = StoreRecord()) record->CheckDeadline();
}

void StoreDataMgr::SetNewDayData() {
    if (StoreSaveData* record = StoreRecord()) record->SetNewDayData();
}

int64_t StoreDataMgr::GetDeadlineByType(EnumStoreItemType type) const {
    if (const StoreSaveData* record = StoreRecord()) {
        switch (type) {
        case EnumStoreItemType::Newbie: return record->NewbieDeadline;
        case EnumStoreItemType::Day30Pack: return record->Day30PackDeadline;
        case EnumStoreItemType::Day30AdFree: return record->AdFreeDeadline;
        case EnumStoreItemType::Day30OfflineManager: return record->OfflineManagerDeadline;
        // Leaves only the switch, so types without a deadline reach the logged fallback below,
        // just like a missing record.
        default: break;
        }
    }
    log::Error(DataTools::FormatText("没有找到类型为{0}商品的Deadline", {StoreItemTypeName(type)}));
    const TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>();
    // The fallback is the first login time, or 0 without a timer record.
    return timer ? timer->FirstLoginTime() : 0;
}

int StoreDataMgr::GetDaysValid(EnumStoreItemType type) const {
    switch (type) {
    case EnumStoreItemType::Day30Pack:
    case EnumStoreItemType::Day30AdFree:
    // May be negative once the deadline is more than a day past, so callers cannot assume 0 as the
    // lowest value.
    case EnumStoreItemType::Day30OfflineManager: return ConvertDeadlineToDays(GetDeadlineByType(type));
    // Newbie lands here too: it has a deadline, but no count of days is given for it.
    default: log::Error(DataTools::FormatText("类型为{0}的商品没有有效期", {StoreItemTypeName(type)})); return 0;
    }
}

int StoreDataMgr::ConvertDeadlineToDays(int64_t deadline) {
    // Subtracted as doubles, because the difference of two extreme 64-bit tick values could
    // overflow.
    const double span = static_cast<double>(deadline) - static_cast<double>(MyGameEntry::Wall().LocalNowTicks());
    // Narrowing to float absorbs a tiny excess: 30.0000005 days become exactly 30, so the rounding
    // up below gives 30 and not 31.
    const float days = static_cast<float>(span / static_cast<double>(kTicksPerDay));
    // A started day counts as a whole one: 1.2 days left show as 2, and a deadline passed by 1.5
    // days gives -1.
    const double up = std::ceil(static_cast<double>(days));
    // False only for NaN, which must not reach the cast to int.
    if (!(up == up)) return 0;
    // Converting a double outside the int range is undefined, so both ends are clamped first.
    if (up >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (up <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(up); // -0.0 (passed by less than a day) gives 0
}

bool StoreDataMgr::IsRedPointTip() const {
    for (const auto& [id, item] : _storeDataItemDic)
        if (item->PurchaseType == EnumStorePurchaseType::Free && item->IsCanBuy()) return true;
    return false;
}

// ---- player operations ----------------------------------------------------------------------------

Outcome StoreDataMgr::CheckBuyable(const StoreDataItem* item) const {
    // Accepts null, so callers can pass a lookup result straight in and rely on a non-null item
    // and a loaded record after success.
    if (!item) return Outcome::NotNow("no store item has this id");
    const StoreSaveData* record = StoreRecord();
    if (!record) return Outcome::NotNow("the store record is not loaded");
    std::string why;
    // Done before payment, since granting cannot report a bad row and the price would already be
    // gone.
    if (!item->IsContentValid(&why)) {
        log::Error("Store item " + std::to_string(item->Id) + " cannot be sold: " + why);
        return Outcome::NotNow(why);
    }
    switch (item->Type) {
    case EnumStoreItemType::Newbie:
        if (!record->IsShowNewbie) return Outcome::NotNow("the newbie pack is no longer offered");
        break;
    case EnumStoreItemType::Day30Pack:
        if (record->IsDay30PackOn) return Outcome::NotNow("the thirty-day pack is already running");
        break;
    case EnumStoreItemType::DailyLimit:
        // The only refusal given as a cap; the others here are NotNow.
        if (record->GetTodayTimes(item->Id) >= item->PurchaseLimit) return Outcome::Cap("today's purchases of this item are used up");
        break;
    case EnumStoreItemType::Day30AdFree:
        if (record->IsAdFreeOn) return Outcome::NotNow("the ad-free privilege is already running");
        break;
    case EnumStoreItemType::Day30OfflineManager:
        if (record->IsOfflineManagerOn) return Outcome::NotNow("the offline manager is already running");
        break;
    // The remaining types have no state to check. The diamond balance is not tested here either;
    // Buy leaves that to TrySpend.
    default: break;
    }
    return Outcome::Success();
}

Outcome StoreDataMgr::Buy(int id) {
    StoreDataItem* item = GetStoreDataItem(id);
    if (Outcome buyable = CheckBuyable(item); !buyable.Ok()) return buyable;
    // Stays a plain success for free items and for a diamond price of 0; otherwise it tells the
    // caller what was spent.
    Outcome paid = Outcome::Success();
    switch (item->PurchaseType) {
    case EnumStorePurchaseType::Free: break;
    case EnumStorePurchaseType::Diamond: {
        const float price = item->GetDiamondPrice();
        Outcome refusal;
        // The last step that can refuse: a failed payment returns before anything is recorded or
        // granted.
        if (!facility::TrySpend(EnumCurrency::Diamond, price, refusal)) return refusal;
        if (price > 0) paid = Outcome::Success(EnumCurrency::Diamond, price);
        break;
    }
    // Ad items are refused here so that they cannot be had without the ad; they go through
    // BuyThroughAd.
    case EnumStorePurchaseType::Ad: return Outcome::NotNow("this item is granted after a rewarded advertisement");
    default: return Outcome::NotNow("this item has no way of purchase");
    }
    item->Buy(*StoreRecord());
    return paid;
}

// Grants on the caller's word that the ad was watched to its reward, and repeats the full check
// because the item may have been used up while the ad ran.
Outcome StoreDataMgr::BuyWithAd(int id) {
    StoreDataItem* item = GetStoreDataItem(id);
    if (Outcome buyable = CheckBuyable(item); !buyable.Ok()) return buyable;
    if (item->PurchaseType != EnumStorePurchaseType::Ad) return Outcome::NotNow("this item is not granted for an advertisement");
    item->Buy(*StoreRecord());
    return Outcome::Success();
}

// Answers through done exactly once on the paths that refuse before the ad; otherwise the answer
// comes when the ad reports back.
void StoreDataMgr::BuyThroughAd(int id, std::function<void(Outcome)> done) {
    // Holds done by reference, so it serves only the refusals made during this call; the ad
    // callback takes done over by move instead.
    auto answer = [&done](Outcome outcome) {
        if (done) done(std::move(outcome));
    };
    const StoreDataItem* item = GetStoreDataItem(id);
    // Checked before the ad as well, so the player does not watch one for an item that would then
    // be refused.
    if (Outcome buyable = CheckBuyable(item); !buyable.Ok()) return answer(buyable);
    if (item->PurchaseType != EnumStorePurchaseType::Ad) return answer(Outcome::NotNow("this item is not granted for an advertisement"));
    auto& showAd = EconomyHooks::Get().ShowStoreRewardAd;
    if (!showAd) {
        log::Error("Store item " + std::to_string(id) + " is paid by an ad, but no rewarded ad can be shown");
        return answer(Outcome::NotNow("rewarded ads are not available"));
    }
    // The item is looked up again when the ad ends: the catalogue or the record may have changed.
    showAd([this, id, done = std::move(done)](bool rewarded) {
        // Only the id is carried over, not the item pointer. The callback also holds this, so the
        // manager must still exist when the ad ends.
        Outcome outcome = rewarded ? BuyWithAd(id) : Outcome::NotNow("the advertisement was not watched to its reward");
        if (done) done(std::move(outcome));
    });
}

Outcome StoreDataMgr::ClaimDay30Pack() {
    StoreSaveData* record = StoreRecord();
    if (!record) return Outcome::NotNow("the store record is not loaded");
    // Uses the silent lookup, because a catalogue without the pack is answered with a refusal of
    // its own.
    const std::vector<int>& ids = GetStoreItemIdsByType(EnumStoreItemType::Day30Pack);
    const StoreDataItem* item = ids.empty() ? nullptr : GetStoreDataItem(ids.front());
    if (!item) return Outcome::NotNow("the catalogue has no thirty-day pack");
    if (!record->IsDay30PackOn) return Outcome::NotNow("the thirty-day pack is not running");
    if (record->IsClaimDay30PackToday) return Outcome::NotNow("today's share is already claimed");
    std::string why;
    // Checked again although the pack was valid when bought, since the catalogue may have been
    // rebuilt since; a bad row must be found before the day's claim is recorded.
    if (!item->IsContentValid(&why)) {
        log::Error("Store item " + std::to_string(item->Id) + " cannot be claimed: " + why);
        return Outcome::NotNow(why);
    }
    // Recorded first and granted second, the same order as for a Newbie or DailyLimit purchase.
    record->ClaimDay30Pack();
    item->GetGoods(*record);
    return Outcome::Success();
}

} // namespace terminus
