/*
 * Pins the game's constants and the small rules built on them: picture paths, effect keys, online
 * overrides, reward tables, model draws and form groups. Most checks call static members and need
 * no set-up. The online values are the exception, because they belong to the current context, so
 * that test builds a context and enters its scope first. Random picks use fixed seeds, which makes
 * them repeat from run to run.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

#include "TestServices.h"
#include "config/Constant.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace terminus {
namespace {

using C = Constant::Config;

TEST(ConstantTest, IconPathsFollowTheirPictureRules) {
    // The second number picks the picture: 0 has its own, and from 1 on two neighbours share one,
    // the half being rounded up. So 1 and 2 give 1, 5 gives 3 and 10 gives 5.
    EXPECT_EQ(C::GetShopIconPath(15, 0), "UI/Images/ShopIcon/shop_15_0");
    EXPECT_EQ(C::GetShopIconPath(15, 1), "UI/Images/ShopIcon/shop_15_1");
    EXPECT_EQ(C::GetShopIconPath(15, 2), "UI/Images/ShopIcon/shop_15_1");
    EXPECT_EQ(C::GetShopIconPath(15, 5), "UI/Images/ShopIcon/shop_15_3");
    EXPECT_EQ(C::GetShopIconPath(19, 10), "UI/Images/ShopIcon/shop_19_5");

    // Ids 4 to 6 share picture 4 and ids 18 to 20 share picture 18. The ids just past each group,
    // 7 and 21, use their own number, so the upper edges are covered too.
    const std::pair<int, const char*> store[] = {
        {4, "UI/Images/StoreIcon/4"},   {5, "UI/Images/StoreIcon/4"},   {6, "UI/Images/StoreIcon/4"},   {7, "UI/Images/StoreIcon/7"},
        {18, "UI/Images/StoreIcon/18"}, {19, "UI/Images/StoreIcon/18"}, {20, "UI/Images/StoreIcon/18"}, {21, "UI/Images/StoreIcon/21"},
    };
    for (auto [id, path] : store) EXPECT_EQ(C::GetStoreItemIconPath(id), path) << id;

    EXPECT_EQ(C::GetCurrencyIconPath(EnumCurrency::VideoTicket), "UI/Images/CurrencyIcon/10");
    EXPECT_EQ(C::GetCityIconPath(3), "UI/Images/CityIcons/3");
    EXPECT_EQ(C::GetManagerIconPath(12), "UI/Images/ManagerIcon/12");
    EXPECT_EQ(C::GetManagerEffectIconPath(EnumEffectType::ReduceUpgradeCost), "UI/Images/ManagerIcon/effect_3");
    EXPECT_EQ(C::GetMapIconPath(2), "UI/Images/MapIcon/2");
}

TEST(ConstantTest, EffectDescriptionKeys) {
    EXPECT_EQ(C::GetEffectTypeDesKey(EnumEffectType::AddTicketPrice), "技能描述1");
    EXPECT_EQ(C::GetEffectTypeDesKey(EnumEffectType::ReduceTravelTime), "技能描述2");
    EXPECT_EQ(C::GetEffectTypeDesKey(EnumEffectType::ReduceUpgradeCost), "技能描述3");
    // The message counted below is logged at Debug level, so the level is lowered for the block
    // and put back by hand afterwards. The checks in between are EXPECTs, which do not leave the
    // test before that line.
    log::Level previous = log::GetLevel();
    log::SetLevel(log::Level::Debug);
    {
        log::Capture capture;
        EXPECT_EQ(C::GetEffectTypeDesKey(static_cast<EnumEffectType>(4)), "");
        EXPECT_EQ(capture.Count(log::Level::Debug, "没找到效果类型4"), 1);
    }
    log::SetLevel(previous);
}

TEST(ConstantTest, OnlineValuesReplaceOnlyWhenPositiveAndStayPerContext) {
    Context ctx;
    ContextScope scope(ctx);
    testing::BuildThroughConfig(ctx);
    EXPECT_EQ(C::Inter_CD(), 300);
    EXPECT_EQ(C::Offline_Wait_Video_Time(), 3600);
    // Zero and negative values are refused with false and leave the default of 300 in force; the
    // first positive value replaces it.
    EXPECT_FALSE(C::SetOnlineInterCd(0));
    EXPECT_FALSE(C::SetOnlineInterCd(-5));
    EXPECT_EQ(C::Inter_CD(), 300);
    EXPECT_TRUE(C::SetOnlineInterCd(120));
    EXPECT_EQ(C::Inter_CD(), 120);
    EXPECT_FALSE(C::SetOnlineOfflineWaitVideoTime(0));
    EXPECT_TRUE(C::SetOnlineOfflineWaitVideoTime(60));
    EXPECT_EQ(C::Offline_Wait_Video_Time(), 60);
    {
        // The outer context now holds 120 and 60. A second context must still start from 300 and
        // 3600, which shows that overrides are not shared between contexts.
        Context other;
        ContextScope otherScope(other);
        testing::BuildThroughConfig(other);
        EXPECT_EQ(C::Inter_CD(), 300);
        EXPECT_EQ(C::Offline_Wait_Video_Time(), 3600);
    }
}

TEST(ConstantTest, RewardTablesAreConsistent) {
    int weights = 0;
    for (const TurntablePrize& p : C::TurntableArr) weights += p.Weight;
    EXPECT_EQ(weights, 100);
    EXPECT_EQ(C::TurntableArr[4].Currency, EnumCurrency::Diamond);
    EXPECT_EQ(C::TurntableArr[4].Amount, 50);
    EXPECT_EQ(std::accumulate(C::VideoDiamondArr.begin(), C::VideoDiamondArr.end(), 0), 30);
    // A range may be a single value, with Min equal to Max, but may not be reversed.
    for (const IntRange& r : C::ExploreRewardRangeArr) EXPECT_LE(r.Min, r.Max);
}

TEST(ConstantTest, TaxiGroupsFollowTheCumulativeRates) {
    // The draws sit on both sides of each limit: 0 to 39 is group 0, 40 to 79 group 1 and 80 to 99
    // group 2, so the groups take 40, 40 and 20 draws out of 100.
    const std::pair<int, int> draws[] = {{0, 0}, {39, 0}, {40, 1}, {79, 1}, {80, 2}, {99, 2}};
    for (auto [r, group] : draws) EXPECT_EQ(C::TaxiGroupForDraw(r), group) << r;
    EXPECT_EQ(C::TaxiNames(0).size(), 5u);
    EXPECT_EQ(C::TaxiNames(1).size(), 3u);
    EXPECT_EQ(C::TaxiNames(2).size(), 23u);
    // An index past the last group gives an empty list.
    EXPECT_TRUE(C::TaxiNames(3).empty());
    EXPECT_EQ(C::TaxiNames(2).back(), "CAR_6_4");

    std::set<std::string_view> all;
    for (int g = 0; g < C::TaxiGroupCount; ++g)
        for (std::string_view n : C::TaxiNames(g)) all.insert(n);
    // The three lists hold 5 + 3 + 23 = 31 names, so a name that appeared twice would make the set
    // smaller than 31.
    EXPECT_EQ(all.size(), 31u) << "no model is listed twice";

    Random random(7);
    std::map<int, int> perGroup;
    for (int i = 0; i < 2000; ++i) {
        std::string model = C::PickTaxiModel(random);
        ASSERT_EQ(model.rfind("Entities/CAR/", 0), 0u) << model;
        // 13 is the length of "Entities/CAR/". The view points into model, which lives until the
        // end of this turn.
        std::string_view name = std::string_view(model).substr(13);
        for (int g = 0; g < C::TaxiGroupCount; ++g)
            for (std::string_view n : C::TaxiNames(g))
                if (n == name) ++perGroup[g];
    }
    // Since no name is listed twice, a draw adds at most one here. A total of 2000 therefore means
    // that every picked model was found in a list.
    EXPECT_EQ(perGroup[0] + perGroup[1] + perGroup[2], 2000);
    // The expected counts are the rates times 2000 draws: 40 percent gives 800 and 20 percent
    // gives 400. The margins leave room for chance, so a different seed should seldom matter.
    EXPECT_NEAR(perGroup[0], 800, 120);
    EXPECT_NEAR(perGroup[1], 800, 120);
    EXPECT_NEAR(perGroup[2], 400, 100);
}

TEST(ConstantTest, CustomerModelsAreThirteenFamiliesOfThree) {
    EXPECT_EQ(C::CustomerNames.front(), "KY_NPC_BL_1");
    EXPECT_EQ(C::CustomerNames.back(), "KY_NPC_YD_3");
    const char* families[] = {"BL", "DJ", "GF", "GR", "GRIL", "HJT", "JT", "KD", "LF", "SS", "WY", "XF", "YD"};
    size_t i = 0;
    for (const char* family : families)
        for (int variant = 1; variant <= 3; ++variant)
            EXPECT_EQ(C::CustomerNames[i++], std::string("KY_NPC_") + family + "_" + std::to_string(variant));

    // Two generators with the same seed stay in step only while both make the same draws, so each
    // round picks once from each.
    Random a(3), b(3);
    for (int k = 0; k < 20; ++k) {
        std::string model = C::PickCustomerModel(a);
        EXPECT_EQ(model, C::PickCustomerModel(b)) << "the draw depends on the seed only";
        EXPECT_EQ(model.rfind("Entities/Customers/KY_NPC_", 0), 0u);
    }
}

TEST(ConstantTest, UiFormNamesAndGroups) {
    std::set<std::string_view> unique(Constant::UI::AllForms.begin(), Constant::UI::AllForms.end());
    EXPECT_EQ(unique.size(), Constant::UI::AllForms.size());
    int views = 0, popups = 0, tops = 0;
    for (std::string_view form : Constant::UI::AllForms) {
        std::string_view group = Constant::UI::GroupOf(form);
        // The comparison adds 1 when it holds and 0 otherwise.
        views += group == "UIView";
        popups += group == "UIPopup";
        tops += group == "UITop";
    }
    EXPECT_EQ(views, 8);
    EXPECT_EQ(popups, 25);
    EXPECT_EQ(tops, 4);
    // A name that belongs to none of the three groups gives an empty group.
    EXPECT_EQ(Constant::UI::GroupOf("Loading"), "");
    EXPECT_EQ(Constant::UI::GroupOf("Other_Form"), "");
}

} // namespace
} // namespace terminus
