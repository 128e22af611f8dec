/*
 * Drives the asset loader frame by frame and checks when, in what order and with what data its
 * requests finish. A test issues requests, usually with the set made by Callbacks(), and then
 * calls Step to let frames pass. Each success or failure becomes an Outcome stamped with the
 * fixture's frame counter, so the tests can compare arrival order and frames. Frames must be run
 * through Step, because calling Frame directly would leave that counter behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/ResourceComponent.h"
#include "platform/log/Log.h"

using namespace terminus;

namespace {

// One finished request. The -1 defaults cannot be mistaken for real values: a failure keeps
// duration -1, while a success has to report more than 0.
struct Outcome {
    std::string name;
    bool ok = false;
    std::string text; // asset text on success, error message on failure
    LoadResourceStatus status = LoadResourceStatus::Success;
    int userData = -1;
    int frame = -1;
    float duration = -1;
};

struct ResourceComponentTest : terminus::testing::CoreFixture {
    std::vector<Outcome> outcomes;
    std::vector<float> progress;
    int frame = 0;

    ResourceComponent& Resource() { return Context::Current().Get<ResourceComponent>(); }

    // The success and failure handlers read the user data as an int, and any_cast throws on
    // another type or on none. Requests that use this set must therefore pass an int. The handlers
    // also write into the fixture, so they must not run after it is gone.
    LoadAssetCallbacks Callbacks() {
        return LoadAssetCallbacks(
            [this](const std::string& name, const AssetPtr& asset, float duration, const UserData& ud) {
                outcomes.push_back(
                    {name, true, asset ? asset->Text() : "", LoadResourceStatus::Success, std::any_cast<int>(ud), frame, duration});
            },
            [this](const std::string& name, LoadResourceStatus status, const std::string& message, const UserData& ud) {
                outcomes.push_back({name, false, message, status, std::any_cast<int>(ud), frame, -1});
            },
            [this](const std::string&, float p, const UserData&) { progress.push_back(p); });
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so an outcome from the first step carries 1. Requests
            // made before any step belong to frame 0.
            ++frame;
            Frame();
        }
    }
    void SetUp() override {
        CoreFixture::SetUp();
        Write("Models/Bus.json", R"({"name": "Bus"})");
        Write("Models/Taxi.json", R"({"name": "Taxi"})");
        // Six files are twice the number of load agents, enough to fill every agent and still
        // leave three requests waiting.
        for (int i = 0; i < 6; ++i) Write("Models/M" + std::to_string(i) + ".json", "{}");
    }
};

TEST_F(ResourceComponentTest, SuccessAndFailureArriveOnALaterFrameWithTheUserData) {
    ResourceComponent& resource = Resource();
    EXPECT_EQ(resource.Manager().AgentCount(), 3u);
    int first = resource.LoadAsset("Models/Bus", AssetKind::Template, 0, Callbacks(), 7);
    int second = resource.LoadAsset("Models/Missing", AssetKind::Template, 0, Callbacks(), 8);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(outcomes.empty()) << "never in the frame of the request";
    Step(5);
    ASSERT_EQ(outcomes.size(), 2u);
    // The two requests may finish in either order, so the records are told apart by their ok flag.
    // The size check above must stay fatal, since both indexes are read here.
    const Outcome& ok = outcomes[0].ok ? outcomes[0] : outcomes[1];
    const Outcome& bad = outcomes[0].ok ? outcomes[1] : outcomes[0];
    EXPECT_EQ(ok.name, "Models/Bus");
    EXPECT_EQ(ok.text, R"({"name": "Bus"})");
    EXPECT_EQ(ok.userData, 7);
    // The request was made at frame 0, so frame 2 is the earliest accepted: a load may not finish
    // within the first step.
    EXPECT_GE(ok.frame, 2);
    EXPECT_GT(ok.duration, 0.0f) << "frames passed between start and completion";
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.status, LoadResourceStatus::AssetError);
    EXPECT_EQ(bad.text, "找不到资源：Models/Missing");
    EXPECT_EQ(bad.userData, 8);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(resource.Manager().WorkingCount(), 0u);
    EXPECT_TRUE(Context::Current().Get<LoadingAssetNames>().Names.empty());
}

TEST_F(ResourceComponentTest, InvalidRequestsAreRefusedWithTheirMessages) {
    log::Capture capture;
    ResourceComponent& resource = Resource();
    EXPECT_EQ(resource.LoadAsset("", Callbacks(), 1), 0);
    EXPECT_EQ(capture.Count(log::Level::Error, "Asset name is invalid."), 1);
    // Calls the manager directly to hand it a null callback set. The name is valid here, so the
    // message can only be about the callbacks.
    EXPECT_EQ(resource.Manager().LoadAsset("Models/Bus", 0, nullptr), 0);
    EXPECT_EQ(capture.Count(log::Level::Error, "Load asset callbacks is invalid."), 1);
    EXPECT_EQ(resource.Manager().LoadScene("", 0, std::make_shared<const LoadSceneCallbacks>()), 0);
    EXPECT_EQ(capture.Count(log::Level::Error, "Scene asset name is invalid."), 1);
    EXPECT_THROW(LoadAssetCallbacks(nullptr), std::logic_error);
    Step(3);
    EXPECT_TRUE(outcomes.empty());
    // Because refusals use up no number, the first accepted request gets serial id 1, as the test
    // above expects.
    EXPECT_EQ(resource.Manager().LastSerialId(), 0) << "refused requests take no serial id";
}

TEST_F(ResourceComponentTest, SameAssetRequestedTwiceLoadsTwiceOneAfterTheOther) {
    ResourceComponent& resource = Resource();
    resource.LoadAsset("Models/Taxi", Callbacks(), 1);
    resource.LoadAsset("Models/Taxi", Callbacks(), 2);
    resource.LoadAsset("Models/Bus", Callbacks(), 3);
    Step(1);
    // One of the three agents is free, yet the second taxi does not take it: a request waits while
    // the same asset is loading. The bus, requested later, passes it.
    EXPECT_EQ(resource.Manager().WorkingCount(), 2u) << "the second taxi waits while the bus goes ahead";
    EXPECT_EQ(resource.Manager().WaitingCount(), 1u);
    Step(8);
    ASSERT_EQ(outcomes.size(), 3u);
    std::vector<int> order;
    for (auto& o : outcomes) order.push_back(o.userData);
    // Only the last place is fixed. The first taxi and the bus load side by side, so their order
    // is left open.
    EXPECT_EQ(order.back(), 2);
    EXPECT_GT(outcomes.back().frame, outcomes.front().frame);
    for (auto& o : outcomes) EXPECT_TRUE(o.ok);
}

TEST_F(ResourceComponentTest, AtMostThreeLoadAndHigherPriorityGoesFirst) {
    ResourceComponent& resource = Resource();
    for (int i = 0; i < 5; ++i) resource.LoadAsset("Models/M" + std::to_string(i), AssetKind::Any, 0, Callbacks(), i);
    // Requested last but with priority 9 against 0, so it overtakes the five before it. The first
    // three agents take 5, 0 and 1, then 2, 3 and 4 follow.
    resource.LoadAsset("Models/M5", AssetKind::Any, 9, Callbacks(), 5);
    Step(1);
    EXPECT_EQ(resource.Manager().WorkingCount(), 3u);
    EXPECT_EQ(resource.Manager().WaitingCount(), 3u);
    Step(10);
    ASSERT_EQ(outcomes.size(), 6u);
    std::vector<int> order;
    for (auto& o : outcomes) order.push_back(o.userData);
    EXPECT_EQ(order, (std::vector<int>{5, 0, 1, 2, 3, 4})) << "priority first, then arrival";
    // Index 2 is the last of the first batch and index 3 the first of the second. A later frame
    // proves that the second batch waited for an agent.
    EXPECT_LT(outcomes[2].frame, outcomes[3].frame) << "the last three waited for free agents";
}

TEST_F(ResourceComponentTest, ACallbackThatThrowsIsLoggedAndTheLoaderGoesOn) {
    log::Capture capture;
    ResourceComponent& resource = Resource();
    // Passes no user data, which is fine only because this handler ignores it; the set from
    // Callbacks() would throw a cast error instead of "boom".
    resource.LoadAsset("Models/Bus", LoadAssetCallbacks([](const std::string&, const AssetPtr&, float, const UserData&) {
                           throw std::runtime_error("boom");
                       }));
    resource.LoadAsset("Models/Taxi", Callbacks(), 4);
    Step(5);
    EXPECT_EQ(capture.Count(log::Level::Error, "boom"), 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok);
    // A request started after the fault still runs.
    resource.LoadAsset("Models/Bus", Callbacks(), 5);
    Step(5);
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(ResourceComponentTest, HasAssetAnswersFromTheAssetFolder) {
    EXPECT_TRUE(Resource().HasAsset("Models/Bus"));
    EXPECT_FALSE(Resource().HasAsset("Models/Nothing"));
    // A name that climbs out of the asset folder with ".." gets the same answer as a missing
    // asset.
    EXPECT_FALSE(Resource().HasAsset("../etc/passwd"));
}

} // namespace
