/*
 * Checks loading and unloading of scenes on top of the launch scene, and the updates that the
 * scene service gives to objects. A load is requested by name, RunLoad lets frames pass until it
 * ends, and the result is read from the service's state, from the caller's callback and from the
 * events gathered by the fixture. These do not arrive together: state and callback are ready when
 * loading ends, while the events need one more frame. Unloading is deferred to a frame as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/GameEvents.h"
#include "core/SceneComponent.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

struct SceneComponentTest : terminus::testing::CoreFixture {
    std::vector<std::string> successes, failures;

    SceneComponent& Scenes() { return Context::Current().Get<SceneComponent>(); }
    void SetUp() override {
        CoreFixture::SetUp();
        // The cast is valid because the handler is registered under the id of that same argument
        // type. Change the id and the cast together.
        MyGameEntry::Event().Subscribe(Event::LoadSceneSuccessEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            successes.push_back(static_cast<const Event::LoadSceneSuccessEventArgs&>(e).SceneName());
        });
        MyGameEntry::Event().Subscribe(Event::LoadSceneFailureEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            failures.push_back(static_cast<const Event::LoadSceneFailureEventArgs&>(e).SceneName());
        });
    }
    // Frames until the scene stops loading (at most `limit`); returns how many ran.
    int RunLoad(const std::string& name, int limit = 10) {
        int n = 0;
        // The state is tested before each frame, so a scene that is not loading gives 0. Reaching
        // the limit also ends the loop, so callers still have to check whether the scene was
        // loaded.
        while (Scenes().SceneIsLoading(name) && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }
};

TEST_F(SceneComponentTest, TheStationSceneLoadsOnALaterFrame) {
    // Switches from the fixture's own files to the project's assets, so this test reads the real
    // GameScene. The root must change before the load is requested.
    MyGameEntry::Assets().SetRoot(TERMINUS_SOURCE_ASSETS);
    SceneComponent& scenes = Scenes();
    bool called = false;
    // The flag is set only if both the result and the name are right. It is captured by reference
    // and must live until the load ends.
    ASSERT_TRUE(scenes.LoadScene("GameScene", 0,
                                 [&](const std::string& name, bool ok, const std::string&) { called = ok && name == "GameScene"; }));
    EXPECT_TRUE(scenes.SceneIsLoading("GameScene"));
    EXPECT_FALSE(scenes.SceneIsLoaded("GameScene"));
    // The return value counts frames, so this demands at least two between the request and the end
    // of loading.
    EXPECT_GE(RunLoad("GameScene"), 2);
    ASSERT_TRUE(scenes.SceneIsLoaded("GameScene")) << scenes.LoadError("GameScene");
    EXPECT_TRUE(called);
    EXPECT_TRUE(scenes.LoadError("GameScene").empty());
    Frame(); // the event pool delivers what the load raised
    EXPECT_EQ(successes, (std::vector<std::string>{"GameScene"}));

    SceneWorld& world = SceneWorld::Current();
    EXPECT_TRUE(world.HasScene(SceneWorld::kLaunchScene)) << "loaded on top of the launch scene";
    ASSERT_NE(world.Find("BootObj"), nullptr);
    SceneObject* buildings = world.Find("Station/Buildings");
    ASSERT_NE(buildings, nullptr);
    EXPECT_EQ(buildings->Layer(), "Buildings");
    EXPECT_GT(buildings->ChildCount(), 0u);
    EXPECT_EQ(buildings->SceneName(), "GameScene");
}

TEST_F(SceneComponentTest, AMissingSceneFailsWithItsMessageAndMayBeRetried) {
    log::Capture capture;
    SceneComponent& scenes = Scenes();
    std::string reported;
    // On success the callback would store "ok", which cannot equal the error text compared below.
    // That comparison thus also proves that the callback reported a failure.
    ASSERT_TRUE(
        scenes.LoadScene("Nowhere", 0, [&](const std::string&, bool ok, const std::string& message) { reported = ok ? "ok" : message; }));
    RunLoad("Nowhere");
    EXPECT_FALSE(scenes.SceneIsLoading("Nowhere"));
    EXPECT_FALSE(scenes.SceneIsLoaded("Nowhere"));
    // The message says why: here, that there is no such asset.
    const std::string error = scenes.LoadError("Nowhere");
    // With position 0, rfind can match only at the very start, which makes this a prefix test. The
    // reason after the prefix is checked separately.
    EXPECT_EQ(error.rfind("找不到场景 'Nowhere': ", 0), 0u) << error;
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_EQ(reported, error);
    EXPECT_GE(capture.Count(log::Level::Error, "Nowhere"), 1);
    Frame();
    EXPECT_EQ(failures, (std::vector<std::string>{"Nowhere"}));
    EXPECT_TRUE(successes.empty());

    Write("Scenes/Nowhere.json", R"({"name": "Nowhere", "objects": [{"name": "Here"}]})");
    // The same name is accepted again because the failed attempt left it neither loading nor
    // loaded. Only the asset has been added in between.
    ASSERT_TRUE(scenes.LoadScene("Nowhere"));
    EXPECT_TRUE(scenes.LoadError("Nowhere").empty()) << "a new attempt clears the old error";
    RunLoad("Nowhere");
    EXPECT_TRUE(scenes.SceneIsLoaded("Nowhere"));
}

TEST_F(SceneComponentTest, DuplicateLoadsAreRefusedAndUnloadHappensInTheNextFrame) {
    Write("Scenes/Depot.json", R"({"name": "Depot", "objects": [{"name": "Hall"}]})");
    log::Capture capture;
    SceneComponent& scenes = Scenes();
    ASSERT_TRUE(scenes.LoadScene("Depot"));
    EXPECT_FALSE(scenes.LoadScene("Depot"));
    EXPECT_EQ(capture.Count(log::Level::Error, "is being loaded"), 1);
    EXPECT_FALSE(scenes.LoadScene(""));
    RunLoad("Depot");
    ASSERT_TRUE(scenes.SceneIsLoaded("Depot"));
    EXPECT_FALSE(scenes.LoadScene("Depot"));
    EXPECT_EQ(capture.Count(log::Level::Error, "is already loaded"), 1);

    // A handle turns empty when its object is destroyed, so it can be tested after the unload. A
    // raw pointer would dangle.
    ObjectHandle<SceneObject> hall(SceneWorld::Current().Find("Hall"));
    ASSERT_TRUE(hall);
    bool unloaded = false;
    // The return value only says that the request was accepted; the outcome reaches the callback
    // during the next frame.
    EXPECT_TRUE(scenes.UnloadScene("Depot", [&](const std::string&, bool ok) { unloaded = ok; }));
    EXPECT_TRUE(hall) << "objects stay until the service's next update";
    Frame();
    EXPECT_FALSE(hall);
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(scenes.SceneIsLoaded("Depot"));
    EXPECT_FALSE(SceneWorld::Current().HasScene("Depot"));
    // The scene is gone by now, so a second unload is refused.
    EXPECT_FALSE(scenes.UnloadScene("Depot"));
}

TEST_F(SceneComponentTest, TheServiceDrivesTheSceneWorldInTheFrame) {
    struct Ticker : Component {
        int started = 0, updates = 0;
        void Start() override { ++started; }
        void Update(float, float) override { ++updates; }
    };
    Scenes();
    SceneWorld& world = SceneWorld::Current();
    SceneObject& o = world.CreateObject("Ticker");
    Ticker& t = o.AddComponent<Ticker>();
    Frame();
    Frame();
    EXPECT_EQ(t.started, 1);
    // Two frames give two updates, so the frame that calls Start also calls Update.
    EXPECT_EQ(t.updates, 2);

    // A destroy requested during the frame takes effect at its end.
    struct Killer : Component {
        ObjectHandle<SceneObject> victim;
        bool sawVictimAfterDestroy = false;
        void Update(float, float) override {
            // The component goes on updating after its victim is gone, when the handle is empty
            // and must not be followed.
            if (!victim) return;
            victim->Destroy();
            // Read straight after Destroy, while the object still exists. The handle empties only
            // at the end of the frame.
            sawVictimAfterDestroy = static_cast<bool>(victim);
        }
    };
    ObjectHandle<SceneObject> handle(o);
    Killer& k = world.CreateObject("Killer").AddComponent<Killer>();
    k.victim = handle;
    // Destroys the Ticker object, so o and t must not be used after this frame.
    Frame();
    EXPECT_TRUE(k.sawVictimAfterDestroy);
    EXPECT_FALSE(handle);
}

} // namespace
