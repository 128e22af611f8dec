// The currency bar steps aside while a full-screen view shows (views carry their own header where the
// bar would sit) and comes back over the main view.
#include "game/RunningStation.h"

namespace terminus::testing {
namespace {

struct CurrencyBarViewsTest : RunningStation {
    bool BarShown() {
        SceneObject* panel = MyGameEntry::UI().Manager().GetUIFormByShortName("UITop_TopCurrency")->Object().Find("SafeArea/TopPanel");
        return panel && panel->ActiveInHierarchy();
    }
};

TEST_F(CurrencyBarViewsTest, TheBarStepsAsideForAViewAndReturnsWhenItCloses) {
    ASSERT_TRUE(BarShown());
    for (const char* view : {"UIView_Store", "UIView_Administration"}) {
        SCOPED_TRACE(view);
        MyGameEntry::UI().OpenUIForm(view);
        Frames(4);
        EXPECT_FALSE(BarShown());
        CloseScreens();
        Frames(2);
        EXPECT_TRUE(BarShown());
    }
    // A popup leaves the bar where it is.
    MyGameEntry::UI().OpenUIForm("UIPopup_Map");
    Frames(4);
    EXPECT_TRUE(BarShown());
}

} // namespace
} // namespace terminus::testing
