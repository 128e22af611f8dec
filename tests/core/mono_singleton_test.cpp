// Scene single instances: lookup, creation under BootObj at start-up, duplicates, destruction.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestServices.h"
#include "core/MonoSingleton.h"
#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

// Passes itself as the template argument, so its instance is kept apart from HudThing's. The
// counter shows not only that Init ran but that no later step ran it again.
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

// Objects in every loaded scene, at any depth.
size_t ObjectCount(const SceneWorld& world) {
    size_t n = 0;
    // A lambda cannot name itself, so it receives itself as the first argument. Each object counts
    // itself before its children: a root with two childless children adds 3.
    auto count = [&n](auto& self, const SceneObject& o) -> void {
        ++n;
        for (const SceneObject* c : o.Children()) self(self, *c);
    };
    for (const SceneObject* root : world.AllRoots()) count(count, *root);
    return n;
}

class MonoSingletonTest : public ::testing::Test {
protected:
    // Members are built in declaration order, ctx and then scope, so this body already runs with
    // ctx as the current context.
    MonoSingletonTest() : scope(ctx) { testing::BuildThroughCore(ctx); }
    SceneWorld& World() { return SceneWorld::Current(); }
    Context ctx;
    ContextScope scope;
};

TEST_F(MonoSingletonTest, GetInstanceOfAnAbsentOneAddsNothingToTheScene) {
    World().CreateObject("Station");
    const size_t before = ObjectCount(World());
    EXPECT_EQ(AudioThing::GetInstance(), nullptr);
    EXPECT_EQ(HudThing::GetInstance(), nullptr);
    EXPECT_FALSE(AudioThing::HasInstance());
    EXPECT_EQ(ObjectCount(World()), before);
    EXPECT_EQ(World().Find("BootObj", true), nullptr);
}

TEST_F(MonoSingletonTest, BuiltOnceUnderBootObjWhichOutlivesSceneLoads) {
    AudioThing& a = AudioThing::BuildUnderBootObj(World());
    HudThing& h = HudThing::BuildUnderBootObj(World());
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(a.Object().Name(), "AudioThing");
    ASSERT_NE(a.Object().Parent(), nullptr);
    EXPECT_EQ(a.Object().Parent()->Name(), "BootObj");
    EXPECT_EQ(h.Object().Parent(), a.Object().Parent()) << "one BootObj holds them all";
    auto roots = World().Roots(SceneWorld::kDontDestroyOnLoad);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], a.Object().Parent());
    EXPECT_EQ(AudioThing::GetInstance(), &a);
    // The refused second build must also leave inits at 1, which the next check confirms.
    EXPECT_THROW(AudioThing::BuildUnderBootObj(World()), std::logic_error);
    EXPECT_EQ(a.inits, 1);
}

TEST_F(MonoSingletonTest, FindsOneInTheSceneAndDestroysDuplicatesWithoutInit) {
    AudioThing& placed = World().CreateObject("Audio").AddComponent<AudioThing>();
    EXPECT_EQ(AudioThing::GetInstance(), &placed);
    // AddComponent still returns the duplicate, marked for destruction. Read twin only before
    // FlushDestroyed; afterwards the reference may dangle.
    AudioThing& twin = World().CreateObject("AudioTwin").AddComponent<AudioThing>();
    EXPECT_EQ(twin.inits, 0);
    EXPECT_TRUE(twin.Object().IsDestroying());
    World().FlushDestroyed();
    EXPECT_EQ(AudioThing::GetInstance(), &placed);
    EXPECT_EQ(placed.inits, 1);
}

TEST_F(MonoSingletonTest, ForgetsADestroyedInstance) {
    HudThing& hud = World().CreateObject("Hud").AddComponent<HudThing>();
    EXPECT_EQ(HudThing::GetInstance(), &hud);
    HudThing::DestroyInstance();
    // DestroyInstance is followed by a flush, so the checks below see the state after the object
    // is really gone. Do not read hud from here on.
    World().FlushDestroyed();
    EXPECT_FALSE(HudThing::HasInstance());
    EXPECT_EQ(HudThing::GetInstance(), nullptr);
}

TEST_F(MonoSingletonTest, EachContextHasItsOwnInstances) {
    AudioThing* first = &AudioThing::BuildUnderBootObj(World());
    // Declared outside the block so that it outlives the inner scope. When that scope ends, ctx is
    // current again and its first instance is found unchanged.
    Context other;
    {
        ContextScope inner(other);
        testing::BuildThroughCore(other);
        EXPECT_FALSE(AudioThing::HasInstance());
        EXPECT_EQ(AudioThing::GetInstance(), nullptr);
    }
    EXPECT_EQ(AudioThing::GetInstance(), first);
}

} // namespace
} // namespace terminus
