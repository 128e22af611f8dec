// A template or scene object tree: checked, then (when it passes) made in a world with the platform's
// components and destroyed again.
#include "FuzzSupport.h"
#include "game/PlatformSetup.h"
#include "platform/json/Json.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminus;
    static bool registered = [] {
        fuzz::Services();
        RegisterPlatformComponents(ComponentRegistry::Current());
        return true;
    }();
    (void)registered;
    std::optional<json::Value> parsed = json::Parse(fuzz::Text(data, size));
    if (!parsed) return 0;
    std::string error;
    std::optional<SceneTemplate> tmpl = SceneTemplate::FromJson(*parsed, &error);
    if (!tmpl) return 0;
    SceneWorld& world = SceneWorld::Current();
    SceneObject& made = world.Instantiate(*tmpl);
    world.RequestDestroy(made);
    world.FlushDestroyed();
    return 0;
}
