// Which guide runs, when, and what the running guide changes elsewhere; completion across a restart.
#include "GuideStation.h"

#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "world/WorldSupport.h"

#include <filesystem>

namespace terminus::testing {
namespace {

// Seven guides of two dialog lines each (completed after the first).
std::vector<GuideItemConfig> TwoLineGuides() {
    // Steps count from zero, so the 0 passed to Guide makes the first dialog line the completion
    // step. The second line then runs with the guide already recorded as completed.
    std::vector<GuideItemConfig> rows;
    for (int id = 1; id <= 7; ++id) rows.push_back(Guide(id, 0, {DialogStep(), DialogStep("引导对话2")}));
    return rows;
}

// Init comes after the base set-up because it needs the started game. The short rows keep a whole
// guide down to four taps.
struct GuideChoice : GuideStation {
    void SetUp() override {
        GuideStation::SetUp();
        Guides().Init(TwoLineGuides());
    }
    // Writes the save record directly: no guide runs, so nothing chains on from the ids given
    // here.
    void Complete(std::initializer_list<int> ids) {
        for (int id : ids) Record().CompletedGuide(id);
    }
    // Taps the dialog until the running guide ends (typing, then advancing, for every line).
    void FinishRunningGuide() {
        // Two lines at two taps each need four taps; the bound of 8 stops a stuck guide from
        // looping for ever. In a chain the loop ends in the pause before the next guide starts, so
        // exactly one guide is finished per call.
        for (int i = 0; i < 8 && Guides().IsGuideRunning(); ++i) {
            ASSERT_TRUE(UntilStepReady());
            Click("UITop_Guide/SafeArea/Dialog");
        }
    }
};

// Each case passes guide 1 to TriggerGuideInGame, whatever the save holds. The manager picks the
// guide from the record.
TEST_F(GuideChoice, TheChainResumesAtTheFirstGuideTheSaveHasNotCompleted) {
    struct Case {
        std::vector<int> done;
        std::optional<int> starts;
    };
    // With {1, 3} done the chain goes back to the gap at 2 instead of on to 4. With 1 to 5 done
    // nothing starts, although 6 and 7 are still open, because those two are not part of the
    // chain.
    const Case cases[] = {{{}, 1}, {{1}, 2}, {{1, 2}, 3}, {{1, 2, 3, 4}, 5}, {{1, 3}, 2}, {{1, 2, 3, 4, 5}, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.done));
        // SkipTutorial at the end of the previous case marks all seven guides completed, so
        // without this clearing the next case would start nothing.
        Record().GuideCompleted.clear();
        for (int id : c.done) Record().CompletedGuide(id);
        Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
        if (!c.starts) {
            EXPECT_FALSE(Guides().IsGuideRunning());
            // A few frames give an overlay that was opened by mistake time to appear before the
            // check.
            Frames(5);
            EXPECT_FALSE(OverlayOpen());
            continue;
        }
        ASSERT_TRUE(Guides().RunningGuideId().has_value());
        EXPECT_EQ(static_cast<int>(*Guides().RunningGuideId()), *c.starts);
        Guides().SkipTutorial(); // ends it for the next case
    }
}

TEST_F(GuideChoice, TheChainRunsOnAndAGuideRequestedMeanwhileIsDroppedNotQueued) {
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    ASSERT_TRUE(UntilStepReady());
    // This guide has id 7. The request comes while guide 1 runs, and the check on id 7 at the end
    // of the test shows that it was not kept for later.
    Guides().TriggerFunctionGuide(GuideId::Manager);
    EXPECT_EQ(*Guides().RunningGuideId(), GuideId::ShortDistanceBusBuild) << "never two guides at once";
    FinishRunningGuide();
    EXPECT_TRUE(OverlayOpen()) << "the overlay stays between chained guides";
    // The next guide starts after a short pause, not in the frame the last one ends, hence the
    // wait with a limit.
    ASSERT_TRUE(Until([&] { return Guides().IsGuideRunning(); }, 1.5f));
    EXPECT_EQ(*Guides().RunningGuideId(), GuideId::SecurityBuild);
    for (int next = 3; next <= 5; ++next) {
        FinishRunningGuide();
        ASSERT_TRUE(Until([&] { return Guides().IsGuideRunning(); }, 1.5f));
        EXPECT_EQ(static_cast<int>(*Guides().RunningGuideId()), next);
    }
    FinishRunningGuide();
    // As long as the limit given to the chained starts above, so a sixth guide would have begun by
    // now.
    Seconds(1.5f);
    EXPECT_FALSE(Guides().IsGuideRunning()) << "guide 5 ends the chain";
    EXPECT_FALSE(OverlayOpen());
    EXPECT_FALSE(Record().IsCompletedGuide(7)) << "the request during the chain was dropped";
    EXPECT_TRUE(Guides().IsCompletedFirstGuide());
}

// A chained start tries just the next id. Guide 2 is done, so the chain stops there and does not
// look on to guide 3, unlike TriggerGuideInGame, which searches for the first open one.
TEST_F(GuideChoice, AChainedStartThatFindsItsGuideDoneClosesTheOverlay) {
    Complete({2});
    Guides().TriggerFunctionGuide(GuideId::ShortDistanceBusBuild);
    FinishRunningGuide();
    Seconds(1);
    EXPECT_FALSE(Guides().IsGuideRunning());
    EXPECT_FALSE(OverlayOpen());
    // The point is the centre of a 1280x720 screen, where a full-screen overlay left behind would
    // still catch the taps.
    EXPECT_EQ(UiSystem::Current().RaycastTop({640, 360}), nullptr) << "nothing blocks the game";
}

TEST_F(GuideChoice, TheRunningGuideDecidesTheOtherLayersEffects) {
    // Asks for the price of 120 seconds anew at each call, so the same expression can be compared
    // before, during and after the guide.
    auto economyFree = [] { return DataTools::FinishNowCost(120, GuideId::ShortDistanceBusBuild); };
    // The normal price is taken before any guide runs; the check after the skip needs it, and it
    // must be above zero for "free" to mean something.
    const int price = economyFree();
    ASSERT_GT(price, 0);
    WorldHooks& world = WorldHooks::Get();
    EXPECT_FALSE(world.IsGuideRunning());

    Guides().TriggerFunctionGuide(GuideId::ShortDistanceBusBuild);
    EXPECT_EQ(economyFree(), 0) << "finish-now is free while guide 1 runs";
    EXPECT_GT(DataTools::FinishNowCost(120, GuideId::SecurityBuild), 0) << "only for the build its guide teaches";
    EXPECT_TRUE(world.IsGuideRunning()) << "no breakdowns";
    EXPECT_EQ(world.RunningGuide(), GuideId::ShortDistanceBusBuild);
    Guides().SkipTutorial();
    EXPECT_EQ(economyFree(), price) << "the effects end with the skip";
    EXPECT_FALSE(world.IsGuideRunning());
    // A skip completes the guides that were never started too, which is why the Repair request
    // below finds nothing to run.
    for (int id = 1; id <= 7; ++id) EXPECT_TRUE(Record().IsCompletedGuide(id)) << id;
    Frames(3);
    EXPECT_FALSE(OverlayOpen());
    Guides().TriggerFunctionGuide(GuideId::Repair);
    EXPECT_FALSE(Guides().IsGuideRunning()) << "a skipped tutorial starts nothing";
}

// With 1 and 2 completed the chain resumes at guide 3. The repair guide, id 6, must neither
// replace it nor be marked as completed.
TEST_F(GuideChoice, ABreakdownRequestWhileTheChainRunsStartsNoRepairGuide) {
    Complete({1, 2});
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    ASSERT_EQ(*Guides().RunningGuideId(), GuideId::ShortDistanceBusUpgrade);
    Guides().TriggerFunctionGuide(GuideId::Repair);
    EXPECT_EQ(*Guides().RunningGuideId(), GuideId::ShortDistanceBusUpgrade);
    EXPECT_FALSE(Record().IsCompletedGuide(6));
}

TEST_F(GuideChoice, AGuidePassedItsCompletionStepStaysCompletedAfterARestartAndOthersStartOver) {
    std::vector<GuideItemConfig> rows = TwoLineGuides();
    // Five lines with completion step 1, so the guide can be well past its completion and still
    // have lines left to show.
    rows[0] = Guide(1, 1, {DialogStep(), DialogStep(), DialogStep(), DialogStep(), DialogStep()});
    Guides().Init(rows);
    Guides().TriggerFunctionGuide(GuideId::ShortDistanceBusBuild);
    // Each line takes one tap to end the typing and one to advance: six taps cover three lines and
    // move the step index from 0 to 3.
    for (int taps = 0; taps < 6; ++taps) { // through the first three lines
        ASSERT_TRUE(UntilStepReady());
        Click("UITop_Guide/SafeArea/Dialog");
    }
    ASSERT_EQ(Guides().StepIndex(), 3) << "closed during the fourth line";
    EXPECT_TRUE(Record().IsCompletedGuide(1));
    // The restart below reads what is on disk, so the save has to happen before the game is
    // destroyed.
    Seconds(3); // the automatic save

    // The scope refers to the game's context and therefore has to go before the game. Start then
    // brings up a new game on the same save.
    scope.reset();
    game.reset();
    Start();
    // The guide rows belong to the running game and have to be given to the new one again.
    Guides().Init(TwoLineGuides());
    EXPECT_TRUE(Record().IsCompletedGuide(1));
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    ASSERT_TRUE(Guides().RunningGuideId().has_value());
    // Guide 1 was left at its fourth line but is not replayed; the chain moves to guide 2 at its
    // first step.
    EXPECT_EQ(*Guides().RunningGuideId(), GuideId::SecurityBuild);
    EXPECT_EQ(Guides().StepIndex(), 0);
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

// The game on assets that lack the overlay's template (every other file copied from the sources').
struct OverlayMissing : GuideStation {
    TempDir assets{"terminus_assets"};
    // Goes down only into the folders that lead to the skipped file and copies their siblings
    // whole. The skip path must be spelled from the same root as the source, since paths are
    // compared as written.
    static void CopyTree(const fs::path& from, const fs::path& to, const fs::path& skip) {
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(from)) {
            if (e.path() == skip) continue;
            // rfind from position 0 is a "starts with" test. The added slash makes it match whole
            // folder names: "UI" leads to "UI/Forms", but a folder "U" would not.
            if (e.is_directory() && skip.string().rfind(e.path().string() + "/", 0) == 0)
                CopyTree(e.path(), to / e.path().filename(), skip);
            else fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive);
        }
    }
    // Does not call GuideStation's set-up, because the game has to be created with the reduced
    // assets folder from the start. The order matters: run the game, make its context current,
    // then set the screen size.
    void SetUp() override {
        const fs::path source = TERMINUS_SOURCE_ASSETS;
        CopyTree(source, assets.path, source / "UI" / "Forms" / "UITop" / "UITop_Guide.json");
        GameOptions o;
        o.dataDir = dir.str();
        o.assetsDir = assets.path.string();
        o.seed = 11;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
        Screen::Current().SetSize(1280, 720);
        // The player has closed whatever the start put up.
        Frames(2);
        MyGameEntry::UI().CloseAllPopups();
        Frames(2);
    }
};

TEST_F(OverlayMissing, AGuideWhoseOverlayCannotOpenStopsRunningAndStaysUncompleted) {
    Guides().Init(TwoLineGuides());
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    // The guide counts as running as soon as it is triggered, before it is known whether its
    // overlay opens.
    EXPECT_TRUE(Guides().IsGuideRunning());
    ASSERT_TRUE(Until([&] { return !Guides().IsGuideRunning(); }, 7)) << "no breakdowns for ever otherwise";
    EXPECT_EQ(capture.Count(log::Level::Error, "did not open"), 1);
    // Left open in the record, so the next start of the chain would pick guide 1 again.
    EXPECT_FALSE(Record().IsCompletedGuide(1));
    EXPECT_FALSE(WorldHooks::Get().IsGuideRunning());
}

} // namespace
} // namespace terminus::testing
