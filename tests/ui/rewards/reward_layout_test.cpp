// Every reward screen at a portrait and a landscape window: its buttons and labels lie inside the
// window (what scrolls, inside its viewport) and no button overlaps another button or a label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RewardScreens.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace terminus::testing {
namespace {

// Corners are in ascending order, x0 <= x1 and y0 <= y1; Overlap and Inside rely on that order.
struct Box {
    float x0, y0, x1, y1;
};

// Takes the extremes over all corners, so a turned or mirrored rectangle still gives an ordered
// box that encloses it. The object must have a RectTransform; Collect checks that before it calls
// here.
Box ScreenBox(const SceneObject& o) {
    const auto corners = o.GetComponent<RectTransform>()->WorldCorners();
    Box b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec3& c : corners) {
        b.x0 = std::min(b.x0, c.x), b.x1 = std::max(b.x1, c.x);
        b.y0 = std::min(b.y0, c.y), b.y1 = std::max(b.y1, c.y);
    }
    return b;
}

// The shared width and height must both exceed one unit, so controls that touch or round into each
// other do not count. Spans 0..100 and 99.5..200 share 0.5 and pass; boxes that are apart give a
// negative extent.
bool Overlap(const Box& a, const Box& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 1.0f && h > 1.0f;
}

// Allows one unit of rounding on each side: against an outer edge at 0, an inner edge at -0.8 is
// inside and one at -1.5 is not.
bool Inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 - 1 && inner.y0 >= outer.y0 - 1 && inner.x1 <= outer.x1 + 1 && inner.y1 <= outer.y1 + 1;
}

// Walks the tree depth first. An inactive object, or one without a RectTransform, ends its branch
// together with its children. `clip` stays null until a RectMask is met on the way down.
void Collect(SceneObject& o, const Box* clip, std::vector<std::pair<SceneObject*, Box>>& buttons,
             std::vector<std::pair<SceneObject*, Box>>& labels, std::vector<std::string>& faults, const Box& screen) {
    if (!o.ActiveInHierarchy() || !o.GetComponent<RectTransform>()) return;
    const Box box = ScreenBox(o);
    const bool isButton = o.GetComponent<Button>() != nullptr;
    const auto* text = o.GetComponent<terminus::Text>();
    const bool isLabel = text && !text->GetText().empty();
    if (isButton || isLabel) {
        const Box& bounds = clip ? *clip : screen;
        // What scrolls may leave its viewport; only what is in view must fit.
        if (!clip || Overlap(box, bounds)) {
            // An unclipped control is tested even when it lies wholly outside the window, so a
            // lost button is reported rather than skipped.
            if (!clip && !Inside(box, bounds)) faults.push_back(o.Path() + " is cut off by the window");
            if (isButton) buttons.emplace_back(&o, box);
            if (isLabel) labels.emplace_back(&o, box);
        }
    }
    // `childClip` may point at this local, which stays valid because the recursion below finishes
    // before the function returns.
    Box inner;
    const Box* childClip = clip;
    if (o.GetComponent<RectMask>()) {
        inner = box;
        childClip = &inner;
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) Collect(*o.Child(i), childClip, buttons, labels, faults, screen);
}

struct RewardLayout : RewardScreens, ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(RewardLayout, NothingIsCutOffOrCovered) {
    const auto [w, h] = GetParam();
    Screen::Current().SetSize(w, h);
    Frames(2);
    const std::vector<std::string> forms{"UIPopup_DoubleIncome",  "UIPopup_QueueTimeAdd", "UIPopup_CustomerAdd",  "UIPopup_SkipVideo",
                                         "UIPopup_Login",         "UIPopup_Turntable",    "UIPopup_DiamondBonus", "UIPopup_GetMoney",
                                         "UIPopup_ExchangeMoney", "UIView_Store",         "UIPopup_Newbie",       "UIView_Explore"};
    const Box screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
    for (const std::string& name : forms) {
        SCOPED_TRACE(name);
        Open(name);
        UIForm* form = Form(name);
        ASSERT_NE(form, nullptr);
        std::vector<std::pair<SceneObject*, Box>> buttons, labels;
        std::vector<std::string> faults;
        Collect(form->Object(), nullptr, buttons, labels, faults, screen);
        EXPECT_FALSE(buttons.empty());
        for (size_t i = 0; i < buttons.size(); ++i) {
            // Starting at i + 1 tests each pair once and keeps a button from being compared with
            // itself.
            for (size_t j = i + 1; j < buttons.size(); ++j)
                if (Overlap(buttons[i].second, buttons[j].second))
                    faults.push_back(buttons[i].first->Path() + " overlaps " + buttons[j].first->Path());
            for (const auto& [label, box] : labels) {
                // A button's own caption lies on it by design, and an object that is both button
                // and label is in both lists.
                if (label->IsChildOf(*buttons[i].first) || label == buttons[i].first) continue;
                if (Overlap(buttons[i].second, box)) faults.push_back(label->Path() + " lies under " + buttons[i].first->Path());
            }
        }
        // Faults are non-fatal failures, so one run lists every fault of a form and goes on to the
        // next form.
        for (const std::string& f : faults) ADD_FAILURE() << f;
        MyGameEntry::UI().CloseUIForm(form);
        Seconds(0.6f);
    }
}

// The generated name, such as 720x1280, replaces the plain index; gtest accepts letters, digits
// and underscores in it, hence the "x".
INSTANTIATE_TEST_SUITE_P(Windows, RewardLayout, ::testing::Values(std::pair{720, 1280}, std::pair{1280, 720}),
                         [](const auto& p) { return std::to_string(p.param.first) + "x" + std::to_string(p.param.second); });

} // namespace
} // namespace terminus::testing
