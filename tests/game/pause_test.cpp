// The player's pause and going to the background: the game clock stops, input and the view go on,
// and the game goes on at the speed it had.
#include "RunningStation.h"

#include "core/UIComponent.h"

#include <string>

#include "agents/EntityGroups.h"
#include "presentation/PausedLabel.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

struct PauseTest : RunningStation {
    void SetUp() override { Start(2); } // the game runs at twice the speed
    static Vec3 SomePassenger() {
        auto all = EntityGroupService::Current().GetEntities("Customer");
        return all.empty() ? Vec3{-999, -999, -999} : all.front()->Object().Position();
    }
};

TEST_F(PauseTest, SpaceStopsTheGameClockButNotInputAndUnpausesAtTheSameSpeed) {
    ASSERT_TRUE(Until([] { return !EntityGroupService::Current().GetEntities("Customer").empty(); }, 30));
    FrameClock& clock = MyGameEntry::Time();
    ASSERT_TRUE(game->HandleKey("Space"));
    EXPECT_TRUE(game->IsPaused());
    const double time = clock.Time(), played = game->GameSeconds();
    const Vec3 passenger = SomePassenger();
    Seconds(2);
    EXPECT_EQ(clock.Time(), time);
    EXPECT_EQ(game->GameSeconds(), played);
    EXPECT_EQ(SomePassenger(), passenger) << "agents stand still";
    ASSERT_NE(PausedLabel::Find(), nullptr);
    EXPECT_TRUE(PausedLabel::Find()->IsShown());
    EXPECT_EQ(PausedLabel::Find()->ShownText(), "Paused");

    // Taps still open panels while paused.
    TapOn(*BuildingUtils::GetRoom(EnumRoomID::Security)->GetCameraFocus());
    Frames(2);
    EXPECT_NE(MyGameEntry::UI().Manager().GetUIFormByShortName("UIPopup_Security"), nullptr);
    // A headless run asked for while paused ends instead of waiting for time that never comes.
    std::string error;
    EXPECT_TRUE(game->RunSeconds(5, error)) << error;
    EXPECT_EQ(game->GameSeconds(), played);

    ASSERT_TRUE(game->HandleKey("Space"));
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(PausedLabel::Find()->IsShown());
    game->Frame();
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 2 * kStep) << "the speed the game had";
    EXPECT_FLOAT_EQ(clock.TimeScale(), 2);
    Seconds(1);
    EXPECT_NE(SomePassenger(), passenger);
    EXPECT_FALSE(game->HandleKey("F13"));
}

TEST_F(PauseTest, TheBackgroundStopsTheClockTooWithoutEndingThePlayersPause) {
    FrameClock& clock = MyGameEntry::Time();
    game->Pause(); // minimised
    const double time = clock.Time();
    Seconds(1);
    EXPECT_EQ(clock.Time(), time) << "time away is paid as offline earnings, not played";
    game->Resume();
    game->Frame();
    EXPECT_GT(clock.Time(), time);

    game->SetPaused(true);
    game->Pause();
    game->Resume();
    const double paused = clock.Time();
    Seconds(0.5f);
    EXPECT_EQ(clock.Time(), paused) << "still paused by the player after coming back";
    EXPECT_TRUE(PausedLabel::Find()->IsShown());
    game->SetPaused(false);
    game->Frame();
    EXPECT_GT(clock.Time(), paused);
}

} // namespace
} // namespace terminus::testing
