/*
 * Builds the guide manager in the given context and registers the two tutorial components, each
 * under its own class name.
 */
#include "tutorial/TutorialStartup.h"

#include "platform/scene/ComponentRegistry.h"
#include "tutorial/GuideManager.h"
#include "tutorial/UITop_Guide.h"

namespace terminus {

void BuildTutorialServices(Context& ctx) { GuideManager::Build(ctx); }

void RegisterTutorialForms(ComponentRegistry& registry) {
    registry.Register<UITop_Guide>("UITop_Guide");
    registry.Register<GuideTouchArea>("GuideTouchArea");
}

} // namespace terminus
