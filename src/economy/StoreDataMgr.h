#pragma once
// The store catalogue: one data item per row of the store table joined with the store record (the
// newbie pack, the thirty-day privileges with their deadlines, today's purchase counts). Buying and
// the thirty-day claim answer an Outcome; each checks, pays and applies in one step and changes
// nothing when it refuses.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/StoreDataItem.h"

namespace terminus {

class StoreDataMgr : public SingletonBase<StoreDataMgr> {
public:
    static constexpr int kDay30PackDays = 30;

    // One item per table row, in table order (replacing earlier ones). Called once the tables have
    // loaded (EconomyStartup::InitTableData).
    void InitAllData();

    StoreDataItem* GetStoreDataItem(int id) const;
    // The first item of the type in table order; nullptr (logged) when the catalogue has none.
    StoreDataItem* GetStoreDataItemByType(EnumStoreItemType type) const;
    // That item's id, or -1.
    int GetStoreItemIdByType(EnumStoreItemType type) const;
    // Ids of the type in table order (empty when none).
    const std::vector<int>& GetStoreItemIdsByType(EnumStoreItemType type) const;
    // The currency shown for a goods row; Default (logged) for the privilege rows and unknown types.
    static EnumCurrency ConvertGoodsTypeToCurrencyType(EnumStoreGoodsType type);
    // The icon of a goods row: its currency's icon; for the privilege rows (AdFree, Offline) the
    // picture of the catalogue's item of that privilege (the store's own picture 4 / 5 when the
    // catalogue has none); empty (logged) for unknown types.
    std::string GetGoodsIconPath(EnumStoreGoodsType type) const;

    // ---- record views ----
    bool IsClaimDay30PackToday() const;
    bool IsAdFreeOn() const;
    void CheckDeadline();
    void SetNewDayData();
    // Deadline of a timed item in local ticks; other types log and answer the first-login time.
    int64_t GetDeadlineByType(EnumStoreItemType type) const;
    // Days left of the thirty-day pack and privileges, rounded up; other types log and answer 0.
    int GetDaysValid(EnumStoreItemType type) const;
    // (deadline − now) in days, in single precision, rounded up.
    static int ConvertDeadlineToDays(int64_t deadline);
    // Some free item can be taken.
    bool IsRedPointTip() const;

    // ---- player operations: check, pay and apply in one step ----
    // Buys a Free or Diamond item: state and today's count checked, diamonds taken, then recorded and granted.
    Outcome Buy(int id);
    // Grants an Ad item after its rewarded advertisement was watched.
    Outcome BuyWithAd(int id);
    // The store button of an Ad item: refuses at once (state, kind) or shows the rewarded ad through
    // EconomyHooks::ShowStoreRewardAd and grants with BuyWithAd when it was earned. `done` receives
    // exactly one outcome.
    void BuyThroughAd(int id, std::function<void(Outcome)> done);
    // Takes today's share of the running thirty-day pack.
    Outcome ClaimDay30Pack();

private:
    Outcome CheckBuyable(const StoreDataItem* item) const;

    std::map<int, std::unique_ptr<StoreDataItem>> _storeDataItemDic;
    std::map<EnumStoreItemType, std::vector<int>> _typeDic;
};

} // namespace terminus
