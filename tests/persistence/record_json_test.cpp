// Stored text of every record kind: the exact text written, and reading it back gives the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "TestServices.h"
#include "persistence/BasicParaSaveData.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveManager.h"
#include "persistence/SettingSaveDate.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TaskSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"

namespace terminus {
namespace {

// Pins down the stored text of the save records, so that a change to a field's name, order or
// number format shows up as a failing test. Each table row pairs a way to make and fill a record
// with the literal text expected; the parameterised test writes the record, reads the text into a
// second one and writes that again. Further tests compare the direct writer with the JSON tree at
// extreme values, and check which texts FromJson refuses. The table holds functions rather than
// records, so each record is built inside a test, once the services exist.
struct TextCase {
    // Becomes part of the test's name, so it must be unique in the table and use just letters and
    // digits.
    const char* name;
    std::function<std::unique_ptr<SaveData>()> make; // an empty record of the class
    std::function<void(SaveData&)> fill; // puts the example's values in
    const char* text;
};

// Makes a new T on each call without running InitSaveData, so the expected texts show constructor
// defaults and not starting content.
template <class T> std::function<std::unique_ptr<SaveData>()> Maker() {
    return [] { return std::unique_ptr<SaveData>(std::make_unique<T>()); };
}
// Adapts a typed filler to the common signature. The cast is unchecked, so the Maker and Filler of
// a row must name the same class.
template <class T> std::function<void(SaveData&)> Filler(std::function<void(T&)> f) {
    return [f](SaveData& r) { f(static_cast<T&>(r)); };
}

// Members that a row does not fill are still written with their defaults, so the texts cover the
// whole record and not just the values set here.
const TextCase kCases[] = {
    {"Wallet", Maker<FrequentSaveData>(), Filler<FrequentSaveData>([](FrequentSaveData& r) {
         for (int id : {1, 2, 3, 4, 5, 10, 100, 101, 201, 202}) r.CurrencyDict[id] = 0;
         // A whole balance is written with a fraction, 150.0, because the values are floats.
         r.CurrencyDict[1] = 150;
     }),
     R"({"CurrencyDict":{"1":150.0,"2":0.0,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})"},
    {"FractionalBalance", Maker<FrequentSaveData>(), Filler<FrequentSaveData>([](FrequentSaveData& r) { r.CurrencyDict[1] = 0.1f; }),
     R"({"CurrencyDict":{"1":0.1}})"},
    {"Building", Maker<BuildingSaveData>(), Filler<BuildingSaveData>([](BuildingSaveData& r) {
         // Indexing creates the room. It comes without items, so the text lists just the item that
         // the next line adds.
         r.BuildingSaveDataDic[5].SetLevel(3);
         r.BuildingSaveDataDic[5].SetItemLevel(0, 2);
         r.BuildingSaveDataDic[14].SetLeftBuildTime(30);
         r.BuildingSaveDataDic[14].SetUnclaimedIncome(12);
         // Item 1000 is not there yet: setting its build time adds it at level 0, as the text
         // shows.
         r.BuildingSaveDataDic[14].SetItemLeftBuildTime(1000, 7);
     }),
     R"({"BuildingSaveDataDic":{"5":{"_level":3,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":2,"_leftBuildTime":0}]},)"
     R"("14":{"_level":0,"_leftBuildTime":30,"_unclaimedIncome":12,"_items":[{"_id":1000,"_level":0,"_leftBuildTime":7}]}}})"},
    {"Manager", Maker<ManagerSaveData>(), Filler<ManagerSaveData>([](ManagerSaveData& r) {
         r.ManagerDataDic[7] = ManagerData{7, 2, 4, 12.5f};
         r.ManagerDataDic[9] = ManagerData{9, 1, 1, 0};
         // Far above 2^53, so it must be written and read as a 64-bit integer; going through a
         // double could change its last digits.
         r.FreeRecruitTimeStamp = 638450000000000000;
     }),
     R"({"ManagerDataDic":{"7":{"Id":7,"Level":2,"State":4,"Timer":12.5},"9":{"Id":9,"Level":1,"State":1,"Timer":0.0}},"FreeRecruitTimeStamp":638450000000000000})"},
    {"Task", Maker<TaskSaveData>(), Filler<TaskSaveData>([](TaskSaveData& r) {
         r.TaskGroupId = 3;
         // The unclaimed task is written as false and not left out, so the set of known tasks
         // survives a restart.
         r.TaskClaimedAwardDict = {{11, true}, {12, false}};
         r.RepairTransport = 2;
         r.TransportedPassengers[2] = 40;
         r.GainShopIncome[15] = 300;
         r.SupermarketPassengers = 5;
         r.AdCount = 1;
     }),
     R"({"TaskGroupId":3,"TaskClaimedAwardDict":{"11":true,"12":false},"RepairTransport":2,"TransportedPassengers":{"2":40},"GainShopIncome":{"15":300},"SupermarketPassengers":5,"AdCount":1})"},
    {"Store", Maker<StoreSaveData>(), Filler<StoreSaveData>([](StoreSaveData& r) {
         r.NewbieDeadline = 638450000000000000;
         r.IsShowNewbie = true;
         r.AdFreeDeadline = 5;
         r.IsAdFreeOn = true;
         r.BuyTimesTodayDict[3] = 2;
     }),
     R"({"NewbieDeadline":638450000000000000,"IsShowNewbie":true,"Day30PackDeadline":0,"IsDay30PackOn":false,"IsClaimDay30PackToday":false,)"
     R"("AdFreeDeadline":5,"IsAdFreeOn":true,"OfflineManagerDeadline":0,"IsOfflineManagerOn":false,"BuyTimesTodayDict":{"3":2}})"},
    {"Guide", Maker<GuideSaveDate>(), Filler<GuideSaveDate>([](GuideSaveDate& r) {
         r.CurGuideStepId = 4;
         r.GuideCompleted = {1, 3};
     }),
     R"({"CurGuideStepId":4,"GuideCompleted":[1,3]})"},
    {"Explore", Maker<ExploreSaveDate>(), Filler<ExploreSaveDate>([](ExploreSaveDate& r) {
         // Creates the array with three empty slots. Slot 1 is left unfilled and must appear as
         // null, which keeps the third list at index 2.
         r.ExploreRewardsArr.emplace();
         (*r.ExploreRewardsArr)[0] = ExploreRewardList{{EnumCurrency::LandResearch, 4}, {EnumCurrency::AirfreightResearch, 3}};
         (*r.ExploreRewardsArr)[2] = ExploreRewardList{{EnumCurrency::MaritimeResearch, 20}};
         r.ExploreIdx = 1;
         r.ExploreDeadline = 123;
     }),
     R"({"ExploreRewardsArr":[[{"Item1":3,"Item2":4},{"Item1":5,"Item2":3}],null,[{"Item1":4,"Item2":20}]],"ExploreIdx":1,"ExploreDeadline":123})"},
    {"Setting", Maker<SettingSaveDate>(), Filler<SettingSaveDate>([](SettingSaveDate& r) {
         r.IsSoundOn = false;
         r.CurLanguageType = 2;
     }),
     R"({"IsSoundOn":false,"IsMusicOn":true,"CurLanguageType":2})"},
    {"BasicPara", Maker<BasicParaSaveData>(), Filler<BasicParaSaveData>([](BasicParaSaveData& r) {
         r.SetCompleteGuideIds({2, 5});
     }),
     R"({"GuideStepId":1,"CompleteGuideIds":[2,5],"DoubleEarnAdCount":0,"RecruitAdWatchCount":0,"Today":-1,"SoundSwitch":true,"MusicSwitch":true,"TotalAdCount":0})"},
    {"Timer", Maker<TimerSaveData>(), Filler<TimerSaveData>([](TimerSaveData& r) {
         // The offline time is held as text and stays in quotes, whereas the last login time below
         // is written as a plain negative number.
         r.SetOfflineTime("-8586463536854775808");
         r.SetFirstLoginTime(638450000000000000);
         r.SetNewDayTime(638451000000000000);
         r.SetLastLoginTime(-8584000000000000000);
         r.SetLoginCount(3);
         // 599.5 has an exact binary form, so the expected text does not depend on rounding.
         r.DoubleIncomeTime = 599.5f;
         r.TodayAdCount = 2;
         r.HUDCountdownTippedDict[5] = true;
         r.QueueTimeAddTime = 300;
         r.TurntableTimes = 1;
     }),
     R"({"OfflineTime":"-8586463536854775808","FirstLoginTime":638450000000000000,"NewDayTime":638451000000000000,)"
     R"("LastLoginTime":-8584000000000000000,"LoginCount":3,"DoubleIncomeTime":599.5,"TodayAdCount":2,"ClaimedAdCount":0,)"
     R"("LoginRewardDays":0,"IsClaimedTodayLoginReward":false,"IsRated":false,"HUDCountdownTippedDict":{"5":true},)"
     R"("QueueTimeAddTime":300.0,"CustomerAddTime":0.0,"TurntableTimes":1})"},
};

class RecordTextTest : public ::testing::TestWithParam<TextCase> {
protected:
    Context ctx;
    // Declared after the context and before the services: members are built in this order, so the
    // context is current by the time the services are made, and they go in reverse.
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, terminus::testing::BuildThroughPersistence};
};

TEST_P(RecordTextTest, WritesExactTextAndReadsItBack) {
    const TextCase& c = GetParam();
    std::unique_ptr<SaveData> record = c.make();
    // Filling happens here and not in the table, on a record that belongs to this test alone.
    c.fill(*record);
    EXPECT_EQ(json::Dump(record->ToJson()), c.text);
    std::string written = "kept"; // the store's buffer: the text is appended to what it holds
    record->WriteText(written);
    EXPECT_EQ(written, "kept" + std::string(c.text));

    // The second record starts empty, so whatever it writes at the end must have come from the
    // text.
    std::unique_ptr<SaveData> back = c.make();
    auto parsed = json::Parse(c.text);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(back->FromJson(*parsed));
    // Comparing texts instead of members covers each written member without needing equality
    // operators on the records.
    EXPECT_EQ(json::Dump(back->ToJson()), c.text);
}

// The generator replaces gtest's numeric suffixes with the row names, so a failure tells which
// record broke.
INSTANTIATE_TEST_SUITE_P(AllRecords, RecordTextTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

// The records written often print their text without a tree: byte for byte the tree's text over
// values at the edges (no rooms, rooms without items, negative and extreme numbers, floats of every
// magnitude), and the start's reader takes it back to the same record.
TEST(RecordTextTest, DirectTextIsTheTreesText) {
    Context ctx;
    ContextScope scope(ctx);
    terminus::testing::BuildThroughPersistence(ctx);
    // Checks one record in three steps: the direct text equals the tree's text, the stored-text
    // reader accepts it, and the record read back writes the same text again. It needs a maker
    // because the reader fills an existing object.
    auto same = [](const SaveData& record, const std::function<std::unique_ptr<SaveData>()>& make) {
        std::string direct;
        record.WriteText(direct);
        EXPECT_EQ(direct, json::Dump(record.ToJson()));
        std::unique_ptr<SaveData> back = make();
        bool repaired = false;
        // The reader returns its error message, so an empty result means success.
        EXPECT_EQ(ReadStoredRecordText(*back, direct, repaired), "") << direct;
        std::string again;
        back->WriteText(again);
        EXPECT_EQ(again, direct);
    };

    BuildingSaveData building;
    same(building, Maker<BuildingSaveData>()); // no rooms
    // Indexing alone inserts a room without items, here under a negative key to test the sign in a
    // key.
    building.BuildingSaveDataDic[-3];
    same(building, Maker<BuildingSaveData>());
    building.InitSaveData();
    building.BuildingSaveDataDic[7].SetUnclaimedIncome(std::numeric_limits<int>::max());
    // The smallest int has no positive counterpart, so a writer that negates the value before
    // printing its digits would fail on this id.
    building.BuildingSaveDataDic[7].SetItemLeftBuildTime(std::numeric_limits<int>::min(), 12);
    building.BuildingSaveDataDic[20].SetLeftBuildTime(86400);
    same(building, Maker<BuildingSaveData>());

    FrequentSaveData wallet;
    // Includes the signed zero, 1/3 with its endless fraction, 16777217, which a float can only
    // hold as 16777216, the smallest subnormal 1e-45, and both ends of the normal range.
    const float edges[] = {0.0f,
                           -0.0f,
                           0.1f,
                           1.0f / 3,
                           150.0f,
                           123456.789f,
                           16777217.0f,
                           1e-7f,
                           1e-45f,
                           1e15f,
                           1e16f,
                           1e20f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min()};
    // Each value gets its own key. The counter runs on into the loop below, so later values do not
    // overwrite these.
    int id = 0;
    for (float v : edges) wallet.CurrencyDict[id++] = v;
    // A fixed starting value gives the same 2000 patterns on each run, so a failure can be
    // repeated.
    uint32_t bits = 12345;
    for (int i = 0; i < 2000; ++i) { // floats of every exponent, from their bits
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the overflow is intended.
        bits = bits * 1664525u + 1013904223u;
        float v = 0;
        const uint32_t positive = bits & 0x7FFFFFFFu; // a negative balance would be repaired on reading
        // Copying the bytes is the defined way to view these bits as a float; a pointer cast would
        // break the aliasing rules.
        std::memcpy(&v, &positive, sizeof v);
        // Patterns whose exponent bits are all ones are infinities or NaN, which JSON numbers
        // cannot express.
        if (std::isfinite(v)) wallet.CurrencyDict[id++] = v;
    }
    same(wallet, Maker<FrequentSaveData>());
}

// A member of the wrong type makes the whole text unreadable; an absent or null member keeps the
// constructor's default.
TEST(RecordTextReadTest, WrongTypeFailsAndMissingMembersKeepDefaults) {
    Context ctx;
    ContextScope scope(ctx);
    terminus::testing::BuildThroughPersistence(ctx);
    struct Bad {
        std::function<std::unique_ptr<SaveData>()> make;
        const char* text;
    };
    // The rows cover a wrong value, a key that is no number, a list in place of an object, a
    // fraction for an integer id, a count too large for an int, and wrong types deep inside nested
    // lists.
    const Bad bad[] = {
        {Maker<FrequentSaveData>(), R"({"CurrencyDict":{"1":"lots"}})"},
        {Maker<FrequentSaveData>(), R"({"CurrencyDict":{"coin":1.0}})"},
        {Maker<FrequentSaveData>(), R"({"CurrencyDict":[1,2]})"},
        {Maker<BuildingSaveData>(), R"({"BuildingSaveDataDic":{"5":{"_level":"3"}}})"},
        {Maker<BuildingSaveData>(), R"({"BuildingSaveDataDic":{"5":{"_items":[{"_id":0.5}]}}})"},
        {Maker<ManagerSaveData>(), R"({"ManagerDataDic":{"7":{"Id":7,"Timer":"x"}}})"},
        {Maker<TimerSaveData>(), R"({"LoginCount":99999999999})"},
        {Maker<TimerSaveData>(), R"({"OfflineTime":5})"},
        {Maker<TaskSaveData>(), R"({"TaskClaimedAwardDict":{"1":1}})"},
        {Maker<ExploreSaveDate>(), R"({"ExploreRewardsArr":[[{"Item1":"3","Item2":4}],null,null]})"},
        {Maker<GuideSaveDate>(), R"({"GuideCompleted":{"1":2}})"},
    };
    for (const Bad& b : bad) {
        auto record = b.make();
        // All these texts are well-formed JSON, so Parse succeeds and the refusal comes from
        // FromJson itself.
        EXPECT_FALSE(record->FromJson(*json::Parse(b.text))) << b.text;
    }

    TimerSaveData timer;
    // One member is given, one is null and the rest are absent. Reading still succeeds, and both
    // null and absent leave the default.
    ASSERT_TRUE(timer.FromJson(*json::Parse(R"({"LoginCount":4,"DoubleIncomeTime":null})")));
    EXPECT_EQ(timer.LoginCount(), 4);
    EXPECT_EQ(timer.DoubleIncomeTime, 0.0f);
    EXPECT_EQ(timer.OfflineTime(), "");
    EXPECT_TRUE(timer.HUDCountdownTippedDict.empty());

    ExploreSaveDate explore;
    ASSERT_TRUE(explore.FromJson(*json::Parse(R"({"ExploreIdx":2})")));
    EXPECT_FALSE(explore.ExploreRewardsArr.has_value()); // drawn by LoadDone
    EXPECT_EQ(explore.ExploreIdx, 2);

    // A short rewards array: the missing kinds are empty (drawn on access).
    ASSERT_TRUE(explore.FromJson(*json::Parse(R"({"ExploreRewardsArr":[[{"Item1":3,"Item2":6}]]})")));
    // The array as a whole is present now, unlike above; just the slots that the text did not
    // reach are empty.
    ASSERT_TRUE(explore.ExploreRewardsArr.has_value());
    EXPECT_TRUE((*explore.ExploreRewardsArr)[0].has_value());
    EXPECT_FALSE((*explore.ExploreRewardsArr)[1].has_value());
}

} // namespace
} // namespace terminus
