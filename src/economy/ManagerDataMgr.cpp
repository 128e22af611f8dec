/*
 * Builds the managers from the configuration table, advances their countdowns and carries out the
 * player's actions on them. InitAllData has to come first: it fills the item, slot, effect and tab
 * tables, starts the one-second tick and installs the hooks through which the economy reads
 * effects. A player operation asks its Can... query first, pays if there is a price, and only then
 * calls the raw state change of the item. Recruiting also depends on a cached candidate list,
 * which has to be refreshed whenever a building is finished or a manager is recruited.
 */
#include "economy/ManagerDataMgr.h"

#include <algorithm>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyClock.h"
#include "economy/EconomyHooks.h"
#include "economy/FacilityCommon.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {
constexpr int kStationRoom = static_cast<int>(EnumRoomID::TransportStation);
// Fills the second placeholder argument of the refusal text in CanRecruit, between the station's
// name and the required level.
constexpr const char* kUnlockColor = "#FBEB4E";

ManagerSaveData* Record() { return SaveComponent::Get().FindSaveData<ManagerSaveData>(); }
// Ticks are 100 ns each, so 10,000,000 make a second. The free-recruit stamp is written and
// compared on this same local clock.
int64_t LocalNow() { return MyGameEntry::Wall().LocalNowTicks(); }
void RaiseManagerUpdate(ManagerDataMgr* sender) { MyGameEntry::Event().Fire(sender, Event::ManagerUpdateEventArgs::Create()); }

// The manager once its data is built; nullptr before that.
ManagerDataMgr* Reachable() {
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    return mgr.IsDataBuilt() ? &mgr : nullptr;
}
} // namespace

// ---- building the data ----------------------------------------------------------------------------

void ManagerDataMgr::InitAllData() {
    // From here on Reachable hands out this object, even while the tables below are still being
    // filled.
    _dataBuilt = true;
    // On a repeated load the earlier one-second tick has to go. Left running, it would add to the
    // new one and every countdown would advance two seconds per second.
    _timerOwner.CancelAll();
    _managerDataItemDic.clear();
    _managerOrder.clear();
    _buildingManagersDic.clear();
    _buildingOrder.clear();
    _buildingAddDic.clear();
    _recruitList.clear();
    for (auto& tab : _toggleArr) tab.clear();

    // Positions are collected here first so that the tab lists come out in row order whatever the
    // order of the table. A manager at tab 2, row 3 writes its building to grid[1][2]. Managers of
    // one building that share a cell write the same id, so the building is listed once for that
    // cell.
    std::array<std::array<int, kRowCount>, kTabCount> grid{}; // building id per tab and row; 0 = empty
    const ManagerConfig* table = ConfigDataComponent::Current().FindConfigData<ManagerConfig>();
    if (table) {
        for (const ManagerItemConfig& row : table->ManagerItemConfigsDic()) {
            auto item = std::make_unique<ManagerDataItem>(row);
            const int building = item->TargetBuilding;

            // try_emplace leaves the slots alone when a further manager of the same building
            // arrives. isNew is true only for the first one, which keeps each building in
            // _buildingOrder once.
            auto [slots, isNew] = _buildingManagersDic.try_emplace(building, std::array<int, kSlotCount>{-1, -1, -1});
            if (isNew) _buildingOrder.push_back(building);
            if (item->Slot >= 1 && item->Slot <= kSlotCount) {
                // Slots count from 1 in the table and from 0 in the array.
                int& slot = slots->second[static_cast<size_t>(item->Slot - 1)];
                // When two rows claim one slot, the later row wins. The earlier manager keeps its
                // data item and its countdown, but look-ups by building no longer find it.
                if (slot != -1)
                    log::Error("Manager " + std::to_string(row.id) + " takes slot " + std::to_string(item->Slot) + " of building " +
                               std::to_string(building) + " from manager " + std::to_string(slot));
                slot = row.id;
            } else {
                // The item is still created and can be found by id. Everything that goes through
                // the building's slots, such as recruiting, passes it over.
                log::Error("Manager " + std::to_string(row.id) + " has slot " + std::to_string(item->Slot) +
                           " outside 1..3; it serves no slot");
            }

            // Only the working manager sets the value: a later idle manager of the same effect type must
            // not clear it.
            float& add = _buildingAddDic[building].try_emplace(item->EffectType, 0.0f).first->second;
            // `add` refers to the map entry itself, so this writes the effect table: a working
            // manager with Effect -20 stores -0.2.
            if (item->State == EnumManagerState::Working) add = item->EffectFraction();
            // An entry of 0 raises nothing, as 0 is also what a missing entry answers. A later row
            // with the same building and effect type raises the event again for a value already
            // set.
            if (add != 0) MyGameEntry::Event().Fire(this, Event::ManagerAddEventArgs::Create(building, static_cast<int>(item->EffectType)));

            if (item->Tab >= 1 && item->Tab <= kTabCount && item->Row >= 1 && item->Row <= kRowCount)
                grid[static_cast<size_t>(item->Tab - 1)][static_cast<size_t>(item->Row - 1)] = building;
            else
                log::Error("Manager " + std::to_string(row.id) + " has room view position " + std::to_string(item->Tab) + "," +
                           std::to_string(item->Row) + " outside the three tabs of ten rows");

            // The id comes from the row, and all reads of `item` lie above, because the move on
            // the next line leaves the pointer empty.
            _managerOrder.push_back(row.id);
            _managerDataItemDic[row.id] = std::move(item);
        }
    }
    // Empty cells are dropped, so list positions are not row numbers: with rows 1 and 3 taken, the
    // tab's list has two entries, at 0 and 1.
    for (size_t tab = 0; tab < grid.size(); ++tab)
        for (int building : grid[tab])
            if (building != 0) _toggleArr[tab].push_back(building);

    EconomyClock::Get().Every(_timerOwner, 1.0, [this] { Tick(); });
    InstallHooks();
    UpdateRecruitList();
    // Has to follow the loop over the table: when the station level suffices, it spawns characters
    // for the buildings gathered in _buildingOrder.
    SetUnLockState();
}

// The lambdas capture nothing and look the manager up on each call, so installing them again, or
// before the data is built, does no harm.
void ManagerDataMgr::InstallHooks() {
    EconomyHooks& hooks = EconomyHooks::Get();
    hooks.GetBuildingAdd = [](int buildingId, EnumEffectType effectType) {
        ManagerDataMgr* mgr = Reachable();
        return mgr ? mgr->GetBuildingAdd(buildingId, effectType) : 0.0f;
    };
    hooks.CreateRoleManagerEntity = [](int buildingId) {
        if (ManagerDataMgr* mgr = Reachable()) mgr->CreateRoleManagerEntity(buildingId);
    };
    hooks.UpdateRecruitList = [] {
        if (ManagerDataMgr* mgr = Reachable()) mgr->UpdateRecruitList();
    };
    hooks.SetManagerUnLockState = [] {
        if (ManagerDataMgr* mgr = Reachable()) mgr->SetUnLockState();
    };
}

// ---- look-ups -------------------------------------------------------------------------------------

ManagerDataItem* ManagerDataMgr::GetManagerDataItem(int id) const {
    // The map keeps ownership. The pointer is valid until the next InitAllData, which destroys the
    // items, so it should not be stored across a load.
    auto it = _managerDataItemDic.find(id);
    return it == _managerDataItemDic.end() ? nullptr : it->second.get();
}

std::array<int, ManagerDataMgr::kSlotCount> ManagerDataMgr::GetManagersByBuilding(int buildingId) const {
    auto it = _buildingManagersDic.find(buildingId);
    return it == _buildingManagersDic.end() ? std::array<int, kSlotCount>{-1, -1, -1} : it->second;
}

// Assigned means ReadyToWork, Working or Cd. A manager in IdleCd is still cooling down but no
// longer holds the building. Empty slots carry -1, which finds no item and is skipped.
int ManagerDataMgr::GetAssignedManager(int buildingId) const {
    for (int id : GetManagersByBuilding(buildingId))
        if (const ManagerDataItem* item = GetManagerDataItem(id); item && item->IsAssigned()) return id;
    return -1;
}

// Managers in IdleCd are included, so a listed manager may still have a cool-down to finish.
std::vector<int> ManagerDataMgr::GetUnAssignedManagers(int buildingId) const {
    std::vector<int> out;
    for (int id : GetManagersByBuilding(buildingId))
        if (const ManagerDataItem* item = GetManagerDataItem(id); item && item->IsUnlock() && !item->IsAssigned()) out.push_back(id);
    return out;
}

bool ManagerDataMgr::IsCanRecruit(int buildingId) const { return !RecruitCandidates(buildingId).empty(); }

// For kAllBuildings the answer is the cached list, only as fresh as the last UpdateRecruitList.
// For a single building the slots are read directly, without asking whether that building is
// built; CanRecruit checks that.
std::vector<int> ManagerDataMgr::RecruitCandidates(int buildingId) const {
    if (buildingId == kAllBuildings) return _recruitList;
    std::vector<int> out;
    for (int id : GetManagersByBuilding(buildingId))
        if (const ManagerDataItem* item = GetManagerDataItem(id); item && !item->IsUnlock()) out.push_back(id);
    return out;
}

// Candidates follow building order, then slot order. Buildings not yet built contribute nobody, so
// this has to run again once one is finished.
void ManagerDataMgr::UpdateRecruitList() {
    _recruitList.clear();
    for (int building : _buildingOrder) {
        if (!IsBuildingBuilt(building)) continue;
        for (int id : GetManagersByBuilding(building))
            if (const ManagerDataItem* item = GetManagerDataItem(id); item && !item->IsUnlock()) _recruitList.push_back(id);
    }
}

// A building without a data item counts as not built.
bool ManagerDataMgr::IsBuildingBuilt(int buildingId) const {
    const TransportBuildingDataItem* building = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(buildingId);
    return building && building->BuildingStatus == SecurityItemStatus::Unlocked;
}

bool ManagerDataMgr::IsManagerGuideRunning() const {
    // With no hook installed, no guide counts as running.
    auto& guide = EconomyHooks::Get().IsGuideRunning;
    return guide && guide(GuideId::Manager);
}

// ---- availability and characters ------------------------------------------------------------------

void ManagerDataMgr::SetUnLockState() {
    // A one-way switch: once set, later calls return here, so the spawning below is not repeated
    // on every station level change.
    if (_isUnlock) return;
    _isUnlock = DataTools::instance().GetTransportBuildingLevel(kStationRoom) >= kUnlockStationLevel;
    if (_isUnlock) CreateRoleManagerEntityAllBuildings();
}

void ManagerDataMgr::CreateRoleManagerEntity(int roomId) {
    // Requests made before managers are available are dropped, not queued. SetUnLockState makes up
    // for them by spawning for every built building when the switch flips.
    if (!_isUnlock || !_buildingManagersDic.count(roomId)) return;
    // The character walks in the station's world, which exists once the running game has begun.
    EconomyClock::Get().WhenRunning(_timerOwner, [roomId] {
        // The hook is looked up when the callback runs, not when it is requested, so it may be
        // installed in between. roomId is captured by copy because the call may outlive this
        // function.
        if (auto& spawn = ManagerHooks::Get().SpawnManagerCharacter) spawn(roomId);
    });
}

void ManagerDataMgr::CreateRoleManagerEntityAllBuildings() {
    for (int building : _buildingOrder)
        if (IsBuildingBuilt(building)) CreateRoleManagerEntity(building);
}

// ---- effects --------------------------------------------------------------------------------------

float ManagerDataMgr::GetBuildingAdd(int buildingId, EnumEffectType effectType) const {
    // A building without managers is logged and answers 0. A known building whose managers lack
    // this effect type answers 0 silently, as that is an ordinary case.
    auto building = _buildingAddDic.find(buildingId);
    if (building == _buildingAddDic.end()) {
        log::Warning(DataTools::FormatText("未找到建筑{0}的加成", {std::to_string(buildingId)}));
        return 0;
    }
    auto entry = building->second.find(effectType);
    return entry == building->second.end() ? 0.0f : entry->second;
}

void ManagerDataMgr::UpdateBuildingAddDic(const ManagerDataItem& item) {
    auto building = _buildingAddDic.find(item.TargetBuilding);
    if (building == _buildingAddDic.end()) {
        log::Warning(DataTools::FormatText("未找到建筑{0}的加成", {std::to_string(item.TargetBuilding)}));
        return;
    }
    // The entry belongs to whichever manager of the building works with this effect type (at most one
    // is assigned), so a change of another manager never clears it.
    float add = 0;
    // Recomputes from all slots instead of copying the item's own value. If a manager at +20 goes
    // from Working to Cd, no worker is found and the entry falls from 0.2 to 0.
    for (int id : GetManagersByBuilding(item.TargetBuilding)) {
        // The passed item stands for its own id, so its current state counts whatever the
        // dictionary holds under that id.
        const ManagerDataItem* other = id == item.Id ? &item : GetManagerDataItem(id);
        if (other && other->EffectType == item.EffectType && other->State == EnumManagerState::Working) add = other->EffectFraction();
    }
    building->second[item.EffectType] = add;
    // Raised on every recomputation, even when the value stayed the same.
    MyGameEntry::Event().Fire(this, Event::ManagerAddEventArgs::Create(item.TargetBuilding, static_cast<int>(item.EffectType)));
}

// ---- badges and prices ----------------------------------------------------------------------------

bool ManagerDataMgr::CanManagerUpgrade(const ManagerDataItem& item) const {
    // Level 0 is a manager still to be recruited, which is not an upgrade. Only level, price and
    // wallet decide here; whether the building is built is checked by CanUpgrade.
    if (item.Level < 1 || item.Level >= item.MaxLevel) return false;
    const auto [currency, amount] = item.UnlockCost;
    if (amount <= 0 || currency == EnumCurrency::Default) return true; // (Default, n) is no price
    if (!IsWalletCurrency(static_cast<int>(currency))) return false;
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet && wallet->GetCurrency(currency) >= static_cast<float>(amount);
}

bool ManagerDataMgr::IsRedPointTip() const {
    if (!_isUnlock) return false;
    // Ids in _managerOrder are entered together with their item in InitAllData, so the look-up
    // cannot come back empty.
    for (int id : _managerOrder)
        if (CanManagerUpgrade(*GetManagerDataItem(id))) return true;
    return false;
}

// Without a record the stamp is 0, which lies in the past and reads as free. CanRecruit therefore
// refuses a missing record before it looks at the price.
int64_t ManagerDataMgr::GetFreeRecruitTimeStamp() const {
    const ManagerSaveData* record = Record();
    return record ? record->GetFreeRecruitTimeStamp() : 0;
}

void ManagerDataMgr::SetFreeRecruitTimeStamp(int64_t ticks) {
    if (ManagerSaveData* record = Record()) record->SetFreeRecruitTimeStamp(ticks);
}

// Reaching the stamp exactly already counts as free.
bool ManagerDataMgr::IsFreeRecruit() const { return LocalNow() >= GetFreeRecruitTimeStamp(); }

std::pair<EnumCurrency, float> ManagerDataMgr::GetRecruitPrice() const {
    if (IsFreeRecruit()) return {EnumCurrency::Default, 0.0f};
    return {EnumCurrency::Diamond, kRecruitDiamonds};
}

std::pair<EnumCurrency, int> ManagerDataMgr::GetUpgradePrice(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (!item) return {EnumCurrency::Default, 0};
    // Keeps the currency and sets only the amount to 0. CanUpgrade then succeeds without naming a
    // currency, which makes Upgrade skip the payment.
    if (IsManagerGuideRunning() && !_guideFreeUpgradeGiven) return {item->UnlockCost.first, 0};
    return item->UnlockCost;
}

// ---- countdown ------------------------------------------------------------------------------------

void ManagerDataMgr::Tick() {
    // Listeners get at most one update per second, however many managers are counting, and none
    // when no countdown runs.
    bool ticked = false;
    for (int id : _managerOrder) {
        ManagerDataItem& item = *GetManagerDataItem(id);
        // Only these three states are timed. ReadyToWork has no limit and lasts until the player
        // activates or unassigns the manager.
        if (item.State != EnumManagerState::IdleCd && item.State != EnumManagerState::Working && item.State != EnumManagerState::Cd)
            continue;
        // The step matches the 1.0 second interval set in InitAllData; changing one without the
        // other would distort all durations.
        item.AddTimer(1);
        ticked = true;
    }
    if (ticked) RaiseManagerUpdate(this);
}

// ---- recruiting -----------------------------------------------------------------------------------

int ManagerDataMgr::DoRecruit(bool isFree, int buildingId) {
    // A copy, so the UpdateRecruitList call below can rebuild the cached list without touching it.
    const std::vector<int> candidates = RecruitCandidates(buildingId);
    if (candidates.empty()) {
        log::Error("抽取列表为空");
        return -1;
    }
    // Relies on Range leaving out its upper bound: four candidates give an index from 0 to 3. The
    // empty list was turned away above, so there is something to draw.
    int id = candidates[static_cast<size_t>(MyGameEntry::Rand().Range(0, static_cast<int>(candidates.size())))];
    // The tutorial recruits its own manager (when it is still to be had).
    if (IsManagerGuideRunning() && std::find(candidates.begin(), candidates.end(), kGuideManagerId) != candidates.end())
        id = kGuideManagerId;
    // A refusal leaves before the list and the stamp change, so a failed attempt does not use up
    // the free recruitment.
    if (!GetManagerDataItem(id)->DoUnlock()) return -1;
    // Takes the new manager off the cached list, so the next draw cannot pick it again.
    UpdateRecruitList();
    // Counted from now, not from the old stamp, so waiting longer does not save up free
    // recruitments. 72,000,000,000 ticks of 100 ns are 7,200 seconds.
    if (isFree) SetFreeRecruitTimeStamp(LocalNow() + kFreeRecruitIntervalTicks);
    RaiseManagerUpdate(this);
    return id;
}

// ---- player operations ----------------------------------------------------------------------------

Outcome ManagerDataMgr::CheckUsable(const ManagerDataItem* item) const {
    // The null check has to stay first, as the later ones read the item. The callers rely on this
    // too: they use the item without a check of their own once this succeeds.
    if (!item) return Outcome::NotNow("no manager has this id");
    if (!item->IsUnlock()) return Outcome::NotNow("the manager is not recruited");
    if (!item->IsBuildingUnlocked(false)) return Outcome::NotNow("the manager's building is not built yet");
    return Outcome::Success();
}

namespace {
// Whether the wallet covers `cost` of `currency`, as facility::TrySpend would decide, taking nothing:
// the success names what would be paid.
Outcome CheckPrice(EnumCurrency currency, float cost) {
    // Only NaN differs from itself. Without this line it would fail `cost > 0` below and pass as
    // free.
    if (cost != cost) return Outcome::NotNow("price is not a number");
    if (!(cost > 0) || currency == EnumCurrency::Default) return Outcome::Success();
    const float balance = facility::Wallet().GetCurrency(currency);
    // Reports the shortfall, not the price: 70 diamonds against a balance of 50 answers NotEnough
    // with 20.
    if (balance < cost) return Outcome::NotEnough(currency, cost - balance);
    return Outcome::Success(currency, cost);
}
} // namespace

// Gathers the same candidates as UpdateRecruitList but leaves the cache alone, which lets the
// const query CanRecruit use it.
std::vector<int> ManagerDataMgr::LiveRecruitCandidates(int buildingId) const {
    if (buildingId != kAllBuildings) return RecruitCandidates(buildingId);
    std::vector<int> out;
    for (int building : _buildingOrder) {
        if (!IsBuildingBuilt(building)) continue;
        for (int id : GetManagersByBuilding(building))
            if (const ManagerDataItem* item = GetManagerDataItem(id); item && !item->IsUnlock()) out.push_back(id);
    }
    return out;
}

Outcome ManagerDataMgr::CanRecruit(int buildingId) const {
    if (!Record()) return Outcome::NotNow("the manager record is not loaded");
    if (!_isUnlock) {
        return Outcome::Condition(DataTools::FormatText(
            DataTools::GetText("解锁文本"),
            {DataTools::instance().GetTransportBuildingName(kStationRoom), kUnlockColor, std::to_string(kUnlockStationLevel)}));
    }
    if (buildingId != kAllBuildings) {
        if (!_buildingManagersDic.count(buildingId)) return Outcome::NotNow("no manager serves this building");
        if (!IsBuildingBuilt(buildingId)) return Outcome::NotNow("the building is not built yet");
    }
    if (LiveRecruitCandidates(buildingId).empty()) {
        // An empty list has two causes. A single building has passed the built check above, so its
        // managers are all recruited. For kAllBuildings it may also mean that no building with
        // managers is built yet, and that gets its own refusal.
        bool anyBuilt = buildingId != kAllBuildings;
        for (int building : _buildingOrder) anyBuilt = anyBuilt || IsBuildingBuilt(building);
        if (!anyBuilt) return Outcome::NotNow("no building with managers is built yet");
        return Outcome::Cap("every manager is recruited");
    }
    // This success names no currency, which tells the caller that nothing is to be paid.
    if (IsFreeRecruit()) return Outcome::Success();
    const auto [currency, price] = GetRecruitPrice();
    return CheckPrice(currency, price);
}

Outcome ManagerDataMgr::Recruit(int buildingId, int* recruitedId) {
    // Set before any check, so every refusal leaves -1 in the caller's variable.
    if (recruitedId) *recruitedId = -1;
    const Outcome check = CanRecruit(buildingId);
    if (!check.Ok()) return check;
    // CanRecruit judged the buildings as they stand, but DoRecruit draws from the cached list for
    // kAllBuildings. Without the refresh, a manager of a just finished building would be accepted
    // here and missing there.
    UpdateRecruitList();
    // Free status and price are read before DoRecruit, which may move the stamp and so change both
    // answers.
    const bool isFree = IsFreeRecruit();
    const auto [currency, price] = GetRecruitPrice();
    if (!isFree) {
        Outcome refusal;
        if (!facility::TrySpend(currency, price, refusal)) return refusal;
    }
    const int id = DoRecruit(isFree, buildingId);
    if (id < 0) { // cannot happen after the checks above; the price goes back all the same
        if (!isFree) facility::Wallet().AddCurrency(currency, price);
        return Outcome::NotNow("no manager could be recruited");
    }
    if (recruitedId) *recruitedId = id;
    return check;
}

Outcome ManagerDataMgr::CanAssign(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    if (item->IsAssigned()) return Outcome::NotNow("the manager is already assigned");
    return Outcome::Success();
}

Outcome ManagerDataMgr::Assign(int id) {
    if (Outcome check = CanAssign(id); !check.Ok()) return check;
    ManagerDataItem* item = GetManagerDataItem(id);
    // CanAssign has already refused an assigned manager, so `other` is never this manager itself.
    const int other = GetAssignedManager(item->TargetBuilding);
    // The old manager leaves first, so the building never has two assigned managers;
    // GetAssignedManager and the effect table both count on that.
    if (other != -1) GetManagerDataItem(other)->DoUnassigned();
    item->DoAssign();
    RaiseManagerUpdate(this);
    return Outcome::Success();
}

Outcome ManagerDataMgr::CanUnassign(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    if (!item->IsAssigned()) return Outcome::NotNow("the manager is not assigned");
    return Outcome::Success();
}

Outcome ManagerDataMgr::Unassign(int id) {
    if (Outcome check = CanUnassign(id); !check.Ok()) return check;
    GetManagerDataItem(id)->DoUnassigned();
    RaiseManagerUpdate(this);
    return Outcome::Success();
}

Outcome ManagerDataMgr::CanActivate(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    // Idle, working and cooling managers are all refused, so a running work period cannot be
    // restarted.
    if (item->State != EnumManagerState::ReadyToWork) return Outcome::NotNow("the manager is not ready to work");
    return Outcome::Success();
}

Outcome ManagerDataMgr::Activate(int id) {
    if (Outcome check = CanActivate(id); !check.Ok()) return check;
    GetManagerDataItem(id)->DoActive();
    return Outcome::Success();
}

Outcome ManagerDataMgr::CanUpgrade(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    if (item->IsMaxLevel()) return Outcome::Cap("the manager is at its highest level");
    // Goes through GetUpgradePrice, not UnlockCost, so the tutorial's free upgrade is seen here as
    // well.
    const auto [currency, amount] = GetUpgradePrice(id);
    if (amount <= 0 || currency == EnumCurrency::Default) return Outcome::Success(); // (Default, n) is no price
    if (!IsWalletCurrency(static_cast<int>(currency))) return Outcome::NotNow("the upgrade price names no wallet currency");
    return CheckPrice(currency, static_cast<float>(amount));
}

Outcome ManagerDataMgr::Upgrade(int id) {
    const Outcome check = CanUpgrade(id);
    if (!check.Ok()) return check;
    const bool guideFree = IsManagerGuideRunning() && !_guideFreeUpgradeGiven;
    // The successful check already carries the currency and amount to pay; Default means the
    // upgrade is free.
    if (check.currency != EnumCurrency::Default) {
        Outcome refusal;
        if (!facility::TrySpend(check.currency, check.amount, refusal)) return refusal;
    }
    GetManagerDataItem(id)->DoUpgrade();
    // Set only after the upgrade, so a refused attempt does not use up the free one.
    if (guideFree) _guideFreeUpgradeGiven = true;
    return check;
}

Outcome ManagerDataMgr::CanSpeedUp(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    if (!item->IsInCd()) return Outcome::NotNow("no cool-down is running");
    // Every currency of the price is checked before anything is taken; the success names the first.
    Outcome paid = Outcome::Success();
    // The map is ordered by currency id and holds each currency once, so the balances can be
    // checked one by one and the first named is the one with the lowest id.
    for (const auto& [currencyId, amount] : item->SpeedUpCostDict) {
        if (currencyId == static_cast<int>(EnumCurrency::Default) || amount <= 0) continue;
        if (!IsWalletCurrency(currencyId)) return Outcome::NotNow("the skip price names no wallet currency");
        const Outcome covered = CheckPrice(static_cast<EnumCurrency>(currencyId), static_cast<float>(amount));
        // One currency that falls short refuses the whole skip, and its shortfall is what the
        // player is told.
        if (!covered.Ok()) return covered;
        if (paid.currency == EnumCurrency::Default) paid = covered;
    }
    return paid;
}

Outcome ManagerDataMgr::SpeedUp(int id) {
    const Outcome check = CanSpeedUp(id);
    if (!check.Ok()) return check;
    ManagerDataItem* item = GetManagerDataItem(id);
    for (const auto& [currencyId, amount] : item->SpeedUpCostDict) {
        // Passes over the same entries as CanSpeedUp, so both loops deal with the same part of the
        // price.
        if (currencyId == static_cast<int>(EnumCurrency::Default) || amount <= 0) continue;
        Outcome refusal;
        facility::TrySpend(static_cast<EnumCurrency>(currencyId), static_cast<float>(amount), refusal);
    }
    item->DoAccelerate();
    // The answer names only the first currency of the price, even when several were due.
    return check;
}

// Looks only at the manager and its cool-down. Showing the advertisement is left to the caller,
// who calls SpeedUpWithAd afterwards.
Outcome ManagerDataMgr::CanSpeedUpWithAd(int id) const {
    const ManagerDataItem* item = GetManagerDataItem(id);
    if (Outcome usable = CheckUsable(item); !usable.Ok()) return usable;
    if (!item->IsInCd()) return Outcome::NotNow("no cool-down is running");
    return Outcome::Success();
}

Outcome ManagerDataMgr::SpeedUpWithAd(int id) {
    if (Outcome check = CanSpeedUpWithAd(id); !check.Ok()) return check;
    GetManagerDataItem(id)->DoAccelerate();
    return Outcome::Success();
}

} // namespace terminus
