/*
 * Keeps a room's manager character in step with the manager assigned to that room. OnInit reads
 * the room and its patrol points, then RefreshState pulls the assignment and sets effect, movement
 * and model; later manager update events run RefreshState again. OnUpdate only advances the
 * patrol, and a tap either activates the manager or opens the assignment view. The manager is held
 * by id and looked up at each use, so no item pointer outlives a data reload.
 */
#include "agents/EntityManager.h"

#include <fmt/format.h>

#include "agents/AgentHooks.h"
#include "agents/EntityUtils.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/ManagerDataItem.h"
#include "economy/ManagerDataMgr.h"
#include "platform/anim/Animator.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingCom.h"
#include "world/PublicPoints.h"

namespace terminus {

namespace {
// Readable room name for the log. The table is indexed by enum value, so its order must follow
// EnumRoomID: 12 gives "Rocket", while a value outside 0 to 20, such as 21, is printed as the
// number.
std::string RoomIdName(EnumRoomID id) {
    static constexpr const char* kNames[] = {"None",   "Parking",    "ShortDistanceBus", "LongDistanceBus", "Rail",        "HighRail",
                                             "Ship",   "OceanLiner", "Helicopter",       "Balloon",         "RegionalJet", "Plane",
                                             "Rocket", "Security",   "SuperMarket",      "Coffee",          "Hamburger",   "Candy",
                                             "Milk",   "IceCream",   "TransportStation"};
    int i = static_cast<int>(id);
    return i >= 0 && i <= 20 ? kNames[i] : std::to_string(i);
}
} // namespace

std::string EntityManager::ModelName(int modelId) {
    return modelId == kEmptyPost ? std::string("KY_NPC_JL_0") : fmt::format("KY_NPC_JL_{0}", modelId);
}

ManagerDataItem* EntityManager::GetManagerDataItem() const {
    if (_managerId == kEmptyPost || !ManagerDataMgr::instanceExists()) return nullptr;
    return ManagerDataMgr::instance().GetManagerDataItem(_managerId);
}

bool EntityManager::IsWorking() const {
    const ManagerDataItem* item = GetManagerDataItem();
    return item && item->State == EnumManagerState::Working;
}

void EntityManager::OnInit(const std::any& userData) {
    EntityRole::OnInit(userData);
    // The tap wiring is done once per object; a second handler would make one tap act twice.
    if (!_selectable) {
        Selectable* sel = Object().GetComponent<Selectable>();
        if (!sel) sel = &Object().AddComponent<Selectable>();
        _selectable.Reset(sel);
        sel->OnSelectUp.Add(this, [this](const Finger&) { OnSelectUp(); });
        // The tap area: a person-sized box on the characters' tap layer, whatever model is worn.
        if (!Object().GetComponent<BoxCollider>()) {
            auto& box = Object().AddComponent<BoxCollider>();
            box.SetCenter(kTapAreaCenter);
            box.SetSize(kTapAreaSize);
        }
        Object().SetLayer(kRolesLayer);
    }
    // kNoModel (-2) differs from every id RefreshState can compare it with, kEmptyPost (-1)
    // included, so the first refresh loads a model even for an empty post.
    _modelId = kNoModel;
    // The user data must hold exactly an EnumRoomID; any other type, even an int, gives a null
    // pointer and the room None.
    const EnumRoomID* room = std::any_cast<EnumRoomID>(&userData);
    _roomId = room ? *room : EnumRoomID::None;
    Object().SetName(fmt::format("RoleManager_{0}", static_cast<int>(_roomId)));
    _curPathIdx = 0;
    _movePath.clear();
    if (PublicPoints* points = PublicPoints::Instance())
        if (const auto* list = points->GetManagerPoints(_roomId))
            for (SceneObject* p : *list) _movePath.emplace_back(p);
    if (!_movePath.empty()) {
        PlaceAt(PatrolPoint(0));
        MoveTo(PatrolPoint(0));
    }
    EntityUtils::AddToDic(_roomId, *this);
    // Must follow the filling of _movePath, since an empty post is placed on its first point.
    RefreshState();
    if (!_subscribed) {
        _subscribed = true;
        MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this,
                                       [this](void*, const GameEventArgs&) { RefreshState(); });
    }
}

void EntityManager::OnDestroy() {
    // The subscription is keyed by this object, so it has to go before the object does. At
    // shutdown the context may already be gone, and then there is no event service to reach.
    if (_subscribed && Context::TryCurrent()) MyGameEntry::Event().UnsubscribeAll(this);
}

void EntityManager::OnRecycle() {
    if (_hudCreated)
        if (auto& free = AgentHooks::Get().FreeManagerStateHud) free(*this);
    _hudCreated = false;
}

Vec3 EntityManager::PatrolPoint(size_t idx) const {
    SceneObject* p = idx < _movePath.size() ? _movePath[idx].Get() : nullptr;
    // A missing index or a destroyed point yields the manager's own position, so it stays where it
    // is.
    return p ? p->Position() : Object().Position();
}

void EntityManager::ShowEffectChild(bool show) {
    if (SceneObject* model = replaceObj.Get())
        if (SceneObject* effect = model->FindChild("Effect")) effect->SetActive(show);
}

void EntityManager::RefreshState() {
    int id = kEmptyPost;
    if (ManagerDataMgr::instanceExists()) id = ManagerDataMgr::instance().GetAssignedManager(static_cast<int>(_roomId));
    // Set first, because GetManagerDataItem and IsWorking below both look the manager up by this
    // id.
    _managerId = id;
    const ManagerDataItem* item = GetManagerDataItem();
    bool working = IsWorking();
    // IsWorking is true only when the item exists, so the null case never reaches EffectType. The
    // model's effect child shows for any working manager, but the building is told of an effect
    // only for ReduceTravelTime.
    _effectShown = working && item->EffectType == EnumEffectType::ReduceTravelTime;
    ShowEffectChild(working);
    if (BuildingCom::HasInstance()) BuildingCom::GetInstance()->SetManagerEffectState(_roomId, _effectShown);
    SetMove(working);
    // An event that leaves the assignment unchanged ends here: state and movement are refreshed,
    // but the model is not reloaded and the HUD hook is not called.
    if (id == _modelId) return;
    // Back to the post's first patrol point, where the room has one.
    if (id == kEmptyPost && !_movePath.empty()) {
        _curPathIdx = 0;
        PlaceAt(PatrolPoint(0));
    }
    SetRoleModel(id);
    auto& hud = AgentHooks::Get().ManagerStateHud;
    if (hud) hud(*this, id, !_hudCreated);
    _hudCreated = true;
}

void EntityManager::SetRoleModel(int modelId) {
    _roleAnimator.Reset();
    _modelId = modelId;
    auto& load = WorldHooks::Get().LoadModel;
    if (!load) return;
    // Loads may finish late or out of order. If model 5 is requested as generation 1 and model 7
    // as generation 2, the callback for 5 finds the counter at 2 and drops its result. The handle
    // covers a manager destroyed while waiting.
    unsigned generation = ++_modelGeneration;
    ObjectHandle<EntityManager> self(this);
    load("Entities/RoleManagers/" + ModelName(modelId), [self, generation](std::shared_ptr<const SceneTemplate> tmpl) {
        EntityManager* m = self.Get();
        if (!m || !tmpl || generation != m->_modelGeneration) return;
        // The old model goes only when its replacement has arrived, so the character is not
        // invisible during the load.
        if (SceneObject* old = m->replaceObj.Get()) old->Destroy();
        SceneObject& model = SceneWorld::Current().Instantiate(*tmpl, &m->Object());
        model.SetLocalPosition(Vec3::Zero());
        m->replaceObj.Reset(&model);
        // Effect and animation are taken from the state at arrival, since SetMove and
        // ShowEffectChild may have run while no new model was there to receive them.
        m->ShowEffectChild(m->IsWorking());
        if (auto* anim = model.GetComponentInChildren<Animator>(true)) {
            m->_roleAnimator.Reset(anim);
            anim->SetBool(IsMove, m->CanMove());
        }
    });
}

void EntityManager::SetMove(bool isMove) {
    bool was = WalkerCanMove();
    SetWalkerCanMove(isMove);
    if (Animator* anim = _roleAnimator.Get())
        if (anim->GetBool(IsMove) != isMove) anim->SetBool(IsMove, isMove);
    // Turns to the default facing only on the change from moving to stopped, so repeated refreshes
    // leave a standing manager's rotation alone.
    if (!isMove && was) Object().SetRotation(Quat::Identity());
}

void EntityManager::OnUpdate(float) {
    // IsReached is also true when the path search failed, so an unreachable point is passed over
    // instead of stalling the patrol.
    if (!IsWorking() || _movePath.size() <= 1 || !IsReached()) return;
    // Wraps round to close the loop: with three points the index runs 0, 1, 2, 0.
    _curPathIdx = (_curPathIdx + 1) % static_cast<int>(_movePath.size());
    MoveTo(PatrolPoint(static_cast<size_t>(_curPathIdx)));
}

void EntityManager::OnSelectUp() {
    log::DebugLazy([&] { return fmt::format("房间{0}经理被点击", RoomIdName(_roomId)); });
    if (const ManagerDataItem* item = GetManagerDataItem(); item && item->State == EnumManagerState::ReadyToWork) {
        ManagerDataMgr::instance().Activate(item->Id);
        if (auto& play = WorldHooks::Get().PlaySound) play("ManagerStartWork", Object().Position());
        return;
    }
    // The agents' own hook takes precedence; the world hook is tried only when that one is not
    // set.
    if (auto& open = AgentHooks::Get().OpenForm) open("UIView_ManagerAssign", static_cast<int>(_roomId));
    else if (auto& worldOpen = WorldHooks::Get().OpenForm) worldOpen("UIView_ManagerAssign", static_cast<int>(_roomId));
}

} // namespace terminus
