/*
 * Plays the station on its own for a set number of calendar days and records what was bought, when
 * milestones came and how income grew. RunAutoPlay owns the game and two times: play seconds, and
 * calendar seconds, which are play plus time away. Its step callback calls Update, which first
 * observes and then, at decision times, does the chores and spends coins. A purchase travels as a
 * text key such as "UpgradeItem 12 2": Candidates writes it, Run executes it, and the same key
 * indexes learned gains, refusals and rest times. Finish has to run while the game is still up,
 * and before the record is copied out.
 */
#include "game/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "agents/AgentStation.h"
#include "core/Enums.h"
#include "core/MyGameEntry.h"
#include "economy/DailyRewards.h"
#include "economy/DataTools.h"
#include "economy/GoodsDataItem.h"
#include "economy/IncomeLedger.h"
#include "economy/ManagerDataMgr.h"
#include "economy/OfflineEarnings.h"
#include "economy/ParkingDataItem.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataItem.h"
#include "economy/SecurityDataMgr.h"
#include "economy/ShopDataItem.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "game/Game.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/time/Time.h"
#include "tasks/Task.h"
#include "tasks/TaskUtils.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Counted in play seconds. Observe sets the next sample from the current time, so a long step
// yields one sample and no catch-up rows.
constexpr double kSampleEverySeconds = 60;
constexpr double kBlockSeconds = 60; // a refused operation rests this long
// Bounds the passes of Decide's loop; a refused attempt uses up a pass just as a purchase does.
constexpr int kActionsPerDecision = 12;

// Looked up afresh on each call, with 0 when there is no wallet data. Callers subtract two
// readings to find what an action brought in.
double Coins() {
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet ? static_cast<double>(wallet->GetCurrency(EnumCurrency::Coin)) : 0.0;
}

double IncomeRate() { return DataTools::instance().GetIncome(1); }

// Splits a key at whitespace: "UpgradeItem 12 2" sets op to "UpgradeItem" and returns {12, 2}.
// Reading stops at the first word that is not an integer, and a key without numbers, such as
// "UpgradeCashier", gives an empty list.
std::vector<int> ParseIds(const std::string& key, std::string& op) {
    std::istringstream words(key);
    words >> op;
    std::vector<int> ids;
    for (int v; words >> v;) ids.push_back(v);
    return ids;
}

// The operation words and the order of the numbers must match the keys that Candidates writes. An
// unknown word comes back as NotNow, so Run books it as a refusal and the loop in Decide goes on.
Outcome RunOperation(const std::string& op, const std::vector<int>& a) {
    // A number the key lacks reads as 0 instead of running past the end of the list.
    auto at = [&](size_t i) { return i < a.size() ? a[i] : 0; };
    if (op == "Build") return TransportBuildingDataMgr::instance().Build(at(0));
    if (op == "UpgradeLevel") return TransportBuildingDataMgr::instance().UpgradeLevel(at(0));
    if (op == "UpgradeItem") return TransportBuildingDataMgr::instance().UpgradeItem(at(0), at(1));
    if (op == "UpgradeParking") return ParkingDataMgr::instance().UpgradeItem(at(0));
    if (op == "BuyMachine") return SecurityDataMgr::instance().BuyMachine(at(0));
    if (op == "UpgradeMachine") return SecurityDataMgr::instance().UpgradeMachine(at(0));
    if (op == "BuildShop") return SupermarketDataMgr::instance().BuildShop(at(0));
    if (op == "UpgradeGoods") return SupermarketDataMgr::instance().UpgradeGoods(at(0), at(1));
    if (op == "UpgradeCashier") return SupermarketDataMgr::instance().UpgradeCashier();
    if (op == "UpgradeStation") return TransportUpgradeDataMgr::instance().UpgradeStation();
    return Outcome::NotNow("unknown operation " + op);
}

// What a person does with the daily features when they open the game: the login reward, the free
// spin, the diamond bonus, the thirty-day pack's share, an expedition out while they are away (the
// longest one, claimed when back), and an ad ticket on double income when it has run out.
void PlayDailyRewards(AutoPlayRecord& record) {
    // Runs an action and, if it succeeded, books the rise in coins under "daily rewards". A fall
    // in coins counts as 0. The callers put it last in their conditions, so the action runs only
    // once the checks before it have passed.
    auto coinsOf = [&](auto&& action) {
        const double before = Coins();
        const bool done = action();
        if (done) record.coinsBySource["daily rewards"] += std::max(0.0, Coins() - before);
        return done;
    };
    if (!DailyRewards::IsLoginClaimedToday() && coinsOf([] { return DailyRewards::ClaimLogin(1).Ok(); })) ++record.actions["ClaimLogin"];
    // The kind is checked first, so only a free spin is taken here. The value written to won is
    // not used; coins from the spin show up through the wallet difference.
    if (DailyRewards::NextSpin() == DailyRewards::SpinKind::Free && coinsOf([] {
            int won = -1;
            return DailyRewards::Spin(won).Ok();
        }))
        ++record.actions["FreeSpin"];
    if (DailyRewards::DiamondBonusClaimable() > 0 && DailyRewards::ClaimDiamondBonus().Ok()) ++record.actions["DiamondBonus"];
    StoreDataMgr& store = StoreDataMgr::instance();
    if (!store.IsClaimDay30PackToday() && coinsOf([&] { return store.ClaimDay30Pack().Ok(); })) ++record.actions["ClaimDay30Pack"];
    if (ExploreSaveDate* explore = SaveComponent::Get().FindSaveData<ExploreSaveDate>()) {
        // Claiming comes before starting, so if the claim leaves no expedition under way, the next
        // one goes out on the same visit.
        if (explore->IsExploreCompleted() && DailyRewards::ClaimExplore(1).Ok()) ++record.actions["ClaimExplore"];
        // Kinds count from 0, so kKindCount - 1 is the last one. A negative ExploreIdx is read as
        // no expedition under way.
        if (explore->ExploreIdx < 0 && explore->StartExplore(ExploreSaveDate::kKindCount - 1)) {
            DailyRewards::SaveNow();
            ++record.actions["StartExplore"];
        }
    }
    FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>();
    // Spending stands last in the condition, so the ticket leaves the wallet only when a timer
    // exists and no double income is left.
    if (wallet && timer && timer->DoubleIncomeTime <= 0 && wallet->TrySpendCurrency(EnumCurrency::VideoTicket, 1)) {
        timer->AddDoubleIncomeTime(600);
        ++record.actions["DoubleIncomeTicket"];
    }
}

// Run learns no gain from these. Candidates offers them only while the thing is still locked, so
// the same key does not come back after a success and a learned value would have no use.
bool IsConstruction(const std::string& op) { return op == "Build" || op == "BuyMachine" || op == "BuildShop"; }

// The fallback puts the id in the name, which keeps unnamed buildings apart: Mark tells milestones
// apart by their text alone.
std::string RoomName(int id) {
    std::string name = DataTools::instance().GetTransportBuildingName(id);
    return name.empty() ? fmt::format("building {}", id) : name;
}

} // namespace

// The learned value is the result of the latest purchase under this key, not an average. Without
// one, an income of 20 gives a guess of 0.1 * 20 + 0.05 = 2.05; the constant keeps the guess above
// zero while income is still zero.
double AutoPlayer::EstimatedGain(const std::string& key, double income) const {
    auto learned = _learnedGain.find(key);
    if (learned != _learnedGain.end()) return learned->second;
    // Not bought yet: an optimistic guess, so that cheap new options get tried.
    return 0.1 * income + 0.05;
}

// Lists what could be bought now with its cost and the income it is expected to add, and buys
// nothing. Options beyond the present coins stay in the list, because Decide weighs the time
// needed to save for them.
std::vector<AutoPlayer::Candidate> AutoPlayer::Candidates() const {
    std::vector<Candidate> out;
    const double income = IncomeRate();
    // A negative gain, the default, asks EstimatedGain for one. Any other value, 0 included, is
    // taken as given.
    auto add = [&](std::string key, double cost, double gain = -1) {
        out.push_back(Candidate{key, cost, gain >= 0 ? gain : EstimatedGain(key, income)});
    };
    TransportBuildingDataMgr& transport = TransportBuildingDataMgr::instance();
    // The order of the ids matters: the loop treats the entry after a building as the one that its
    // level may open.
    const std::vector<int>& order = transport.BuildingIds();
    // A new line is worth a quarter of the income at least (before its first level it shows no price).
    const double newLineGain = 0.25 * income + 0.5;
    for (size_t i = 0; i < order.size(); ++i) {
        const int id = order[i];
        const TransportBuildingDataItem* item = transport.GetTransportBuildingDataItem(id);
        if (!item) continue;
        // The next building in line, while it waits for this one's level.
        const TransportBuildingDataItem* next = i + 1 < order.size() ? transport.GetTransportBuildingDataItem(order[i + 1]) : nullptr;
        // True only when next is not null, and the gain calculation for UpgradeLevel relies on
        // that when it reads the next building's price.
        const bool opensNext = next && next->BuildingStatus == SecurityItemStatus::Locked && !next->IsCanUnlock() &&
            next->UnlockCostInfo.first == EnumCurrency::Coin;
        if (item->BuildingStatus == SecurityItemStatus::Locked) {
            // Costs are weighed against coins alone, so prices in other currencies are left out.
            // Default passes here along with Coin, while the shop check further down accepts Coin
            // only.
            if (item->UnlockCostInfo.first != EnumCurrency::Coin && item->UnlockCostInfo.first != EnumCurrency::Default) continue;
            if (!item->IsCanUnlock()) continue;
            const size_t queueTime = static_cast<size_t>(EnumTransportItem::QueueTime);
            // A missing or zero queue time gives no ticket estimate, which also avoids a division
            // by zero. With a ticket price of 30, a queue time of 5 and an income of 8, the
            // estimate is 0.5 * 30 / 5 = 3, which beats the new line value of 0.25 * 8 + 0.5 =
            // 2.5.
            double checkIn = queueTime < item->ItemResultNums.size() ? item->ItemResultNums[queueTime] : 0;
            // Before its first level the building shows no ticket price: a new line counts as a quarter
            // of the income at least.
            double gain = std::max(checkIn > 0 ? 0.5 * item->TicketPrice / checkIn : 0.0, newLineGain);
            add(fmt::format("Build {}", id), item->UnlockCostInfo.second, gain);
        } else if (item->BuildingStatus == SecurityItemStatus::Unlocked) {
            if (!item->IsMaxLevel() && item->IsCanUpgradeToNextLevel(false, 0)) {
                const std::string key = fmt::format("UpgradeLevel {}", id);
                const double cost = item->GetUpgradeCostWithAdd();
                // When this level helps to open the next building, it is credited with its share
                // of the joint price. At a new line value of 2.5, a level costing 100 before a
                // building costing 400 is worth 2.5 * 100 / 500 = 0.5, unless its own estimate is
                // higher. The floor of 1 in the divisor covers prices of zero.
                double gain = EstimatedGain(key, income);
                // A person levels the building that opens the next one: this level and the next
                // building's price together buy a new line.
                if (opensNext) gain = std::max(gain, newLineGain * cost / std::max(cost + next->UnlockCostInfo.second, 1.0));
                add(key, cost, gain);
            }
            // Each track has a key of its own, so the gain learned on one does not colour the
            // estimate of another.
            for (int track : {0, 1, 2})
                if (!item->IsItemMaxLevel(track) && item->IsCanUpgradeToNextLevel(true, track))
                    add(fmt::format("UpgradeItem {} {}", id, track), item->GetItemUpgradeCostWithAdd(track));
        }
    }
    ParkingDataMgr& parking = ParkingDataMgr::instance();
    for (int track : {0, 1, 2})
        if (const ParkingDataItem* p = parking.GetParkingDataItem(track); p && !p->IsMaxLevel())
            add(fmt::format("UpgradeParking {}", track), p->UpgradeCost());
    for (const SecurityDataItem* m : SecurityDataMgr::instance().GetShowedItems()) {
        if (!m) continue;
        // The argument follows the status: true asks about unlocking a locked machine, false about
        // upgrading an unlocked one.
        if (m->ItemStatus() == SecurityItemStatus::Locked && m->IsCanUnlockOrUpgrade(true))
            add(fmt::format("BuyMachine {}", m->Id()), m->UnlockCost());
        else if (m->ItemStatus() == SecurityItemStatus::Unlocked && !m->IsMaxLevel() && m->IsCanUnlockOrUpgrade(false))
            add(fmt::format("UpgradeMachine {}", m->Id()), m->UpgradeCost());
    }
    SupermarketDataMgr& retail = SupermarketDataMgr::instance();
    for (const auto& shop : retail.Shops()) {
        if (shop->BuildingStatus() == SecurityItemStatus::Locked) {
            if (shop->BuildCostInfo().first == EnumCurrency::Coin && retail.IsPrerequisiteBuilt(shop->RoomId()))
                add(fmt::format("BuildShop {}", shop->RoomId()), shop->BuildCostInfo().second);
        } else if (shop->BuildingStatus() == SecurityItemStatus::Unlocked) {
            for (int goods : shop->GoodsIds())
                if (const GoodsDataItem* g = retail.GetGoodsDataItem(shop->RoomId(), goods); g && !g->IsMaxLevel())
                    add(fmt::format("UpgradeGoods {} {}", shop->RoomId(), goods), g->UpgradeCost());
            // The key carries no room id because UpgradeCashier takes none.
            if (shop->IsSupermarket() && !shop->IsCashierMaxLevel()) add("UpgradeCashier", shop->CashierUpgradeCost());
        }
    }
    TransportUpgradeDataMgr& station = TransportUpgradeDataMgr::instance();
    if (!station.IsMaxLevel() && station.IsCanUpgrade()) {
        // Only the coin part becomes the cost, as the score is reckoned in coins. Other prices are
        // not checked here, so the upgrade can still be refused for want of them; the key then
        // rests while Chores tries to buy the missing research.
        double cost = 0;
        for (const CurrencyAmount& c : station.GetUpgradeCostInfo())
            if (c.first == EnumCurrency::Coin) cost += c.second;
        // The station level opens new buildings and managers: worth half the income.
        add("UpgradeStation", cost, 0.5 * income + 1);
    }
    return out;
}

// Executes one key and books the result; false tells Decide to let the key rest. Income is read
// before the operation because the gain is the difference across it. The purchase is stamped with
// the times that Observe stored, so Observe must have run earlier in the same update.
bool AutoPlayer::Run(const std::string& key) {
    std::string op;
    std::vector<int> ids = ParseIds(key, op);
    const double before = IncomeRate();
    Outcome outcome = RunOperation(op, ids);
    if (!outcome.Ok()) {
        // Holds the latest refusal per key, with the condition text preferred over the general
        // reason. Decide erases the entry when the key later succeeds.
        _record.refusals[key] =
            std::string(OutcomeName(outcome.kind)) + " " + (outcome.conditionText.empty() ? outcome.reason : outcome.conditionText);
        return false;
    }
    ++_record.actions[op];
    NotePurchase(key, _record.playSeconds, _calendar);
    // The station level is left out because Candidates always supplies its gain itself, so a
    // learned one would not be read.
    if (!IsConstruction(op) && op != "UpgradeStation") {
        const double delta = IncomeRate() - before;
        // The floor keeps the gain positive, so an upgrade without visible effect drops in the
        // ranking but can still be chosen. If income stays at 50, the key learns 0.01 * 50 + 0.001
        // = 0.501.
        _learnedGain[key] = std::max(delta, 0.01 * before + 0.001);
        // Uses a fixed flag instead of Mark because the milestone text contains the key; Mark
        // would accept a new entry for each different upgrade.
        if (!_reached["first_upgrade"]) {
            _reached["first_upgrade"] = true;
            _record.milestones.push_back({"First upgrade (" + key + ")", _record.playSeconds, _calendar});
        }
    }
    return true;
}

// Keeps the longest stretch between purchases, measured on the calendar so that time away counts.
// After purchases at 100, 400 and 500 the wall stays 100 to 400. An equal gap does not replace the
// earlier one.
void AutoPlayer::NotePurchase(const std::string& key, double playSeconds, double calendarSeconds) {
    AutoPlayRecord::Wall& wall = _record.longestWall;
    const double gap = calendarSeconds - _lastPurchaseCalendar;
    if (gap > wall.seconds) {
        wall.seconds = gap;
        wall.fromCalendar = _lastPurchaseCalendar;
        wall.fromPlay = _lastPurchasePlay;
        wall.toCalendar = calendarSeconds;
        wall.toPlay = playSeconds;
        wall.after = _lastPurchase;
        wall.before = key;
    }
    _lastPurchaseCalendar = calendarSeconds;
    _lastPurchasePlay = playSeconds;
    _lastPurchase = key;
}

// Work that needs no weighing of options. Update runs it before Decide, so coins claimed here can
// be spent in the same turn.
void AutoPlayer::Chores() {
    // Vehicles waiting for repair.
    for (int i = 0; i < 32; ++i) {
        // The cast gives null both when nothing waits and when the first item is not an
        // ItemTransportation; either ends the repairs.
        auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst());
        if (!vehicle) break;
        vehicle->RepairOk();
        ++_record.actions["Repair"];
        // If the vehicle is still first after RepairOk, another pass would take the same one and
        // count its repair again.
        if (BuildingUtils::GetRepairItemFirst() == vehicle) break;
    }
    // Finished tasks, then the group.
    for (const auto& task : TaskUtils::GetAllTasks()) {
        if (!task || !task->IsComplete() || task->IsClaimed()) continue;
        const double before = Coins();
        if (TaskUtils::ClaimTask(task->ID()).Ok()) {
            ++_record.actions["ClaimTask"];
            _record.coinsBySource["tasks"] += std::max(0.0, Coins() - before);
        }
    }
    {
        // Read before the claim, so the milestone names the group being claimed even if claiming
        // moves on to another. Without a group the id is 0.
        auto group = TaskUtils::GetTaskGroup();
        const int groupId = group ? group->ID() : 0;
        const double before = Coins();
        if (TaskUtils::ClaimTaskGroup().Ok()) {
            ++_record.actions["ClaimTaskGroup"];
            _record.coinsBySource["tasks"] += std::max(0.0, Coins() - before);
            Mark(fmt::format("Task group {} completed", groupId), _record.playSeconds, _calendar);
        }
    }
    // The store's free daily items.
    StoreDataMgr& store = StoreDataMgr::instance();
    for (int id : store.GetStoreItemIdsByType(EnumStoreItemType::DailyLimit)) {
        const StoreDataItem* item = store.GetStoreDataItem(id);
        if (!item || item->PurchaseType != EnumStorePurchaseType::Free || !item->IsCanBuy()) continue;
        const double before = Coins();
        if (store.Buy(id).Ok()) {
            ++_record.actions["DailyReward"];
            _record.coinsBySource["daily rewards"] += std::max(0.0, Coins() - before);
        }
    }
    // Research points the next station level lacks: the diamond pack of that research.
    TransportUpgradeDataMgr& station = TransportUpgradeDataMgr::instance();
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    // Research is bought only once the other requirements are met and currency alone is lacking,
    // so no diamonds go to a level that is still barred for another reason.
    if (wallet && !station.IsMaxLevel() && station.IsCanUpgrade() && !station.IsCurrencyEnough()) {
        for (const CurrencyAmount& cost : station.GetUpgradeCostInfo()) {
            const int c = ToInt(cost.first);
            // Treats the research currencies as one unbroken range of enum values; coins and
            // anything else outside it are passed over.
            if (c < ToInt(EnumCurrency::LandResearch) || c > ToInt(EnumCurrency::AirfreightResearch)) continue;
            if (wallet->GetCurrency(c) >= static_cast<float>(cost.second)) continue;
            // Carries the offset from LandResearch over to the goods type, so both enums must list
            // the research kinds in the same order. A currency two places after LandResearch maps
            // to the goods type two places after its LandResearch.
            const int goods = c - ToInt(EnumCurrency::LandResearch) + static_cast<int>(EnumStoreGoodsType::LandResearch);
            for (int id : store.GetStoreItemIdsByType(EnumStoreItemType::Gem)) {
                const StoreDataItem* item = store.GetStoreDataItem(id);
                // Only the first number of the first goods row is compared. The tests for
                // emptiness have to come before it, since front() on an empty container is
                // undefined.
                if (!item || item->PurchaseType != EnumStorePurchaseType::Diamond || item->Goods.empty() || item->Goods.front().empty() ||
                    item->Goods.front()[0] != goods || !item->IsCanBuy())
                    continue;
                if (store.Buy(id).Ok()) ++_record.actions["BuyResearch"];
                // Ends the search after the first matching pack, bought or refused. At most one
                // pack per currency is bought on a visit, and a larger shortage is filled over
                // later ones.
                break;
            }
        }
    }
    PlayDailyRewards(_record);
    // Shop income.
    SupermarketDataMgr& retail = SupermarketDataMgr::instance();
    // The coins are not booked here; Finish takes the supermarket and shop totals from the income
    // ledger.
    for (const auto& shop : retail.Shops())
        if (shop->BuildingStatus() == SecurityItemStatus::Unlocked && shop->UnclaimedIncome() > 0 &&
            retail.CollectIncome(shop->RoomId()).Ok())
            ++_record.actions["CollectIncome"];
    // Managers: the free recruitment, a manager for every building, and their work.
    ManagerDataMgr& managers = ManagerDataMgr::instance();
    if (managers.IsUnlock()) {
        // IsFreeRecruit is tested first, so a recruitment that is not free is not attempted. The
        // milestone below is kept for the first success only.
        if (managers.IsFreeRecruit() && managers.IsCanRecruit(ManagerDataMgr::kAllBuildings) &&
            managers.Recruit(ManagerDataMgr::kAllBuildings).Ok()) {
            ++_record.actions["Recruit"];
            Mark("First manager", _record.playSeconds, _calendar);
        }
        for (int building : managers.GetManagerBuildings()) {
            // A negative id means that the building has no manager; the first idle one is taken.
            if (managers.GetAssignedManager(building) < 0) {
                std::vector<int> idle = managers.GetUnAssignedManagers(building);
                if (!idle.empty() && managers.Assign(idle.front()).Ok()) ++_record.actions["Assign"];
            }
            // The list is fetched after the assignment above, so a manager assigned a moment ago
            // can start work on the same visit. Refused activations leave no trace in the record.
            for (int id : managers.GetManagersByBuilding(building))
                if (id >= 0 && managers.Activate(id).Ok()) ++_record.actions["Activate"];
        }
    }
}

// Buys the best option again and again until the best one is too dear, nothing is left or the
// passes run out. It does not fall back on a cheaper, worse option, since that would delay the
// better one. Candidates are rebuilt on each pass because a purchase changes coins, income and
// prices.
void AutoPlayer::Decide(double playSeconds) {
    for (int n = 0; n < kActionsPerDecision; ++n) {
        const double coins = Coins();
        // The floor keeps the saving time finite for a station that earns nothing yet.
        const double income = std::max(IncomeRate(), 0.01);
        const Candidate* best = nullptr;
        double bestScore = std::numeric_limits<double>::infinity();
        // best points into this list, so the list must stay unchanged until the pass is over.
        std::vector<Candidate> all = Candidates();
        // A lower score is better. With 200 coins and an income of 10, an option costing 500 with
        // a gain of 5 scores 100 + 30 = 130. One costing 100 with a gain of 0.5 scores 200, so the
        // first wins and the player saves for it.
        for (const Candidate& c : all) {
            auto blocked = _blockedUntil.find(c.key);
            if (blocked != _blockedUntil.end() && blocked->second > playSeconds) continue;
            // Payback plus the time to save up for it.
            double score = c.cost / std::max(c.gain, 1e-6) + std::max(0.0, c.cost - coins) / income;
            // The strict comparison lets the earlier candidate win a tie, so the order in
            // Candidates counts.
            if (score < bestScore) {
                bestScore = score;
                best = &c;
            }
        }
        if (!best || best->cost > coins) return; // save up for the best
        // Without the rest, the next pass would pick the refused key again. A key refused at play
        // second 100 is skipped until 160, and time away does not shorten that.
        if (!Run(best->key)) _blockedUntil[best->key] = playSeconds + kBlockSeconds;
        else _record.refusals.erase(best->key);
    }
}

// The text itself is the identity of a milestone, so callers may repeat the call at every update
// and only the first time is kept.
void AutoPlayer::Mark(const std::string& what, double playSeconds, double calendarSeconds) {
    if (_reached[what]) return;
    _reached[what] = true;
    _record.milestones.push_back({what, playSeconds, calendarSeconds});
}

// Stores the current times that Run and Chores read later, so it must come before them. It looks
// at the state of the game instead of at purchases, which also catches buildings that were open
// from the start.
void AutoPlayer::Observe(double playSeconds, double calendarSeconds) {
    _record.playSeconds = playSeconds;
    _calendar = calendarSeconds;
    _record.calendarSeconds = calendarSeconds;
    TransportBuildingDataMgr& transport = TransportBuildingDataMgr::instance();
    for (int id : transport.BuildingIds())
        if (const TransportBuildingDataItem* item = transport.GetTransportBuildingDataItem(id);
            item && item->BuildingStatus == SecurityItemStatus::Unlocked)
            Mark("Built " + RoomName(id), playSeconds, calendarSeconds);
    const int level = TransportUpgradeDataMgr::instance().Level;
    // Walks through all levels from 2, so a jump of several levels between two updates still marks
    // each one, with the same time.
    for (int l = 2; l <= level; ++l) Mark(fmt::format("Station level {}", l), playSeconds, calendarSeconds);
    if (playSeconds >= _nextSample) {
        _nextSample = playSeconds + kSampleEverySeconds;
        _record.income.push_back({playSeconds, calendarSeconds, IncomeRate(), Coins()});
    }
    const AgentFlow& flow = AgentStation::Flow();
    // The flow counters are running totals, so each row stores the difference from the last one.
    // With _hour at 0, the first row is written once play reaches 3600 seconds. If one update
    // crosses several hours, the first row takes the whole difference and the others get 0.
    while (playSeconds >= (_hour + 1) * 3600.0) {
        _record.flow.push_back({_hour, flow.PassengersBoarded - _lastBoarded, flow.PassengersAngry - _lastLost});
        _lastBoarded = flow.PassengersBoarded;
        _lastLost = flow.PassengersAngry;
        ++_hour;
    }
}

// Observes at every call but acts only when a decision is due. The next one is timed from now, so
// a long step leads to one decision and not to a burst.
void AutoPlayer::Update(double playSeconds, double calendarSeconds) {
    Observe(playSeconds, calendarSeconds);
    if (playSeconds < _nextDecision) return;
    _nextDecision = playSeconds + _decideEvery;
    Chores();
    Decide(playSeconds);
}

// Closes the record: the last stretch without a purchase, the unfinished hour, the options still
// open and the totals from the ledger. It reads live game state.
void AutoPlayer::Finish(double playSeconds, double calendarSeconds) {
    Observe(playSeconds, calendarSeconds);
    // The stretch since the last purchase counts as well.
    const std::string last = _lastPurchase;
    // Saved because NotePurchase overwrites all three; restoring them keeps "end" from standing as
    // a real purchase.
    const double lastCalendar = _lastPurchaseCalendar, lastPlay = _lastPurchasePlay;
    NotePurchase("end", playSeconds, calendarSeconds);
    _lastPurchase = last;
    _lastPurchaseCalendar = lastCalendar;
    _lastPurchasePlay = lastPlay;
    const AgentFlow& flow = AgentStation::Flow();
    // The unfinished hour gets a row only if passengers were boarded or lost since the last row.
    if (flow.PassengersBoarded != _lastBoarded || flow.PassengersAngry != _lastLost)
        _record.flow.push_back({_hour, flow.PassengersBoarded - _lastBoarded, flow.PassengersAngry - _lastLost});
    _lastBoarded = flow.PassengersBoarded;
    _lastLost = flow.PassengersAngry;
    const double coins = Coins();
    const double income = std::max(IncomeRate(), 0.01);
    std::vector<std::pair<double, std::string>> options;
    for (const Candidate& c : Candidates()) {
        // The same formula as in Decide, and the two must change together for the report to show
        // the player's real ranking. Keys that are resting after a refusal are listed here too.
        double score = c.cost / std::max(c.gain, 1e-6) + std::max(0.0, c.cost - coins) / income;
        options.push_back({score, fmt::format("{} | {:.0f} | {:.3f} | {:.0f}", c.key, c.cost, c.gain, score)});
    }
    // Pairs sort by score and then by text, so equal scores still come out in a fixed order.
    std::sort(options.begin(), options.end());
    _record.openOptions.clear();
    for (size_t i = 0; i < options.size() && i < 12; ++i) _record.openOptions.push_back(options[i].second);
    const IncomeLedger& ledger = IncomeLedger::Get();
    // Assigned, not added, because the ledger already holds totals. The "tasks" and "daily
    // rewards" entries are summed up during play and stay untouched.
    _record.coinsBySource["security"] = ledger.Coins(IncomeSource::Security);
    _record.coinsBySource["supermarket"] = ledger.Coins(IncomeSource::Supermarket);
    _record.coinsBySource["tickets"] = ledger.Coins(IncomeSource::Tickets);
    _record.coinsBySource["shops"] = ledger.Coins(IncomeSource::Shops);
    _record.coinsBySource["repairs"] = ledger.Coins(IncomeSource::Repairs);
}

// Returns false with a message in error when the options, the start or a step fails, and record is
// then left as it was. A run ended by stop still finishes normally and reports what was played so
// far.
bool RunAutoPlay(const AutoPlayOptions& options, AutoPlayRecord& record, std::string& error, const std::function<bool()>& stop) {
    if (options.reportDir.empty()) {
        error = "no report folder given";
        return false;
    }
    // Written as a negated comparison because NaN fails every ordering test and would slip through
    // days <= 0. The second test turns away infinity.
    if (!(options.days > 0) || !std::isfinite(options.days)) {
        error = "the number of days must be positive";
        return false;
    }
    if (options.playMinutes < 0 || options.awayHours < 0 || !std::isfinite(options.playMinutes) || !std::isfinite(options.awayHours)) {
        error = "play minutes and away hours must not be negative";
        return false;
    }
    std::error_code ec;
    fs::path dataDir = fs::path(options.reportDir) / "autoplay-data";
    // Removing a folder that does not exist is not an error, so a first run passes as well.
    fs::remove_all(dataDir, ec); // every run starts from a new station
    if (ec) {
        error = "cannot clear '" + dataDir.string() + "': " + ec.message();
        return false;
    }
    // The save is the run's scratch: gone when the run ends (after the game has closed it).
    struct RemoveAtEnd {
        // Declared before the game, and locals are destroyed in reverse order, so the folder goes
        // after the game object. This also covers the early returns below.
        fs::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeAtEnd{dataDir};
    GameOptions gameOptions;
    gameOptions.assetsDir = options.assetsDir;
    gameOptions.dataDir = dataDir.string();
    gameOptions.seed = options.seed;
    gameOptions.step = options.step > 0 ? options.step : 0.25f;
    Game game(gameOptions);
    if (!game.Start(error)) return false;
    // A calendar of its own, so that the run does not depend on the day it is made.
    ManualWallClock* clock = nullptr;
    // Done between Start and RunUntilGame, so the game enters play with the calendar already set.
    // The service takes ownership of the clock; the raw pointer is kept only to advance it.
    game.RunScriptStep([&] {
        // 56 years of 365 days, leap days not counted, is 20,440 days after the epoch. With the
        // zero offset, day boundaries do not depend on the machine's time zone.
        auto manual = std::make_unique<ManualWallClock>(kUnixEpochTicks + 56 * 365LL * kTicksPerDay);
        manual->SetFixedOffsetSeconds(0);
        clock = manual.get();
        Context::Current().Get<WallClockService>().SetClock(std::move(manual));
    });
    if (!game.RunUntilGame(error)) return false;

    AutoPlayer player;
    const double endCalendar = options.days * 86400.0;
    const bool breaks = options.playMinutes > 0;
    // With play minutes at 0 there are no breaks, and one session spans the whole run.
    const double sessionSeconds = breaks ? options.playMinutes * 60.0 : endCalendar;
    // Time the game spent getting ready is subtracted, so play starts at 0.
    const double playStart = game.GameSeconds();
    double away = 0;
    double lastPlay = 0;
    int day = 0;
    auto play = [&] { return game.GameSeconds() - playStart; };
    auto progress = [&](const std::string& what) {
        if (!options.progress) return;
        game.RunScriptStep([&] {
            *options.progress << fmt::format(
                "autoplay {}: play {:.2f} h, calendar {:.2f} d, income {:.2f}/s, coins {:.0f}, station level {}, milestones {}\n", what,
                play() / 3600, (play() + away) / 86400, IncomeRate(), Coins(), TransportUpgradeDataMgr::instance().Level,
                player.Record().milestones.size());
            options.progress->flush();
        });
    };
    bool interrupted = false;
    int sessions = 0;
    while (play() + away < endCalendar && !interrupted) {
        ++sessions;
        // Sessions and absences are both cut at the end of the calendar. For one day with 30
        // minutes of play and 8 hours away, the third session ends at play second 5400 with 57600
        // away. The last absence is then cut from 28800 to 23400, and the total comes to 86400.
        const double sessionEnd = std::min(play() + sessionSeconds, endCalendar - away);
        bool ok = game.RunSeconds(sessionEnd - play(), error, [&] {
            if (stop && stop()) {
                // Returning true ends the session at once, before the clock or the player moves
                // again.
                interrupted = true;
                return true;
            }
            const double now = play();
            // Adds only the play time since the last call; time away is added separately below, so
            // neither is counted twice.
            if (clock) clock->AddSeconds(now - lastPlay);
            lastPlay = now;
            player.Update(now, now + away);
            if (!breaks && now >= (day + 1) * 86400.0) progress(fmt::format("day {}", ++day));
            return false;
        });
        if (!ok) return false;
        if (breaks) progress(fmt::format("session {}", sessions));
        // A run that is over or interrupted stops here, before the game would be sent to the
        // background.
        if (!breaks || interrupted || play() + away >= endCalendar) break;
        // Away: the game goes to the background, the calendar moves on, the player collects on return.
        const double awaySeconds = std::min(options.awayHours * 3600.0, endCalendar - play() - away);
        // The clock moves between Pause and Resume so that the jump falls into the time in the
        // background. The offline earnings are collected only after Resume.
        game.Pause();
        if (clock) clock->AddSeconds(awaySeconds);
        away += awaySeconds;
        game.Resume();
        game.RunScriptStep([&] {
            const double before = Coins();
            if (OfflineEarnings::Collect(OfflineCollectKind::Single).Ok()) player.AddOfflineCoins(std::max(0.0, Coins() - before));
        });
        if (awaySeconds <= 0) break;
    }
    // Must come before Quit, because Finish reads coins, income and candidates from the running
    // game.
    game.RunScriptStep([&] { player.Finish(play(), play() + away); });
    if (!breaks) progress("end");
    game.Quit();
    // Replaces the caller's record as a whole, so the session count and the command are filled in
    // afterwards.
    record = player.Record();
    record.sessions = std::max(sessions, 1);
    record.command = options.command;
    return true;
}

} // namespace terminus
