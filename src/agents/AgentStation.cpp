#include "agents/AgentStation.h"

#include <algorithm>
#include <cmath>

#include "agents/AgentHooks.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityGroups.h"
#include "agents/LookPool.h"
#include "config/Constant.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "platform/pool/ReferencePool.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

#include "economy/ManagerDataMgr.h"
#include "economy/ParkingDataItem.h"
#include "economy/ParkingDataMgr.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingCom.h"
#include "world/PublicPoints.h"

namespace terminus {

AgentStation& AgentStation::Install() {
    auto station = std::make_unique<AgentStation>();
    AgentStation& ref = *station;
    Context::Current().Get<StationRuntimeSlot>().Set(std::move(station));
    ManagerHooks::Get().SpawnManagerCharacter = [](int buildingId) {
        EntityUtils::CreateRoleManagerEntity(static_cast<EnumRoomID>(buildingId));
    };
    EntityGroupService::Current().InstallFrameHook();
    // A full station keeps a few hundred timers (sound returns, overlays, effects, vehicles) at the top
    // time scale: their room is made now, not as they first pile up.
    MyGameEntry::Timer().Reserve(kStationTimers);
    // Every passenger holds one intent of up to four steps; a draining station gives them all back.
    auto& pool = Context::Current().Get<ReferencePool>();
    pool.Reserve<RoleIntent>(kStationPassengers);
    pool.Reserve<TargetInfo>(4 * kStationPassengers);
    // The events raised many times in one frame at the top time scale (every income, every breakdown).
    pool.Prefill<Event::CurrencyChangeEventArgs>(kFrameEvents);
    pool.Prefill<Event::RepairEventArgs>(kFrameEvents / 4);
    // Every passenger and taxi look is made once early in the run, not at its first rare pick.
    // A taxi model is made as many times as the taxis of three full queues wear it on average (by its
    // group's chance and the group's number of models), and twice at least: two taxis of one rare
    // model at once are common enough.
    std::vector<std::pair<std::string, size_t>> looks;
    for (std::string_view name : Constant::Config::CustomerNames)
        looks.emplace_back(std::string(Constant::Config::CustomerModelFolder) + std::string(name), 1);
    const auto& rates = Constant::Config::TaxiRateArr;
    for (int group = 0; !Constant::Config::TaxiNames(group).empty(); ++group) {
        const auto names = Constant::Config::TaxiNames(group);
        const size_t g = static_cast<size_t>(group);
        const int percent = g < rates.size() ? rates[g] - (g > 0 ? rates[g - 1] : 0) : 0;
        const double each = 3.0 * EntityUtils::TAXI_QUEUE_MAX * percent / 100.0 / static_cast<double>(names.size());
        const size_t count = std::max<size_t>(2, static_cast<size_t>(std::ceil(each)));
        for (std::string_view name : names) looks.emplace_back(std::string(Constant::Config::TaxiModelFolder) + std::string(name), count);
    }
    LookPool::Get().Warm(std::move(looks));
    return ref;
}

float AgentStation::SubwayNumWithAdd() {
    const ParkingDataItem* subway = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Subway);
    return subway ? subway->GetSubwayNumWithAdd() : 0;
}

float AgentStation::TaxiInterval() {
    const ParkingDataItem* taxi = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Taxi);
    return taxi ? taxi->ItemResultNum() : 0;
}

void AgentStation::InitBuildings() {
    if (BuildingCom::HasInstance() || SceneWorld::Current().FindObjectOfType<BuildingCom>(true))
        BuildingCom::GetInstance()->InitBuildings();
    else log::Error("Content error: the station has no BuildingCom.");
}

bool AgentStation::IsScanning() {
    auto* nav = Context::Current().Find<nav::NavWorld>();
    return nav && nav->IsScanning();
}

bool AgentStation::ArePointsParsed() {
    PublicPoints* points = PublicPoints::Instance();
    if (!points) points = SceneWorld::Current().FindObjectOfType<PublicPoints>(true);
    // Without walk points there is nothing to parse (nothing is spawned either).
    return !points || points->IsParsed();
}

void AgentStation::ParsePoints() {
    PublicPoints* points = PublicPoints::Instance();
    if (!points) points = SceneWorld::Current().FindObjectOfType<PublicPoints>(true);
    if (points) points->ParsePoint();
}

double AgentStation::OldestPassengerSeconds() {
    if (!Context::Current().Find<EntityGroupService>()) return 0;
    const double now = MyGameEntry::Time().Time();
    double oldest = 0;
    for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer")) {
        auto* c = static_cast<EntityCustomer*>(e);
        oldest = std::max(oldest, now - c->ShownAt());
    }
    return oldest;
}

void AgentStation::SpawnCustomer() {
    PublicPoints* points = PublicPoints::Instance();
    if (!points || !points->IsParsed()) return;
    EntityUtils::GenEntity(EnumEntity::Customer, points->GetRandomStartPos());
}

void AgentStation::SpawnTaxi() { EntityUtils::GenEntity(EnumEntity::Taxi, Vec3::Zero()); }

void AgentStation::PlayMainMusic() {
    if (auto& play = AgentHooks::Get().PlayMainMusic) play();
}

} // namespace terminus
