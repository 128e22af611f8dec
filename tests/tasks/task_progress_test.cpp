/*
 * Checks how tasks get their numbers, when they refresh and when they count as complete. Some
 * kinds read levels from the building record, others add up reported events in the task record. In
 * both cases a report through TaskUtils schedules a delayed refresh, so the tests change
 * something, report it, step the timers and only then read the task. The first use of the task
 * system also starts it, which is why setup that must be seen at the start comes before the first
 * lookup.
 */
#include <climits>
#include <functional>

#include "platform/log/Log.h"
#include "tasks/TaskTestSupport.h"

namespace terminus::testing_tasks {
namespace {

// Room ids in the building record, matching the room number that follows the kind in the info
// strings.
constexpr int kParking = 1, kSecurity = 13, kStation = 20;

// One row of the table below. In info the first value is the kind and the last two are the reward
// currency and amount; the target stands just before them. "1,2,1,9,1,20" is kind 1, room 2, item
// 1, target 9, 20 coins. The number of values depends on the kind.
struct KindCase {
    const char* name;
    const char* info; // the only task of group 1
    std::function<void(TaskWorld&)> advance; // changes the economy or reports counted events
    int expected; // CurNum afterwards
};

// Sends separate reports rather than one large one, so the result shows that they add up. A target
// of -1 is used for kinds that are not tied to a room.
void Report(EnumTask kind, int add, int target, int times) {
    for (int i = 0; i < times; ++i) TaskUtils::UpdateTask(kind, add, target);
}

// Every track and item gets a distinct level so that a wrong mapping reads a wrong number.
void DistinctLevels(TaskWorld& w) {
    // Within each room the levels differ: seats 2, queue 3, travel time 4 here, and subway 2, bays
    // 3, taxi 4 for parking. Keep them different when adding an item.
    w.building->SetRoomItemLevel(2, static_cast<int>(EnumTransportItem::Seat), 2);
    w.building->SetRoomItemLevel(2, static_cast<int>(EnumTransportItem::Queue), 3);
    w.building->SetRoomItemLevel(2, static_cast<int>(EnumTransportItem::TravelTime), 4);
    w.building->SetRoomItemLevel(kParking, static_cast<int>(EnumParkingItem::Taxi), 4);
    w.building->SetRoomItemLevel(kParking, static_cast<int>(EnumParkingItem::Parking), 3);
    w.building->SetRoomItemLevel(kParking, static_cast<int>(EnumParkingItem::Subway), 2);
}

TEST(TaskProgress, EachKindReadsItsNumber) {
    // Many targets are 9, well above the expected numbers, so that the cap at the target cannot
    // hide a wrong reading.
    const KindCase cases[] = {
        {"building level", "1,2,1,9,1,20",
         [](TaskWorld& w) {
             // The tracks are set as well, to 2, 3 and 4, so reading one of them instead of the
             // building level would not give 5.
             DistinctLevels(w);
             w.building->SetRoomLevel(2, 5);
         },
         5},
        {"seat track", "1,2,2,9,1,20", DistinctLevels, 2},
        {"travel time track", "1,2,3,9,1,20", DistinctLevels, 4},
        {"queue track", "1,2,4,9,1,20", DistinctLevels, 3},
        {"parking taxi", "2,1,1,9,1,1", DistinctLevels, 4},
        {"parking bays", "2,1,2,9,1,1", DistinctLevels, 3},
        {"parking subway", "2,1,3,9,1,1", DistinctLevels, 2},
        {"station level", "3,20,9,1,1", [](TaskWorld& w) { w.building->SetRoomLevel(kStation, 3); }, 3},
        {"security machine 2 built", "4,13,2,1,1", [](TaskWorld& w) { w.building->SetRoomItemLevel(kSecurity, 1, 1); }, 1},
        {"security machine 2 still building", "4,13,2,1,1",
         [](TaskWorld& w) {
             // Machine 2 is item 1, because the info counts machines from 1 and the record from 0.
             // With 30 left on the build time, level 1 does not yet count as built.
             w.building->SetRoomItemLevel(kSecurity, 1, 1);
             w.building->SetRoomItemLeftBuildTime(kSecurity, 1, 30);
         },
         0},
        {"repairs", "5,9,1,1", [](TaskWorld&) { Report(EnumTask::RepairTransport, 1, -1, 2); }, 2},
        {"passengers of room 4 only", "6,4,9,1,1",
         [](TaskWorld&) {
             // Two reports for room 4 and three for room 2: a count that ignored the room would
             // read 5, not 2.
             Report(EnumTask::TransportedPassengers, 1, 4, 2);
             Report(EnumTask::TransportedPassengers, 1, 2, 3);
         },
         2},
        {"goods unlocked", "7,15,1501,1,1", [](TaskWorld& w) { w.building->SetRoomItemLevel(15, 1501, 1); }, 1},
        {"other goods not counted", "7,15,1501,1,1", [](TaskWorld& w) { w.building->SetRoomItemLevel(15, 1502, 3); }, 0},
        {"shop income collections of room 16", "8,16,9,1,1",
         [](TaskWorld&) {
             // The single report for room 17 must not turn the 2 of room 16 into 3.
             Report(EnumTask::GainShopIncome, 1, 16, 2);
             Report(EnumTask::GainShopIncome, 1, 17, 1);
         },
         2},
        {"shop built", "9,17,1,1", [](TaskWorld& w) { w.building->SetRoomLevel(17, 1); }, 1},
        {"goods level", "10,15,1501,9,1,1", [](TaskWorld& w) { w.building->SetRoomItemLevel(15, 1501, 3); }, 3},
        {"supermarket passengers", "11,9,1,1", [](TaskWorld&) { Report(EnumTask::SupermarketPassengers, 1, -1, 3); }, 3},
        {"security machine 2 level", "12,13,2,9,1,1", [](TaskWorld& w) { w.building->SetRoomItemLevel(kSecurity, 1, 4); }, 4},
        {"transport building built", "13,3,1,1", [](TaskWorld& w) { w.building->SetRoomLevel(3, 1); }, 1},
        {"ads watched", "14,9,1,1", [](TaskWorld&) { Report(EnumTask::AdCount, 1, -1, 4); }, 4},
        {"level beyond the target is capped", "1,2,1,3,1,20", [](TaskWorld& w) { w.building->SetRoomLevel(2, 7); }, 3},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world with one task in one group, so no level or counter carries
        // over to the next case.
        TaskWorld w(std::string(R"([{"id":1,"des":"d","info":")") + c.info + R"("}])", R"([{"id":1,"taskArr":"1","reward":"2,1"}])");
        auto task = w.TaskOf(1);
        ASSERT_NE(task, nullptr);
        // Read after the lookup has started the system and before the change, for the comparison
        // at the end of the loop.
        const int before = task->CurNum();
        c.advance(w);
        // Setting a level in the record reports nothing by itself, so this report asks for the
        // refresh. Its add of 0 leaves the kinds that count events unchanged.
        TaskUtils::UpdateTask(task->Type(), 0, -1);
        w.Settle();
        EXPECT_EQ(task->CurNum(), c.expected);
        // For example, 2 repairs of 9 stay incomplete, while level 7 capped to 3 of 3 completes.
        EXPECT_EQ(task->IsComplete(), c.expected >= task->TargetNum());
        if (c.expected > 0) {
            EXPECT_LT(before, c.expected); // the change made the difference
        }
    }
}

TEST(TaskProgress, UnknownUpgradeItemsLogAndCountZero) {
    log::Capture logs;
    TaskWorld w(R"([{"id":1,"des":"d","info":"1,2,9,3,1,1"},{"id":2,"des":"d","info":"2,1,7,3,1,1"}])",
                R"([{"id":1,"taskArr":"1,2","reward":"2,1"}])");
    // The capture is opened before the world because the first lookup already builds the tasks and
    // reads their numbers.
    ASSERT_NE(w.TaskOf(1), nullptr);
    EXPECT_EQ(w.TaskOf(1)->CurNum(), 0);
    EXPECT_EQ(w.TaskOf(2)->CurNum(), 0);
    EXPECT_TRUE(logs.Contains("任务1客运站没有可升级项目9"));
    EXPECT_TRUE(logs.Contains("任务2停车场没有可升级项目7"));
}

TEST(TaskProgress, MalformedRowsAreLoggedNotThrown) {
    log::Capture logs;
    // Task 1 has five elements for a kind of six, task 2 a kind that does not exist, task 9 no row.
    TaskWorld w(R"([{"id":1,"des":"d","info":"1,2,3,1,1"},{"id":2,"des":"d","info":"99,1,1,1"},{"id":3,"des":"d","info":"14,2,1,5"}])",
                R"([{"id":1,"taskArr":"1,2,3,9","reward":"2,1"}])");
    ASSERT_TRUE(TaskUtils::EnsureStarted());
    // Exactly one error for each bad row: building the tasks must not log the same row repeatedly.
    EXPECT_EQ(logs.Count(log::Level::Error, "任务1任务数值配置错误"), 1);
    EXPECT_EQ(logs.Count(log::Level::Error, "任务2任务数值配置错误"), 1);
    EXPECT_TRUE(logs.Contains("任务9找不见"));
    // Four ids are listed and three tasks come back. Task 9 has no row and is left out; tasks 1
    // and 2 stay in the list but uninitialised.
    ASSERT_EQ(TaskUtils::GetAllTasks().size(), 3u);
    EXPECT_FALSE(w.TaskOf(1)->IsInitialised());
    EXPECT_FALSE(w.TaskOf(2)->IsInitialised());
    // A well-formed task beside them still works.
    TaskUtils::UpdateTask(EnumTask::AdCount, 1, -1);
    w.Settle();
    EXPECT_EQ(w.TaskOf(3)->CurNum(), 1);
}

TEST(TaskProgress, RefreshFollowsReportAfterATenthOfASecond) {
    TaskWorld w;
    auto task = w.TaskOf(1); // building 2 to level 3
    // Delivers the events of the start before the counter is cleared, so that only the refresh
    // below is counted.
    w.Step(0);
    w.taskUpdates = 0;
    w.building->SetRoomLevel(2, 2);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
    // 0.05 s is short of the delay and 0.05 + 0.06 = 0.11 s is past it, so the number and the
    // event must both arrive in the second step.
    w.Step(0.05);
    EXPECT_EQ(task->CurNum(), 0);
    EXPECT_EQ(w.taskUpdates, 0);
    w.Step(0.06);
    EXPECT_EQ(task->CurNum(), 2);
    EXPECT_EQ(w.taskUpdates, 1);
    // A kind that the group does not hold changes nothing and raises nothing.
    TaskUtils::UpdateTask(EnumTask::UnlockShop, 0, -1);
    w.Settle();
    EXPECT_EQ(w.taskUpdates, 1);
}

TEST(TaskProgress, CompletionSetsTheGlobalFlag) {
    TaskWorld w;
    // Cleared by hand so that only the refreshes below can set it.
    Global::Get().HasTaskCompleted = false;
    w.building->SetRoomLevel(2, 2);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
    w.Settle();
    // Level 2 of 3 is progress but not completion, so neither the flag nor the badge may show.
    EXPECT_FALSE(Global::Get().HasTaskCompleted);
    EXPECT_FALSE(TaskUtils::IsRedPointTip());
    w.building->SetRoomLevel(2, 3);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
    w.Settle();
    EXPECT_TRUE(w.TaskOf(1)->IsComplete());
    EXPECT_TRUE(Global::Get().HasTaskCompleted);
    EXPECT_TRUE(TaskUtils::IsRedPointTip());
    // Complete stays complete, even if the number later reads lower.
    Global::Get().HasTaskCompleted = false;
    w.building->SetRoomLevel(2, 1);
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
    w.Settle();
    // The level has dropped to 1, but a completed task keeps its target number of 3. The flag
    // marks the moment of completion, so it is not raised again.
    EXPECT_EQ(w.TaskOf(1)->CurNum(), 3);
    EXPECT_FALSE(Global::Get().HasTaskCompleted); // not newly complete
}

TEST(TaskProgress, TaskAlreadyReachedCompletesWhenTheGroupStarts) {
    TaskWorld world;
    // Set before the first lookup. No report or step follows, so the start itself must read the
    // level, cap 8 to 3 and raise the flag.
    world.building->SetRoomLevel(2, 8);
    Global::Get().HasTaskCompleted = false;
    auto task = world.TaskOf(1); // first use starts the system
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsComplete());
    EXPECT_EQ(task->CurNum(), 3);
    EXPECT_TRUE(Global::Get().HasTaskCompleted);
}

TEST(TaskProgress, CountsOnlyWhileTheGroupHasTheKind) {
    TaskWorld w;
    // Group 1 has no repair task: repairs are not counted, not even later.
    TaskUtils::UpdateTask(EnumTask::RepairTransport, 1, -1);
    TaskUtils::UpdateTask(EnumTask::AdCount, 1, -1);
    w.Settle();
    // The report is dropped when it arrives, not stored for a later group.
    EXPECT_EQ(w.record->RepairTransport, 0);
    EXPECT_EQ(w.record->AdCount, 0);
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
    w.Settle();
    EXPECT_EQ(w.record->GetTransportedPassengers(4), 1);
    w.record->SetTaskGroup(2);
    // The record was moved by hand instead of by a group claim, so the groups and then the tasks
    // are refreshed by hand before task 4 is looked up.
    TaskLocator::Groups()->RefreshTasks();
    TaskUtils::RefreshTasks();
    ASSERT_NE(w.TaskOf(4), nullptr);
    // The repair reported during group 1 must not show up here.
    EXPECT_EQ(w.TaskOf(4)->CurNum(), 0);
    TaskUtils::UpdateTask(EnumTask::RepairTransport, 1, -1);
    w.Settle();
    EXPECT_EQ(w.TaskOf(4)->CurNum(), 1);
}

TEST(TaskProgress, CountersSaturateAtTheIntLimit) {
    TaskWorld w(R"([{"id":1,"des":"d","info":"14,2147483647,1,1"},{"id":2,"des":"d","info":"6,4,2147483647,1,1"}])",
                R"([{"id":1,"taskArr":"1,2","reward":"2,1"}])");
    ASSERT_NE(w.TaskOf(1), nullptr);
    // One below the limit, so adding 5 would overflow an int; the counter has to stop at INT_MAX.
    // The passenger counter is tested by adding INT_MAX twice.
    w.record->AdCount = INT_MAX - 1;
    TaskUtils::UpdateTask(EnumTask::AdCount, 5, -1);
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, INT_MAX, 4);
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, INT_MAX, 4);
    w.Settle();
    EXPECT_EQ(w.record->AdCount, INT_MAX);
    EXPECT_EQ(w.record->GetTransportedPassengers(4), INT_MAX);
    // The targets are INT_MAX themselves, so a counter that wrapped or stopped lower would leave
    // the tasks incomplete.
    EXPECT_TRUE(w.TaskOf(1)->IsComplete());
    EXPECT_TRUE(w.TaskOf(2)->IsComplete());
    EXPECT_EQ(w.TaskOf(2)->CurNum(), INT_MAX);
}

TEST(TaskProgress, ObserversSeeReportsAndTasksStillCount) {
    TaskWorld w;
    std::vector<int> seen;
    // Each report appends three numbers, so comparing with exactly 6, 1, 4 also proves that the
    // hook ran once.
    TaskHooks::Get().UpdateTask = [&](int type, int add, int target) { seen.insert(seen.end(), {type, add, target}); };
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
    w.Settle();
    EXPECT_EQ(seen, (std::vector<int>{6, 1, 4}));
    // The hook only observes: the passenger still reaches task 3.
    EXPECT_EQ(w.TaskOf(3)->CurNum(), 1);
}

TEST(TaskProgress, WithoutTheRecordReportsAreIgnored) {
    TaskWorld w(kTaskTable, kGroupTable, /*withRecord=*/false);
    // This report is the first use, so it also tries to start the system and must cope with the
    // missing record.
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
    w.Settle();
    // Without a record the system does not start: lists are empty, lookups return null and claims
    // are refused, so callers need no special case.
    EXPECT_FALSE(TaskUtils::EnsureStarted());
    EXPECT_TRUE(TaskUtils::GetAllTasks().empty());
    EXPECT_EQ(TaskUtils::GetTaskGroup(), nullptr);
    EXPECT_EQ(TaskUtils::ClaimTask(1).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(w.taskUpdates, 0);
}

} // namespace
} // namespace terminus::testing_tasks
