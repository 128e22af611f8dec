// The manager and task forms laid out at a portrait and a landscape window, filled as the player sees
// them: nothing shown lies off the screen, a popup's content stays on its card, and no two buttons
// that show at once overlap (a press would reach the wrong one).
#include "ui/manager/ManagerScreensSupport.h"

#include <functional>
#include <vector>

#include "platform/input/Screen.h"
#include "platform/ui/UiSystem.h"
#include "tasks/TaskUtils.h"

namespace terminus::testing {
namespace {

// Runs one test body once per window size. The test sets the screen size and prepares two managers
// in different states, then opens the forms in turn and hands each name to Check. Check updates
// the layout and walks the form's active objects, testing rectangles as it goes and collecting the
// buttons. The pairwise overlap test runs after the walk, when the button list is complete. A form
// must be open before Check is called, because Check looks it up by name.
struct Size {
    int w, h;
};

// An object counts as under itself, since the climb starts at o.
bool IsUnder(const SceneObject* o, const SceneObject* ancestor) {
    for (const SceneObject* p = o; p; p = p->Parent())
        if (p == ancestor) return true;
    return false;
}

// Below a scroll view's viewport: rows may lie past the fold, where the viewport clips them.
bool InScrolledContent(const SceneObject* o) {
    // Starts at the parent, so the viewport itself still has to fit the screen and card.
    for (const SceneObject* p = o->Parent(); p; p = p->Parent())
        if (p->Name() == "Viewport") return true;
    return false;
}

std::string PathOf(const SceneObject* o) {
    std::string path = o->Name();
    // Stops before the topmost object, so the path leaves out the root's name.
    for (const SceneObject* p = o->Parent(); p && p->Parent(); p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

void Walk(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
    // A hidden object hides its whole subtree, so its children are not visited even if their own
    // flag is on.
    if (!o.ActiveSelf()) return;
    fn(o);
    for (size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), fn);
}

bool Inside(const UiRect& inner, const UiRect& outer, float slack) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
        inner.y + inner.height <= outer.y + outer.height + slack;
}

float OverlapArea(const UiRect& a, const UiRect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both sides must be positive: rectangles apart on both axes give two negatives, whose product
    // would look like an overlap.
    return w > 0 && h > 0 ? w * h : 0;
}

struct ManagerLayout : ManagerScreens, ::testing::WithParamInterface<Size> {
    // Lays the form out at the window size and checks it.
    void Check(const std::string& name) {
        SCOPED_TRACE(name);
        UIForm* form = Form(name);
        // A failure here leaves only Check; the test carries on with the next form.
        ASSERT_NE(form, nullptr);
        UiSystem::Current().UpdateLayout();
        const UiRect screen{0, 0, static_cast<float>(GetParam().w), static_cast<float>(GetParam().h)};
        // A prefix test: only popups have a card, and a null card skips the card check.
        SceneObject* card = name.rfind("UIPopup", 0) == 0 ? form->Object().FindChild("Content") : nullptr;
        std::vector<std::pair<SceneObject*, UiRect>> buttons;
        Walk(form->Object(), [&](SceneObject& o) {
            auto* rect = o.GetComponent<RectTransform>();
            // Returning ends this callback only; Walk still descends into the children.
            if (!rect || &o == &form->Object() || !o.GetComponent<Graphic>()) return;
            if (o.Name() == "Shadow" || o.Name() == "Dim" || (o.Name() == "Bg" && o.Parent() == &form->Object())) return;
            const UiRect r = UiSystem::ScreenRect(*rect);
            // Scrolled rows skip the screen and card checks, but their buttons still join the
            // overlap test.
            if (InScrolledContent(&o)) {
                if (o.GetComponent<Button>() && o.Name() != "Bg") buttons.emplace_back(&o, r);
                return;
            }
            EXPECT_TRUE(Inside(r, screen, 1)) << PathOf(&o) << " leaves the screen";
            if (card && IsUnder(&o, card)) {
                EXPECT_TRUE(Inside(r, UiSystem::ScreenRect(*card->GetComponent<RectTransform>()), 1)) << PathOf(&o) << " leaves its card";
            }
            if (o.GetComponent<Button>() && o.Name() != "Bg") buttons.emplace_back(&o, r);
        });
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                // A button nested in another shares its area by design.
                if (IsUnder(buttons[i].first, buttons[j].first) || IsUnder(buttons[j].first, buttons[i].first)) continue;
                // Touching edges give 0; a strip 0.05 wide and 40 tall gives 2 and fails.
                EXPECT_LT(OverlapArea(buttons[i].second, buttons[j].second), 1.0f)
                    << PathOf(buttons[i].first) << " overlaps " << PathOf(buttons[j].first);
            }
    }
};

TEST_P(ManagerLayout, FormsFitTheWindowAndTheirCards) {
    Screen::Current().SetSize(GetParam().w, GetParam().h);
    Frames(2);
    // One manager at rest (speed-up shown), one waiting unassigned, one more to hire.
    SetBalance(EnumCurrency::Diamond, 70);
    const int resting = RecruitBusManager();
    const int waiting = RecruitBusManager();
    // Assigned first, because Cd is the rest of an assigned manager; an unassigned one rests in
    // IdleCd.
    ASSERT_TRUE(Mgr().Assign(resting).Ok());
    auto& record = SaveComponent::Get().GetSaveData<ManagerSaveData>();
    record.SetManagerState(resting, static_cast<int>(EnumManagerState::Cd), true);
    Mgr().GetManagerDataItem(resting)->CalculateCommonData(false);
    SetBalance(EnumCurrency::Diamond, 10);

    Open("UIView_ManagerRoom");
    Check("UIView_ManagerRoom");
    Close("UIView_ManagerRoom");
    // The view stays open beneath the next three popups; each Check covers only its own form.
    Open("UIView_ManagerAssign", 2);
    Check("UIView_ManagerAssign");
    Open("UIPopup_ManagerInfo", waiting);
    Check("UIPopup_ManagerInfo");
    Close("UIPopup_ManagerInfo");
    Open("UIPopup_ManagerSpeedUp", resting);
    Check("UIPopup_ManagerSpeedUp");
    Close("UIPopup_ManagerSpeedUp");
    Open("UIPopup_ManagerGetNew", waiting);
    Check("UIPopup_ManagerGetNew");
    Close("UIPopup_ManagerGetNew");
    Close("UIView_ManagerAssign");
    Open("UIPopup_Task");
    Check("UIPopup_Task");
    Close("UIPopup_Task");
    Open("UITop_TaskTip");
    Check("UITop_TaskTip");
}

INSTANTIATE_TEST_SUITE_P(Manager, ManagerLayout, ::testing::Values(Size{720, 1280}, Size{1280, 720}, Size{2560, 1440}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                             // GoogleTest names allow only letters, digits and underscores, hence
                             // "720x1280".
                             return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
                         });

} // namespace
} // namespace terminus::testing
