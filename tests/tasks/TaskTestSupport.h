#pragma once
// A fresh context with small task tables, the building record, the wallet and the task record, and
// helpers to step the timers and deliver events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestServices.h"
#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveManager.h"
#include "persistence/TaskSaveData.h"
#include "platform/context/Context.h"
#include "platform/time/Timers.h"
#include "tasks/Task.h"
#include "tasks/TaskServices.h"
#include "tasks/TaskUtils.h"

namespace terminus::testing_tasks {

// Group 1: a building level, a parking track and passengers of room 4. Group 2: repairs. Group 3 is
// missing; group 4 is the last one.
inline const char* kTaskTable = R"([
 {"id":1,"des":"任务类型1","info":"1,2,1,3,1,20"},
 {"id":2,"des":"任务类型2","info":"2,1,3,2,2,5"},
 {"id":3,"des":"任务类型6","info":"6,4,3,1,10"},
 {"id":4,"des":"任务类型5","info":"5,2,1,7"},
 {"id":5,"des":"任务类型14","info":"14,1,2,1"}
])";
inline const char* kGroupTable = R"([
 {"id":1,"taskArr":"3,1,2","reward":"2,30"},
 {"id":2,"taskArr":"4","reward":"2,40"},
 {"id":4,"taskArr":"5","reward":"1,50"}
])";

// One context with the task system's tables and records; several may exist one after another in a test.
class TaskWorld {
public:
    TaskWorld(const std::string& tasks = kTaskTable, const std::string& groups = kGroupTable, bool withRecord = true) : scope(ctx) {
        testing::BuildThroughTasks(ctx);
        AddTable<TaskConfig>(tasks);
        AddTable<TaskGroupConfig>(groups);
        building = &AddRecord<BuildingSaveData>();
        building->InitSaveData();
        wallet = &AddRecord<FrequentSaveData>();
        for (EnumCurrency c : kWalletCurrencies) wallet->CurrencyDict[static_cast<int>(c)] = 0;
        if (withRecord) {
            record = &AddRecord<TaskSaveData>();
            record->InitSaveData();
        }
        MyGameEntry::Event().Subscribe(Event::TaskUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { ++taskUpdates; });
    }
    ~TaskWorld() { MyGameEntry::Event().UnsubscribeAll(this); }
    TaskWorld(const TaskWorld&) = delete;
    TaskWorld& operator=(const TaskWorld&) = delete;

    template <class T> void AddTable(const std::string& text) {
        auto table = std::make_unique<T>();
        std::string error;
        ASSERT_TRUE(table->LoadConfig(text, &error)) << T::kTypeName << ": " << error;
        ConfigDataComponent::Current().Manager().AddData(std::move(table), typeid(T));
    }

    template <class T> T& AddRecord() {
        for (const SaveRecordType& type : AllSaveRecordTypes()) {
            if (type.name == T::kTypeName) SaveComponent::Get().Manager().AddSaveData(type.create(), type);
        }
        T* found = SaveComponent::Get().FindSaveData<T>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Advances game time (timers) and delivers the queued events.
    void Step(double seconds) {
        MyGameEntry::Timer().Update(seconds, seconds);
        MyGameEntry::Event().Update();
    }
    // Past the refresh delay of reported progress.
    void Settle() { Step(TaskService::kRefreshDelaySeconds + 0.01); }

    std::shared_ptr<Task> TaskOf(int id) { return TaskUtils::GetTask(id); }
    float Balance(EnumCurrency c) const { return wallet->GetCurrency(c); }

    Context ctx;
    ContextScope scope;
    BuildingSaveData* building = nullptr;
    FrequentSaveData* wallet = nullptr;
    TaskSaveData* record = nullptr;
    int taskUpdates = 0;
};

} // namespace terminus::testing_tasks
