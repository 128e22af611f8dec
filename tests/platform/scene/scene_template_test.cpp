/*
 * Builds object trees from JSON templates and checks every part that is copied, bound or refused.
 * The fixture registers test components by type name; Make parses a template, and
 * world.Instantiate creates the objects, fills the fields, resolves references and only then runs
 * the hooks. Components take their fields either through bindings given at registration or through
 * their own SetField and SetReference. Later tests cover nested row templates, registrations made
 * after the first copy, and destroying parts of a copy in mixed order.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

// One field for each kind of binding under test. The defaults are zero, empty or false, so a field
// that was skipped can be told from one that was applied.
struct Gate : Component {
    float speed = 0;
    int lanes = 0;
    bool open = false;
    std::string label;
    Vec3 offset;
    ObjectHandle<SceneObject> target;
    ObjectHandle<Gate> partner;
    bool targetSetInAwake = false;
    // Awake is the first hook, so a target seen here proves that references were resolved before
    // any hook ran.
    void Awake() override { targetSetInAwake = static_cast<bool>(target); }
};

// Fields through the component's own virtuals, without named bindings.
struct Sign : Component {
    std::string text;
    SceneObject* anchor = nullptr;
    bool SetField(const std::string& field, const json::Value& v) override {
        // Returning false reports the field as not taken, both for an unknown name and for a value
        // of the wrong type.
        if (field != "text" || !v.is_string()) return false;
        text = v.get<std::string>();
        return true;
    }
    bool SetReference(const std::string& field, SceneObject& target) override {
        if (field != "anchor") return false;
        anchor = &target;
        return true;
    }
};

// Keeps the template written in its "row" field, as a list keeps its row template.
struct RowSource : Component {
    std::shared_ptr<const SceneTemplate> row;
    bool SetField(const std::string& field, const json::Value& v) override {
        if (field != "row") return false;
        // Nested gives null for a malformed template, and the field is then refused.
        row = SceneTemplate::Nested(v);
        return row != nullptr;
    }
};

// Left out of the fixture's registrations on purpose; one test registers it only after a first
// copy has been made.
struct Late : Component {
    int level = 0;
};

struct SceneTemplateTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();

    SceneTemplateTest() {
        auto& registry = ComponentRegistry::Current();
        registry.Register<Gate>("Gate")
            .Field("speed", &Gate::speed)
            .Field("lanes", &Gate::lanes)
            .Field("open", &Gate::open)
            .Field("label", &Gate::label)
            .Field("offset", &Gate::offset)
            .Ref("target", &Gate::target)
            .Ref("partner", &Gate::partner);
        // These two need no field bindings because they override SetField themselves.
        registry.Register<Sign>("Sign");
        registry.Register<RowSource>("RowSource");
    }

    SceneTemplate Make(const char* text) {
        std::string error;
        // Parsing checks the shape of the template only. An unknown component type passes here and
        // is logged when a copy is made.
        auto t = SceneTemplate::FromJson(json::Value::parse(text), &error);
        EXPECT_TRUE(t.has_value()) << error;
        return *t;
    }
};

// Left refers to objects written after it, so references can only be resolved once the whole tree
// exists. Paths start at the object that holds the component: "../Right/Mark" goes up to GateRoom
// and down again, and "." is the object itself. Right is inactive and its Gate disabled, so
// references must reach into inactive parts too.
constexpr const char* kGateTemplate = R"({
  "name": "GateRoom", "layer": "Buildings",
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
  "children": [
    {"name": "Left", "transform": {"position": [-1, 0, 0]},
     "components": [{"type": "Gate", "fields": {"speed": 1.5, "lanes": 2, "open": true, "label": "west",
                     "offset": [0, 1, 0], "target": {"ref": "../Right/Mark"}, "partner": {"ref": "../Right"}}}]},
    {"name": "Right", "active": false, "transform": {"position": [1, 0, 0]},
     "components": [{"type": "Gate", "enabled": false}],
     "children": [{"name": "Mark"}]},
    {"name": "Board", "components": [{"type": "Sign", "fields": {"text": "Exit", "anchor": {"ref": "."}}},
                                     {"type": "Canvas", "fields": {"sortingOrder": 7}}]}
  ]})";

TEST_F(SceneTemplateTest, InstantiationKeepsLocalPlacementUnderTheParent) {
    SceneTemplate tmpl = Make(kGateTemplate);
    SceneObject& holder = world.CreateObject("Holder");
    holder.SetLocalPosition({100, 0, 0});

    SceneObject& a = world.Instantiate(tmpl, &holder);
    SceneObject& b = world.Instantiate(tmpl, &holder);
    // A copy's root takes the template's name with "(Clone)" added; its children keep their names,
    // so paths inside the copy still work.
    EXPECT_EQ(a.Name(), "GateRoom(Clone)");
    EXPECT_EQ(a.Parent(), &holder);
    EXPECT_EQ(holder.ChildCount(), 2u);
    EXPECT_EQ(a.Layer(), "Buildings");
    EXPECT_EQ(a.LocalPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(a.LocalScale(), (Vec3{2, 2, 2}));
    EXPECT_NEAR(Quat::Angle(a.LocalRotation(), Quat::Euler(0, 90, 0)), 0, 0.1);
    // The holder stands at 100 without turn or scale, and the template's own x of 1 is added to
    // it.
    EXPECT_NEAR(a.Position().x, 101, 1e-4) << "placed relative to the parent";
    EXPECT_NE(&a, &b);
    EXPECT_FALSE(a.Find("Right")->ActiveSelf());
    EXPECT_FALSE(a.Find("Right")->GetComponent<Gate>()->Enabled());
}

TEST_F(SceneTemplateTest, FieldsAndReferencesResolveInsideEachCopyBeforeHooksRun) {
    SceneTemplate tmpl = Make(kGateTemplate);
    // Two copies are needed to show that a reference resolves within its own copy and not to the
    // first object with a matching path.
    SceneObject& a = world.Instantiate(tmpl);
    SceneObject& b = world.Instantiate(tmpl);

    Gate* gate = a.Find("Left")->GetComponent<Gate>();
    ASSERT_NE(gate, nullptr);
    EXPECT_FLOAT_EQ(gate->speed, 1.5f);
    EXPECT_EQ(gate->lanes, 2);
    EXPECT_TRUE(gate->open);
    EXPECT_EQ(gate->label, "west");
    EXPECT_EQ(gate->offset, (Vec3{0, 1, 0}));
    EXPECT_EQ(gate->target.Get(), a.Find("Right/Mark")) << "the reference points into its own copy";
    EXPECT_NE(gate->target.Get(), b.Find("Right/Mark"));
    // The JSON names only an object. Because the bound field is a handle to a Gate, the component
    // is looked up on that object.
    EXPECT_EQ(gate->partner.Get(), a.Find("Right")->GetComponent<Gate>()) << "component references find the target's component";
    EXPECT_TRUE(gate->targetSetInAwake);

    Sign* sign = a.Find("Board")->GetComponent<Sign>();
    EXPECT_EQ(sign->text, "Exit");
    EXPECT_EQ(sign->anchor, a.Find("Board"));
    // The fixture does not register Canvas, so its type and this field come from the platform
    // services.
    EXPECT_EQ(a.Find("Board")->GetComponent<Canvas>()->SortingOrder(), 7);
}

TEST_F(SceneTemplateTest, UnusableFieldsAndReferencesAreLoggedAndSkipped) {
    log::Capture capture;
    SceneTemplate tmpl = Make(R"({"name": "T", "components": [
        {"type": "Gate", "fields": {"speed": "fast", "lanes": 1.5, "wings": 2, "target": {"ref": "../Nowhere"}, "label": "ok"}},
        {"type": "NoSuchType"}]})");
    SceneObject& o = world.Instantiate(tmpl);
    Gate* gate = o.GetComponent<Gate>();
    ASSERT_NE(gate, nullptr);
    EXPECT_FLOAT_EQ(gate->speed, 0);
    EXPECT_EQ(gate->lanes, 0);
    EXPECT_FALSE(gate->target);
    EXPECT_EQ(gate->label, "ok");
    EXPECT_EQ(o.ComponentCount(), 1u);
    // The three are "speed" (text for a float), "lanes" (1.5 for an int) and "wings" (no such
    // field). The unresolved reference is counted separately by its path, and "label" after them
    // is still applied.
    EXPECT_EQ(capture.Count(log::Level::Warning, "was not applied"), 3);
    EXPECT_EQ(capture.Count(log::Level::Warning, "'../Nowhere'"), 1);
    // An unknown type is an error and not a warning. Its component is left out, which is why the
    // object has one component.
    EXPECT_EQ(capture.Count(log::Level::Error, "NoSuchType"), 1);
}

TEST_F(SceneTemplateTest, MalformedTemplatesAreRefusedWithThePathOfTheFault) {
    struct Case {
        const char* json;
        // The text the error must contain: the offending key, or for a nested fault the path of
        // the object, as in 'R/C'.
        const char* fragment;
    };
    const Case cases[] = {
        {R"({"active": true})", "\"name\""},
        {R"({"name": "R", "children": [{"name": "C", "transform": {"position": [1, 2]}}]})", "'R/C'"},
        // Empty vectors were taken and then read past their end.
        {R"({"name": "R", "transform": {"position": []}})", "\"position\" needs 3 numbers"},
        {R"({"name": "R", "transform": {"scale": []}})", "\"scale\" needs 3 numbers"},
        {R"({"name": "R", "components": [{"fields": {}}]})", "\"type\""},
        {R"({"name": "R", "children": {}})", "\"children\""},
        {R"({"name": "R", "layer": 3})", "\"layer\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SceneTemplate::FromJson(json::Value::parse(c.json), &error).has_value()) << c.json;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.json << " -> " << error;
    }
}

TEST_F(SceneTemplateTest, SceneReferencesMayCrossRoots) {
    // A refers to an object under B, a root listed after it. Every root of the scene must
    // therefore exist before references are resolved, and hooks must wait until after that.
    json::Value data = json::Value::parse(R"({"name": "Yard", "objects": [
        {"name": "A", "components": [{"type": "Gate", "fields": {"target": {"ref": "/B/Spot"}}}]},
        {"name": "B", "children": [{"name": "Spot"}]}]})");
    ASSERT_TRUE(world.LoadScene("Yard", data));
    Gate* gate = world.Find("A")->GetComponent<Gate>();
    EXPECT_EQ(gate->target.Get(), world.Find("B/Spot"));
    EXPECT_TRUE(gate->targetSetInAwake);
}

TEST_F(SceneTemplateTest, ARowTemplateInAFieldIsPreparedOnceAndSharedByEveryCopy) {
    SceneTemplate tmpl = Make(R"({"name": "List", "components": [{"type": "RowSource", "fields": {"row":
        {"name": "Row", "components": [{"type": "Gate", "fields": {"lanes": 4, "target": {"ref": "Tip"}}}],
         "children": [{"name": "Tip"}]}}}]})");
    SceneObject& a = world.Instantiate(tmpl);
    SceneObject& b = world.Instantiate(tmpl);
    auto rowA = a.GetComponent<RowSource>()->row;
    ASSERT_NE(rowA, nullptr);
    // This compares pointers and not contents: the row is not prepared again for the second copy.
    EXPECT_EQ(rowA, b.GetComponent<RowSource>()->row) << "one prepared row template for every copy";
    EXPECT_EQ(rowA->Name(), "Row");

    // The row can be instantiated by itself later, and its "Tip" reference then resolves inside
    // the new row.
    SceneObject& row = world.Instantiate(*rowA, &a);
    EXPECT_EQ(row.GetComponent<Gate>()->lanes, 4);
    EXPECT_EQ(row.GetComponent<Gate>()->target.Get(), row.Find("Tip"));

    // Outside an instantiation the value is copied; a malformed one is refused.
    json::Value loose = json::Value::parse(R"({"name": "Loose"})");
    auto copy = SceneTemplate::Nested(loose);
    ASSERT_NE(copy, nullptr);
    // A different address shows that the template holds its own data and does not depend on the
    // caller's value staying alive.
    EXPECT_NE(&copy->Data(), &loose);
    std::string error;
    // The missing name is reported although "children" is malformed as well.
    EXPECT_EQ(SceneTemplate::Nested(json::Value::parse(R"({"children": 1})"), &error), nullptr);
    EXPECT_NE(error.find("\"name\""), std::string::npos);
}

TEST_F(SceneTemplateTest, CopiesFollowRegistrationsMadeAfterTheFirstCopy) {
    log::Capture capture;
    SceneTemplate tmpl = Make(R"({"name": "T", "components": [{"type": "Late", "fields": {"level": 3}}]})");
    SceneObject& before = world.Instantiate(tmpl);
    EXPECT_EQ(before.GetComponent<Late>(), nullptr);
    EXPECT_EQ(capture.Count(log::Level::Error, "'Late'"), 1);

    // The type is known from here on, but no field is bound yet. The binder is kept so that the
    // field can be added as a separate change.
    auto binder = ComponentRegistry::Current().Register<Late>("Late");
    SceneTemplate copy = tmpl; // copies share the prototype, and see the change too
    SceneObject& unbound = world.Instantiate(copy);
    ASSERT_NE(unbound.GetComponent<Late>(), nullptr);
    // The component is now created, while its field stays at the default and is logged once.
    EXPECT_EQ(unbound.GetComponent<Late>()->level, 0);
    EXPECT_EQ(capture.Count(log::Level::Warning, "'level'"), 1);

    // Binding the field must reach a template that has already been instantiated, so its earlier
    // preparation cannot be reused as it was.
    binder.Field("level", &Late::level);
    EXPECT_EQ(world.Instantiate(tmpl).GetComponent<Late>()->level, 3);
}

TEST_F(SceneTemplateTest, ACopysObjectsMayGoInAnyOrderAndHandlesOutliveThem) {
    SceneTemplate tmpl = Make(kGateTemplate);
    SceneObject& a = world.Instantiate(tmpl);
    SceneObject& b = world.Instantiate(tmpl);
    ObjectHandle<SceneObject> root(a), mark(a.Find("Right/Mark"));
    ObjectHandle<Gate> left(a.Find("Left")->GetComponent<Gate>());
    ObjectHandle<Canvas> added(a.AddComponent<Canvas>()); // made after the copy, outside its block

    // A component, then a whole subtree, are taken out of the first copy while its root lives on.
    a.Find("Left")->GetComponent<Gate>()->Destroy();
    // Mark lies under Right and goes with it, so its handle empties too.
    a.Find("Right")->Destroy();
    world.FlushDestroyed();
    EXPECT_FALSE(left);
    EXPECT_FALSE(mark);
    EXPECT_TRUE(root);
    a.Find("Board")->SetParent(&b); // an object of one copy lives on under another
    // Board has moved to the other copy by now, so destroying the first root must not take it
    // along.
    a.Destroy();
    world.FlushDestroyed();
    EXPECT_FALSE(root);
    EXPECT_FALSE(added);

    EXPECT_EQ(b.Find("Board")->GetComponent<Sign>()->text, "Exit");
    // Left, Right and Board of its own, plus the Board moved over from the first copy.
    EXPECT_EQ(b.ChildCount(), 4u);
    EXPECT_FLOAT_EQ(b.Find("Left")->GetComponent<Gate>()->speed, 1.5f);
    ObjectHandle<SceneObject> other(b), board(b.Find("Board"));
    // The last objects of both copies go together here, including the one that came from the
    // first.
    b.Destroy();
    world.FlushDestroyed();
    EXPECT_FALSE(other);
    EXPECT_FALSE(board);
}

} // namespace
