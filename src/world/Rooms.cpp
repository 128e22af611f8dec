/*
 * Keeps each building's scene object in step with the economy. A room first registers itself,
 * gathering its child items and subscribing to taps and events, and later runs InitData, which
 * copies the current level and grade from the data managers and passes them on to the items. After
 * that, upgrade events re-read the managers, store the new Level and Grade, and only then regrade
 * items and swap the model, because the update methods work from those stored values. Events that
 * need initialized state are dropped until InitData has run. Sounds, particles, camera moves and
 * popups go through optional WorldHooks functions, so a room still works when none are set.
 */
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "config/ConfigTables.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingCom.h"
#include "world/BuildingUtils.h"
#include "world/ItemPark.h"
#include "world/ItemQueue.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"

namespace terminus {

namespace {
// Indexed by the numeric value of EnumRoomID, so the order and the length must follow the enum.
// RoomName hard-codes 20 as the last valid index and has to change together with this table.
constexpr const char* kRoomNames[] = {"None",   "Parking",    "ShortDistanceBus", "LongDistanceBus", "Rail",        "HighRail",
                                      "Ship",   "OceanLiner", "Helicopter",       "Balloon",         "RegionalJet", "Plane",
                                      "Rocket", "Security",   "SuperMarket",      "Coffee",          "Hamburger",   "Candy",
                                      "Milk",   "IceCream",   "TransportStation"};

// A building without a data item reads as level 0, so callers can treat "no data" and "not built"
// alike with a single > 0 test.
int TransportLevel(EnumRoomID room) {
    auto* d = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(static_cast<int>(room));
    return d ? d->Level : 0;
}
ShopDataItem* Shop(EnumRoomID room) { return SupermarketDataMgr::instance().GetShopDataItem(static_cast<int>(room)); }

// The object's tap detector (added when it has none), with `onTap` subscribed for `owner`.
Selectable& TakeTaps(SceneObject& object, const void* owner, std::function<void()> onTap) {
    // An existing detector is reused, so other subscribers on the same object keep their handlers.
    // The owner pointer is the key under which the handler is later removed; an owner that goes
    // away without calling Remove would leave a callback to a dead object.
    Selectable* sel = object.GetComponent<Selectable>();
    if (!sel) sel = &object.AddComponent<Selectable>();
    sel->OnSelectUp.Add(owner, [onTap = std::move(onTap)](const Finger&) { onTap(); });
    return *sel;
}
} // namespace

// ---------------------------------------------------------------- RoomBase

std::string RoomBase::RoomName() const {
    // Ids outside 0 to 20 fall back to their number, so log messages can be built even for an id
    // the table does not know.
    int i = static_cast<int>(id);
    return i >= 0 && i <= 20 ? kRoomNames[i] : std::to_string(i);
}

TransportBuildingDataItem* RoomBase::GetTransportBuildingDataItem() const {
    if (!BuildingUtils::IsTransportBuilding(id)) return nullptr;
    return TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(static_cast<int>(id));
}

// The flag is set before any work, so a repeated or nested call returns at once and never
// subscribes twice. Items are registered before they are stored, and the room is fully collected
// before OnRegistered lets the derived class add its own references and handlers.
void RoomBase::EnsureRegistered() {
    if (_registered) return;
    _registered = true;
    unlockedShowObjs.Resolve(Object(), "unlockedShowObjs");
    _items.clear();
    // Only direct children are searched, not deeper descendants. The position in _items is the
    // index GetItem uses, and security machine ids and parking bay numbers are passed to it
    // directly, so reordering children in the scene changes which machine or bay gets graded. A
    // child with two item components takes two indices.
    for (SceneObject* child : Object().Children())
        for (ItemBase* item : child->GetComponents<ItemBase>()) {
            item->EnsureRegistered();
            _items.emplace_back(item);
        }
    BuildingUtils::AddRoom(*this);
    if (BuildingUtils::IsTransportBuilding(id)) BuildingUtils::AddToTransportationRooms(*this);
    _selectable.Reset(&TakeTaps(Object(), this, [this] { OnSelectUp(); }));

    auto& pool = MyGameEntry::Event();
    // Upgrade events that arrive before InitData are ignored without loss, since InitData reads
    // the current values from the managers anyway. Handling them early would touch items that have
    // not been given their room yet.
    pool.Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        if (static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId() == static_cast<int>(id) && _initialized) OnUpgradeRoom();
    });
    pool.Subscribe(Event::TransportItemUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        auto& ev = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
        if (ev.RoomId() == static_cast<int>(id) && _initialized) OnUpgradeItem(ev.TransportItem());
    });
    // The countdown is not held back by _initialized, unlike the other handlers; the next tick
    // brings the scaffold up again if InitData hides it in between.
    pool.Subscribe(Event::BuildingLeftTimeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        auto& ev = static_cast<const Event::BuildingLeftTimeEventArgs&>(e);
        OnBuildingLeftTime(ev.RoomId(), ev.ItemId(), ev.LeftTime());
    });
    EventManager::Get().OnBuildingUnlock.AddEventHandler(this, [this](EnumRoomID r) {
        if (_initialized) OnBuildingUnlock(r);
    });
    OnRegistered();
}

void RoomBase::OnEnable() {
    if (Object().Layer() != kBuildingsLayer) Object().SetLayer(kBuildingsLayer);
}

void RoomBase::Start() {
    if (!_initialized) InitData();
}

// The unsubscribe by owner also covers the event pool handlers that derived classes added with the
// same pointer, so OnUnregister only has to deal with what they put on EventManager.
void RoomBase::OnDestroy() {
    // Handlers hold this room: remove them with it, so a destroyed room is never called back.
    MyGameEntry::Event().UnsubscribeAll(this);
    EventManager::Get().OnBuildingUnlock.RemoveEventHandler(this);
    if (Selectable* sel = _selectable.Get()) sel->OnSelectUp.Remove(this);
    OnUnregister();
    // A room destroyed in the middle of a countdown gets no final zero tick, so the looping sound
    // and the time label are released here. The two flags record what is held, and nothing is
    // released that was not started.
    if (_hammerHeld) {
        if (auto& f = WorldHooks::Get().HoldLoopSound) f(this, "BuildingHammer", Vec3::Zero(), false);
        _hammerHeld = false;
    }
    if (_hudShown) {
        if (auto& f = WorldHooks::Get().ShowBuildLeftTime) f(this, nullptr, 0);
        _hudShown = false;
    }
}

// Covers both an index out of range and an item that has since been destroyed, whose handle
// resolves to null. Every miss logs an error, so this is not a quiet way to probe whether an index
// exists.
ItemBase* RoomBase::GetItem(int idx) const {
    ItemBase* item = idx >= 0 && idx < static_cast<int>(_items.size()) ? _items[static_cast<size_t>(idx)].Get() : nullptr;
    if (!item) log::Error(fmt::format("没有找到该物品 : {0}", idx));
    return item;
}

// The type comparison is exact: classes derived from ItemQueue do not match. The result is the
// first built ticket office queue in child order, or null when none is built.
ItemQueue* RoomBase::GetTicketOfficeQueue() const {
    for (auto& h : _items) {
        ItemBase* item = h.Get();
        if (!item || typeid(*item) != typeid(ItemQueue)) continue;
        auto* q = static_cast<ItemQueue*>(item);
        if (q->IsBuilt() && q->isTicketOffice) return q;
    }
    return nullptr;
}

// The first match in child order wins, so earlier children fill up before later ones. The output
// is cleared first and stays null whenever the result is false.
bool RoomBase::GetIdleItemInOrder(ItemUser* agent, EnumItemID targetId, ItemBase*& item) const {
    item = nullptr;
    for (auto& h : _items) {
        ItemBase* it = h.Get();
        if (it && it->ID() == targetId && it->IsBuilt() && it->IsCanUse(agent)) {
            item = it;
            return true;
        }
    }
    return false;
}

// Sorts the built items of the wanted kind into three sets and picks at random from the first that
// is not empty: items nobody is heading for, then items this agent can use, then queues with space
// left. An item may sit in several sets. For example, with three items all wished for and two of
// them usable, the choice is between those two; null comes back only when all three sets are
// empty.
ItemBase* RoomBase::GetIdleItemInRandom(ItemUser* agent, EnumItemID kind) const {
    std::vector<ItemBase*> unwished, usable, queues;
    for (auto& h : _items) {
        ItemBase* it = h.Get();
        if (!it || it->ID() != kind || !it->IsBuilt()) continue;
        if (!it->IsWishUsed()) unwished.push_back(it);
        if (it->IsCanUse(agent)) usable.push_back(it);
        if (typeid(*it) == typeid(ItemQueue) && !static_cast<ItemQueue*>(it)->IsQueueFull()) queues.push_back(it);
    }
    for (auto* set : {&unwished, &usable, &queues})
        if (!set->empty()) return (*set)[static_cast<size_t>(MyGameEntry::Rand().Range(0, static_cast<int>(set->size())))];
    return nullptr;
}

Vec3 RoomBase::GetCameraFocusPoint() const {
    SceneObject* f = focusPoint.Get();
    return f ? f->Position() : Object().Position();
}

SceneObject* RoomBase::GetCameraFocus() const {
    SceneObject* f = focusPoint.Get();
    return f ? f : &Object();
}

// Level and Grade are settled before the items are initialized, because each item receives this
// room and may read them. Only transport buildings keep the two apart, with Grade taken from
// LevelState; the other kinds use one number for both. Missing shop or parking data gives 0, while
// a kind that matches no branch gets 1.
void RoomBase::InitData() {
    _initialized = true;
    _modelName = tempModelName;
    if (BuildingUtils::IsTransportBuilding(id)) {
        if (auto* d = GetTransportBuildingDataItem()) {
            Level = d->Level;
            Grade = d->LevelState;
        }
    } else if (BuildingUtils::IsSecurityBuilding(id)) {
        Level = Grade = SecurityDataMgr::instance().GetSecurityBuildingLv();
    } else if (BuildingUtils::IsParkingLot(id)) {
        auto* p = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Parking);
        Level = Grade = p ? p->Level() : 0;
    } else if (BuildingUtils::IsSupermarket(id) || BuildingUtils::IsNormalShop(id)) {
        ShopDataItem* s = Shop(id);
        Level = Grade = s ? s->Level() : 0;
    } else {
        Level = Grade = 1;
    }
    for (auto& h : _items)
        if (ItemBase* item = h.Get()) item->InitData(this);
    // The scaffold starts hidden because its active state is what OnBuildingLeftTime uses to tell
    // the first tick of a countdown from later ones.
    if (SceneObject* b = buildingObj.Get()) b->SetActive(false);
}

void RoomBase::LoadRoomModel(int grade) {
    // Each request takes the next number, and a reply is used only if its number is still current.
    // If grade 2 is requested as number 1 and grade 3 as number 2 before the first reply, the
    // reply for grade 2 finds 1 != 2 and is dropped, whatever order the loads finish in. The
    // handle, rather than a raw pointer, lets a reply that outlives the room end quietly.
    unsigned generation = ++_modelGeneration;
    ObjectHandle<RoomBase> self(this);
    BuildingUtils::LoadRoomEnv(id, _modelName, grade,
                               [self, generation](const std::string& name, std::shared_ptr<const SceneTemplate> asset) {
                                   RoomBase* room = self.Get();
                                   if (!room || room->_modelGeneration != generation) return; // a newer request is on its way
                                   room->LoadRoomSuccessCallback(name, std::move(asset));
                               });
}

void RoomBase::LoadRoomSuccessCallback(const std::string&, std::shared_ptr<const SceneTemplate> asset) {
    // The check comes before the old model is destroyed, so a failed load leaves the current model
    // standing instead of an empty site.
    if (!asset) return;
    if (SceneObject* old = replaceObj.Get()) old->Destroy();
    SceneObject* parent = placePoint.Get() ? placePoint.Get() : &Object();
    SceneObject& made = Object().World().Instantiate(*asset, parent);
    replaceObj.Reset(&made);
    // The navigation mesh is refreshed only when the new model carries a cutter.
    if (made.GetComponentInChildren<NavMeshCutTool>(true)) BuildingUtils::ForceUpdateMeshCut();
}

// The build mark shows only while the building is at grade 0 and no build countdown is running; an
// id without shop data counts as having no time left. The unlocked objects are the opposite case
// and appear from grade 1 on.
void RoomBase::OnUpdateUnlockedShowObjs() {
    if (SceneObject* mark = buildMarkObj.Get()) {
        ShopDataItem* s = Shop(id);
        int left = s ? s->LeftBuildTime() : 0;
        mark->SetActive(Grade == 0 && left <= 0);
    }
    for (SceneObject* o : unlockedShowObjs.Items()) o->SetActive(Grade > 0);
}

void RoomBase::OnSelectUp() {
    auto& hooks = WorldHooks::Get();
    // The repair and manager guides lead the player's taps themselves.
    if (hooks.IsGuideRunning && hooks.IsGuideRunning() && hooks.RunningGuide) {
        const GuideId guide = hooks.RunningGuide();
        if (guide == GuideId::Repair || guide == GuideId::Manager) return;
    }
    OpenBuildingPopup();
}

// Chooses the form by the kind and state of the building. A transport building with a level opens
// its own popup, one still under construction opens the administration view, and one that is
// neither built nor building ignores the tap. Security and parking open their forms regardless of
// level.
void RoomBase::OpenBuildingPopup() {
    auto& open = WorldHooks::Get().OpenForm;
    if (!open) return;
    int rid = static_cast<int>(id);
    if (BuildingUtils::IsTransportBuilding(id)) {
        auto* d = GetTransportBuildingDataItem();
        if (!d) return;
        if (d->Level > 0) open("UIPopup_TransportBuilding", rid);
        else if (d->LeftBuildTime > 0) open("UIView_Administration", rid);
        return;
    }
    if (id == EnumRoomID::Security) return open("UIPopup_Security", 0);
    if (id == EnumRoomID::Parking) return open("UIPopup_ParkingLotUpgrade", 0);
    if (BuildingUtils::IsSupermarket(id) || BuildingUtils::IsNormalShop(id)) {
        ShopDataItem* s = Shop(id);
        if (s && s->BuildingStatus() == SecurityItemStatus::Unlocked) return open("UIPopup_ShopUpgrade", rid);
        // A shop that is not unlocked offers the build form only when its condition holds: some
        // shops can be built from the start, others need one particular transport building to be
        // above level 0. A shop id missing from this switch can never be built by tapping, so a
        // new shop needs a case here.
        auto& tools = DataTools::instance();
        bool canBuild = false;
        switch (id) {
        case EnumRoomID::Candy:
        case EnumRoomID::SuperMarket: canBuild = true; break;
        case EnumRoomID::Milk: canBuild = tools.GetTransportBuildingLevel(static_cast<int>(EnumRoomID::LongDistanceBus)) > 0; break;
        case EnumRoomID::Coffee: canBuild = tools.GetTransportBuildingLevel(static_cast<int>(EnumRoomID::Ship)) > 0; break;
        case EnumRoomID::Hamburger: canBuild = tools.GetTransportBuildingLevel(static_cast<int>(EnumRoomID::Helicopter)) > 0; break;
        case EnumRoomID::IceCream: canBuild = tools.GetTransportBuildingLevel(static_cast<int>(EnumRoomID::Balloon)) > 0; break;
        default: break;
        }
        if (canBuild) open("UIPopup_ShopBuild", rid);
    }
}

// Driven by repeated ticks, with the scaffold's active state as memory. For ticks of 30, 29 and 0,
// the first shows the scaffold and starts sound and label, the second only refreshes the label,
// and the last hides everything. A zero tick with the scaffold already hidden does nothing.
void RoomBase::OnBuildingLeftTime(int roomId, int itemId, int leftTime) {
    SceneObject* scaffold = buildingObj.Get();
    if (roomId != static_cast<int>(id) || !scaffold) return;
    // Only Security has a countdown for each machine, with itemId naming the machine; elsewhere a
    // non-zero itemId belongs to an item inside the room and must not raise the building's
    // scaffold.
    if (id != EnumRoomID::Security && itemId != 0) return;
    auto& hooks = WorldHooks::Get();
    bool shown = scaffold->ActiveSelf();
    if (leftTime > 0 && !shown) {
        scaffold->SetActive(true);
        if (auto* com = BuildingCom::HasInstance() ? BuildingCom::GetInstance() : nullptr) com->ShowBuildingAni(id);
        // The scaffold can be hidden by InitData while a countdown is already running. The flag
        // keeps the following tick, which shows it again, from starting the loop a second time.
        if (!_hammerHeld) {
            _hammerHeld = true;
            if (hooks.HoldLoopSound) hooks.HoldLoopSound(this, "BuildingHammer", scaffold->Position(), true);
        }
        if (id == EnumRoomID::Security) {
            // The scaffold goes to the machine being built; a missing item is a content error.
            ItemBase* machine = GetItem(itemId);
            if (machine) scaffold->SetPosition(machine->Object().Position());
            else LogContentError(fmt::format("Security scaffold: no item {0} in room {1}.", itemId, RoomName()));
        }
        // The build mark invites construction, so it goes away as soon as construction runs.
        // OnUpdateUnlockedShowObjs decides about it again later.
        if (SceneObject* mark = buildMarkObj.Get()) mark->SetActive(false);
        _hudShown = true;
        if (hooks.ShowBuildLeftTime) hooks.ShowBuildLeftTime(this, scaffold->FindChild("SHADOW"), leftTime);
    } else if (leftTime > 0 && shown) {
        if (hooks.ShowBuildLeftTime) hooks.ShowBuildLeftTime(this, scaffold->FindChild("SHADOW"), leftTime);
    } else if (leftTime <= 0 && shown) {
        scaffold->SetActive(false);
        if (_hammerHeld && hooks.HoldLoopSound) hooks.HoldLoopSound(this, "BuildingHammer", scaffold->Position(), false);
        _hammerHeld = false;
        if (_hudShown && hooks.ShowBuildLeftTime) hooks.ShowBuildLeftTime(this, nullptr, 0);
        _hudShown = false;
    }
}

void RoomBase::OnUpgradeRoom() { log::Info(fmt::format("房间{0}被升级", RoomName())); }

void RoomBase::OnUpgradeItem(int itemId) { log::Info(fmt::format("房间{0}里面物品{1}被升级", RoomName(), itemId)); }

// ---------------------------------------------------------------- RoomMultiTransport

void RoomMultiTransport::OnRegistered() {
    platformQueues.Resolve(Object(), "platformQueues");
    transportationItems.Resolve(Object(), "transportationItems");
    auto& pool = MyGameEntry::Event();
    pool.Subscribe(Event::ManagerAddEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        auto& ev = static_cast<const Event::ManagerAddEventArgs&>(e);
        if (!IsInitialized() || ev.RoomID() != static_cast<int>(id)) return;
        // A ticket price bonus changes what platforms pay and is also passed to the vehicles,
        // whereas a shorter travel time concerns the vehicles alone. Other manager effects are
        // ignored here.
        if (ev.EffectType() == static_cast<int>(EnumEffectType::AddTicketPrice)) {
            SetPlatformRewards();
            UpdateVehiclesData();
        } else if (ev.EffectType() == static_cast<int>(EnumEffectType::ReduceTravelTime)) {
            UpdateVehiclesData();
        }
    });
    // This event is not matched against a room id: each initialized transport room re-reads its
    // own price, which already includes the bonuses.
    pool.Subscribe(Event::DoubleIncomeEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        if (IsInitialized()) SetPlatformRewards();
    });
    pool.Subscribe(Event::QueueTimeAddEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        if (!IsInitialized()) return;
        auto* d = GetTransportBuildingDataItem();
        if (ItemQueue* q = ticketQueue.Get(); q && d) q->SetUseDuration(d->GetQueueTimeWithAdd());
    });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        if (IsInitialized()) OnUpdateTexts();
    });
}

void RoomMultiTransport::OnUnregister() { EventManager::Get().OnChangeLanguage.RemoveEventHandler(this); }

void RoomMultiTransport::SetPlatformRewards() {
    auto* d = GetTransportBuildingDataItem();
    if (!d) return;
    for (ItemQueue* q : platformQueues.Items()) q->SetUseReward(d->GetTicketPriceWithAdd());
}

void RoomMultiTransport::UpdateVehiclesData() {
    // The list holds plain items, so the cast finds those that also implement the vehicle
    // interface; the rest, and null entries, are skipped.
    for (ItemNormal* v : transportationItems.Items())
        if (auto* pv = dynamic_cast<IPlatformVehicle*>(v)) pv->OnUpdateItemsData();
}

// The base call must come first, because the updates after it use the Grade it stores. Passing
// false grades the platforms of a loaded game without camera moves or completion effects.
void RoomMultiTransport::InitData() {
    RoomBase::InitData();
    OnUpdateAllItems(false);
    OnUpdateUnlockedShowObjs();
    OnUpdateTexts();
}

bool RoomMultiTransport::IsExistEmptyPlatform() const {
    for (size_t i = 0; i < platformQueues.Size(); ++i)
        if (ItemQueue* q = platformQueues.At(i); q && q->IsBuilt() && q->GetLeftEmptyQueueCount() > 0) return true;
    return false;
}

// Platforms open in list order and are either 0 or 1, while the ticket queue and the vehicles
// follow the room's Grade. With 3 unlocked platforms out of 5, indices 0 to 2 get grade 1 and
// indices 3 and 4 get grade 0. Without building data the count is 0 and all platforms close.
void RoomMultiTransport::OnUpdateAllItems(bool isNewGrade) {
    auto* d = GetTransportBuildingDataItem();
    int open = d ? d->UnlockedPlatformCount : 0;
    if (ItemQueue* q = ticketQueue.Get()) q->SetGrade(Grade, false);
    auto platforms = platformQueues.Items();
    for (size_t i = 0; i < platforms.size(); ++i) {
        ItemQueue* p = platforms[i];
        bool isOpen = static_cast<int>(i) < open;
        // A platform counts as newly opened only while its own grade is still 0, so this test has
        // to run before SetGrade below. On later upgrades the same platform already has grade 1
        // and is not celebrated again.
        if (isOpen && isNewGrade && p->Grade() == 0) {
            Vec3 at = p->Object().Position();
            Vec3 roomAt = Object().Position();
            // The positions are captured by value because the camera hook takes the effect as a
            // callback and may run it later; it then depends on neither the room nor the platform
            // still existing.
            auto effect = [at, roomAt] {
                auto& h = WorldHooks::Get();
                if (h.PlaySiteParticle) h.PlaySiteParticle("BuildComplete", at, 0.2f);
                if (h.PlaySound) h.PlaySound("BuildComplete", roomAt);
            };
            auto& hooks = WorldHooks::Get();
            if (hooks.CameraFocus) hooks.CameraFocus(at, effect);
            else effect();
        }
        p->SetGrade(isOpen ? 1 : 0, isNewGrade);
    }
    for (ItemNormal* v : transportationItems.Items()) v->SetGrade(Grade, isNewGrade);
}

void RoomMultiTransport::OnUpdateTexts() {
    SceneObject* label = buildingName.Get();
    auto& set = WorldHooks::Get().SetLabelText;
    if (label && set) set(*label, TransportBuildingConfig::GetTransportBuildingName(static_cast<int>(id)));
}

// Compares the economy's LevelState with the stored Grade to tell a grade change from a mere level
// gain. Both fields are written before OnUpdateAllItems, which reads Grade. A level gain within
// the same grade can still open a platform, but passes false and so plays no effect.
void RoomMultiTransport::OnUpgradeRoom() {
    RoomBase::OnUpgradeRoom();
    auto* d = GetTransportBuildingDataItem();
    if (!d) return;
    if (d->LevelState != Grade) {
        Grade = d->LevelState;
        Level = d->Level;
        OnUpdateAllItems(true);
        OnUpdateUnlockedShowObjs();
    } else {
        Level = d->Level;
        OnUpdateAllItems(false);
    }
}

// Seats and travel time concern the vehicles; any other item id is treated as an upgrade of the
// ticket queue, so a new vehicle-related item must be added to this condition.
void RoomMultiTransport::OnUpgradeItem(int itemId) {
    RoomBase::OnUpgradeItem(itemId);
    if (itemId == static_cast<int>(EnumTransportItem::Seat) || itemId == static_cast<int>(EnumTransportItem::TravelTime)) {
        UpdateVehiclesData();
    } else if (ItemQueue* q = ticketQueue.Get()) {
        q->PlayUpgradeEffect();
        q->OnUpdateMaxQueueLength();
    }
}

// ---------------------------------------------------------------- RoomLvOneByOne

void RoomLvOneByOne::OnRegistered() {
    canUpgradeItems.Resolve(Object(), "canUpgradeItems");
    EventManager::Get().OnUpdateUnclaimedIncome.AddEventHandler(this, [this](EnumRoomID r) {
        if (IsInitialized()) OnUpdateUnclaimedIncome(r);
    });
    MyGameEntry::Event().Subscribe(Event::DoubleIncomeEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        if (!IsInitialized()) return;
        if (id == EnumRoomID::Security) {
            // The machine's id serves as its item index. Locked machines are passed over, and they
            // get the current reward from GradeSecurityItem once they are graded.
            for (SecurityDataItem* m : SecurityDataMgr::instance().GetShowedItems())
                if (m->ItemStatus() == SecurityItemStatus::Unlocked)
                    if (ItemBase* item = GetItem(m->Id())) item->SetUseReward(SecurityDataMgr::instance().GetAverageTicketPrice());
        } else if (id == EnumRoomID::SuperMarket) {
            ShopDataItem* s = Shop(id);
            if (ItemBase* c = checkerItem.Get(); c && s) c->SetUseReward(s->GetRandomGoodsPrice());
        }
    });
}

void RoomLvOneByOne::OnUnregister() { EventManager::Get().OnUpdateUnclaimedIncome.RemoveEventHandler(this); }

// Grade 1 keeps the model the scene already has, grade 0 hides it, and higher grades request a
// replacement. The remaining updates do not wait for that load: the model-dependent part is
// repeated in LoadRoomSuccessCallback when the new model arrives.
void RoomLvOneByOne::InitData() {
    RoomBase::InitData();
    if (isNeedReplace) {
        if (Grade != 1 && Grade != 0) LoadRoomModel(Grade);
        else if (Grade == 0)
            if (SceneObject* r = replaceObj.Get()) r->SetActive(false);
        OnUpdateRoomModel();
    }
    if (SceneObject* mark = incomeMark.Get())
        if (auto* im = mark->GetComponent<IncomeMark>()) im->Init(id);
    OnUpdateUnlockedShowObjs();
    OnUpdateAllItems();
    OnUpdateUnclaimedIncome(id);
}

// Security installs its model itself because the fresh instance knows nothing of the long-distance
// bus; its seats have to be set again from that building's level, or a reload would lose them.
void RoomLvOneByOne::LoadRoomSuccessCallback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset) {
    if (!asset) return;
    if (id != EnumRoomID::Security) return RoomBase::LoadRoomSuccessCallback(assetName, std::move(asset));
    if (SceneObject* old = replaceObj.Get()) old->Destroy();
    SceneObject* parent = placePoint.Get() ? placePoint.Get() : &Object();
    SceneObject& made = Object().World().Instantiate(*asset, parent);
    replaceObj.Reset(&made);
    if (auto* seat = made.GetComponentInChildren<LobbySeat>(true)) seat->ShowLv2Objs(TransportLevel(EnumRoomID::LongDistanceBus) > 0);
}

// Applies the long-distance bus state to the model that is currently installed, and does nothing
// for other rooms or for a model without seats. The collider belongs to the room's own object, so
// it survives model swaps and needs changing only here.
void RoomLvOneByOne::OnUpdateRoomModel() {
    if (id != EnumRoomID::Security) return;
    SceneObject* model = replaceObj.Get();
    auto* seat = model ? model->GetComponentInChildren<LobbySeat>(true) : nullptr;
    if (!seat) return;
    int l = TransportLevel(EnumRoomID::LongDistanceBus);
    seat->ShowLv2Objs(l > 0);
    if (l > 0)
        if (auto* box = Object().GetComponent<BoxCollider>()) {
            box->SetCenter({-1.41f, 1, 4.32f});
            box->SetSize({32.01f, 2, 11.4f});
        }
}

// Brings one machine's item up to its data: grade and check time are its own, while the reward is
// an average shared by the machines. An unknown id is ignored quietly, but data without a matching
// scene item is reported as a content error.
void RoomLvOneByOne::GradeSecurityItem(int machineId) {
    auto& mgr = SecurityDataMgr::instance();
    SecurityDataItem* m = mgr.GetSecurityDataItem(machineId);
    if (!m) return;
    ItemBase* item = GetItem(machineId);
    if (!item) {
        LogContentError(fmt::format("Security machine {0} has no item in room {1}.", machineId, RoomName()));
        return;
    }
    item->SetGrade(m->Grade(), false);
    item->SetUseDuration(m->CheckTime());
    item->SetUseReward(mgr.GetAverageTicketPrice());
}

void RoomLvOneByOne::OnUpdateAllItems() {
    if (id == EnumRoomID::Security) {
        for (SecurityDataItem* m : SecurityDataMgr::instance().GetShowedItems())
            if (m->ItemStatus() == SecurityItemStatus::Unlocked) GradeSecurityItem(m->Id());
    } else if (id == EnumRoomID::Parking) {
        // Bays 0 to Grade - 1 are open. A gap is reported and skipped so that the bays after it
        // are still opened.
        for (int i = 0; i < Grade; ++i) {
            ItemBase* bay = GetItem(i);
            if (!bay) {
                LogContentError(fmt::format("Parking bay {0} is missing.", i));
                continue;
            }
            bay->SetGrade(1, false);
        }
    } else if (id == EnumRoomID::SuperMarket) {
        if (Level > 0) {
            auto shelves = canUpgradeItems.Items();
            // A shelf is added at every second level: levels 1 and 2 give last = 0 and one shelf,
            // level 3 gives last = 1 and two, level 5 gives last = 2 and three. The loop stops at
            // the first missing shelf, since every higher index would be missing too.
            int last = static_cast<int>(std::floor((Level - 1) * 0.5));
            for (int i = 0; i <= last; ++i) {
                if (i >= static_cast<int>(shelves.size())) {
                    LogContentError(fmt::format("Supermarket shelf {0} is missing.", i));
                    break;
                }
                shelves[static_cast<size_t>(i)]->SetGrade(1, false);
            }
        }
        ShopDataItem* s = Shop(id);
        if (ItemBase* c = checkerItem.Get()) {
            c->SetGrade(1, false);
            if (s) {
                c->SetUseDuration(s->CashierTime());
                c->SetUseReward(s->GetRandomGoodsPrice());
            }
        }
    }
}

// Called both by the event, which may name a different room, and by InitData with this room's id.
// Only normal shops show the mark, and it disappears when the unclaimed amount drops to 0.
void RoomLvOneByOne::OnUpdateUnclaimedIncome(EnumRoomID room) {
    if (room != id || !BuildingUtils::IsNormalShop(id)) return;
    SceneObject* mark = incomeMark.Get();
    ShopDataItem* s = Shop(id);
    if (mark && s) mark->SetActive(s->UnclaimedIncome() > 0);
}

// Security is the one room here whose look depends on another building, so it reacts to that
// building's unlock rather than to its own upgrade.
void RoomLvOneByOne::OnBuildingUnlock(EnumRoomID room) {
    if (room == EnumRoomID::LongDistanceBus && id == EnumRoomID::Security) OnUpdateRoomModel();
}

// Parking leaves through the last branch because its level arrives as an item upgrade and is
// handled in OnUpgradeItem. A repeated event with an unchanged grade stops early, which avoids
// reloading the same model.
void RoomLvOneByOne::OnUpgradeRoom() {
    RoomBase::OnUpgradeRoom();
    int grade;
    if (id == EnumRoomID::Security) grade = SecurityDataMgr::instance().GetSecurityBuildingLv();
    else if (BuildingUtils::IsSupermarket(id) || BuildingUtils::IsNormalShop(id)) {
        ShopDataItem* s = Shop(id);
        if (!s) return;
        grade = s->Level();
    } else {
        return;
    }
    if (grade == Grade) return;
    Level = Grade = grade;
    if (isNeedReplace) LoadRoomModel(Grade);
    OnUpdateUnlockedShowObjs();
    OnUpdateAllItems();
}

void RoomLvOneByOne::OnUpgradeItem(int itemId) {
    RoomBase::OnUpgradeItem(itemId);
    if (id == EnumRoomID::Security) {
        SecurityDataItem* m = SecurityDataMgr::instance().GetSecurityDataItem(itemId);
        // A machine still being unlocked is left as it is; it is graded by a later event, once its
        // status has moved on.
        if (m && m->ItemStatus() != SecurityItemStatus::Unlocking) GradeSecurityItem(itemId);
    } else if (id == EnumRoomID::Parking && itemId == static_cast<int>(EnumParkingItem::Parking)) {
        auto* p = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Parking);
        int l = p ? p->Level() : 0;
        // Opens only the bays gained since the stored Level: going from 2 to 4 grades bays 2 and
        // 3. Level must therefore be overwritten after this loop, not before. If the scene has
        // fewer items than the new level, the loop is skipped as a whole.
        if (l > 0 && ItemCount() >= l)
            for (int i = std::max(Level, 0); i < l; ++i)
                if (ItemBase* bay = GetItem(i)) bay->SetGrade(1, false);
        Level = Grade = l;
        if (isNeedReplace && l > 0) {
            // Levels count from 1 and bays from 0, so the newest bay is l - 1; at level 4 the
            // camera goes to bay 3.
            ItemBase* bay = GetItem(l - 1);
            if (!bay) {
                LogContentError(fmt::format("Parking bay {0} is missing; no camera move.", l - 1));
                return;
            }
            Vec3 at = bay->Object().Position();
            ObjectHandle<RoomLvOneByOne> self(this);
            // The model swap waits until the camera hook runs this callback. The handle covers a
            // room destroyed in the meantime, and Grade is read when the callback runs, so a
            // further upgrade during the move loads the newest grade.
            auto then = [self, at] {
                RoomLvOneByOne* room = self.Get();
                if (!room) return;
                room->LoadRoomModel(room->Grade);
                auto& h = WorldHooks::Get();
                if (h.PlaySiteParticle) h.PlaySiteParticle("BuildComplete", at, 0.2f);
                if (h.PlaySound) h.PlaySound("BuildComplete", room->Object().Position());
            };
            auto& hooks = WorldHooks::Get();
            if (hooks.CameraFocus) hooks.CameraFocus(at, then);
            else then();
        }
    } else if (id == EnumRoomID::SuperMarket && itemId == 1000) {
        // The supermarket reacts to this one item id, and only the cashier's working time changes;
        // rewards and shelves are left alone.
        ShopDataItem* s = Shop(id);
        if (ItemBase* c = checkerItem.Get(); c && s) c->SetUseDuration(s->CashierTime());
    }
}

// ---------------------------------------------------------------- RoomLvAll

void RoomLvAll::InitData() {
    RoomBase::InitData();
    _lv = initLv;
    _maxLv = tempMaxLv;
    _grade = initLv;
    if (_grade != 1 && isNeedReplace) LoadRoomModel(_grade);
    for (auto& h : _items)
        if (ItemBase* item = h.Get()) item->SetGrade(_grade, false);
}

// Raises the level by one and gives every item the same grade. With initLv 1 and tempMaxLv 3, two
// calls reach level 3 and a third returns without change. Nothing is written to the economy.
void RoomLvAll::Upgrade() {
    log::Info(fmt::format("{0}被点击升级", RoomName()));
    if (_lv >= _maxLv) return;
    _lv += 1;
    if (_lv == _grade) return;
    _grade = _lv;
    if (isNeedReplace) LoadRoomModel(_grade);
    for (auto& h : _items)
        if (ItemBase* item = h.Get()) item->SetGrade(_grade, false);
}

// ---------------------------------------------------------------- Reception

void Reception::Init() {
    _selectable.Reset(&TakeTaps(Object(), this, [this] { OnSelectUp(); }));
}

// The tap handler captures this object, so it is removed before the base class finishes the
// teardown.
void Reception::OnDestroy() {
    if (Selectable* sel = _selectable.Get()) sel->OnSelectUp.Remove(this);
    MonoSingletonAuto<Reception>::OnDestroy();
}

void Reception::OnSelectUp() {
    if (auto& open = WorldHooks::Get().OpenForm) open("UIView_Administration", 0);
}

void Reception::SetTipState(bool isShow) {
    if (SceneObject* t = tip.Get()) t->SetActive(isShow);
}

} // namespace terminus
