/*
 * Checks Animator and ParticleSystem as components of scene objects built from JSON text and moved
 * on by explicit world updates. A test instantiates its own scene, then drives the component by
 * direct calls, by switching its object on and off, and by frames of a chosen length. Expected
 * times and rotations follow from the lengths in the JSON and the step sizes, so changing either
 * means working them out again. Refused names and bad data are checked through a log capture that
 * counts warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenShortcuts.h"

using namespace terminus;

namespace {

// Member order matters: the context is made current and its services are built before the world is
// looked up through Current(), and destruction runs the other way round.
struct AnimTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    // The templates name their components by type, so the types are registered before a test
    // instantiates one.
    void SetUp() override { RegisterAnimComponents(ComponentRegistry::Current()); }
    SceneObject& Make(const char* text) {
        auto data = json::Parse(text);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return a reference.
        EXPECT_TRUE(data.has_value());
        std::string error;
        auto tmpl = SceneTemplate::FromJson(*data, &error);
        EXPECT_TRUE(tmpl.has_value()) << error;
        return world.Instantiate(*tmpl);
    }
    void Step(float dt, int frames = 1) {
        // The same step is passed for game time and real time, so both clocks advance together.
        for (int i = 0; i < frames; ++i) world.Update(dt, dt);
    }
};

// Idle and Walk swap through IsMove. DZ_Open turns Bar from 0 to 80 degrees about z within half a
// second and leads to Opened. ManagerInfo has neither a loop nor a next, so it stays on its end. A
// key holds the time first, then the three angles.
constexpr const char* kGate = R"({"name": "Gate", "children": [{"name": "Bar"}],
  "components": [{"type": "Animator", "fields": {
    "defaultState": "Idle",
    "parameters": {"IsMove": false},
    "states": [{"name": "Idle", "length": 2, "loop": true},
               {"name": "Walk", "length": 1, "loop": true},
               {"name": "DZ_Open", "length": 0.5, "next": "Opened",
                "tracks": [{"path": "Bar", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 0, 80]]}]},
               {"name": "Opened", "length": 1, "loop": true},
               {"name": "ManagerInfo", "length": 0.5}],
    "transitions": [{"from": "Idle", "to": "Walk", "parameter": "IsMove", "value": true},
                    {"from": "Walk", "to": "Idle", "parameter": "IsMove", "value": false}]}}]})";

TEST_F(AnimTest, StatesMayBeGivenByNameAlone) {
    SceneObject& gate = Make(R"({"name": "Gate", "components": [{"type": "Animator", "fields": {
        "defaultState": "DZ_Close", "states": ["DZ_Open", "DZ_Close"]}}]})");
    auto* anim = gate.GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    // The default is second in the list, so the starting state comes from defaultState and not
    // from the order.
    EXPECT_TRUE(anim->IsInState("DZ_Close"));
    anim->Play("DZ_Open");
    EXPECT_TRUE(anim->IsInState("DZ_Open"));
}

TEST_F(AnimTest, StatesFromTheTemplateAndBoolParameters) {
    SceneObject& gate = Make(kGate);
    auto* anim = gate.GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_TRUE(anim->HasParameter("IsMove"));
    EXPECT_FALSE(anim->GetBool("IsMove"));

    EXPECT_TRUE(anim->SetBool("IsMove", true));
    // No frame passes between the two lines: setting the parameter takes the transition at once.
    EXPECT_TRUE(anim->IsInState("Walk"));
    EXPECT_TRUE(anim->GetBool("IsMove"));
    Step(0.5f, 3);
    EXPECT_TRUE(anim->IsInState("Walk"));
    // Three steps of 0.5 in a state of length 1 give 1.5; the value is not wrapped back to 0.5.
    EXPECT_NEAR(anim->NormalizedTime(), 1.5f, 1e-4) << "a looping state counts its loops";
    anim->SetBool("IsMove", false);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_FLOAT_EQ(anim->NormalizedTime(), 0);

    log::Capture capture;
    EXPECT_FALSE(anim->SetBool("IsRun", true));
    EXPECT_FALSE(anim->GetBool("IsRun"));
    // Both calls name the unknown parameter, but only one warning is expected from the pair.
    EXPECT_EQ(capture.Count(log::Level::Warning, "IsRun"), 1);
}

TEST_F(AnimTest, PlayStartsAStateFromItsBeginningAndMovesItsParts) {
    SceneObject& gate = Make(kGate);
    auto& anim = *gate.GetComponent<Animator>();
    SceneObject& bar = *gate.FindChild("Bar");
    ASSERT_TRUE(anim.Play("DZ_Open"));
    EXPECT_TRUE(anim.IsInState("DZ_Open"));
    Step(0.25f);
    EXPECT_NEAR(anim.NormalizedTime(), 0.5f, 1e-4);
    // 0.25 seconds is half of the state's length, so Bar is half way between the keys at 0 and 80
    // degrees.
    EXPECT_NEAR(Quat::Angle(bar.LocalRotation(), Quat::Euler(0, 0, 40)), 0, 0.05);
    ASSERT_TRUE(anim.Play("DZ_Open")); // the same state again: from its start
    EXPECT_FLOAT_EQ(anim.NormalizedTime(), 0);
    // Play itself puts the parts into the first pose; no frame has run since Bar stood at 40
    // degrees.
    EXPECT_NEAR(Quat::Angle(bar.LocalRotation(), Quat::Identity()), 0, 0.05);
    Step(0.3f, 2);
    EXPECT_TRUE(anim.IsInState("Opened")) << "a finished state hands over to its next";
    // Two steps make 0.6 seconds against a length of 0.5, and the 0.1 left over is carried into
    // Opened. Opened has no tracks, so Bar keeps its 80 degrees.
    EXPECT_NEAR(anim.StateTime(), 0.1f, 1e-4);
    EXPECT_NEAR(Quat::Angle(bar.LocalRotation(), Quat::Euler(0, 0, 80)), 0, 0.05);

    // A state without a next holds its last frame; rewinding is playing from 0 and applying it.
    anim.Play("ManagerInfo");
    Step(1);
    EXPECT_TRUE(anim.IsInState("ManagerInfo"));
    EXPECT_TRUE(anim.IsStateFinished());
    anim.Play("ManagerInfo", 0);
    anim.Advance(0);
    EXPECT_FLOAT_EQ(anim.NormalizedTime(), 0);
    EXPECT_FALSE(anim.IsStateFinished());

    log::Capture capture;
    EXPECT_FALSE(anim.Play("ZSFJ_FX"));
    // A refused Play leaves the current state as it was.
    EXPECT_TRUE(anim.IsInState("ManagerInfo"));
    EXPECT_EQ(capture.Count(log::Level::Warning, "ZSFJ_FX"), 1);
}

TEST_F(AnimTest, ShownAgainAModelStartsFromItsDefaultStateWithItsParameters) {
    SceneObject& gate = Make(kGate);
    auto& anim = *gate.GetComponent<Animator>();
    anim.Play("Opened");
    gate.SetActive(false);
    Step(1);
    gate.SetActive(true);
    // Opened was playing when the object was hidden, yet Idle is current as soon as it is shown,
    // before any frame runs.
    EXPECT_TRUE(anim.IsInState("Idle"));
    anim.SetBool("IsMove", true);
    gate.SetActive(false);
    gate.SetActive(true);
    EXPECT_TRUE(anim.IsInState("Walk")) << "the transitions apply at once to the kept parameters";
}

TEST_F(AnimTest, BadStateDataIsRefused) {
    log::Capture capture;
    SceneObject& o = Make(R"({"name": "M", "components": [{"type": "Animator",
        "fields": {"states": [{"length": 1}], "parameters": {"IsMove": 1}}}]})");
    auto* anim = o.GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->HasState(""));
    EXPECT_FALSE(anim->HasParameter("IsMove"));
    EXPECT_EQ(anim->CurrentState(), "");
    // The state without a name and the number given where a bool belongs account for the two
    // warnings. The count has no text filter, so any further warning while building the object
    // would break it.
    EXPECT_EQ(capture.Count(log::Level::Warning), 2);
    anim->Advance(1); // nothing to play: harmless
}

TEST_F(AnimTest, ParticleRunsEndOnceAfterDelayAndDuration) {
    SceneObject& fx = Make(R"({"name": "GetIncome", "components": [{"type": "ParticleSystem",
        "fields": {"duration": 1, "startDelay": 0.25, "playOnAwake": false}}],
        "children": [{"name": "Sparks", "components": [{"type": "ParticleSystem", "fields": {"duration": 2, "playOnAwake": false}}]}]})");
    auto& ps = *fx.GetComponent<ParticleSystem>();
    auto& sparks = *fx.FindChild("Sparks")->GetComponent<ParticleSystem>();
    int ends = 0;
    ps.SetEndCallback([&] { ++ends; });
    EXPECT_FALSE(ps.IsPlaying());
    // The start delay counts towards the total: 0.25 + 1.
    EXPECT_FLOAT_EQ(ps.TotalDuration(), 1.25f);
    ps.Play();
    EXPECT_TRUE(sparks.IsPlaying()) << "children play with their parent";
    EXPECT_TRUE(ps.IsPlaying());
    // During the start delay the system counts as playing but does not emit yet.
    EXPECT_FALSE(ps.IsEmitting());
    Step(0.25f);
    EXPECT_TRUE(ps.IsEmitting());
    // Brings the run to 1.0 seconds, a quarter short of its end at 1.25, so the callback must
    // still be waiting.
    Step(0.25f, 3);
    EXPECT_EQ(ends, 0);
    Step(0.25f);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_TRUE(ps.IsAlive()) << "a child still runs";
    EXPECT_FALSE(ps.IsAlive(false));
    // Sparks needs 2 seconds and has had 1.25. These steps finish it, and its end must not call
    // the parent's callback again.
    Step(1, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(ps.IsAlive());

    // Pooled reuse: a second run ends once more; a stop or a deactivation ends silently.
    ps.Play();
    // 1.5 seconds, past the total of 1.25, so one more end is due.
    Step(0.5f, 3);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(ps.CompletedRuns(), 2);
    ps.Play();
    ps.Stop();
    Step(1, 2);
    ps.Play();
    fx.SetActive(false);
    EXPECT_FALSE(ps.IsPlaying());
    ps.Play(); // inactive: cannot run
    EXPECT_FALSE(ps.IsPlaying());
    Step(1, 2);
    EXPECT_EQ(ends, 2);
}

TEST_F(AnimTest, ParticlesPlayOnAwakeAndLoopUntilStopped) {
    SceneObject& fx = Make(R"({"name": "Smoke", "active": false, "components": [{"type": "ParticleSystem",
        "fields": {"duration": 0.5, "loop": true}}]})");
    auto& ps = *fx.GetComponent<ParticleSystem>();
    int ends = 0;
    ps.SetEndCallback([&] { ++ends; });
    // The data leaves playOnAwake out, so it is on by default, but the object is created inactive
    // and play waits until it is shown.
    EXPECT_FALSE(ps.IsPlaying());
    fx.SetActive(true);
    EXPECT_TRUE(ps.IsPlaying());
    // Each step is twice the duration, so the loop point is passed many times without the callback
    // being called.
    Step(1, 5);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_EQ(ends, 0);
    ps.SetLoop(false);
    Step(0.1f);
    EXPECT_EQ(ends, 1) << "past its duration once looping is switched off";
}

} // namespace
