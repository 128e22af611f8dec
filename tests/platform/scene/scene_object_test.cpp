/*
 * Exercises the object tree of a SceneWorld: deferred destruction, path lookup, sibling order,
 * transforms, activation, component queries and scene unloading. Each test builds a small
 * hierarchy in a fresh context and drives frames by hand, with Update to run components and
 * FlushDestroyed to end the frame. Probe components write their hooks into one journal owned by
 * the fixture, so tests can compare the exact order of calls. The transform tests instead
 * recompute placements from local values and compare them with what the objects report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

// Records its hooks into a shared journal.
struct Probe : Component {
    Probe(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    int updates = 0;
    void Note(const char* hook) {
        // With a null journal the hook is dropped silently.
        if (journal) journal->push_back(tag + ":" + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Updates are counted and not journaled, so the journal stays the same however many frames a
    // test runs.
    void Update(float, float) override { ++updates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

struct SceneObjectTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    std::vector<std::string> journal;

    // Every probe made here shares the fixture's journal, so the order of hooks across objects
    // shows too; the tag tells them apart.
    Probe& AddProbe(SceneObject& o, std::string tag) { return o.AddComponent<Probe>(&journal, std::move(tag)); }
};

TEST_F(SceneObjectTest, HandlesTurnEmptyOnlyWhenTheFrameEnds) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root);
    Probe& probe = AddProbe(child, "child");
    ObjectHandle<SceneObject> rootHandle(root), childHandle(child);
    ObjectHandle<Probe> probeHandle(probe);

    // Destroying the root marks the child as well, although only the root was asked to go.
    root.Destroy();
    // Still there for the rest of the frame, but marked and no longer found.
    ASSERT_TRUE(rootHandle);
    EXPECT_TRUE(childHandle->IsDestroying());
    EXPECT_EQ(world.Find("Root"), nullptr);
    EXPECT_EQ(world.Find("Child"), nullptr);
    // This frame falls between the marking and the flush, which is the window where a marked
    // object could still be updated by mistake.
    world.Update(0.1f, 0.1f);
    EXPECT_EQ(probe.updates, 0) << "objects being destroyed do not update";

    world.FlushDestroyed();
    EXPECT_FALSE(rootHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(probeHandle);
    EXPECT_EQ(rootHandle.Get(), nullptr);
    // There is no "child:Start" because the only Update came after the marking. OnDisable must
    // come before OnDestroy.
    EXPECT_EQ(journal, (std::vector<std::string>{"child:Awake", "child:OnEnable", "child:OnDisable", "child:OnDestroy"}));
    EXPECT_TRUE(world.Roots(SceneWorld::kLaunchScene).empty());
}

TEST_F(SceneObjectTest, DestroyingAComponentKeepsItsObject) {
    SceneObject& o = world.CreateObject("O");
    Probe& probe = AddProbe(o, "p");
    ObjectHandle<Probe> handle(probe);
    // Only the component is marked. Lookup skips it at once, but it leaves the object's component
    // list at the flush.
    probe.Destroy();
    EXPECT_EQ(o.GetComponent<Probe>(), nullptr) << "a component being destroyed is not found";
    world.FlushDestroyed();
    EXPECT_FALSE(handle);
    EXPECT_EQ(o.ComponentCount(), 0u);
    EXPECT_EQ(world.Find("O"), &o);
}

// The flush has to cope with its own list growing: destroying A runs a hook that asks for B to be
// destroyed while the flush is still under way.
TEST_F(SceneObjectTest, DestroyRequestedByAHookDuringFlushIsCarriedOut) {
    struct Chain : Component {
        ObjectHandle<SceneObject> next;
        void OnDestroy() override {
            // The handle is tested first because the target may already have been destroyed by the
            // time this hook runs.
            if (next) next->Destroy();
        }
    };
    SceneObject& a = world.CreateObject("A");
    SceneObject& b = world.CreateObject("B");
    a.AddComponent<Chain>().next = ObjectHandle<SceneObject>(b);
    ObjectHandle<SceneObject> hb(b);
    a.Destroy();
    // A single call must take both objects. Had B been left for the next frame, hb would still be
    // set and the pending count would not be zero.
    world.FlushDestroyed();
    EXPECT_FALSE(hb);
    EXPECT_EQ(world.PendingDestroyCount(), 0u);
}

TEST_F(SceneObjectTest, FindByPathNameAndRelativePath) {
    SceneObject& root = world.CreateObject("Station");
    SceneObject& buildings = world.CreateObject("Buildings", &root);
    SceneObject& bus = world.CreateObject("Bus", &buildings);
    SceneObject& door = world.CreateObject("Door", &bus);
    SceneObject& hidden = world.CreateObject("Hidden", &root);
    // The inactive object separates the lookups: world.Find skips it unless the second argument is
    // true, while Resolve reaches it regardless.
    hidden.SetActive(false);

    EXPECT_EQ(world.Find("Station/Buildings/Bus/Door"), &door);
    // A leading slash starts at the roots and gives the same result as the path without it.
    EXPECT_EQ(world.Find("/Station/Buildings"), &buildings);
    EXPECT_EQ(world.Find("Door"), &door) << "a bare name searches the whole tree";
    EXPECT_EQ(world.Find("Station/Buildings/Nope"), nullptr);
    EXPECT_EQ(world.Find("Hidden"), nullptr);
    EXPECT_EQ(world.Find("Hidden", true), &hidden);
    EXPECT_EQ(root.Find("Buildings/Bus"), &bus);
    // Empty segments from doubled or trailing slashes are ignored.
    EXPECT_EQ(root.Find("Buildings//Bus/"), &bus);
    EXPECT_EQ(door.Path(), "Station/Buildings/Bus/Door");

    EXPECT_EQ(door.Resolve("."), &door);
    EXPECT_EQ(door.Resolve(".."), &bus);
    // From Door, the three steps up pass Bus and Buildings and arrive at Station, whose child
    // Hidden is then taken.
    EXPECT_EQ(door.Resolve("../../../Hidden"), &hidden) << "relative paths reach inactive objects";
    EXPECT_EQ(door.Resolve("/Station/Buildings"), &buildings);
    // A root has no parent, so stepping up from it gives null and does not stay on the root.
    EXPECT_EQ(root.Resolve(".."), nullptr);
    EXPECT_EQ(door.Resolve("../Window"), nullptr);
}

TEST_F(SceneObjectTest, SiblingOrderAndReparenting) {
    SceneObject& p = world.CreateObject("P");
    SceneObject& a = world.CreateObject("A", &p);
    SceneObject& b = world.CreateObject("B", &p);
    SceneObject& c = world.CreateObject("C", &p);
    // The others keep their relative order and shift back: A, B, C becomes C, A, B, which puts A
    // at index 1.
    c.SetSiblingIndex(0);
    EXPECT_EQ(p.Children(), (std::vector<SceneObject*>{&c, &a, &b}));
    EXPECT_EQ(a.SiblingIndex(), 1);
    a.SetAsLastSibling();
    EXPECT_EQ(p.Children(), (std::vector<SceneObject*>{&c, &b, &a}));
    // An index past the end is clamped: with three children, 99 becomes 2.
    b.SetSiblingIndex(99);
    EXPECT_EQ(b.SiblingIndex(), 2);

    // Catches the error logged by the refused call below so that it can be counted.
    log::Capture capture;
    // A is a child of P, so accepting this would make a cycle. The refusal must also leave P where
    // it was, among the roots.
    EXPECT_FALSE(p.SetParent(&a)) << "an object cannot go under its own child";
    EXPECT_EQ(capture.Count(log::Level::Error), 1);
    EXPECT_EQ(p.Parent(), nullptr);
    // A null parent is valid and makes the object a root; P is left with C and B.
    EXPECT_TRUE(a.SetParent(nullptr));
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(p.ChildCount(), 2u);
}

TEST_F(SceneObjectTest, WorldTransformsComposeAndReparentingKeepsTheChosenPlacement) {
    SceneObject& parent = world.CreateObject("Parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(Quat::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    SceneObject& child = world.CreateObject("Child", &parent);
    child.SetLocalPosition({1, 0, 0});

    // The child's local position is scaled, then turned, then moved: (1, 0, 0) becomes (2, 0, 0),
    // then (0, 0, -2), and adding the parent's (10, 0, 0) gives (10, 0, -2).
    Vec3 p = child.Position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, -2, 1e-4) << "rotated 90 degrees about Y and scaled by 2";
    Vec3 back = parent.InverseTransformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.z, 0, 1e-4);

    SceneObject& other = world.CreateObject("Other");
    other.SetLocalPosition({0, 5, 0});
    // True keeps the world placement, so the local one is rewritten. Under Other at (0, 5, 0), the
    // world position (10, 0, -2) becomes the local position (10, -5, -2).
    child.SetParent(&other, true);
    Vec3 kept = child.Position();
    EXPECT_NEAR(kept.x, 10, 1e-4);
    EXPECT_NEAR(kept.z, -2, 1e-4);
    EXPECT_NEAR(child.LossyScale().x, 2, 1e-4);

    // False carries those local numbers over unchanged, hence 10 and -5 below and not the child's
    // first local position of (1, 0, 0).
    child.SetParent(&parent, false);
    EXPECT_NEAR(child.LocalPosition().x, 10, 1e-4) << "local placement kept: the world one moves";
    EXPECT_NEAR(child.LocalPosition().y, -5, 1e-4);
}

// The world placement worked out from the local ones, all the way up, with nothing kept.
static Vec3 PositionFromLocals(const SceneObject& o);
// The recursion ends at the root, whose local rotation is its world rotation. The parent's factor
// stands on the left so that the object's own rotation applies first; swapping them would give a
// different result for most pairs of turns.
static Quat RotationFromLocals(const SceneObject& o) {
    return o.Parent() ? (RotationFromLocals(*o.Parent()) * o.LocalRotation()).Normalized() : o.LocalRotation();
}
// Scales multiply axis by axis and ignore rotation in between, which is the measure LossyScale is
// compared with.
static Vec3 ScaleFromLocals(const SceneObject& o) {
    return o.Parent() ? Vec3::Scale(ScaleFromLocals(*o.Parent()), o.LocalScale()) : o.LocalScale();
}
static Vec3 PositionFromLocals(const SceneObject& o) {
    if (!o.Parent()) return o.LocalPosition();
    const SceneObject& p = *o.Parent();
    // The parent's own position is added last, since it is already in world space and must not be
    // scaled or turned by the parent.
    return RotationFromLocals(p) * Vec3::Scale(ScaleFromLocals(p), o.LocalPosition()) + PositionFromLocals(p);
}

TEST_F(SceneObjectTest, KeptWorldPlacementFollowsEveryChangeAbove) {
    SceneObject& top = world.CreateObject("Top");
    SceneObject& middle = world.CreateObject("Middle", &top);
    SceneObject& leaf = world.CreateObject("Leaf", &middle);
    SceneObject& other = world.CreateObject("Other");
    // Three different non-zero coordinates make a wrong turn, or a scale on the wrong axis, show
    // up in the leaf's position.
    leaf.SetLocalPosition({1, 2, 3});
    other.SetLocalPosition({-4, 0, 7});
    other.SetLocalRotation(Quat::Euler(30, 0, 10));
    struct Case {
        const char* change;
        // Each lambda has a type of its own, so std::function is what lets them share one array.
        std::function<void()> apply;
    };
    // The cases run in order on the same four objects. Each starts from the placements and parents
    // left by those before it, so moving or removing one changes what the later ones test.
    const Case cases[] = {
        {"top moved",
         [&] {
             top.SetLocalPosition({5, 0, 0});
         }},
        {"top turned", [&] { top.SetLocalRotation(Quat::Euler(0, 90, 0)); }},
        {"top scaled",
         [&] {
             top.SetLocalScale({2, 1, 3});
         }},
        {"middle placed in world",
         [&] {
             middle.SetPosition({0, 1, -2});
         }},
        {"middle turned in world", [&] { middle.SetRotation(Quat::Euler(45, 0, 0)); }},
        {"middle under another parent, world kept", [&] { middle.SetParent(&other, true); }},
        {"middle under its old parent, local kept", [&] { middle.SetParent(&top, false); }},
        {"middle to the roots", [&] { middle.SetParent(nullptr, false); }},
        // The leaf is not read between the steps, so what its placement was made from is older than
        // its parent's last refresh.
        {"top turned and read, then only moved",
         [&] {
             top.SetLocalRotation(Quat::Euler(0, 30, 0));
             (void)top.Rotation();
             top.SetLocalPosition({6, 0, 0});
             (void)top.Position();
         }},
        {"top turned away and back to the rotation the leaf was made from",
         [&] {
             const Quat was = top.LocalRotation();
             top.SetLocalRotation(Quat::Euler(0, 60, 0));
             (void)top.Rotation();
             top.SetLocalRotation(was);
         }},
        {"leaf moved in world",
         [&] {
             leaf.SetPosition({9, 9, 9});
         }},
    };
    for (const Case& c : cases) {
        (void)leaf.Position(); // the placement is kept from here
        (void)leaf.Rotation();
        c.apply();
        // The expected value comes from the local placements alone, so an out-of-date stored
        // placement cannot affect both sides of the comparison.
        const Vec3 p = leaf.Position(), expected = PositionFromLocals(leaf);
        EXPECT_NEAR(p.x, expected.x, 1e-4) << c.change;
        EXPECT_NEAR(p.y, expected.y, 1e-4) << c.change;
        EXPECT_NEAR(p.z, expected.z, 1e-4) << c.change;
        const Quat r = leaf.Rotation(), expectedRotation = RotationFromLocals(leaf);
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1; comparing component by component could fail on equal
        // rotations.
        EXPECT_NEAR(std::fabs(r.x * expectedRotation.x + r.y * expectedRotation.y + r.z * expectedRotation.z + r.w * expectedRotation.w), 1,
                    1e-5)
            << c.change;
        const Vec3 s = leaf.LossyScale(), expectedScale = ScaleFromLocals(leaf);
        EXPECT_NEAR(s.x + s.y + s.z, expectedScale.x + expectedScale.y + expectedScale.z, 1e-4) << c.change;
        // Middle stays the leaf's parent in every case, so taking the leaf's world position back
        // through it must return the leaf's local position.
        const Vec3 back = middle.InverseTransformPoint(p);
        EXPECT_NEAR(back.x, leaf.LocalPosition().x, 1e-3) << c.change;
    }
}

TEST_F(SceneObjectTest, ActivationFollowsTheHierarchyAndStartRunsBeforeTheFirstUpdate) {
    SceneObject& parent = world.CreateObject("Parent");
    // The parent is switched off before the child exists, so adding the probe must not run any
    // hook. The child itself stays active, but not in the hierarchy.
    parent.SetActive(false);
    SceneObject& child = world.CreateObject("Child", &parent);
    Probe& probe = AddProbe(child, "c");
    EXPECT_TRUE(journal.empty()) << "no Awake while the hierarchy is inactive";
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    // The first of these frames runs Start before its Update. The second adds only an update, so
    // Start is still the last journal entry.
    world.Update(0.1f, 0.1f);
    world.Update(0.1f, 0.1f);
    EXPECT_EQ(probe.updates, 2);
    EXPECT_EQ(journal.back(), "c:Start");

    // The component is now disabled on its own account, and the parent is switched off afterwards.
    // Together these may produce only one OnDisable.
    probe.SetEnabled(false);
    world.Update(0.1f, 0.1f);
    EXPECT_EQ(probe.updates, 2);
    parent.SetActive(false);
    EXPECT_EQ(journal.back(), "c:OnDisable") << "disabled component gets one OnDisable only";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c:OnDisable"), 1);
}

TEST_F(SceneObjectTest, ComponentsByType) {
    struct Base : Component {};
    struct Derived : Base {};
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root);
    Derived& d = child.AddComponent<Derived>();
    Base& b = root.AddComponent<Base>();
    // A lookup by base type matches a derived component.
    EXPECT_EQ(child.GetComponent<Base>(), &d);
    EXPECT_EQ(root.GetComponentInChildren<Derived>(), &d);
    // The search upward begins at the object itself, so the child's own component wins over the
    // root's.
    EXPECT_EQ(child.GetComponentInParent<Base>(), &d);
    // The object's own components are listed before those of its children.
    EXPECT_EQ(root.GetComponentsInChildren<Base>(), (std::vector<Base*>{&b, &d}));
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Derived>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Derived>(true), &d);
    EXPECT_EQ(world.FindObjectOfType<Derived>(true), &d);
}

TEST_F(SceneObjectTest, UnloadingASceneDestroysItsObjectsAndKeepsTheLaunchScene) {
    json::Value data = json::Value::parse(R"({"name": "Level", "objects": [{"name": "A", "children": [{"name": "B"}]}]})");
    ASSERT_TRUE(world.LoadScene("Level", data));
    ObjectHandle<SceneObject> b(world.Find("A/B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SceneName(), "Level");
    std::string error;
    // The second load is refused by scene name, and the reason is written to the error string.
    EXPECT_FALSE(world.LoadScene("Level", data, &error));
    EXPECT_NE(error.find("already loaded"), std::string::npos);

    // The handle is empty right after this call, with no FlushDestroyed from the test in between.
    EXPECT_TRUE(world.UnloadScene("Level"));
    EXPECT_FALSE(b);
    EXPECT_FALSE(world.HasScene("Level"));
    EXPECT_FALSE(world.UnloadScene(SceneWorld::kLaunchScene));
}

} // namespace
