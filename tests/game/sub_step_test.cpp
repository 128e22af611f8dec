// Fast speeds: a frame of the running game is cut into steps of at most a game second, so the
// station's logic never sees a longer step; input and drawing still run once a frame.
#include "RunningStation.h"

#include <vector>

#include "core/FrameLoop.h"
#include "economy/IncomeLedger.h"

namespace terminus::testing {
namespace {

struct SubStepTest : RunningStation {
    void SetUp() override { Start(600); } // 10 game s a frame of 1/60 s
    struct Seen {
        std::vector<float> entitySteps;
        int inputs = 0, draws = 0;
    };
    Seen seen;
    void Watch() {
        FrameHooks& hooks = FrameHooks::Get();
        hooks.Add(FramePhase::Input, &seen, [this](float, float) { ++seen.inputs; });
        hooks.Add(FramePhase::Entity, &seen, [this](float dt, float) { seen.entitySteps.push_back(dt); });
        hooks.Add(FramePhase::Draw, &seen, [this](float, float) { ++seen.draws; });
    }
    void TearDown() override {
        if (scope) FrameHooks::Get().Remove(&seen);
        RunningStation::TearDown();
    }
};

TEST_F(SubStepTest, AFastFrameRunsStepsOfAtMostAGameSecondWithInputAndDrawingOnce) {
    Watch();
    struct Case {
        float realDt;
        size_t steps;
    };
    for (const Case c : {Case{kStep, 10}, Case{Game::kMaxRealDelta, 60}, Case{1.0f, 60}}) { // a stall is clamped to 0.1 s
        seen = {};
        const double before = game->GameSeconds();
        game->Frame(c.realDt);
        ASSERT_EQ(seen.entitySteps.size(), c.steps) << c.realDt;
        double sum = 0;
        for (float dt : seen.entitySteps) {
            EXPECT_LE(dt, Game::kMaxGameStep * 1.0001f);
            sum += dt;
        }
        const double expected = 600.0 * std::min(c.realDt, Game::kMaxRealDelta);
        EXPECT_NEAR(sum, expected, 1e-3 * expected);
        EXPECT_NEAR(game->GameSeconds() - before, expected, 1e-3 * expected);
        EXPECT_EQ(seen.inputs, 1);
        EXPECT_EQ(seen.draws, 1);
    }
    // Paused: one step of no game time.
    game->SetPaused(true);
    seen = {};
    game->Frame();
    EXPECT_EQ(seen.entitySteps, std::vector<float>{0.0f});
}

TEST_F(SubStepTest, TheStationEarnsAtHighSpeedAndFasterSpeedsAreClamped) {
    std::string error;
    ASSERT_TRUE(game->RunSeconds(600, error)) << error;
    double earned = 0;
    for (IncomeSource s : {IncomeSource::Security, IncomeSource::Supermarket, IncomeSource::Tickets, IncomeSource::Shops})
        earned += IncomeLedger::Get().Coins(s);
    EXPECT_GT(earned, 0);

    GameOptions o;
    o.speed = 1e6f;
    EXPECT_EQ(Game(o).Options().speed, Game::kMaxSpeed);
}

} // namespace
} // namespace terminus::testing
