/*
 * Checks tweens by stepping a service frame by frame and reading back the values they write to
 * scene objects, components or local variables. Shortcuts such as DOMove create a tween that the
 * service advances. Appending it to a sequence moves it onto that sequence's timeline, and the
 * service then counts the sequence alone. The journal records callbacks, so their order and number
 * can be compared. Most expected values follow from a linear curve, where the fraction of time
 * passed equals the fraction of the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenService.h"
#include "platform/tween/TweenShortcuts.h"

using namespace terminus;

namespace {

// The ends must be 0 and 1 for each listed curve, while the points between tell the curves apart.
// OutBack passes 1 on its way (about 1.088 at half time) and comes back, so clamping applies to
// the progress and not to the result.
TEST(EaseTest, CurvesAtKnownPoints) {
    struct Case {
        Ease ease;
        float at25, at50, at75;
    };
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.5f, 0.75f},
        {Ease::InSine, 0.0761205f, 0.2928932f, 0.6173166f},
        {Ease::OutSine, 0.3826834f, 0.7071068f, 0.9238795f},
        {Ease::InOutSine, 0.1464466f, 0.5f, 0.8535534f},
        {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
        {Ease::OutQuart, 0.6835938f, 0.9375f, 0.9960938f},
        {Ease::OutBack, 0.8174097f, 1.0876975f, 1.0641365f},
    };
    for (const Case& c : cases) {
        // Names the curve by its enum number in a failure message, since the checks in the loop
        // share their lines.
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_FLOAT_EQ(EaseValue(c.ease, 0), 0);
        EXPECT_NEAR(EaseValue(c.ease, 1), 1, 1e-6);
        EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.at25, 1e-4);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.at50, 1e-4);
        EXPECT_NEAR(EaseValue(c.ease, 0.75f), c.at75, 1e-4);
        EXPECT_NEAR(EaseValue(c.ease, 2), 1, 1e-6) << "progress is clamped";
    }
    Ease e;
    EXPECT_TRUE(ParseEase("OutBack", e));
    EXPECT_EQ(e, Ease::OutBack);
    EXPECT_FALSE(ParseEase("Bounce", e));
}

// The references are taken with Current() while the fixture is being built, so they must stay
// below the scope and the services that provide them. The two objects are the usual targets.
struct TweenTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    TweenService& tweens = TweenService::Current();
    SceneObject& a = world.CreateObject("A");
    SceneObject& b = world.CreateObject("B");
    std::vector<std::string> journal;
    float now = 0;

    // A negative `real` means that real time passes like game time. `now` adds up game time only,
    // and callbacks read it to journal when they ran. It is advanced before Update so that they
    // see the time at the end of the step.
    void Step(float dt, int frames = 1, float real = -1) {
        for (int i = 0; i < frames; ++i) {
            now += dt;
            tweens.Update(dt, real < 0 ? dt : real);
        }
    }
    auto Note(std::string s) {
        return [this, s] { journal.push_back(s); };
    }
};

TEST_F(TweenTest, MoveEasesToTheEndAndCompletesOnce) {
    a.SetPosition({0, 0, 0});
    auto t = DOMove(a, {10, 0, 0}, 1);
    t->SetEase(Ease::Linear).OnComplete(Note("done"));
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Step(0.25f);
    EXPECT_NEAR(a.Position().x, 2.5f, 1e-4);
    Step(0.25f);
    EXPECT_NEAR(a.Position().x, 5, 1e-4);
    // The total is 1.1 s for a 1 s move, so the value has to stop at the end and not run on to 11.
    Step(0.6f);
    EXPECT_FLOAT_EQ(a.Position().x, 10);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Step(1, 3);
    EXPECT_EQ(journal, std::vector<std::string>{"done"});

    // The default curve is OutQuad; OutBack overshoots.
    auto q = DOLocalMoveAxis(b, 1, 4, 1);
    Step(0.5f);
    // Axis 1 is y. OutQuad gives 0.75 at half time, and 0.75 * 4 = 3.
    EXPECT_NEAR(b.LocalPosition().y, 3, 1e-4);
    auto back = DOScale(a, 2, 1);
    back->SetEase(Ease::OutBack);
    Step(0.5f);
    // From a scale of 1 to 2, half time gives 1 + 1.088, a little beyond the target.
    EXPECT_GT(a.LocalScale().x, 2);
}

// A finished or killed tweener plays again from where the object stands, and sits in the service's
// list once even when it is restarted in the pass that killed it.
TEST_F(TweenTest, RestartedTweenerPlaysAgainOnce) {
    a.SetPosition({0, 0, 0});
    auto t = DOMove(a, {10, 0, 0}, 1);
    t->SetEase(Ease::Linear).OnComplete(Note("done"));
    Step(1.5f);
    ASSERT_TRUE(t->IsComplete());
    t->Restart({10, 0, 4}, 2).OnComplete(Note("again"));
    // A finished tweener has left the service's list, so Restart alone would not make it advance.
    tweens.Add(t);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Step(1);
    // Half of 2 s on the way from 0 to 4. The linear curve survives the restart: the default
    // OutQuad would give 3 here.
    EXPECT_NEAR(a.Position().z, 2, 1e-4) << "from the position at the restart";
    EXPECT_NEAR(a.Position().x, 10, 1e-4);
    Step(1.5f);
    EXPECT_NEAR(a.Position().z, 4, 1e-4);
    // The callback given after the restart takes the place of the first one, otherwise "done"
    // would appear twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"done", "again"}));

    // Killed and restarted from a callback of the same pass: still one entry, advancing once a step.
    auto mover = DOMove(b, {1, 0, 0}, 1);
    mover->SetEase(Ease::Linear);
    auto other = tweens.DelayedCall(0.1f, [&] {
        mover->Kill();
        mover->Restart({0, 0, 8}, 8);
        tweens.Add(mover);
    });
    Step(0.1f);
    // The delayed call is over, which leaves the mover. A second entry would advance it twice per
    // step and double the distance measured below.
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    const float z = b.Position().z;
    Step(1);
    EXPECT_NEAR(b.Position().z - z, 1, 1e-3) << "one second of an 8 m, 8 s move";
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenTheTweenBegins) {
    a.SetLocalPosition({0, 0, 0});
    auto t = DOLocalMove(a, {0, 0, 10}, 1);
    t->SetEase(Ease::Linear).SetDelay(0.5f);
    Step(0.25f);
    EXPECT_EQ(a.LocalPosition().z, 0);
    a.SetLocalPosition({0, 0, 6}); // moved by someone else during the delay
    Step(0.75f); // 0.5 s into the tween
    // The start is read as 6 when the delay ends, so half-way is 6 + (10 - 6) * 0.5 = 8. A start
    // read at creation would give 5.
    EXPECT_NEAR(a.LocalPosition().z, 8, 1e-4);
}

TEST_F(TweenTest, RestartAndYoyoLoops) {
    float v = 0;
    auto restart = tweens.Value(0, 10, 1, [&](float x) { v = x; });
    restart->SetEase(Ease::Linear).SetLoops(2).OnComplete(Note("restart"));
    Step(0.5f);
    EXPECT_NEAR(v, 5, 1e-4);
    // 1.25 s in all: the quarter second left over from the first loop carries into the second.
    Step(0.75f);
    EXPECT_NEAR(v, 2.5f, 1e-4) << "second loop starts from the start again";
    Step(1);
    EXPECT_FLOAT_EQ(v, 10);
    EXPECT_EQ(journal, std::vector<std::string>{"restart"});

    float y = 0;
    auto yoyo = tweens.Value(0, 10, 1, [&](float x) { y = x; });
    yoyo->SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete(Note("yoyo"));
    Step(0.5f, 3); // 1.5 s: half-way back
    EXPECT_NEAR(y, 5, 1e-4);
    Step(0.25f, 2); // 2.0 s: at the start again
    EXPECT_NEAR(y, 0, 1e-4);
    Step(0.25f, 2);
    EXPECT_NEAR(y, 5, 1e-4);
    // The time is now 102.5 s. Loops count from 0, so this is loop 102, an even one that runs
    // outward. However the clock is kept small, it must preserve whether the loop is even or odd,
    // or the direction would flip.
    Step(1, 100);
    EXPECT_TRUE(yoyo->IsActive()) << "endless loops never complete";
    EXPECT_NEAR(y, 5, 1e-3) << "102.5 s: half-way out on an even loop";
    Step(0.25f);
    EXPECT_NEAR(y, 7.5f, 1e-3);
    Step(1);
    EXPECT_NEAR(y, 2.5f, 1e-3) << "103.75 s: on the way back";
    EXPECT_LT(yoyo->Elapsed(), 4.0f) << "the clock of an endless tween stays small";
    yoyo->Kill();
    EXPECT_FALSE(yoyo->IsActive());
    EXPECT_EQ(journal.size(), 1u) << "a kill runs no completion";

    // Yoyo with a curve mirrors the curve on the way back.
    float s = 0;
    auto sine = tweens.Value(0, 1, 1, [&](float x) { s = x; });
    sine->SetEase(Ease::InSine).SetLoops(2, LoopType::Yoyo);
    Step(1.25f);
    // A quarter of the way back reads the curve at 0.75, about 0.617. Starting the curve afresh
    // for the return would give 1 - 0.076 instead.
    EXPECT_NEAR(s, EaseValue(Ease::InSine, 0.75f), 1e-4);
    Step(1);
    // An even number of yoyo loops ends at the start value, even though the tween completes.
    EXPECT_NEAR(s, 0, 1e-5);
    EXPECT_TRUE(sine->IsComplete());
}

TEST_F(TweenTest, UnscaledTweensRunOnRealTime) {
    float scaled = 0, unscaled = 0;
    // The returned pointer is dropped at the end of the statement. The service keeps the tween
    // alive and running.
    tweens.Value(0, 1, 1, [&](float x) { scaled = x; })->SetEase(Ease::Linear);
    tweens.Value(0, 1, 1, [&](float x) { unscaled = x; })->SetEase(Ease::Linear).SetUnscaledTime();
    bool called = false;
    tweens.DelayedCall(
        0.5f, [&] { called = true; }, true);
    Step(0, 1, 0.6f); // the game is paused, real time goes on
    EXPECT_FLOAT_EQ(scaled, 0);
    EXPECT_NEAR(unscaled, 0.6f, 1e-5);
    EXPECT_TRUE(called);
}

TEST_F(TweenTest, KillByTargetStopsItsTweensAndTheSequencesThatHoldThem) {
    auto m = DOMove(a, {5, 0, 0}, 1);
    m->OnComplete(Note("a-move"));
    auto s = DOScale(a, 3, 1);
    s->OnComplete(Note("a-scale"));
    auto other = DOMove(b, {1, 1, 1}, 1);
    auto seq = tweens.NewSequence();
    // The sequence has no target of its own here. It is reached through the rotation of `a` that
    // it holds.
    seq->Append(DORotate(a, Quat::Euler(0, 90, 0), 1)).AppendCallback(Note("seq"));
    Step(0.1f);
    EXPECT_TRUE(tweens.IsTweening(&a));
    // The move, the scale, and one for the rotation together with its sequence.
    EXPECT_EQ(tweens.Kill(&a), 3);
    EXPECT_FALSE(tweens.IsTweening(&a));
    EXPECT_TRUE(other->IsActive());
    Vec3 pos = a.Position();
    Step(1, 2);
    EXPECT_EQ(a.Position(), pos);
    EXPECT_TRUE(journal.empty());

    // Killing with completion jumps to the end and runs the callback.
    DOMove(a, {7, 0, 0}, 1)->OnComplete(Note("a-complete"));
    // The count is 1 because the tweens killed above are gone from the service.
    EXPECT_EQ(tweens.Kill(&a, true), 1);
    EXPECT_FLOAT_EQ(a.Position().x, 7);
    EXPECT_EQ(journal, std::vector<std::string>{"a-complete"});
    EXPECT_EQ(tweens.Kill(nullptr), 0);
}

TEST_F(TweenTest, DestroyedTargetsStopTheirTweensSilently) {
    SceneObject& doomed = world.CreateObject("Doomed");
    auto t = DOMove(doomed, {9, 9, 9}, 1);
    t->OnComplete(Note("moved"));
    auto seq = tweens.NewSequence();
    seq->Append(DOScale(doomed, 2, 0.5f)).Append(DOMove(b, {1, 0, 0}, 0.5f)).OnComplete(Note("seq"));
    // Lets the tweens begin while the object is alive, so that they have already used it when it
    // goes away.
    Step(0.2f);
    doomed.Destroy();
    // Destroy alone may leave the object in place until the flush, so both calls come before the
    // next step.
    world.FlushDestroyed();
    Step(0.2f); // must not touch the freed object
    EXPECT_FALSE(t->IsActive());
    // Losing the target ends a tween without completing it, which is why neither OnComplete may
    // run.
    EXPECT_FALSE(t->IsComplete());
    EXPECT_FALSE(seq->IsActive());
    Step(1, 2);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(b.Position(), Vec3(0, 0, 0)) << "the rest of the sequence never ran";
}

TEST_F(TweenTest, SequencePlacesPartsAndCallbacksOnOneTimeline) {
    a.SetPosition({0, 0, 0});
    // The timeline: the first move from 0 to 1 s with the scale beside it from 0 to 0.5, a pause
    // until 1.5, the callback there, and the second move from 1.5 to 2.5. InsertCallback takes an
    // absolute time, so "insert" comes at 0.25 although it is added near the end.
    auto seq = tweens.NewSequence();
    auto first = DOMove(a, {4, 0, 0}, 1);
    // Four characters keep two decimals, for example "0.250000" becomes "0.25".
    first->SetEase(Ease::Linear).OnComplete([&] { journal.push_back("first@" + std::to_string(now).substr(0, 4)); });
    auto second = DOMove(a, {4, 0, 8}, 1);
    second->SetEase(Ease::Linear);
    seq->Append(first)
        .Join(DOScale(a, 2, 0.5f))
        .AppendInterval(0.5f)
        .AppendCallback([&] { journal.push_back("interval@" + std::to_string(now).substr(0, 4)); })
        .Append(second)
        .InsertCallback(0.25f, [&] { journal.push_back("insert@" + std::to_string(now).substr(0, 4)); })
        .OnComplete([&] { journal.push_back("seq@" + std::to_string(now).substr(0, 4)); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
    EXPECT_EQ(tweens.ActiveCount(), 1u) << "parts run inside their sequence only";
    // Steps of 0.125 s are exact in binary, so `now` lands exactly on 0.25, 1.00, 1.50 and 2.50
    // and the journal's texts are stable.
    Step(0.125f, 4);
    EXPECT_NEAR(a.Position().x, 2, 1e-4);
    EXPECT_NEAR(a.LocalScale().x, 2, 1e-4) << "the joined part ran beside the first";
    Step(0.125f, 8); // 1.5 s
    EXPECT_NEAR(a.Position().x, 4, 1e-4);
    EXPECT_NEAR(a.Position().z, 0, 1e-4);
    Step(0.125f, 4); // 2.0 s: half of the second move, which started where the first ended
    EXPECT_NEAR(a.Position().x, 4, 1e-4);
    EXPECT_NEAR(a.Position().z, 4, 1e-3);
    Step(0.125f, 4);
    EXPECT_NEAR(a.Position().z, 8, 1e-4);
    EXPECT_EQ(journal, (std::vector<std::string>{"insert@0.25", "first@1.00", "interval@1.50", "seq@2.50"}));
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, SequenceLoopsReplayItsCallbacksAndBigStepsKeepTheOrder) {
    auto seq = tweens.NewSequence();
    seq->AppendCallback(Note("start")).AppendInterval(1).AppendCallback(Note("end")).SetLoops(2);
    Step(0.5f);
    // From 0.5 to 1.5 s this step crosses the loop's end at 1 s: "end" of the first loop must come
    // before "start" of the second.
    Step(1);
    Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "end", "start", "end"}));
    EXPECT_TRUE(seq->IsComplete());

    // A restarted loop shows only the parts its timeline has reached again.
    a.SetPosition({0, 0, 0});
    auto twice = tweens.NewSequence();
    auto out = DOMove(a, {4, 0, 0}, 1);
    out->SetEase(Ease::Linear);
    auto up = DOMove(a, {4, 0, 8}, 1);
    up->SetEase(Ease::Linear);
    twice->Append(out).Append(up).SetLoops(2);
    Step(0.5f, 5); // 2.5 s: half-way through the first part of the second loop
    EXPECT_NEAR(a.Position().x, 2, 1e-4);
    EXPECT_NEAR(a.Position().z, 0, 1e-4);
    // 4.0 s, the end of the second loop. Both parts have run again, so the object stands where the
    // second one ends.
    Step(0.5f, 3);
    EXPECT_EQ(a.Position(), Vec3(4, 0, 8));
    EXPECT_TRUE(twice->IsComplete());

    // One long frame through a whole sequence still shows each part in turn.
    journal.clear();
    a.SetPosition({0, 0, 0});
    auto s2 = tweens.NewSequence();
    s2->Append(DOMove(a, {1, 0, 0}, 0.3f)).Append(DOMove(a, {1, 5, 0}, 0.3f)).AppendCallback(Note("tail"));
    // 5 s pass over a sequence of 0.6 s. The second move has to take its start after the first has
    // ended.
    Step(5);
    EXPECT_EQ(a.Position(), Vec3(1, 5, 0));
    EXPECT_EQ(journal, std::vector<std::string>{"tail"});
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    float v = 0;
    // Holds the tween under a name that its own callback can use. The callback captures it by
    // reference and first runs in Step, after the assignment.
    std::shared_ptr<Tween> self;
    self = tweens.Value(0, 1, 1, [&](float x) {
        v = x;
        if (x > 0.4f) self->Kill();
    });
    self->SetEase(Ease::Linear);
    auto seq = tweens.NewSequence();
    seq->AppendCallback([&] {
        journal.push_back("spawn");
        tweens.Value(0, 1, 0.5f, [&](float) { journal.push_back("child-ran"); });
    });
    Step(0.5f);
    EXPECT_FALSE(self->IsActive());
    EXPECT_EQ(journal, std::vector<std::string>{"spawn"}) << "a tween made during the update waits for the next";
    Step(0.1f);
    EXPECT_EQ(journal.back(), "child-ran");
    Step(1);
    // The setter ran once, with 0.5, and killed its own tween. Later steps left the value alone.
    EXPECT_NEAR(v, 0.5f, 1e-4);

    // A tween already nested cannot join a second sequence.
    auto part = DOMove(a, {1, 0, 0}, 1);
    auto s1 = tweens.NewSequence();
    s1->Append(part);
    auto s2 = tweens.NewSequence();
    s2->Append(part);
    // The second Append is ignored, because a part advanced by two sequences would have two
    // clocks.
    EXPECT_EQ(s2->PartCount(), 0u);
}

TEST_F(TweenTest, EulerRotationsTurnThePlannedNumberOfTimes) {
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{-45, 170, -90}, Vec3{0, -120, 5}}) {
        Vec3 back = ToEulerAngles(Quat::Euler(e));
        // Compares the rotations and not the angles, since different Euler triples can stand for
        // the same rotation.
        EXPECT_NEAR(Quat::Angle(Quat::Euler(back), Quat::Euler(e)), 0, 0.05);
    }
    std::vector<float> angles;
    a.SetLocalRotation(Quat::Identity());
    auto spin = DOLocalRotateEuler(a, {0, 0, 1800}, 4);
    spin->SetEase(Ease::Linear).OnUpdate([&] { angles.push_back(ToEulerAngles(a.LocalRotation()).z); });
    Step(0.1f, 40);
    ASSERT_EQ(angles.size(), 40u);
    // 45 degrees per frame: the wheel turns the whole way, not the short way back to 0.
    int turns = 0;
    for (size_t i = 1; i < angles.size(); ++i)
        if (angles[i] < angles[i - 1]) ++turns;
    // 40 frames of 45 degrees make 1800, or five full turns. The angle read back wraps round once
    // per turn, and each wrap shows as a drop from one frame to the next.
    EXPECT_EQ(turns, 5);
    EXPECT_NEAR(Quat::Angle(a.LocalRotation(), Quat::Identity()), 0, 0.05);
}

TEST_F(TweenTest, GenericTargetsAndRotations) {
    // A component declared inside the test, which the shortcuts can reach only as templates
    // through its getters and setters. Its colour and point types are its own too, so the tweens
    // may not depend on the toolkit's types.
    struct Gauge : Component {
        struct Rgba {
            float r = 0, g = 0, b = 0, a = 1;
        };
        struct Point {
            float x = 0, y = 0;
        };
        Rgba colour;
        float alpha = 1;
        Point anchored;
        Rgba GetColor() const { return colour; }
        void SetColor(const Rgba& c) { colour = c; }
        float Alpha() const { return alpha; }
        void SetAlpha(float v) { alpha = v; }
        const Point& AnchoredPosition() const { return anchored; }
        void SetAnchoredPosition(const Point& p) { anchored = p; }
    };
    Gauge& g = a.AddComponent<Gauge>();
    DOColor(g, Gauge::Rgba{1, 0.5f, 0, 0}, 1)->SetEase(Ease::Linear);
    DOFade(g, 0.0f, 2)->SetEase(Ease::Linear);
    DOAnchorPos(g, Gauge::Point{100, 0}, 1)->SetEase(Ease::Linear);
    DOAnchorPosAxis(g, 1, 65, 0.5f)->SetEase(Ease::Linear);
    DORotate(b, Quat::Euler(0, 90, 0), 1)->SetEase(Ease::Linear);
    // Half of the 1 s tweens, a quarter of the 2 s fade (1 down to 0.75), and the whole of the 0.5
    // s axis tween.
    Step(0.5f);
    EXPECT_NEAR(g.colour.r, 0.5f, 1e-5);
    EXPECT_NEAR(g.colour.g, 0.25f, 1e-5);
    EXPECT_NEAR(g.colour.a, 0.5f, 1e-5);
    EXPECT_NEAR(g.alpha, 0.75f, 1e-5);
    EXPECT_NEAR(g.anchored.x, 50, 1e-4);
    EXPECT_NEAR(g.anchored.y, 65, 1e-4) << "tweens of one target and different members mix";
    EXPECT_NEAR(Quat::Angle(b.Rotation(), Quat::Euler(0, 45, 0)), 0, 0.05);
    // Four tweens were started on the gauge, but the axis tween finished at 0.5 s. The rotation
    // belongs to `b`.
    EXPECT_EQ(tweens.Kill(&g), 3) << "component targets are killed by the component";
}

} // namespace
