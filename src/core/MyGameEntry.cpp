/*
 * Connects the static accessors to the services of the current context and manages the replaceable
 * wall clock. Each accessor looks its service up anew on every call and keeps nothing, so a change
 * of context takes effect at the next call.
 */
#include "core/MyGameEntry.h"

#include "core/Events.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "core/UIComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/pool/ReferencePool.h"
#include "platform/random/Random.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

namespace terminus {

WallClockService::WallClockService() : _clock(std::make_unique<SystemWallClock>()) {}
// Defined here because the header only forward-declares WallClock, and unique_ptr needs the
// complete type to delete it.
WallClockService::~WallClockService() = default;
void WallClockService::SetClock(std::unique_ptr<WallClock> clock) {
    // A null clock is ignored, since Clock() dereferences without a check. A replacement destroys
    // the former clock, so don't keep a reference from Wall() across this call.
    if (clock) _clock = std::move(clock);
}

EventPool& MyGameEntry::Event() { return Context::Current().Get<EventPool>(); }
ReferencePool& MyGameEntry::ObjectPool() { return Context::Current().Get<ReferencePool>(); }
TimerService& MyGameEntry::Timer() { return Context::Current().Get<TimerService>(); }
FrameClock& MyGameEntry::Time() { return Context::Current().Get<FrameClock>(); }
WallClock& MyGameEntry::Wall() { return Context::Current().Get<WallClockService>().Clock(); }
Random& MyGameEntry::Rand() { return Context::Current().Get<Random>(); }
AssetDatabase& MyGameEntry::Assets() { return Context::Current().Get<AssetDatabase>(); }
KvStore& MyGameEntry::Storage() { return Context::Current().Get<KvStore>(); }
SceneComponent& MyGameEntry::Scene() { return Context::Current().Get<SceneComponent>(); }
UIComponent& MyGameEntry::UI() { return Context::Current().Get<UIComponent>(); }
ResourceComponent& MyGameEntry::Resource() { return Context::Current().Get<ResourceComponent>(); }

} // namespace terminus
