#pragma once
// The doors from the agents to the presentation layer (overlays, emojis, sounds, particles) and to
// the screens. Every hook is optional: an empty hook does nothing, so the headless simulation runs
// without presentation. Installed by the presentation and UI layers; held by the context.
#include <functional>
#include <string>

#include "core/Enums.h"
#include "platform/context/Context.h"
#include "platform/scene/Math.h"

namespace terminus {

class SceneObject;
class ManagerDataItem;
class EntityManager;
class EntityCustomer;

struct AgentHooks {
    static AgentHooks& Get() { return Context::Current().Get<AgentHooks>(); }

    // Maybe shows an emoji over the owner (the overlay draws its own chance).
    std::function<void(EnumEmojiType type, SceneObject& owner)> ShowEmojiHud;

    // Counter ring at a use point: create (returns a key, 0 for none), refresh, free.
    std::function<int(const Vec3& at, int roomId, std::function<void()> onTap)> CreateCountdown;
    std::function<void(int key, float curTime, float allTime)> UpdateCountdown;
    std::function<void(int key)> FreeCountdown;

    // Manager character's state overlay: create or refresh for the character and its assigned manager's
    // id (-1 for none), free when recycled.
    std::function<void(EntityManager& character, int managerId, bool create)> ManagerStateHud;
    std::function<void(EntityManager& character)> FreeManagerStateHud;

    // Starts the station's music (the running game asks one second after it begins).
    std::function<void()> PlayMainMusic;

    // Opens a screen by form name with a room id argument.
    std::function<void(const std::string& form, int roomId)> OpenForm;
    // A tap on a passenger: show what it is doing.
    std::function<void(EntityCustomer& passenger)> InspectPassenger;
};

} // namespace terminus
