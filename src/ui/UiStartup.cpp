#include "ui/UiStartup.h"

#include "config/TextManager.h"
#include "core/Events.h"
#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiHooks.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

namespace {
// Owner token of the UI layer's language subscription.
struct LanguageRefresh {};
} // namespace

void BuildUiServices(Context& ctx) {
    // Labels with a text key show the current language's text and take it again at every change.
    ctx.Get<UiHooks>().SetTextLookup([](std::string_view key) { return TextManager::instance().GetText(key); });
    auto& token = ctx.Make<LanguageRefresh>();
    ctx.Get<EventManager>().OnChangeLanguage.AddEventHandler(&token, [] { UiSystem::Current().RefreshTextKeys(SceneWorld::Current()); });
}

void RegisterUiForms(ComponentRegistry& registry) {
    RegisterMainForms(registry);
    RegisterFacilityForms(registry);
    RegisterManagerForms(registry);
    RegisterRewardForms(registry);
}

} // namespace terminus
