/*
 * Runs one counter and the line of agents in front of it. The standing points are worked out at
 * registration from the corner objects under queueParent; grade and economy updates then set how
 * many of them count as capacity. Agents join with AddQueueRole, stand where GetQueuePos puts
 * them, and may use the counter once IsCanUse finds them at the head with the awaited item or
 * vehicle ready. EndUseItem then boards the passenger and books the fare. Place in line is the
 * order of _queueRoles with dead handles skipped, so it is not stored per agent.
 */
#include "world/ItemQueue.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/FacilityCommon.h"
#include "economy/IncomeLedger.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/log/Log.h"
#include "tasks/TaskUtils.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus {

std::vector<Vec3> ItemQueue::BuildQueuePoints(const std::vector<Vec3>& corners, float interval) {
    std::vector<Vec3> out;
    if (corners.empty()) return out;
    out.push_back(corners.front());
    // Written as a negated test so that NaN is turned away along with zero and negative spacing,
    // before the division below.
    if (!(interval > 0)) return out;
    for (size_t c = 1; c < corners.size(); ++c) {
        const Vec3 p = corners[c - 1], q = corners[c];
        // Rounding down stretches the spacing and does not squeeze it: a segment of length 5 with
        // interval 2 gives n = 2 and points at 2.5 and 5. A segment shorter than the interval
        // gives n = 0 and adds no point, not even its end corner.
        int n = static_cast<int>(std::floor(Vec3::Distance(p, q) / interval));
        for (int k = 1; k <= n; ++k) out.push_back(p + (q - p) * (static_cast<float>(k) / static_cast<float>(n)));
    }
    return out;
}

void ItemQueue::OnRegistered() {
    _queueRoles.reserve(kUsersReserved);
    std::vector<Vec3> corners;
    if (SceneObject* parent = queueParent.Get())
        for (SceneObject* c : parent->Children()) corners.push_back(c->Position());
    // The points are world positions taken at this moment; moving the corner objects later does
    // not move the line.
    _queuePoints = BuildQueuePoints(corners, queueInterval);
    _curQueueTailIdx = 0;
}

void ItemQueue::OnDestroy() {
    if (_hasLabel) {
        if (auto& f = WorldHooks::Get().SetQueueLabel) f(this, Object().Position(), std::string());
        _hasLabel = false;
    }
}

// Counts live agents only, so the result can be smaller than _queueRoles.size() until the next
// join or leave sweeps out the dead handles.
int ItemQueue::QueueRoleCount() const {
    int n = 0;
    for (auto& r : _queueRoles) n += static_cast<bool>(r);
    return n;
}

std::string ItemQueue::LabelText() const { return fmt::format("{0}/{1}", GetQueueCount(), curMaxQueueLength); }

void ItemQueue::RefreshLabel() {
    if (!_hasLabel) return;
    if (auto& f = WorldHooks::Get().SetQueueLabel) f(this, Object().Position(), LabelText());
}

void ItemQueue::SetGrade(int grade, bool isNewGrade) {
    ItemNormal::SetGrade(grade, isNewGrade);
    // Set before the capacity update, because RefreshLabel returns early while this flag is false.
    if (isTicketOffice && grade > 0 && !_hasLabel) _hasLabel = true;
    OnUpdateMaxQueueLength();
    if (SceneObject* m = platformModel.Get()) m->SetActive(grade > 0);
}

void ItemQueue::SetMaxQueueLength(int maxLength) {
    // Capacity cannot exceed the standing points: a value of 12 with 8 points gives 8.
    curMaxQueueLength = std::min(maxLength, static_cast<int>(_queuePoints.size()));
    RefreshLabel();
}

void ItemQueue::OnUpdateMaxQueueLength() {
    EnumRoomID room = RoomID();
    TransportBuildingDataItem* data = BuildingUtils::IsTransportBuilding(room)
        ? TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(static_cast<int>(room))
        : nullptr;
    // Two kinds of counter. With a changeable length, capacity and use time come from the room's
    // economy data, and without that data the old values stay. Otherwise every standing point
    // counts and the data only sets the ticket price.
    if (isCanChangeMaxLength) {
        if (!data) return;
        size_t q = static_cast<size_t>(EnumTransportItem::Queue);
        float value = q < data->ItemResultNums.size() ? data->ItemResultNums[q] : 0;
        SetMaxQueueLength(static_cast<int>(value));
        useDuration = data->GetQueueTimeWithAdd();
    } else {
        SetMaxQueueLength(static_cast<int>(_queuePoints.size()));
        if (data) useReward = data->GetTicketPriceWithAdd();
    }
}

int ItemQueue::GetQueueCount() const { return QueueRoleCount() + (IsUsed() ? 1 : 0); }

// The agent at the counter takes one place of the capacity: with 5 places and the counter in use,
// the line is full at 4.
bool ItemQueue::IsQueueFull() const { return QueueRoleCount() >= curMaxQueueLength - (IsUsed() ? 1 : 0); }

int ItemQueue::GetLeftEmptyQueueCount() const { return std::max(curMaxQueueLength - GetWishRoleCount(), 0); }

// An agent already on the wish list keeps its claim even when the list has reached capacity.
bool ItemQueue::IsCanQueue(ItemUser* obj) const {
    if (IsWishListed(obj)) return true;
    return GetWishRoleCount() < curMaxQueueLength;
}

Vec3 ItemQueue::GetLastQueuePoint() const {
    if (_queuePoints.empty()) return Object().Position();
    // The tail index equals the number in line, so it names the next free point: with 3 agents on
    // points 0 to 2 it is 3.
    if (_curQueueTailIdx < curMaxQueueLength && _curQueueTailIdx < static_cast<int>(_queuePoints.size()))
        return _queuePoints[static_cast<size_t>(_curQueueTailIdx)];
    return _queuePoints.back();
}

Vec3 ItemQueue::AddQueueRole(ItemUser* role) {
    if (!role) return Vec3::Zero();
    // Dead handles go first, so that the size taken below as the tail index counts live agents
    // only.
    std::erase_if(_queueRoles, [](const UserRef& r) { return !r; });
    if (IsInQueue(role)) {
        log::Error("角色已经加入到排队队列");
        return Vec3::Zero();
    }
    if (_queueRoles.capacity() < kUsersReserved) _queueRoles.reserve(kUsersReserved); // grown once, not step by step
    _queueRoles.emplace_back(role);
    _curQueueTailIdx = static_cast<int>(_queueRoles.size());
    RefreshLabel();
    return GetQueuePos(role);
}

void ItemQueue::RemoveQueueRole(ItemUser* role) {
    bool found = false;
    for (auto it = _queueRoles.begin(); it != _queueRoles.end(); ++it)
        if (it->Is(role)) {
            _queueRoles.erase(it);
            found = true;
            break;
        }
    // Agents behind the removed one move up without further work, since GetQueuePos derives their
    // place from the list order.
    std::erase_if(_queueRoles, [](const UserRef& r) { return !r; });
    _curQueueTailIdx = static_cast<int>(_queueRoles.size());
    if (!found) log::Error("移除排队角色错误");
    RefreshLabel();
}

bool ItemQueue::IsInQueue(ItemUser* role) const {
    for (auto& r : _queueRoles)
        if (r.Is(role)) return true;
    return false;
}

bool ItemQueue::IsFirstQueue(ItemUser* role) const {
    for (auto& r : _queueRoles)
        if (r) return r.Is(role);
    return false;
}

Vec3 ItemQueue::GetQueuePos(ItemUser* role) const {
    size_t idx = 0;
    for (auto& r : _queueRoles) {
        if (!r) continue;
        if (r.Is(role)) {
            if (_queuePoints.empty()) return Object().Position();
            // Agents beyond the last point share it: index 9 with 8 points gives point 7.
            return _queuePoints[std::min(idx, _queuePoints.size() - 1)];
        }
        ++idx;
    }
    return Vec3::Zero();
}

void ItemQueue::RegisterTransportation(ItemBase* vehicle) {
    if (waitForUse != WaitForUse::Transportation) {
        log::Warning("类型不是等待交通工具，却要注册交通工具");
        return;
    }
    // The newest registration replaces the one before. Vehicles repeat this call from their
    // update.
    _itemTransportation.Reset(vehicle);
}

bool ItemQueue::IsCanUse(ItemUser* entity) {
    // Only the first live agent in line may go on, and only if the base item agrees; waitForUse
    // then adds its own condition.
    if (QueueRoleCount() == 0 || !IsFirstQueue(entity) || !ItemBase::IsCanUse(entity)) return false;
    switch (waitForUse) {
    case WaitForUse::Transportation: {
        auto* v = dynamic_cast<IPlatformVehicle*>(_itemTransportation.Get());
        return v && v->IsCanOnPassenger();
    }
    case WaitForUse::None: return true;
    case WaitForUse::Item: {
        // Walks the registry in place (no list is made: this runs for every waiting passenger).
        auto& dict = BuildingUtils::Registry().ItemDict;
        auto it = dict.find(waitForItemID);
        if (it == dict.end()) return false;
        for (size_t i = 0; i < it->second.size(); ++i) {
            ItemBase* other = it->second[i].Get();
            if (!other || other->RoomID() != RoomID() || !other->IsBuilt()) continue;
            // One suitable item in the same room is enough. For another queue a free place in its
            // line will do; other items must be usable by this agent right now.
            if (auto* q = dynamic_cast<ItemQueue*>(other)) {
                if (q->IsCanQueue(entity)) return true;
            } else if (other->IsCanUse(entity)) {
                return true;
            }
        }
        return false;
    }
    }
    return false;
}

void ItemQueue::EndUseItem(ItemUser* role) {
    // Read before the base call ends the use, since afterwards the role may no longer be the
    // recorded user.
    bool wasUser = role && _usedEntityObj.Is(role);
    ItemBase::EndUseItem(role);
    if (wasUser) {
        // One completed cashier use is one supermarket passenger.
        if (id == EnumItemID::Cashier) TaskUtils::UpdateTask(EnumTask::SupermarketPassengers, 1, -1);
        auto* v = dynamic_cast<IPlatformVehicle*>(_itemTransportation.Get());
        if (v && waitForUse == WaitForUse::Transportation) {
            v->AddPassenger();
            // Taken once, so that the wallet, the ledger, the agent's total and the number on
            // screen come from the same amount. Only the displayed number is rounded.
            float r = GetUseReward();
            facility::Wallet().AddCurrency(EnumCurrency::Coin, r);
            IncomeLedger::Get().Add(IncomeSource::Tickets, r);
            role->AddPaid(r);
            Vec3 at = ItemBase::GetUsedPoint();
            auto& hooks = WorldHooks::Get();
            if (hooks.ShowAddNum)
                hooks.ShowAddNum(at, "+" + GlobalTools::serializeNumber(static_cast<float>(DataTools::RoundToEvenInt(r))));
            if (hooks.PlaySiteParticle) hooks.PlaySiteParticle("CustomerIncome", at, 0.2f);
            if (hooks.PlaySound) hooks.PlaySound("BuyTicketComplete", at);
        }
    }
    RefreshLabel();
}

float ItemQueue::GetUseReward() {
    if (id == EnumItemID::Cashier) {
        ShopDataItem* shop = SupermarketDataMgr::instance().GetShopDataItem(static_cast<int>(EnumRoomID::SuperMarket));
        return shop ? shop->GetRandomGoodsPrice() : 0.0f;
    }
    return useReward;
}

// Looks at the agents who wish to use the counter, not at the line. A vehicle past its waiting
// time asks this before it leaves.
bool ItemQueue::IsHaveObjReadyUse() const {
    for (auto& r : _wishUsedObjs)
        if (ItemUser* u = r.Get())
            if (u->IsReadyUseItem()) return true;
    return false;
}

bool ItemQueue::IsWishUsed() const { return QueueRoleCount() > 0 || GetWishRoleCount() > 0; }

void ItemQueue::PlayUpgradeEffect() {
    auto& hooks = WorldHooks::Get();
    Vec3 at = Object().Position();
    // Captures the position by value and not the item, so the camera may call it after the item is
    // gone.
    auto effect = [at] {
        auto& h = WorldHooks::Get();
        if (h.PlaySiteParticle) h.PlaySiteParticle("BuildComplete", at, 0.2f);
        if (h.PlaySound) h.PlaySound("BuildComplete", at);
    };
    if (hooks.CameraFocus) hooks.CameraFocus(at, effect);
    else effect();
}

} // namespace terminus
