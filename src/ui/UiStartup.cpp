#include "ui/UiStartup.h"

#include "agents/AgentHooks.h"
#include "config/TextManager.h"
#include "core/EnterGameHooks.h"
#include "core/Events.h"
#include "platform/context/Context.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/UiHooks.h"
#include "platform/ui/UiSystem.h"
#include "ui/inspect/PassengerCard.h"
#include "ui/stats/PlayStatistics.h"
#include "ui/stats/StatisticsPopup.h"

namespace terminus {

namespace {
// Owner token of the UI layer's language subscription.
struct LanguageRefresh {};
} // namespace

void BuildUiServices(Context& ctx) {
    ctx.Make<PlayStatistics>();
    // A grey control's mark under the colour-blind palette: the icon font's padlock.
    UiAccess::Current().markGlyph = "\uf023";
    ctx.Get<EnterGameHooks>().Add([] { PlayStatistics::Get().Start(); });
    ctx.Get<AgentHooks>().InspectPassenger = [](EntityCustomer& passenger) { UITop_PassengerCard::Inspect(passenger); };
    // Labels with a text key show the current language's text and take it again at every change.
    ctx.Get<UiHooks>().SetTextLookup([](std::string_view key) { return TextManager::instance().GetText(key); });
    auto& token = ctx.Make<LanguageRefresh>();
    ctx.Get<EventManager>().OnChangeLanguage.AddEventHandler(&token, [] {
        SceneWorld& world = SceneWorld::Current();
        UiSystem::Current().RefreshTextKeys(world);
        for (TextMesh* t : world.FindObjectsOfType<TextMesh>(true)) t->RefreshTextKey();
    });
}

void RegisterUiForms(ComponentRegistry& registry) {
    RegisterMainForms(registry);
    RegisterFacilityForms(registry);
    RegisterManagerForms(registry);
    RegisterRewardForms(registry);
    RegisterInspectForms(registry);
    RegisterStatisticsForms(registry);
}

} // namespace terminus
