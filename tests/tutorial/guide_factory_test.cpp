// Which step a configuration row makes, and what happens to rows that make none.
#include "GuideStation.h"

#include <typeinfo>

#include "config/TextManager.h"

namespace terminus::testing {
namespace {

// Each row's type and data go to CreateGuide, and the step that comes back is compared with the
// class the row names. The trace carries the type and the first data value, so a failure names its
// row.
TEST(GuideFactory, RowsMakeTheirKindOrNothing) {
    log::Capture capture;
    struct Case {
        std::string type;
        std::vector<std::string> data;
        const std::type_info* made; // null: no step
    };
    const std::vector<std::string> ui10{"UI", "Static", "UIButton", "UIView_Main", "/SafeArea/Btn", "0", "0", "", "", "5"};
    // The same ten values as ui10, but with another tag in front and "3" appended as the eleventh,
    // so the two Touch rows differ only in what selects the class.
    std::vector<std::string> times = ui10;
    times[0] = "UITouchTimes";
    times.push_back("3");
    const Case cases[] = {
        {"Dialog", {"引导对话1", ""}, &typeid(DialogGuide)},
        {"1", {"引导对话1", ""}, &typeid(DialogGuide)},
        {"Dialog", {"引导对话1"}, nullptr}, // the reserved index must be there
        {"Follow", {"Building", "Security"}, &typeid(BuildingFollowGuide)},
        {"Follow", {"Camera"}, &typeid(CameraFollowGuide)},
        {"Follow", {"Object", "Manager1"}, &typeid(ObjectFollowGuide)},
        {"Follow", {"ObjectMove", "Manager1", "true"}, &typeid(ObjectMoveFollowGuide)},
        {"Follow", {"Nothing"}, &typeid(FollowGuide)},
        {"Touch", ui10, &typeid(UITouchGuide)},
        {"Touch", times, &typeid(UITouchTimesTouchGuide)},
        {"Touch", {"Building", "ShortDistanceBus", "true"}, &typeid(BuildingTouchGuide)},
        {"Touch", {"UI", "Static"}, nullptr}, // too short
        {"Touch", {"Nothing"}, nullptr},
        {"Condition", {"UI", "Static", "HUDRepairTip", "", "", "0", "0", "", "", "", "true", "true"}, &typeid(UIConditionGuide)},
        {"Condition", {"Default"}, nullptr},
        {"TouchMove", {"UI", "Static", "UIButton", "P", "/a", "0", "0", "", "", "", "/a", "/b"}, &typeid(UITouchMoveGuide)},
        {"Nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + (c.data.empty() ? "" : c.data[0]));
        auto step = GuideFactory::CreateGuide(c.type, c.data);
        // Rows without a class stop here, since typeid(*step) on a null pointer would throw.
        if (!c.made) {
            EXPECT_EQ(step, nullptr);
            continue;
        }
        ASSERT_NE(step, nullptr);
        // Dereferencing yields the dynamic type and the comparison is exact, so a derived step
        // does not pass for its base: {"Nothing"} under Follow must make a plain FollowGuide.
        EXPECT_EQ(typeid(*step), *c.made);
    }
    auto building = GuideFactory::CreateGuide("Touch", {"Building", "Nowhere", "false"});
    ASSERT_NE(building, nullptr) << "an unknown room is room 0, logged";
    EXPECT_EQ(dynamic_cast<BuildingTouchGuide&>(*building).room, EnumRoomID::None);
    EXPECT_EQ(capture.Count(log::Level::Error, "BuildingTouchGuide BuildingType发现未知类型:Nowhere"), 1);
}

struct GuideRows : GuideStation {};

TEST_F(GuideRows, ARowThatMakesNoStepIsSkippedAndTheLaterStepsMoveUp) {
    // The middle row makes no step, so three rows give two steps, and the configured completion
    // index 1 now points at 引导对话2.
    Guides().Init({Guide(6, 1, {DialogStep("引导对话1"), Step("Touch", {"Nothing"}), DialogStep("引导对话2")})});
    EXPECT_EQ(Guides().StepCount(6), 2u);
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(UntilStepReady());
    // The first click completes the typing and the second advances.
    Click("UITop_Guide/SafeArea/Dialog");
    Click("UITop_Guide/SafeArea/Dialog");
    ASSERT_TRUE(UntilStepReady());
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_EQ(Guides().DialogText()->GetText(), TextManager::instance().GetText("引导对话2"));
    EXPECT_FALSE(Record().IsCompletedGuide(6)) << "index 1 is now the second line";
}

} // namespace
} // namespace terminus::testing
