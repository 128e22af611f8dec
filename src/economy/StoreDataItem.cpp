/*
 * Describes a single store item: whether it is on offer, whether its table row can be granted, and
 * what a purchase hands out. The constructor copies the row with unchecked casts, so
 * IsContentValid has to pass before Buy or GetGoods runs. Buy records the purchase by item type,
 * and GetGoods then walks the goods rows, sending currencies to the wallet and privileges to the
 * store record. Amounts shown and amounts credited both come from GetGoodsAmount, which keeps them
 * equal.
 */
#include "economy/StoreDataItem.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/StoreDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {
const StoreSaveData* StoreRecord() { return SaveComponent::Get().FindSaveData<StoreSaveData>(); }

// A range test, so it relies on Newbie and Currency being the lowest and highest types on sale; a
// new type outside them would be refused.
bool IsKnownItemType(EnumStoreItemType type) {
    const int v = static_cast<int>(type);
    return v >= static_cast<int>(EnumStoreItemType::Newbie) && v <= static_cast<int>(EnumStoreItemType::Currency);
}
} // namespace

const char* StoreItemTypeName(EnumStoreItemType type) {
    switch (type) {
    case EnumStoreItemType::None: return "Default";
    case EnumStoreItemType::Newbie: return "Newbie";
    case EnumStoreItemType::Day30Pack: return "Day30Pack";
    case EnumStoreItemType::DailyLimit: return "DailyLimit";
    case EnumStoreItemType::Day30AdFree: return "Day30AdFree";
    case EnumStoreItemType::Day30OfflineManager: return "Day30OfflineManager";
    case EnumStoreItemType::Diamond: return "Diamond";
    case EnumStoreItemType::Gem: return "Gem";
    case EnumStoreItemType::Currency: return "Currency";
    }
    // Types are cast from table numbers, so a value outside the enum can get past the switch and
    // end here.
    return "Unknown";
}

StoreDataItem::StoreDataItem(const StoreItemConfig& config) {
    Id = config.id;
    Name = config.name;
    Des = config.des;
    Type = static_cast<EnumStoreItemType>(config.type);
    Goods = config.GetGoods();
    PurchaseLimit = config.purchaseLimit;
    PurchaseType = static_cast<EnumStorePurchaseType>(config.purchaseType);
    Price = config.price;
}

bool StoreDataItem::IsCanBuy() const {
    const StoreSaveData* record = StoreRecord();
    // Without a loaded record nothing is on offer.
    if (!record) return false;
    switch (Type) {
    case EnumStoreItemType::Newbie: return record->IsShowNewbie;
    case EnumStoreItemType::Day30Pack: return !record->IsDay30PackOn;
    case EnumStoreItemType::DailyLimit: return record->GetTodayTimes(Id) < PurchaseLimit;
    case EnumStoreItemType::Day30AdFree: return !record->IsAdFreeOn;
    case EnumStoreItemType::Day30OfflineManager: return !record->IsOfflineManagerOn;
    case EnumStoreItemType::Diamond:
    case EnumStoreItemType::Gem:
    case EnumStoreItemType::Currency: {
        // The balance matters only for items paid in diamonds; with another way of purchase these
        // three types have no limit here.
        if (PurchaseType != EnumStorePurchaseType::Diamond) return true;
        const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
        return wallet && wallet->GetCurrency(EnumCurrency::Diamond) >= Price;
    }
    default:
        log::Error("Store item " + std::to_string(Id) + " has the unknown type " + std::to_string(static_cast<int>(Type)));
        return false;
    }
}

// A Currency item priced 10.9 takes 10 diamonds; other types take the price as it stands.
float StoreDataItem::GetDiamondPrice() const { return Type == EnumStoreItemType::Currency ? std::trunc(Price) : Price; }

bool StoreDataItem::IsContentValid(std::string* why) const {
    // Lets each check refuse in one statement; the reason is dropped when the caller passed no
    // string.
    auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (!IsKnownItemType(Type)) return fail("the item type " + std::to_string(static_cast<int>(Type)) + " is unknown");
    // Longest privilege a row may grant: the deadline in ticks must stay within 64 bits.
    const int64_t maxDays = (std::numeric_limits<int64_t>::max() - MyGameEntry::Wall().LocalNowTicks()) / kTicksPerDay;
    for (const std::vector<int>& row : Goods) {
        // Checked first because the lines below read both row[0] and row[1].
        if (row.size() < 2) return fail("a goods row has no amount");
        const int type = row[0];
        const int amount = row[1];
        if (type < static_cast<int>(EnumStoreGoodsType::Diamond) || type > static_cast<int>(EnumStoreGoodsType::AirfreightResearch))
            return fail("the goods type " + std::to_string(type) + " is unknown");
        if (amount < 0) return fail("a goods row has a negative amount");
        const auto goods = static_cast<EnumStoreGoodsType>(type);
        // Only privileges turn their amount into a deadline, so the day limit does not apply to
        // currency rows.
        if ((goods == EnumStoreGoodsType::AdFree || goods == EnumStoreGoodsType::Offline) && amount > maxDays)
            return fail("a privilege row lasts too many days");
    }
    return true;
}

double StoreDataItem::IncomeCoins(int minutes) {
    if (minutes <= 0) return 0;
    // Widened before multiplying: 35,791,395 minutes are 2,147,483,700 seconds, already more than
    // an int holds.
    const int64_t seconds = static_cast<int64_t>(minutes) * 60;
    const DataTools& tools = DataTools::instance();
    // The income is linear in time: beyond the 32-bit seconds range it is scaled from one second.
    const double income =
        seconds <= INT_MAX ? tools.GetIncome(static_cast<int>(seconds)) : tools.GetIncome(1) * static_cast<double>(seconds);
    if (!(income > 0)) return 0; // negative or not a number
    // The wallet takes a float, so the amount is capped at the largest finite one; an infinite
    // income ends at that cap too.
    return std::trunc(std::min(income, static_cast<double>(FLT_MAX)));
}

double StoreDataItem::GetGoodsAmount(const std::vector<int>& row) {
    if (row.size() < 2) return 0;
    // An Income row holds minutes, not coins, and is converted at the income of the moment it is
    // asked for.
    if (static_cast<EnumStoreGoodsType>(row[0]) == EnumStoreGoodsType::Income) return IncomeCoins(row[1]);
    return static_cast<double>(row[1]);
}

// Grants row by row with no way to report failure or undo earlier rows, which is why the manager
// validates the content before it records anything.
void StoreDataItem::GetGoods(StoreSaveData& record) const {
    FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    for (const std::vector<int>& row : Goods) {
        if (row.size() < 2) continue;
        const auto type = static_cast<EnumStoreGoodsType>(row[0]);
        const int n = row[1];
        switch (type) {
        case EnumStoreGoodsType::Diamond:
        case EnumStoreGoodsType::Coin:
        case EnumStoreGoodsType::Income:
        case EnumStoreGoodsType::VideoTicket:
        case EnumStoreGoodsType::LandResearch:
        case EnumStoreGoodsType::MaritimeResearch:
        case EnumStoreGoodsType::AirfreightResearch:
            // Income rows are credited as coins, since the conversion maps both types to the same
            // currency.
            if (wallet) wallet->AddCurrency(StoreDataMgr::ConvertGoodsTypeToCurrencyType(type), static_cast<float>(GetGoodsAmount(row)));
            break;
        // For privileges the amount is a number of days and goes to the store record, not the
        // wallet.
        case EnumStoreGoodsType::AdFree: record.BuyAdFree(n); break;
        case EnumStoreGoodsType::Offline: record.BuyOfflineManager(n); break;
        default: log::Error("Store item " + std::to_string(Id) + " grants the unknown goods type " + std::to_string(row[0])); return;
        }
    }
}

// The price is already settled here. Newbie and DailyLimit purchases are recorded before their
// goods are granted; the thirty-day pack is only recorded, and its goods come later through
// StoreDataMgr::ClaimDay30Pack.
void StoreDataItem::Buy(StoreSaveData& record) {
    switch (Type) {
    case EnumStoreItemType::Newbie:
        record.BuyNewbie();
        GetGoods(record);
        return;
    case EnumStoreItemType::Day30Pack: record.BuyDay30Pack(30); return; // granted by each daily claim
    case EnumStoreItemType::DailyLimit:
        record.BuyDailyLimit(Id);
        GetGoods(record);
        return;
    case EnumStoreItemType::Day30AdFree:
    case EnumStoreItemType::Day30OfflineManager:
    case EnumStoreItemType::Diamond:
    case EnumStoreItemType::Gem:
    // These types have no purchase record of their own: a thirty-day privilege starts through the
    // AdFree or Offline row among its goods.
    case EnumStoreItemType::Currency: GetGoods(record); return;
    default: log::Error("Store item " + std::to_string(Id) + " has the unknown type " + std::to_string(static_cast<int>(Type))); return;
    }
}

} // namespace terminus
