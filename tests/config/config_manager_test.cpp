/*
 * Checks how the configuration store loads its tables, reports faults and keeps what is
 * registered. The fixture makes a context current, builds its services and points the asset system
 * at a temporary folder. A test then fills or damages that folder, starts the preload and updates
 * the assets frame by frame until the store is done. Results are read through the current
 * component or through static accessors, and both follow the context in force. Registration rules
 * and the default loader are also called directly, without a load, and the last test loads the
 * packaged tables.
 */
#include <gtest/gtest.h>

#include "TestServices.h"
#include "config/ConfigFixtures.h"
#include "config/ConfigManager.h"
#include "core/MyGameEntry.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

using testing_config::TempAssetFolder;

// The constructor body runs after the members are built, so the context is already current when
// the services are built, and the folder exists when it becomes the asset root.
class ConfigStoreTest : public ::testing::Test {
protected:
    ConfigStoreTest() : scope(ctx) {
        testing::BuildThroughConfig(ctx);
        MyGameEntry::Assets().SetRoot(folder.Root());
    }

    // Frames until the store is done; false when it never gets there.
    bool LoadAll(int maxFrames = 20) {
        ConfigDataComponent& store = ConfigDataComponent::Current();
        store.PreLoadAllConfig();
        // True means that the load has finished, not that it went well: missing and malformed
        // tables also end it, and tests look at `LoadErrors` for those. The frame limit turns a
        // load that never finishes into a false result where the test would otherwise hang.
        for (int frame = 0; frame < maxFrames; ++frame) {
            MyGameEntry::Assets().Update();
            if (store.IsLoadDone()) return true;
        }
        return false;
    }

    // The order of these three matters. The scope is built from the context, so it comes second,
    // and destruction runs backwards: the folder goes first, then the scope, then the context it
    // refers to.
    Context ctx;
    ContextScope scope;
    TempAssetFolder folder;
};

TEST_F(ConfigStoreTest, LoadsEveryTableAsynchronously) {
    folder.WriteAll();
    ConfigDataComponent& store = ConfigDataComponent::Current();
    EXPECT_TRUE(store.IsLoadDone()) << "nothing requested yet";
    store.PreLoadAllConfig();
    EXPECT_FALSE(store.IsLoadDone()) << "requests are answered in a later frame";
    // All thirteen requests are pending before the first update, and no table counts as loaded
    // until its request has been answered.
    EXPECT_EQ(store.Manager().LoadingCount(), 13);
    EXPECT_EQ(store.ConfigCount(), 0);
    int frames = 0;
    while (!store.IsLoadDone() && frames < 20) {
        MyGameEntry::Assets().Update();
        ++frames;
    }
    ASSERT_TRUE(store.IsLoadDone());
    EXPECT_FALSE(store.HasLoadError()) << store.FirstLoadError();
    EXPECT_EQ(store.ConfigCount(), 13);

    // Same instance on every request; rows reachable through the instance and static accessors.
    TaskConfig& tasks = store.GetConfigData<TaskConfig>();
    // The addresses are compared, so a reference obtained once stays the same object on later
    // requests.
    EXPECT_EQ(&tasks, &store.GetConfigData<TaskConfig>());
    EXPECT_EQ(tasks.TaskDic().size(), 2u);
    EXPECT_EQ(store.GetConfigData<TextConfig>().TextDic().size(), 4u);
    EXPECT_EQ(GoodsConfig::GoodsItemConfigsDic().size(), 1u);
    EXPECT_TRUE(SecurityConfig::SecurityItemConfigsDic().Contains(1));
    EXPECT_TRUE(SupermarketConfig::SupermarketItemConfigsDic().Contains(14));
    EXPECT_EQ(TransportBuildingConfig::TransportBuildingConfigsDic().Keys(), (std::vector<int>{2, 3}));
    EXPECT_EQ(TransportUpgradeConfig::TransportBuildingConfigsDic().size(), 2u);
    EXPECT_EQ(ParkingConfigData::ParkingItemConfig().name, "停车场");
}

TEST_F(ConfigStoreTest, StaticTablesAreEmptyInAContextThatLoadedNothing) {
    EXPECT_TRUE(GoodsConfig::GoodsItemConfigsDic().empty());
    EXPECT_TRUE(TransportBuildingConfig::TransportBuildingConfigsDic().empty());
    EXPECT_EQ(ParkingConfigData::ParkingItemConfig().id, 0);
    {
        // The inner context has no services built at all, and the static accessor still has to
        // give an empty table and not fail. It also becomes the current one for this block, ahead
        // of the fixture's context.
        Context other;
        ContextScope otherScope(other);
        EXPECT_TRUE(GoodsConfig::GoodsItemConfigsDic().empty());
    }
}

TEST_F(ConfigStoreTest, MissingTableIsReportedAndTheRestStillLoads) {
    folder.WriteAll();
    folder.RemoveTable("TaskConfig");
    // The capture has to exist before the load, because the error is logged while the table is
    // being read. The count of 1 below shows that it is logged once and not again in each frame.
    log::Capture capture;
    ASSERT_TRUE(LoadAll()) << "a missing table must not hold the load back";
    ConfigDataComponent& store = ConfigDataComponent::Current();
    EXPECT_EQ(store.ConfigCount(), 12);
    ASSERT_EQ(store.LoadErrors().size(), 1u);
    EXPECT_EQ(store.LoadErrors()[0].Table, "TaskConfig");
    EXPECT_EQ(store.LoadErrors()[0].Path, "Configs/TaskConfig");
    EXPECT_NE(store.FirstLoadError().find("读取 Configs/TaskConfig Config 失败"), std::string::npos) << store.FirstLoadError();
    EXPECT_EQ(capture.Count(log::Level::Error, "读取 Configs/TaskConfig Config 失败"), 1);

    // The two lookups treat an absent table differently: `GetConfigData` throws, while
    // `FindConfigData` returns null.
    try {
        store.GetConfigData<TaskConfig>();
        FAIL() << "expected ConfigError";
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "Data Type 'TaskConfig' is not exist.");
    }
    EXPECT_EQ(store.FindConfigData<TaskConfig>(), nullptr);
}

TEST_F(ConfigStoreTest, MalformedRowIsReportedWithTableElementAndField) {
    folder.WriteAll();
    // Elements are counted from 0, so the bad second row is reported as "element 1 (id 2)". Its
    // "1,,2" has nothing between the commas. The other text breaks off in the middle of its JSON
    // and fails before any field is read. Two of the thirteen tables are lost, which leaves 11.
    folder.WriteTable("GoodsConfig", R"([{"id":1,"priceInfo":"1.5"},{"id":2,"priceInfo":"1,,2"}])");
    folder.WriteTable("LoginConfig", R"([{"id":1,)");
    ASSERT_TRUE(LoadAll());
    ConfigDataComponent& store = ConfigDataComponent::Current();
    EXPECT_EQ(store.ConfigCount(), 11);
    ASSERT_EQ(store.LoadErrors().size(), 2u);
    const std::string& goods = store.LoadErrors()[0].Message;
    EXPECT_EQ(store.LoadErrors()[0].Table, "GoodsConfig");
    for (const char* fragment :
         {"GoodsConfig - 配置表读取失败", "Configs/GoodsConfig", "element 1 (id 2)", "field 'priceInfo'", "empty element"})
        EXPECT_NE(goods.find(fragment), std::string::npos) << goods;
    EXPECT_EQ(store.LoadErrors()[1].Table, "LoginConfig");
    EXPECT_NE(store.LoadErrors()[1].Message.find("malformed JSON"), std::string::npos) << store.LoadErrors()[1].Message;
    // A failed table is absent rather than half-filled.
    EXPECT_TRUE(GoodsConfig::GoodsItemConfigsDic().empty());
}

// Every kind of encoded field is parsed when its table loads: a malformed value fails that table, and
// the first fault names the table, the row and the field.
TEST(ConfigStoreFieldTest, MalformedFieldOfEachKindFailsItsTableAtLoad) {
    // `rows` replaces the whole text of `table`, and the remaining members are pieces that the
    // message must contain. `where` names a row by its id, or by its level in the table that has
    // no ids.
    struct Case {
        const char* table;
        const char* rows;
        const char* where; // row
        const char* field;
        const char* reason;
    };
    // The values break the formats in different ways. "1|2,3|" ends with a separator and leaves an
    // empty row, "3,10;4" has a second pair with one number, and "2;50" uses the wrong separator.
    // 99999999999 consists of digits but exceeds the 32-bit limit of 2147483647, and "inf" is
    // refused although float parsers commonly take it.
    const Case cases[] = {
        {"GoodsConfig", R"([{"id":1,"priceInfo":"1.5,x"}])", "element 0 (id 1)", "priceInfo", "bad number 'x'"},
        {"TransportBuildingConfig", R"([{"id":2},{"id":3,"unlockCostInfo":"1,2.5"}])", "element 1 (id 3)", "unlockCostInfo",
         "bad number '2.5'"},
        {"TaskConfig", R"([{"id":1,"info":"1,,2"}])", "element 0 (id 1)", "info", "empty element"},
        {"SupermarketConfig", R"([{"id":14,"goodsIds":"99999999999"}])", "element 0 (id 14)", "goodsIds", "bad number"},
        {"SecurityConfig", R"([{"id":1,"upgradeConditions":"1|2,3|"}])", "element 0 (id 1)", "upgradeConditions", "empty row"},
        {"StoreConfig", R"([{"id":7,"goods":"2,100|x"}])", "element 0 (id 7)", "goods", "bad number 'x'"},
        {"ParkingConfigData", R"([{"id":1,"taxiValue":"10,5|8,six"}])", "element 0 (id 1)", "taxiValue", "bad number 'six'"},
        {"TransportBuildingConfig", R"([{"id":2,"breakRate":"0.1|inf"}])", "element 0 (id 2)", "breakRate", "bad number 'inf'"},
        {"ManagerConfig", R"([{"id":4,"speedUpCost":"3,10;4"}])", "element 0 (id 4)", "speedUpCost", "not two integers"},
        {"TransportUpgradeConfig", R"([{"level":3,"rewardInfo":"2;50"}])", "element 0 (level 3)", "rewardInfo", "bad number"},
        {"LoginConfig", R"([{"id":1,"rewards":" "}])", "element 0 (id 1)", "rewards", "empty text"},
        {"TaskGroupConfig", R"([{"id":1,"taskArr":[1,2]}])", "element 0 (id 1)", "taskArr", "expected a string"},
    };
    for (const Case& c : cases) {
        // Context and folder are new for each case, so the single error expected below cannot be
        // left over from the case before. The folder has the same path each time, because its name
        // depends on the test, and is emptied in between.
        Context ctx;
        ContextScope scope(ctx);
        testing::BuildThroughConfig(ctx);
        TempAssetFolder folder;
        folder.WriteAll();
        folder.WriteTable(c.table, c.rows);
        MyGameEntry::Assets().SetRoot(folder.Root());
        ConfigDataComponent& store = ConfigDataComponent::Current();
        store.PreLoadAllConfig();
        for (int frame = 0; frame < 20 && !store.IsLoadDone(); ++frame) MyGameEntry::Assets().Update();
        ASSERT_TRUE(store.IsLoadDone());
        // The twelve other tables still load, so a bad field costs its own table and no more.
        EXPECT_EQ(store.ConfigCount(), 12) << c.table;
        ASSERT_EQ(store.LoadErrors().size(), 1u) << c.table;
        EXPECT_EQ(store.LoadErrors()[0].Table, c.table);
        const std::string message = store.FirstError();
        const std::string field = std::string("field '") + c.field + "'";
        for (const std::string& fragment : {std::string(c.table) + " - 配置表读取失败", std::string(c.where), field, std::string(c.reason)})
            EXPECT_NE(message.find(fragment), std::string::npos) << fragment << " in " << message;
    }
}

TEST_F(ConfigStoreTest, BrokenAssetFolderGivesOneClearFirstError) {
    // This replaces the root set by the fixture. The folder's own error comes before those of the
    // tables, so the first error names the cause and not one of its thirteen effects.
    MyGameEntry::Assets().SetRoot(folder.Root() + "/does-not-exist");
    ASSERT_TRUE(LoadAll());
    ConfigDataComponent& store = ConfigDataComponent::Current();
    EXPECT_EQ(store.ConfigCount(), 0);
    EXPECT_NE(store.FirstLoadError().find("does-not-exist"), std::string::npos) << store.FirstLoadError();
    EXPECT_NE(store.FirstLoadError().find("not readable"), std::string::npos) << store.FirstLoadError();
    EXPECT_EQ(store.LoadErrors().size(), 14u); // the folder, then each table
}

TEST_F(ConfigStoreTest, SecondPreloadIsIgnoredUntilShutdown) {
    folder.WriteAll();
    ASSERT_TRUE(LoadAll());
    ConfigDataComponent& store = ConfigDataComponent::Current();
    // A load that really started would make `IsLoadDone` false until a later frame, as the first
    // test shows. It stays true here without an update, so the call did nothing.
    store.PreLoadAllConfig();
    EXPECT_TRUE(store.IsLoadDone());
    EXPECT_FALSE(store.HasLoadError());

    // Shutting down drops the loaded tables and also lifts the block on loading, so the same store
    // can fill itself again.
    store.Manager().Shutdown();
    EXPECT_EQ(store.ConfigCount(), 0);
    EXPECT_TRUE(store.IsLoadDone());
    EXPECT_TRUE(LoadAll());
    EXPECT_EQ(store.ConfigCount(), 13);
}

TEST_F(ConfigStoreTest, RegistrationRules) {
    ConfigManager& manager = ConfigDataComponent::Current().Manager();
    // Takes any callable and compares the full message, not a part of it. `ADD_FAILURE` does not
    // end the test, so the later rules are still checked, and an exception of another type passes
    // through and fails the test.
    auto expectError = [](auto&& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "expected ConfigError " << message;
        } catch (const ConfigError& e) {
            EXPECT_EQ(e.what(), message);
        }
    };
    expectError([&] { manager.AddData(nullptr, typeid(GoodsConfig)); }, "Can not add null data");

    auto first = std::make_unique<GoodsConfig>();
    // The plain pointer is taken before the move, which gives the table to the manager. It
    // identifies the registered object in the checks below and does not own it.
    GoodsConfig* registered = first.get();
    manager.AddData(std::move(first), typeid(GoodsConfig));
    // A second table is refused by its type, even though it is a different object from the
    // registered one.
    expectError([&] { manager.AddData(std::make_unique<GoodsConfig>(), typeid(GoodsConfig)); }, "Data Type 'GoodsConfig' already exists.");

    GoodsConfig other;
    // Removal by reference needs the very object that was registered, since sharing its type is
    // not enough. The refused call leaves the registered table in place, which the next line
    // confirms.
    expectError([&] { manager.RemoveData(other); }, "Data 'GoodsConfig' is not the same instance.");
    EXPECT_EQ(manager.FindData<GoodsConfig>(), registered);

    LoginConfig notRegistered;
    expectError([&] { manager.RemoveData(notRegistered); }, "Data Type 'LoginConfig' is not exist.");
    expectError([&] { manager.RemoveData<LoginConfig>(); }, "Data Type 'LoginConfig' is not exist.");

    // Removal hands ownership back to the caller, so the object behind `registered` stays alive as
    // long as `removed` does.
    std::unique_ptr<ConfigData> removed = manager.RemoveData(*registered);
    EXPECT_EQ(removed.get(), registered);
    EXPECT_EQ(manager.ConfigDataCount(), 0);

    manager.AddData(std::make_unique<TaskConfig>(), typeid(TaskConfig));
    EXPECT_NE(manager.RemoveData<TaskConfig>(), nullptr);
    EXPECT_EQ(manager.FindData<TaskConfig>(), nullptr);
}

TEST_F(ConfigStoreTest, CustomLoaderDecidesPathsAndContentChecks) {
    // A loader that reads the tables from another folder inside the asset root.
    class OtherFolderHelper : public IConfigHelper {
    public:
        // Just the path is changed here, while the content check is passed on to the default
        // helper. The fixture writes under `Configs` and nothing under `Other`, so all thirteen
        // tables must fail. One that loaded would show that the default path was still in use.
        std::string GetConfigPath(const ConfigTableType& type) const override { return std::string("Other/") + type.name; }
        bool CreateConfigData(ConfigManager& manager, const Asset* asset, const ConfigTableType& type, std::string* error) const override {
            return DefaultConfigHelper().CreateConfigData(manager, asset, type, error);
        }
    };
    folder.WriteAll();
    // The helper has to be in place before the preload starts, because the tables are requested by
    // the paths it returns.
    ConfigDataComponent::Current().SetCustomConfigDataHelper(std::make_unique<OtherFolderHelper>());
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(ConfigDataComponent::Current().ConfigCount(), 0);
    EXPECT_EQ(ConfigDataComponent::Current().LoadErrors().size(), 13u);
    EXPECT_EQ(ConfigDataComponent::Current().LoadErrors()[0].Path, "Other/GoodsConfig");
}

TEST_F(ConfigStoreTest, NonTextAssetIsRejected) {
    // This manager is separate from the one in the store, so the counts below come from these
    // calls alone.
    ConfigManager manager;
    const ConfigTableType& goods = AllConfigTableTypes().front();
    std::string error;
    // The content "[]" is valid JSON, so the refusal can come only from the asset's kind. A null
    // asset, tried next, is refused in the same way with a false result and no exception, and
    // neither attempt registers a table.
    Asset sprite("Configs/GoodsConfig", AssetKind::Sprite, "[]");
    EXPECT_FALSE(DefaultConfigHelper().CreateConfigData(manager, &sprite, goods, &error));
    EXPECT_EQ(error, "GoodsConfig - 配置表读取失败");
    EXPECT_FALSE(DefaultConfigHelper().CreateConfigData(manager, nullptr, goods, &error));
    EXPECT_EQ(manager.ConfigDataCount(), 0);
    Asset text("Configs/GoodsConfig", AssetKind::Text, R"([{"id":1}])");
    EXPECT_TRUE(DefaultConfigHelper().CreateConfigData(manager, &text, goods, &error));
    EXPECT_EQ(manager.GetData<GoodsConfig>().Rows().size(), 1u);
}

} // namespace
} // namespace terminus

namespace terminus {
namespace {

// The shipped tables load without a single fault.
TEST(ShippedConfigTest, PackagedTablesLoadCleanly) {
    Context ctx;
    ContextScope scope(ctx);
    testing::BuildThroughConfig(ctx);
    const std::string root = TERMINUS_SOURCE_ASSETS;
    if (!std::filesystem::exists(root + "/Configs")) GTEST_SKIP() << "no packaged tables in " << root;
    MyGameEntry::Assets().SetRoot(root);
    ConfigDataComponent& store = ConfigDataComponent::Current();
    store.PreLoadAllConfig();
    for (int frame = 0; frame < 20 && !store.IsLoadDone(); ++frame) MyGameEntry::Assets().Update();
    ASSERT_TRUE(store.IsLoadDone());
    // `ADD_FAILURE` lets the loop go on, so one run lists the faults of all the tables and does
    // not stop at the first.
    for (const ConfigLoadError& e : store.LoadErrors()) ADD_FAILURE() << e.Message;
    EXPECT_EQ(store.ConfigCount(), 13);
    EXPECT_FALSE(ParkingConfigData::ParkingItemConfig().taxiValue.empty());
    EXPECT_FALSE(TransportBuildingConfig::TransportBuildingConfigsDic().empty());
    const TextConfig& texts = store.GetConfigData<TextConfig>();
    for (const char* key : {"技能描述1", "技能描述2", "技能描述3"}) EXPECT_TRUE(texts.TextDic().Contains(std::string(key))) << key;
}

} // namespace
} // namespace terminus
