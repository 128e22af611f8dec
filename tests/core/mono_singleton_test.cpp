// Scene single instances: lookup, creation under BootObj, duplicates, destruction.
#include <gtest/gtest.h>

#include "core/MonoSingleton.h"
#include "core/Singleton.h"
#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

class AudioThing : public MonoSingleton<AudioThing> {
public:
    void Init() override { ++inits; }
    int inits = 0;
};

class HudThing : public MonoSingletonAuto<HudThing> {
public:
    void Init() override { ++inits; }
    int inits = 0;
};

class MonoSingletonTest : public ::testing::Test {
protected:
    MonoSingletonTest() : scope(ctx) {}
    SceneWorld& World() { return SceneWorld::Current(); }
    Context ctx;
    ContextScope scope;
};

TEST_F(MonoSingletonTest, GetInstanceMakesOneUnderBootObjOnce) {
    EXPECT_FALSE(AudioThing::HasInstance());
    AudioThing* a = AudioThing::GetInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->inits, 1);
    EXPECT_EQ(a->Object().Name(), "AudioThing");
    ASSERT_NE(a->Object().Parent(), nullptr);
    EXPECT_EQ(a->Object().Parent()->Name(), "BootObj");
    EXPECT_EQ(AudioThing::GetInstance(), a);
    EXPECT_TRUE(AudioThing::HasInstance());
}

TEST_F(MonoSingletonTest, FindsOneInTheSceneAndDestroysDuplicatesWithoutInit) {
    AudioThing& placed = World().CreateObject("Audio").AddComponent<AudioThing>();
    EXPECT_EQ(AudioThing::GetInstance(), &placed);
    AudioThing& twin = World().CreateObject("AudioTwin").AddComponent<AudioThing>();
    EXPECT_EQ(twin.inits, 0);
    EXPECT_TRUE(twin.Object().IsDestroying());
    World().FlushDestroyed();
    EXPECT_EQ(AudioThing::GetInstance(), &placed);
    EXPECT_EQ(placed.inits, 1);
}

TEST_F(MonoSingletonTest, AutoNeverCreatesAndForgetsADestroyedInstance) {
    EXPECT_EQ(HudThing::GetInstance(), nullptr);
    HudThing& hud = World().CreateObject("Hud").AddComponent<HudThing>();
    EXPECT_EQ(HudThing::GetInstance(), &hud);
    HudThing::DestroyInstance();
    World().FlushDestroyed();
    EXPECT_FALSE(HudThing::HasInstance());
    EXPECT_EQ(HudThing::GetInstance(), nullptr);
}

TEST_F(MonoSingletonTest, EachContextHasItsOwnInstances) {
    AudioThing* first = AudioThing::GetInstance();
    Context other;
    {
        ContextScope inner(other);
        EXPECT_FALSE(AudioThing::HasInstance());
        EXPECT_NE(AudioThing::GetInstance(), first);
    }
    EXPECT_EQ(AudioThing::GetInstance(), first);
}

} // namespace
} // namespace terminus
