#pragma once
// A fresh context with small fixture tables, a building record and a wallet, a recorder of the
// economy's events and task reports, and a clock stepper for the one-second timers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "TestServices.h"
#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveManager.h"
#include "platform/context/Context.h"
#include "platform/time/Timers.h"
#include "tasks/TaskUtils.h"

namespace terminus::facilitytest {

class FacilityTest : public ::testing::Test {
protected:
    FacilityTest();

    // Loads one table from its JSON text (replacing the default fixture of that class).
    template <class T> void Table(const std::string& text) {
        tables[std::type_index(typeid(T))] = [text] {
            auto table = std::make_unique<T>();
            std::string error;
            EXPECT_TRUE(table->LoadConfig(text, &error)) << T::kTypeName << ": " << error;
            ConfigDataComponent::Current().Manager().AddData(std::move(table), std::type_index(typeid(T)));
        };
    }

    // Installs the tables and the two records (fresh building record, empty wallet) and starts
    // recording. Call after changing tables; then adjust the record before building the manager.
    void Install() {
        for (auto& [type, load] : tables) load();
        auto building = std::make_unique<BuildingSaveData>();
        building->InitSaveData();
        Register(std::move(building));
        auto wallet = std::make_unique<FrequentSaveData>();
        for (EnumCurrency c : kWalletCurrencies) wallet->CurrencyDict[static_cast<int>(c)] = 0;
        Register(std::move(wallet));
        TextManager::instance().InitLanguageType(LanguageType::English);
        TaskHooks::Get().UpdateTask = [this](int type, int add, int target) {
            tasks.push_back(std::to_string(type) + ":" + std::to_string(add) + ":" + std::to_string(target));
        };
        auto& pool = MyGameEntry::Event();
        pool.Subscribe(Event::TransportItemUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            auto& x = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
            events.push_back("item " + std::to_string(x.RoomId()) + " " + std::to_string(x.TransportItem()));
        });
        pool.Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            events.push_back("upgrade " + std::to_string(static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId()));
        });
        pool.Subscribe(Event::BuildingLeftTimeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            auto& x = static_cast<const Event::BuildingLeftTimeEventArgs&>(e);
            events.push_back("left " + std::to_string(x.RoomId()) + " " + std::to_string(x.ItemId()) + " " + std::to_string(x.LeftTime()));
        });
    }

    BuildingSaveData& Building() { return SaveComponent::Get().GetSaveData<BuildingSaveData>(); }
    FrequentSaveData& Wallet() { return SaveComponent::Get().GetSaveData<FrequentSaveData>(); }
    float Coins() { return Wallet().GetCurrency(EnumCurrency::Coin); }
    float Diamonds() { return Wallet().GetCurrency(EnumCurrency::Diamond); }
    void SetBalance(EnumCurrency c, float amount) { Wallet().CurrencyDict[static_cast<int>(c)] = amount; }

    // Delivers the queued events and hands back everything recorded since the last call.
    std::vector<std::string> TakeEvents() {
        MyGameEntry::Event().Update();
        std::vector<std::string> out = std::move(events);
        events.clear();
        return out;
    }
    std::vector<std::string> TakeTasks() {
        std::vector<std::string> out = std::move(tasks);
        tasks.clear();
        return out;
    }
    // Advances the timers by whole seconds, one second per step.
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) MyGameEntry::Timer().Update(1.0, 1.0);
    }
    // The stored text of the building record (for "nothing changed" checks).
    std::string StoredBuilding() { return json::Dump(Building().ToJson()); }

    static std::string Task(EnumTask type, int add = 0, int target = -1) {
        return std::to_string(static_cast<int>(type)) + ":" + std::to_string(add) + ":" + std::to_string(target);
    }

    Context ctx;
    ContextScope scope;
    std::map<std::type_index, std::function<void()>> tables;
    std::vector<std::string> events;
    std::vector<std::string> tasks;

private:
    void Register(std::unique_ptr<SaveData> record) {
        for (const SaveRecordType& type : AllSaveRecordTypes()) {
            if (type.name == record->TypeName()) {
                ASSERT_TRUE(SaveComponent::Get().Manager().AddSaveData(std::move(record), type));
                return;
            }
        }
        FAIL() << "no record type " << record->TypeName();
    }
};

// Texts of the condition messages in English.
inline const char* kFixtureTexts = R"([
  {"key":"解锁文本","en":"Reach {0} <color={1}>LV.{2}</color>!"},
  {"key":"短途巴士","en":"Bus"},
  {"key":"长途巴士","en":"Coach"},
  {"key":"容量","en":"Seats"}
])";
inline const char* kFixtureBuildings = R"([{"id":2,"name":"短途巴士"},{"id":3,"name":"长途巴士"}])";

inline FacilityTest::FacilityTest() : scope(ctx) {
    testing::BuildThroughEconomy(ctx);
    Table<TextConfig>(kFixtureTexts);
    Table<TransportBuildingConfig>(kFixtureBuildings);
}

} // namespace terminus::facilitytest
