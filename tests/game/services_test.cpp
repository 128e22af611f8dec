// The start-up builds every service once, in its written order, before the first frame.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestTempDir.h"

#include "agents/EntityGroups.h"
#include "config/TextManager.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "economy/ManagerDataMgr.h"
#include "game/Game.h"
#include "game/GameStartup.h"
#include "game/Procedures.h"
#include "persistence/SaveComponent.h"
#include "platform/context/Context.h"
#include "platform/context/PlatformStartup.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneWorld.h"
#include "presentation/AudioManager.h"
#include "presentation/CameraManager.h"
#include "presentation/EffectManager.h"
#include "services/AdManager.h"
#include "services/NetworkManager.h"
#include "world/BuildingUtils.h"

namespace terminus {
namespace {

// Checks the set of services from its construction to a minute of play. One BuildServices call
// fills a Context, repeated builds throw and leave the count alone, and a started Game holds as
// many services as a bare build. The frame hooks of a phase are then compared with a fixed order.
// Lookups through GetInstance, Get or Current work on the current Context, so a ContextScope is
// set up before them.
TEST(BuildServicesTest, BuildsEveryLayersServicesOnceAndASecondBuildThrows) {
    Context ctx;
    ContextScope scope(ctx);
    ASSERT_NO_THROW(BuildServices(ctx)) << "a builder lists a service twice";
    EXPECT_NE(ctx.Find<SceneWorld>(), nullptr);
    EXPECT_NE(ctx.Find<SceneComponent>(), nullptr);
    EXPECT_NE(ctx.Find<TextManager>(), nullptr);
    EXPECT_NE(ctx.Find<SaveComponent>(), nullptr);
    EXPECT_NE(ctx.Find<ManagerDataMgr>(), nullptr);
    EXPECT_NE(ctx.Find<AdManager>(), nullptr);
    EXPECT_NE(ctx.Find<BuildingRegistry>(), nullptr);
    EXPECT_NE(ctx.Find<EntityGroupService>(), nullptr);
    EXPECT_NE(ctx.Find<ProcedureManager>(), nullptr);
    for (Component* boot :
         std::vector<Component*>{AudioManager::GetInstance(), CameraManager::GetInstance(), EffectManager::GetInstance()}) {
        // Fatal checks, because the next lines dereference the component and its parent.
        ASSERT_NE(boot, nullptr);
        ASSERT_NE(boot->Object().Parent(), nullptr);
        EXPECT_EQ(boot->Object().Parent()->Name(), "BootObj");
    }
    // Taken before the refused builds, so the comparison at the end shows that none of them left a
    // service behind.
    const size_t built = ctx.Count();
    EXPECT_THROW(ctx.Make<SceneWorld>(), std::logic_error);
    EXPECT_THROW(BuildPlatformServices(ctx), std::logic_error);
    EXPECT_THROW(AudioManager::BuildUnderBootObj(SceneWorld::Current()), std::logic_error);
    EXPECT_EQ(ctx.Count(), built);
}

struct RunningGame : ::testing::Test {
    testing::TempDir dir{"terminus_services"};
    // Members are initialized in the order they are declared and destroyed in reverse. The
    // directory therefore exists when the lambda reads its path, and it outlives the game that
    // writes there.
    Game game{[this] {
        GameOptions o;
        o.dataDir = dir.path.string();
        return o;
    }()};
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
    }
};

TEST_F(RunningGame, NoServiceIsMadeAfterTheStartUp) {
    const size_t atStart = game.Ctx().Count();
    {
        // The block ends the scope and destroys this second context before the game runs on.
        Context fresh;
        ContextScope scope(fresh);
        BuildServices(fresh);
        EXPECT_EQ(fresh.Count(), atStart) << "the game builds exactly what BuildServices builds";
    }
    std::string error;
    // A service made on first use during play would raise the count by the end of this minute.
    ASSERT_TRUE(game.RunSeconds(60, error)) << error;
    EXPECT_EQ(game.Ctx().Count(), atStart);
}

TEST_F(RunningGame, FrameHooksOfAPhaseRunInTheWrittenOrder) {
    ContextScope scope(game.Ctx());
    FrameHooks& hooks = FrameHooks::Get();
    // Keys are the addresses of the hooks' owners. The whole list is compared, so an extra hook
    // fails the test just as a swapped pair does.
    EXPECT_EQ(hooks.Keys(FramePhase::Input),
              (std::vector<const void*>{&InputSystem::Current(), &AdManager::GetInstance(), &NetworkManager::GetInstance(),
                                        &MyGameEntry::Resource()}));
    // The navigation scan, then the agents, then the scene world.
    const std::vector<const void*> entity = hooks.Keys(FramePhase::Entity);
    // The size check guards the two indexes below. The first entry is checked only by its
    // presence, not by its owner.
    ASSERT_EQ(entity.size(), 3u);
    EXPECT_EQ(entity[1], &EntityGroupService::Current());
    EXPECT_EQ(entity[2], &MyGameEntry::Scene());
}

} // namespace
} // namespace terminus
