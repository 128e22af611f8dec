/*
 * Checks how UI forms are opened, pooled, ordered, queued and closed, using small templates
 * written by the fixture. Opening a form by its short name starts an asset load; once frames have
 * passed, the instance joins the group named by its prefix and its hooks run. TestForm counts
 * those hooks and keeps the last text it was given, so most tests compare counters before and
 * after a call. A closed form stays in memory for reuse, which is why the tests may still read its
 * counters. Open runs the frames a first load needs, while direct calls to OpenUIForm show the
 * state in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/ResourceComponent.h"
#include "core/UIComponent.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

// A screen that records its hooks.
struct TestForm : UIForm {
    int inits = 0, opens = 0, closes = 0, updates = 0;
    std::string lastData;
    bool closeSelfOnUpdate = false;
    void OnInit(int serialId, const std::string& path, terminus::UIGroup& group, const UserData& userData) override {
        // The base hook runs first in this and the next two overrides, so the form keeps its
        // normal behaviour and the counters are only an addition.
        UIForm::OnInit(serialId, path, group, userData);
        ++inits;
    }
    void OnOpen(const UserData& userData) override {
        UIForm::OnOpen(userData);
        ++opens;
        // The pointer form of any_cast gives null instead of throwing, so a form opened without a
        // string ends up with an empty lastData.
        const auto* s = std::any_cast<std::string>(&userData);
        lastData = s ? *s : "";
    }
    void OnClose(bool isShutdown, const UserData& userData) override {
        UIForm::OnClose(isShutdown, userData);
        ++closes;
    }
    void OnUpdate(float, float) override {
        ++updates;
        // Closes the form from inside its own update, while the manager is still going through the
        // open forms.
        if (closeSelfOnUpdate) Context::Current().Get<UIComponent>().CloseUIForm(this);
    }
};

// The "%s" is replaced by hand in SetUp, not by a format function. The type "TestForm" must match
// the name registered there.
constexpr const char* kForm = R"({"name": "%s", "layer": "UI", "components": [{"type": "TestForm"}, {"type": "Canvas"}]})";

struct UIComponentTest : terminus::testing::CoreFixture {
    void SetUp() override {
        CoreFixture::SetUp();
        ComponentRegistry::Current().Register<TestForm>("TestForm");
        for (const char* name : {"UIView_Main", "UIView_Store", "UIPopup_A", "UIPopup_B", "UIPopup_C", "UITop_Toast", "UITop_Guide"}) {
            std::string n = name;
            // Takes the part before the underscore as the folder: "UIView_Main" gives "UIView" and
            // the file UI/Forms/UIView/UIView_Main.json. This has to agree with the path the
            // component builds from the same name.
            std::string prefix = n.substr(0, n.find('_'));
            std::string text = kForm;
            text.replace(text.find("%s"), 2, n);
            Write("UI/Forms/" + prefix + "/" + n + ".json", text);
        }
        // A name without an underscore serves as its own folder.
        std::string lonely = kForm;
        lonely.replace(lonely.find("%s"), 2, "Lonely");
        Write("UI/Forms/Lonely/Lonely.json", lonely);
        // Has neither components nor a layer, to show what happens to a template without a form
        // component or canvas.
        Write("UI/Forms/UIPopup/UIPopup_Plain.json", R"({"name": "UIPopup_Plain"})");
    }
    UIComponent& UI() { return Context::Current().Get<UIComponent>(); }
    // Null means either that the form is not open or that it is not a TestForm, so UIPopup_Plain
    // cannot be fetched this way.
    TestForm* Form(const std::string& name) { return dynamic_cast<TestForm*>(UI().GetUIForm(name)); }
    // Opens and lets the load finish.
    TestForm* Open(const std::string& name, std::string data = "") {
        // The data is passed as a std::string, the type TestForm::OnOpen looks for. An empty one
        // still counts as user data.
        UI().OpenUIForm(name, false, UserData(std::move(data)));
        Frames(4);
        return Form(name);
    }
    // Follows both pointers unchecked, so the form must be open and its template must have a
    // Canvas.
    int Order(const std::string& name) { return Form(name)->Canvas()->SortingOrder(); }
};

TEST_F(UIComponentTest, PathsAndGroupsFollowTheFormName) {
    EXPECT_EQ(UIComponent::GetUIFormAssetPath("UIPopup_Task"), "UI/Forms/UIPopup/UIPopup_Task");
    EXPECT_EQ(UIComponent::GetUIFormAssetPath("UITop_Toast"), "UI/Forms/UITop/UITop_Toast");
    EXPECT_EQ(UIComponent::GetUIFormAssetPath("Lonely"), "UI/Forms/Lonely/Lonely");
    EXPECT_EQ(UIComponent::GetUIGroupName("UIView_Main"), "UIView");
    // The folders must not end up in the group name: cutting this whole path at its underscore
    // would give "UI/Forms/UIPopup/UIPopup".
    EXPECT_EQ(UIComponent::GetUIGroupName("UI/Forms/UIPopup/UIPopup_Task"), "UIPopup");
    EXPECT_EQ(UIComponent::GetUIGroupName("Lonely"), "Default");
}

TEST_F(UIComponentTest, AFormLoadsOnceAndItsInstanceIsReused) {
    UIComponent& ui = UI();
    const std::string path = "UI/Forms/UIPopup/UIPopup_A";
    int first = ui.OpenUIForm("UIPopup_A", false, UserData(std::string("one")));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ui.GetUINamesShow(), (std::vector<std::string>{"UIPopup_A"})) << "showing from the request on";
    EXPECT_FALSE(ui.HasUIForm(path)) << "not open before its asset has loaded";
    Frames(4);
    TestForm* form = Form("UIPopup_A");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ui.HasUIForm(path));
    EXPECT_FALSE(ui.HasUIForm("UIPopup_A")) << "HasUIForm needs the whole path";
    EXPECT_EQ(form->SerialId(), 1);
    EXPECT_EQ(form->UIFormAssetName(), path);
    EXPECT_EQ(form->UIGroup()->Name(), "UIPopup");
    EXPECT_EQ(form->Object().Name(), "UIPopup_A") << "the copy suffix is removed";
    EXPECT_EQ(form->Object().Parent()->Name(), "MasterCanvas");
    EXPECT_EQ(form->inits, 1);
    EXPECT_EQ(form->opens, 1);
    EXPECT_EQ(form->lastData, "one");
    EXPECT_TRUE(form->Object().ActiveInHierarchy());

    ui.CloseUIForm("UIPopup_A");
    // The pointer is still valid after the close, because the instance is only made inactive and
    // kept for the next opening.
    EXPECT_EQ(form->closes, 1);
    EXPECT_FALSE(ui.HasUIForm(path));
    EXPECT_TRUE(ui.GetUINamesShow().empty());
    EXPECT_FALSE(form->Object().ActiveSelf());

    int again = ui.OpenUIForm("UIPopup_A", false, UserData(std::string("two")));
    EXPECT_EQ(again, 2);
    // No frame has run since the request, so the form can only have come from the pool. OnOpen
    // runs again, while OnInit stays at one call.
    EXPECT_TRUE(ui.HasUIForm(path)) << "a pooled instance opens at once";
    EXPECT_EQ(Form("UIPopup_A"), form);
    EXPECT_EQ(form->inits, 1);
    EXPECT_EQ(form->opens, 2);
    EXPECT_EQ(form->lastData, "two");
    EXPECT_EQ(MyGameEntry::Assets().InFlight(), 0u);
}

TEST_F(UIComponentTest, OpeningTwiceBeforeTheLoadLoadsOnceAndDropsTheSecondUserData) {
    UIComponent& ui = UI();
    int a = ui.OpenUIForm("UIPopup_A", false, UserData(std::string("first")));
    int b = ui.OpenUIForm("UIPopup_A", false, UserData(std::string("second")));
    // The second request gets a serial id of its own although it starts no load, so ids count
    // requests and not instances.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Context::Current().Get<ResourceComponent>().Manager().WaitingCount(), 1u);
    Frames(4);
    TestForm* form = Form("UIPopup_A");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->opens, 1);
    EXPECT_EQ(form->lastData, "first");
    // A single child under the canvas proves that the two requests produced one instance.
    EXPECT_EQ(SceneWorld::Current().Find("MasterCanvas")->ChildCount(), 1u);
}

TEST_F(UIComponentTest, DrawingOrderWithinGroups) {
    TestForm* a = Open("UIPopup_A");
    TestForm* b = Open("UIPopup_B");
    ASSERT_TRUE(a && b);
    // The newest popup draws at 200 and each older one a step lower, so opening B moved A from 200
    // to 199.
    EXPECT_EQ(Order("UIPopup_B"), 200);
    EXPECT_EQ(Order("UIPopup_A"), 199);
    EXPECT_TRUE(a->Canvas()->OverrideSorting());

    // Reopening an open form runs OnOpen again and keeps its place.
    UI().OpenUIForm("UIPopup_A", false, UserData(std::string("again")));
    EXPECT_EQ(a->opens, 2);
    EXPECT_EQ(a->lastData, "again");
    EXPECT_EQ(Order("UIPopup_B"), 200);
    EXPECT_EQ(Order("UIPopup_A"), 199);
    EXPECT_EQ(UI().GetUINamesShow(), (std::vector<std::string>{"UIPopup_A", "UIPopup_B"}));

    Open("UIView_Main");
    Open("UIView_Store");
    EXPECT_EQ(Order("UIView_Main"), 10) << "the main view always draws at 10";
    // Store gets the full 100 of its group. If Main took a place in the count, one of the two
    // would have been pushed down.
    EXPECT_EQ(Order("UIView_Store"), 100) << "and does not shift the others";

    // A form without a canvas ignores its order; one without a form component gets a plain one.
    UI().OpenUIForm("UIPopup_Plain");
    Frames(4);
    // Fetched as a plain UIForm, since the cast in Form() would give null for it.
    UIForm* plain = UI().GetUIForm("UIPopup_Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Canvas(), nullptr);
    // The plain form takes the top place even without a canvas to apply it to: it stands for 200,
    // B for 199 and A for 198.
    EXPECT_EQ(Order("UIPopup_A"), 198);
}

TEST_F(UIComponentTest, ANameWithoutPrefixOpensInTheDefaultGroup) {
    // The group does not exist until the first form without a prefix needs it. It is then made
    // with depth 0, and so the form draws at 0.
    EXPECT_EQ(UI().Manager().GetUIGroup("Default"), nullptr);
    TestForm* form = Open("Lonely");
    ASSERT_NE(form, nullptr);
    UIGroup* group = UI().Manager().GetUIGroup("Default");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Depth(), 0);
    EXPECT_EQ(form->UIGroup(), group);
    EXPECT_EQ(Order("Lonely"), 0);
}

TEST_F(UIComponentTest, WaitForNoPopupQueuesOnceAndOpensOneFormPerClose) {
    UIComponent& ui = UI();
    Open("UIView_Main");
    Open("UITop_Toast");
    EXPECT_FALSE(ui.HasUIOpen()) << "the usual forms do not count";
    Open("UIPopup_A");
    EXPECT_TRUE(ui.HasUIOpen());

    ui.OpenUIFormWaitForNoPopup("UIPopup_B", false, UserData(std::string("b")));
    // The name is already queued, so this call is dropped together with its data. B later opens
    // with "b", and the queue holds B and C.
    ui.OpenUIFormWaitForNoPopup("UIPopup_B", false, UserData(std::string("dup")));
    ui.OpenUIFormWaitForNoPopup("UIPopup_C");
    EXPECT_EQ(ui.WaitQueueCount(), 2u);
    Frames(4);
    EXPECT_EQ(Form("UIPopup_B"), nullptr);

    ui.CloseUIForm("UIPopup_A");
    EXPECT_EQ(Form("UIPopup_B"), nullptr) << "opens from the frame's update, not inside the close";
    Frames(4);
    ASSERT_NE(Form("UIPopup_B"), nullptr);
    EXPECT_EQ(Form("UIPopup_B")->lastData, "b");
    // B counts as showing from its request on, so it blocks C even while it is loading. One close
    // therefore releases one form.
    EXPECT_EQ(Form("UIPopup_C"), nullptr);
    EXPECT_EQ(ui.WaitQueueCount(), 1u);

    ui.CloseUIForm("UIPopup_B");
    Frames(4);
    EXPECT_NE(Form("UIPopup_C"), nullptr);
    EXPECT_EQ(ui.WaitQueueCount(), 0u);

    // With nothing in front, it opens at once.
    ui.CloseUIForm("UIPopup_C");
    // Lets a frame process the close first. The queue is empty by then, so the next request has
    // nothing to wait for.
    Frames(1);
    ui.OpenUIFormWaitForNoPopup("UIPopup_A");
    EXPECT_EQ(ui.WaitQueueCount(), 0u);
    EXPECT_EQ(ui.GetUINamesShow().back(), "UIPopup_A");
}

TEST_F(UIComponentTest, TheGuideOverlayHoldsWaitingFormsBack) {
    UIComponent& ui = UI();
    // Shares its prefix with the toast, which does not hold anything back. The rule thus depends
    // on the form and not on its group.
    Open("UITop_Guide");
    ui.OpenUIFormWaitForNoPopup("UIPopup_A");
    Frames(4);
    EXPECT_EQ(Form("UIPopup_A"), nullptr);
    ui.CloseUIForm("UITop_Guide");
    Frames(4);
    EXPECT_NE(Form("UIPopup_A"), nullptr);
}

TEST_F(UIComponentTest, SeveralClosesInOneFrameCallTheCloseCallbackOnce) {
    Open("UIPopup_A");
    Open("UIPopup_B");
    int calls = 0;
    UI().Manager().SetCloseCb([&] { ++calls; });
    UI().CloseAllPopups();
    // The closes have happened, but the callback waits for the next frame. The second frame shows
    // that the pending call was cleared after it ran.
    EXPECT_EQ(calls, 0);
    Frame();
    EXPECT_EQ(calls, 1);
    Frame();
    EXPECT_EQ(calls, 1);
}

TEST_F(UIComponentTest, AMissingFormFailsCleanlyAndDoesNotBlockTheQueue) {
    log::Capture capture;
    UIComponent& ui = UI();
    ui.OpenUIForm("UIPopup_Missing");
    // The form counts as open while its load is still pending, so the popup requested next goes
    // into the queue.
    EXPECT_TRUE(ui.HasUIOpen());
    ui.OpenUIFormWaitForNoPopup("UIPopup_A");
    Frames(4);
    EXPECT_EQ(capture.Count(log::Level::Error,
                            "Load UI form failure, asset name 'UI/Forms/UIPopup/UIPopup_Missing', status 'AssetError', error message "
                            "'找不到资源：UI/Forms/UIPopup/UIPopup_Missing'."),
              1);
    EXPECT_EQ(ui.GetUIForm("UIPopup_Missing"), nullptr);
    // The failure had to come first to free the queue. These frames then give the released popup
    // time to load.
    Frames(4);
    EXPECT_NE(Form("UIPopup_A"), nullptr) << "the failed form no longer counts as showing";
    EXPECT_EQ(ui.GetUINamesShow(), (std::vector<std::string>{"UIPopup_A"}));

    // A broken template fails the same way.
    Write("UI/Forms/UIPopup/UIPopup_Bad.json", R"({"children": 3})");
    ui.OpenUIForm("UIPopup_Bad");
    Frames(4);
    EXPECT_EQ(capture.Count(log::Level::Error, "UIPopup_Bad"), 2) << "the template fault and the load failure";
    EXPECT_EQ(ui.GetUINamesShow(), (std::vector<std::string>{"UIPopup_A"}));
}

TEST_F(UIComponentTest, LookupsAndBulkCloses) {
    UIComponent& ui = UI();
    Open("UIView_Main");
    Open("UIView_Store");
    Open("UIPopup_A");
    Open("UIPopup_B");
    EXPECT_EQ(ui.GetUIForm("UIPopup_A"), ui.GetUIForm("UI/Forms/UIPopup/UIPopup_A")) << "found by short name";
    EXPECT_EQ(ui.GetUIForm("UIPopup_Z"), nullptr);

    ui.CloseAllPopups();
    EXPECT_FALSE(ui.HasUIForm("UI/Forms/UIPopup/UIPopup_A"));
    EXPECT_FALSE(ui.HasUIForm("UI/Forms/UIPopup/UIPopup_B"));
    EXPECT_TRUE(ui.HasUIForm("UI/Forms/UIView/UIView_Store"));

    // Takes the names to keep and closes the remaining views.
    ui.CloseAllViewsBesides({"UIView_Main"});
    EXPECT_TRUE(ui.HasUIForm("UI/Forms/UIView/UIView_Main"));
    EXPECT_FALSE(ui.HasUIForm("UI/Forms/UIView/UIView_Store"));
    EXPECT_EQ(ui.GetUINamesShow(), (std::vector<std::string>{"UIView_Main"}));
}

TEST_F(UIComponentTest, BadClosesAreLoggedAndChangeNothing) {
    log::Capture capture;
    UIComponent& ui = UI();
    TestForm* a = Open("UIPopup_A");
    ui.CloseUIForm(a);
    // The form has already left its group, so this is refused with an error and OnClose does not
    // run twice. The message shows the serial id in brackets, then the asset path.
    ui.CloseUIForm(a);
    EXPECT_EQ(a->closes, 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "UI group 'UIPopup' not exists specified UI form '[1]UI/Forms/UIPopup/UIPopup_A'."), 1);
    ui.CloseUIForm("UIPopup_Never");
    EXPECT_EQ(capture.Count(log::Level::Error, "Can not find UI form 'UI/Forms/UIPopup/UIPopup_Never'."), 1);
    // The cast selects the overload that takes a form instead of a name.
    ui.CloseUIForm(static_cast<UIForm*>(nullptr));
    EXPECT_EQ(capture.Count(log::Level::Error, "UI form is invalid."), 1);
    EXPECT_EQ(ui.OpenUIForm(""), 0);
    EXPECT_FALSE(ui.AddUIGroup("UIPopup", 5)) << "a group name is taken once";
    EXPECT_FALSE(ui.AddUIGroup("", 1));
}

TEST_F(UIComponentTest, ToastCarriesTheTextAndTheOptionalHeight) {
    // The toast must be open before ShowToast. Each call then runs OnOpen at once on the open
    // form, so the text can be read without a frame in between.
    Open("UITop_Toast");
    UI().ShowToast("hello");
    EXPECT_EQ(Form("UITop_Toast")->lastData, "hello");
    UI().ShowToast("hello", 95);
    // Text and height travel as one string joined by "|". A whole height is written without
    // decimals, 95 and not 95.0.
    EXPECT_EQ(Form("UITop_Toast")->lastData, "hello|95");
    UI().ShowToast("hi", 12.5f);
    EXPECT_EQ(Form("UITop_Toast")->lastData, "hi|12.5");
}

TEST_F(UIComponentTest, FormsUpdateWhileOpenAndMayCloseDuringTheirOwnUpdate) {
    TestForm* a = Open("UIPopup_A");
    TestForm* b = Open("UIPopup_B");
    int before = a->updates;
    // B is the newer form and closes itself during the pass. Removing it must not make the loop
    // skip A, which the update count below checks.
    b->closeSelfOnUpdate = true;
    Frame();
    EXPECT_EQ(b->closes, 1);
    EXPECT_EQ(a->updates, before + 1) << "the older form still updates in the same pass";
    int bUpdates = b->updates;
    Frame();
    EXPECT_EQ(b->updates, bUpdates) << "a closed form no longer updates";
}

TEST_F(UIComponentTest, ShutdownClosesEveryOpenForm) {
    TestForm* a = Open("UIPopup_A");
    TestForm* m = Open("UIView_Main");
    UI().Manager().Shutdown();
    // The counters are read after Shutdown, so it must leave the instances alive. Only the groups
    // are gone.
    EXPECT_EQ(a->closes, 1);
    EXPECT_EQ(m->closes, 1);
    EXPECT_TRUE(UI().Manager().GetAllUIGroups().empty());
}

} // namespace
