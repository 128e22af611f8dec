#include "game/GameStartup.h"

#include "game/SaveBackupSchedule.h"

#include "agents/AgentStartup.h"
#include "agents/EntityGroups.h"
#include "config/ConfigStartup.h"
#include "core/CoreStartup.h"
#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "core/UIComponent.h"
#include "economy/EconomyStartup.h"
#include "game/PlatformSetup.h"
#include "game/Procedures.h"
#include "game/StationNav.h"
#include "persistence/PersistenceStartup.h"
#include "platform/context/Context.h"
#include "platform/context/PlatformStartup.h"
#include "presentation/PresentationStartup.h"
#include "services/ServicesStartup.h"
#include "tasks/TaskStartup.h"
#include "tutorial/GuideManager.h"
#include "tutorial/TutorialStartup.h"
#include "ui/UiStartup.h"
#include "world/WorldStartup.h"

namespace terminus {

void BuildServices(Context& ctx) {
    BuildPlatformServices(ctx);
    BuildCoreServices(ctx);
    BuildConfigServices(ctx);
    BuildPersistenceServices(ctx);
    BuildTaskServices(ctx);
    BuildEconomyServices(ctx);
    BuildServiceServices(ctx);
    BuildWorldServices(ctx);
    BuildAgentServices(ctx);
    BuildPresentationServices(ctx);
    BuildTutorialServices(ctx);
    BuildUiServices(ctx);
    BuildGameServices(ctx);
    BuildBootObjServices(ctx);
}

void BuildGameServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<ProcedureManager>();
    ctx.Make<SaveBackupSchedule>();
    BuildStationNav(ctx);
}

void InstallFrameHooks() {
    InstallPlatformFrameHooks(); // Input: input; Draw: UI layout; Tweens: tweens
    InstallStationNav(); // Entity: the navigation scan
    EntityGroupService::Current().InstallFrameHook(); // Entity: the agents
    AdManager::GetInstance().InstallFrameHook(); // Input: ad network events
    NetworkManager::GetInstance().InstallFrameHook(); // Input: telemetry answers
    MyGameEntry::Resource().InstallFrameHook(); // Input: asset loads
    MyGameEntry::Scene().InstallFrameHooks(); // Procedure: unloads; Entity: the scene world; FrameEnd: destroys
    MyGameEntry::UI().InstallFrameHook(); // UIForms: the forms
    GuideManager::Get().InstallFrameHook(); // UIForms: the running guide's step
}

} // namespace terminus
