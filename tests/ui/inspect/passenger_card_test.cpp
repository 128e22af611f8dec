// Clicking a passenger opens its card over its head with what it does, how long it has been here and
// what it paid, and marks its path on the floor; a click elsewhere closes the card and the marks.
#include "game/RunningStation.h"

#include "agents/EntityCustomer.h"
#include "agents/EntityGroups.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "ui/inspect/PassengerCard.h"

namespace terminus::testing {
namespace {

struct PassengerCardTest : RunningStation {
    EntityCustomer* Walking() {
        for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer")) {
            auto* c = static_cast<EntityCustomer*>(e);
            if (c->Object().ActiveInHierarchy() && c->CurFsmStateName() == std::string_view("CustomerMoveState")) return c;
        }
        return nullptr;
    }
    UITop_PassengerCard* Card() {
        return dynamic_cast<UITop_PassengerCard*>(MyGameEntry::UI().Manager().GetUIFormByShortName(UITop_PassengerCard::kFormName));
    }
    std::string Value(const char* row) {
        SceneObject* o = Card()->Object().Find(std::string("Card/Rows/") + row + "/Value");
        return o ? o->GetComponent<Text>()->GetText() : std::string();
    }
};

TEST_F(PassengerCardTest, AClickOnAPassengerShowsItsCardAndRouteAndAClickElsewhereClosesThem) {
    ASSERT_TRUE(Until([&] { return Walking() != nullptr; }, 60));
    EntityCustomer* passenger = Walking();
    TapOn(passenger->Object());
    Frames(2); // the form's template loads
    ASSERT_NE(Card(), nullptr) << "no card after a click on the passenger";
    EXPECT_EQ(Card()->Passenger(), passenger);
    EXPECT_GT(Card()->RouteMarks(), 0) << "a walking passenger's path is marked";
    Seconds(0.6f);
    EXPECT_FALSE(Value("Going").empty());
    EXPECT_FALSE(Value("Now").empty());
    EXPECT_NE(Value("Time"), "0:00");
    EXPECT_FALSE(Value("Paid").empty());

    // The card stays over the passenger's head as it walks.
    const Vec2 head = ScreenOf(passenger->Object().Position() + Vec3{0, 2.3f, 0});
    const UiRect card = UiSystem::ScreenRect(*Card()->Object().Find("Card")->GetComponent<RectTransform>());
    EXPECT_NEAR(card.x + card.width / 2, head.x, 2.0f);
    // Near an edge it stays in the window, shadow and all.
    Look(passenger->Object().Position() + Vec3{14, 0, 0});
    Frames(2);
    const UiRect shadow = UiSystem::ScreenRect(*Card()->Object().Find("Card/Shadow")->GetComponent<RectTransform>());
    EXPECT_GE(shadow.x, 0);
    EXPECT_LE(shadow.x + shadow.width, static_cast<float>(Screen::Current().Width()));
    Look(passenger->Object().Position());

    // A click on the card keeps it; one on an empty spot of the ground closes it and its marks.
    Tap({card.x + card.width / 2, card.y + card.height / 2});
    EXPECT_NE(Card(), nullptr);
    UITop_PassengerCard* kept = Card();
    Tap({5, 5});
    EXPECT_EQ(Card(), nullptr);
    EXPECT_EQ(kept->RouteMarks(), 0);
    int marksShown = 0;
    for (PrimitiveMesh* m : SceneWorld::Current().FindObjectsOfType<PrimitiveMesh>())
        if (m->Object().Name() == "Mark") ++marksShown;
    EXPECT_EQ(marksShown, 0);
}

} // namespace
} // namespace terminus::testing
