/*
 * Sets up the state that economy tests run on and records what the economy reports. The
 * constructor builds the services in a private context, stops the clock, fixes the language and
 * puts a recorder in place of the task hook. A test then calls SetUpStation, which loads the
 * tables, creates the save records and sets the record pointers. After that it can set balances,
 * move the clock and count the tasks reported. The helpers AddTable and AddRecord serve tests that
 * need other data.
 */
#pragma once
// A fresh context with small fixture tables, the records the economy reads (building record, wallet,
// timer, store) and a standing wall clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "TestServices.h"
#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/EconomyHooks.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/context/Context.h"
#include "platform/time/Time.h"
#include "tasks/TaskUtils.h"

namespace terminus::testing_economy {

// Building 2: built in 60 s for 100 coins, five stage-1 levels, max level 8. Building 3: 20 diamonds,
// no build time, needs building 2 at level 2. Building 4: needs building 2's Seat track at level 3.
inline const char* kTransportTable = R"([
 {"id":2,"name":"公交站","des":"公交站描述","unlockCostInfo":"1,100,60","unlockConditions":"0",
  "ticketPriceInfo":"50,1.5,0.125","levelStateInfo":"5,1,1|8,2,1.5",
  "upgradeConditions":"3,1,3,-1,2","upgradeRewards":"2,2,5",
  "seatInfo":"10,4,2,3,1.5","seatUpgradeConditions":"3,1,2,-1,2","seatUpgradeRewards":"2,1,7.5",
  "intervalInfo":"20,30,2.5,4,2","intervalUpgradeConditions":"2,2,5,0,1","intervalUpgradeRewards":"3,1,2.5",
  "buyQueueInfo":"5,3,1,10,1.5,5,1.2","buyQueueUpgradeConditions":"2,1,13,0,2","buyQueueUpgradeRewards":"",
  "buyPlatform":"1,3,5","breakRate":"1,10|5,5","repairReward":"30,5,2"},
 {"id":3,"name":"长途站","des":"","unlockCostInfo":"2,20,0","unlockConditions":"1,2,-1,2",
  "ticketPriceInfo":"100,3,1","levelStateInfo":"10,1,1","upgradeConditions":"","upgradeRewards":"",
  "seatInfo":"10,4,2,3,1.5","seatUpgradeConditions":"","seatUpgradeRewards":"",
  "intervalInfo":"20,30,2.5,4,2","intervalUpgradeConditions":"","intervalUpgradeRewards":"",
  "buyQueueInfo":"5,3,1,10,1.5,5,1.2","buyQueueUpgradeConditions":"","buyQueueUpgradeRewards":"",
  "buyPlatform":"1","breakRate":"1,10","repairReward":"30,5,2"},
 {"id":4,"name":"火车站","des":"","unlockCostInfo":"1,10,0","unlockConditions":"1,2,0,3",
  "ticketPriceInfo":"100,3,1","levelStateInfo":"10,1,1","upgradeConditions":"","upgradeRewards":"",
  "seatInfo":"100,4,2,20,1.1","seatUpgradeConditions":"","seatUpgradeRewards":"",
  "intervalInfo":"10,30,2.5,4,1.15","intervalUpgradeConditions":"","intervalUpgradeRewards":"",
  "buyQueueInfo":"1000,3,1,10,1.5,20,10","buyQueueUpgradeConditions":"","buyQueueUpgradeRewards":"",
  "buyPlatform":"1","breakRate":"1,10","repairReward":"30,5,2"}
])";

// Level 2 needs machine 0 at level 2 and building 2 built; level 3 has two coin prices.
inline const char* kStationTable = R"([
 {"level":1,"costInfo":"","conditionInfo":"","rewardInfo":"0,0"},
 {"level":2,"costInfo":"1,1000|3,20","conditionInfo":"2,2,0|3,2,1|3,7,0","rewardInfo":"2,30"},
 {"level":3,"costInfo":"1,500|1,600","conditionInfo":"3,7,0","rewardInfo":"0,0"}
])";

// The keys repeat Chinese names used in the transport table, so building 2 has the English text
// "Bus". In the last entry {0} and {1} are filled with a name and a colour, and {2} with a level.
inline const char* kTextTable = R"([
 {"key":"公交站","en":"Bus"},{"key":"长途站","en":"Coach"},{"key":"火车站","en":"Rail"},
 {"key":"容量","en":"Seats"},{"key":"购票队列","en":"Queue"},{"key":"发车间隔","en":"Interval"},
 {"key":"安检机标题","en":"Security"},{"key":"客运站总等级","en":"Station"},
 {"key":"解锁文本","en":"{0} <color={1}>LV.{2}</color> required!"}
])";

inline const char* kSecurityTable = R"([{"id":0,"name":"Machine A"},{"id":1,"name":"Machine B"}])";

class EconomyTest : public ::testing::Test {
protected:
    // A derived fixture can pass another build function to get a different set of services. It is
    // called in the body, when ctx exists and scope has made it current.
    explicit EconomyTest(void (*build)(Context&) = testing::BuildThroughEconomy) : scope(ctx) {
        build(ctx);
        // Stands at 1,700,000,000 seconds after the Unix epoch, turned into ticks. The LL suffix
        // keeps the product in 64 bits.
        auto c = std::make_unique<ManualWallClock>(kUnixEpochTicks + 1'700'000'000LL * kTicksPerSecond);
        c->SetFixedOffsetSeconds(0);
        // The plain pointer is taken before the clock is moved into the service, which then owns
        // it. Tests use it to change the time and must not delete it.
        clock = c.get();
        ctx.Get<WallClockService>().SetClock(std::move(c));
        SystemLanguage::Get().Provider = [] { return std::string("English"); };
        // Stands in for the real hook, so a task update only adds an entry of type, amount and
        // target. The lambda writes into this fixture and must not be called after it is gone.
        TaskHooks::Get().UpdateTask = [this](int type, int add, int target) { tasks.emplace_back(type, add, target); };
    }

    template <class T> void AddTable(const char* text) {
        auto table = std::make_unique<T>();
        std::string error;
        // A fatal assertion leaves only this function: the faulty table is not added, but the
        // caller carries on. It also requires the function to return void.
        ASSERT_TRUE(table->LoadConfig(text, &error)) << error;
        // The manager takes ownership and files the table under its type, so T must be the class
        // by which the economy looks it up.
        ConfigDataComponent::Current().Manager().AddData(std::move(table), typeid(T));
    }

    template <class T> T& AddRecord() {
        for (const SaveRecordType& type : AllSaveRecordTypes()) {
            // Finds the registered type by name, so the record is made by its own factory and
            // added with its own description. The typed pointer is then fetched back from the
            // component, which keeps ownership.
            if (type.name != T::kTypeName) continue;
            SaveComponent::Get().Manager().AddSaveData(type.create(), type);
        }
        T* record = SaveComponent::Get().FindSaveData<T>();
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value.
        EXPECT_NE(record, nullptr);
        return *record;
    }

    // The fixture tables and fresh records (every balance 0); texts in English.
    void SetUpStation(const char* transportTable = kTransportTable) {
        // Tables come first, then the language, then the records, so InitLanguageType and
        // InitSaveData run with the tables already in place.
        AddTable<TextConfig>(kTextTable);
        AddTable<TransportBuildingConfig>(transportTable);
        AddTable<TransportUpgradeConfig>(kStationTable);
        AddTable<SecurityConfig>(kSecurityTable);
        TextManager::instance().InitLanguageType(LanguageType::English);
        building = &AddRecord<BuildingSaveData>();
        building->InitSaveData();
        wallet = &AddRecord<FrequentSaveData>();
        // Emptied before LoadDone, so that call sees a wallet without any entries.
        wallet->CurrencyDict.clear();
        wallet->LoadDone();
        timer = &AddRecord<TimerSaveData>();
        store = &AddRecord<StoreSaveData>();
    }

    float Balance(EnumCurrency c) const { return wallet->GetCurrency(c); }
    // Writes the entry directly and replaces the old amount, so no wallet method runs and setting
    // 50 twice leaves 50.
    void SetBalance(EnumCurrency c, float amount) { wallet->CurrencyDict[static_cast<int>(c)] = amount; }
    size_t CountTasks(EnumTask type) const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise. The amount and target of an entry
        // play no part.
        for (const auto& t : tasks) n += std::get<0>(t) == static_cast<int>(type);
        return n;
    }

    // Must stay above scope: scope is built from ctx, and since members are destroyed in reverse
    // order it ends before ctx does.
    Context ctx;
    ContextScope scope;
    ManualWallClock* clock = nullptr;
    // This and the next three stay null until SetUpStation has run. They point at records owned by
    // the save component.
    BuildingSaveData* building = nullptr;
    FrequentSaveData* wallet = nullptr;
    TimerSaveData* timer = nullptr;
    StoreSaveData* store = nullptr;
    std::vector<std::tuple<int, int, int>> tasks;
};

} // namespace terminus::testing_economy
