// The player's script of the bus: built and finished at the administration, then its level button held
// for three seconds. The level rises by as many steps as the coins allow, the coins fall by exactly
// those prices, and the bus's model changes in the world when the panel closes.
#include "FacilityUiFixture.h"

#include <sstream>

#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

TEST_F(FacilityUi, TheBusScriptBuildsFinishesAndHoldsTheLevelButton) {
    ScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.LoadFile(std::string(TERMINUS_SOURCE_ASSETS) + "/../tests/ui/facility/build_the_bus.script", error)) << error;
    std::ostringstream out;
    float coinsBeforeHold = -1;
    float spentBeforeHold = 0, earnedBeforeHold = 0;
    int levelAfterHold = 0;
    while (player.Remaining() > 0 && game->GameSeconds() < 20) {
        const double t = game->GameSeconds();
        if (coinsBeforeHold < 0 && t >= 7.9) {
            coinsBeforeHold = Balance(EnumCurrency::Coin);
            spentBeforeHold = spentCoins;
            earnedBeforeHold = earnedCoins;
        }
        if (levelAfterHold == 0 && t >= 11.6) levelAfterHold = Building(2).Level;
        player.Update(t, out);
        game->Frame();
    }
    Seconds(1);
    const std::string log = out.str();
    for (const char* step :
         {"BtnBuild: done", "BtnSpeedUp: done", "Room_2_ShortDistanceBus: done", "BtnUpgradeTransport 3: done", "Panel/BtnClose: done"})
        EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;

    // The bus's level prices from level 1 (stage factors 1 then 1.8 from level 5).
    const float prices[] = {30, 60, 90, 120, 270, 324, 378, 432};
    const int bought = levelAfterHold - 1;
    ASSERT_GT(bought, 0) << log;
    float sum = 0;
    for (int i = 0; i < bought; ++i) sum += prices[i];
    EXPECT_FLOAT_EQ(spentCoins - spentBeforeHold, sum);
    // As many as the wallet allowed: the next price was more than was left.
    const float left = coinsBeforeHold + (earnedCoins - earnedBeforeHold) - sum;
    EXPECT_LT(left, prices[bought]);
    EXPECT_EQ(Building(2).Level, levelAfterHold);
    // The model of the new stage is in the world.
    RoomBase* room = BuildingUtils::GetRoom(EnumRoomID::ShortDistanceBus);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->Grade, Building(2).LevelState);
    EXPECT_GE(Building(2).LevelState, 2) << "700 coins reach the bus's second stage";
}

} // namespace
} // namespace terminus::testing
