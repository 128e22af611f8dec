/*
 * Checks how finished tasks and finished groups pay out and how the record moves from group to
 * group. Each test builds a TaskWorld, raises building levels or reports counted events, steps
 * past the refresh delay where the numbers must be current, and then claims through TaskUtils or
 * through a task or group object it holds. Results are read back from the wallet, the task record
 * and the count of update events. The order matters: tasks are claimed first, then the group, and
 * only the group claim advances the record. The last test runs the shipped tables through the same
 * services.
 */
#include <fstream>
#include <iterator>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "tasks/TaskTestSupport.h"

namespace terminus::testing_tasks {
namespace {

// Completes the three tasks of fixture group 1: building 2 level 3, subway level 2, 3 passengers of room 4.
void CompleteGroupOne(TaskWorld& w) {
    // Tasks 1 and 2 read their numbers from the building record, so setting the levels is what
    // meets their targets; nothing is added to the task record for them.
    w.building->SetRoomLevel(2, 3);
    w.building->SetRoomItemLevel(1, static_cast<int>(EnumParkingItem::Subway), 2);
    // An add of 0 counts nothing. It only reports that something of this kind changed, so the
    // delayed refresh rereads the level.
    TaskUtils::UpdateTask(EnumTask::TransportItemLevel, 0, -1);
    TaskUtils::UpdateTask(EnumTask::ParkingItemLevel, 0, -1);
    // Passengers exist only as a counter in the task record, so each report must add 1 for room 4;
    // three of them reach the target of 3.
    for (int i = 0; i < 3; ++i) TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
    // Without this step the task objects would still hold the numbers from before the reports.
    w.Settle();
}

TEST(TaskClaim, TaskPaysOnceWhenComplete) {
    TaskWorld w;
    auto task = w.TaskOf(1); // 20 coins
    ASSERT_NE(task, nullptr);

    // The condition text is current number over target: room 2 of the fresh building record reads
    // 0, and the third value after the kind in "1,2,1,3,1,20" asks for 3.
    Outcome early = TaskUtils::ClaimTask(1);
    EXPECT_EQ(early.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(early.conditionText, "0/3");
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), 0);
    EXPECT_FALSE(task->IsClaimed());

    w.building->SetRoomLevel(2, 3);
    // Claiming reads the live number, even before the delayed refresh.
    Outcome done = task->ClaimAward();
    EXPECT_TRUE(done.Ok());
    EXPECT_EQ(done.currency, EnumCurrency::Coin);
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), 20);
    EXPECT_TRUE(task->IsClaimed());
    // The claim is kept in the record under the task id, which is what makes it outlast the task
    // object.
    EXPECT_TRUE(w.record->TaskClaimedAwardDict.at(1));
    // The group counts claimed tasks, not completed ones.
    EXPECT_EQ(TaskUtils::GetTaskGroup()->CurNum(), 1);

    Outcome again = TaskUtils::ClaimTask(1);
    EXPECT_EQ(again.kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), 20);
    // An id that is in no row gets the same refusal as a task that was already paid.
    EXPECT_EQ(TaskUtils::ClaimTask(42).kind, OutcomeKind::NotPossibleNow);
}

// The checks answer what the claims would, at every stage, and change nothing.
TEST(TaskClaim, ChecksForetellTheClaimsAndChangeNothing) {
    TaskWorld w;
    // Starting here keeps anything the start-up does out of the first before-and-after comparison.
    TaskUtils::GetAllTasks(); // starts the services
    auto same = [](const Outcome& a, const Outcome& b) {
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.currency, b.currency);
        EXPECT_FLOAT_EQ(a.amount, b.amount);
        EXPECT_EQ(a.conditionText, b.conditionText);
    };
    // Id 0 stands for the group, any other id for a task. The check runs first and must leave both
    // records as they were; the claim that follows must then give the same outcome as the check.
    auto checkThenClaim = [&](int id) {
        // Comparing the serialised text of both records catches a change to any stored field, not
        // just the balance or the claimed flags.
        const std::string before = json::Dump(w.record->ToJson()) + json::Dump(w.wallet->ToJson());
        const Outcome asked = id == 0 ? TaskUtils::CanClaimTaskGroup() : TaskUtils::CanClaimTask(id);
        EXPECT_EQ(json::Dump(w.record->ToJson()) + json::Dump(w.wallet->ToJson()), before);
        const Outcome done = id == 0 ? TaskUtils::ClaimTaskGroup() : TaskUtils::ClaimTask(id);
        same(asked, done);
        return done;
    };
    EXPECT_EQ(checkThenClaim(1).kind, OutcomeKind::ConditionNotMet); // 0/3
    EXPECT_EQ(checkThenClaim(0).kind, OutcomeKind::ConditionNotMet); // 0/3 claimed
    CompleteGroupOne(w);
    for (int id : {1, 2, 3}) EXPECT_TRUE(checkThenClaim(id).Ok());
    EXPECT_EQ(checkThenClaim(1).kind, OutcomeKind::NotPossibleNow); // claimed already
    EXPECT_EQ(checkThenClaim(42).kind, OutcomeKind::NotPossibleNow);
    // The group can be claimed only now that the loop above has claimed its three tasks; the
    // amount comes from its reward "2,30".
    const Outcome group = checkThenClaim(0);
    EXPECT_TRUE(group.Ok());
    EXPECT_FLOAT_EQ(group.amount, 30.0f);
}

TEST(TaskClaim, TaskClaimRaisesTheUpdateEvent) {
    TaskWorld w;
    w.building->SetRoomLevel(2, 3);
    TaskUtils::GetAllTasks();
    // A step of zero seconds delivers queued events without moving the timers. Clearing the
    // counter afterwards leaves out the events of the start, so the final 1 belongs to the claim
    // alone.
    w.Step(0);
    w.taskUpdates = 0;
    ASSERT_TRUE(TaskUtils::ClaimTask(1).Ok());
    w.Step(0);
    EXPECT_EQ(w.taskUpdates, 1);
}

// The three tasks have a target of 0, so they are complete from the start and can be claimed
// without any progress.
TEST(TaskClaim, RewardAmountsStayWithinTheWallet) {
    TaskWorld w(
        R"([{"id":1,"des":"d","info":"14,0,1,-50"},{"id":2,"des":"d","info":"14,0,2,2147483647"},{"id":3,"des":"d","info":"14,0,77,5"}])",
        R"([{"id":1,"taskArr":"1,2,3","reward":"2,1"}])");
    log::Capture logs;
    // Key 1 is Coin, the currency of task 1. Starting from 10 shows that the reward of -50 is
    // dropped rather than taking the balance to -40 or to 0.
    w.wallet->CurrencyDict[1] = 10;
    EXPECT_TRUE(TaskUtils::ClaimTask(1).Ok());
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), 10); // a negative reward takes nothing
    EXPECT_TRUE(TaskUtils::ClaimTask(2).Ok());
    // A float cannot hold 2147483647 exactly and rounds it to 2147483648, so both sides are
    // compared as floats.
    EXPECT_FLOAT_EQ(w.Balance(EnumCurrency::Diamond), 2147483647.0f);
    // A currency the wallet does not know is logged; the task still counts as claimed.
    EXPECT_TRUE(TaskUtils::ClaimTask(3).Ok());
    EXPECT_TRUE(logs.Contains("奖励货币类型配置错误"));
    EXPECT_TRUE(w.TaskOf(3)->IsClaimed());
}

TEST(TaskClaim, GroupPaysOnlyWhenEveryTaskIsClaimed) {
    TaskWorld w;
    CompleteGroupOne(w);
    // The group object is fetched before the claims and kept, so the checks below also show that
    // it follows later changes.
    auto group = TaskUtils::GetTaskGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->TargetNum(), 3);

    ASSERT_TRUE(TaskUtils::ClaimTask(1).Ok());
    ASSERT_TRUE(TaskUtils::ClaimTask(2).Ok());
    Outcome notYet = TaskUtils::ClaimTaskGroup();
    EXPECT_EQ(notYet.kind, OutcomeKind::ConditionNotMet);
    // Task 3 is complete but unclaimed, so it does not count: 2 of 3.
    EXPECT_EQ(notYet.conditionText, "2/3");
    EXPECT_EQ(w.Balance(EnumCurrency::Diamond), 5); // task 2's reward only

    // Claiming the last task completes the group (badge) without advancing it.
    ASSERT_TRUE(TaskUtils::ClaimTask(3).Ok());
    EXPECT_TRUE(group->IsComplete());
    EXPECT_TRUE(TaskUtils::IsRedPointTip());
    // The record stays on group 1 and keeps its counters until the group reward itself is claimed.
    EXPECT_EQ(w.record->TaskGroupId, 1);
    EXPECT_EQ(w.record->GetTransportedPassengers(4), 3);

    const float diamonds = w.Balance(EnumCurrency::Diamond);
    Outcome paid = group->ClaimAward();
    EXPECT_TRUE(paid.Ok());
    EXPECT_EQ(w.Balance(EnumCurrency::Diamond), diamonds + 30);
    // Moved to group 2 with every counter cleared and its tasks listed.
    EXPECT_EQ(w.record->TaskGroupId, 2);
    // Counters are cleared with the move, so the 3 passengers carried for group 1 cannot count
    // towards a later group.
    EXPECT_EQ(w.record->GetTransportedPassengers(4), 0);
    auto tasks = TaskUtils::GetAllTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->ID(), 4);
    EXPECT_EQ(TaskUtils::GetTaskGroup()->ID(), 2);
    EXPECT_FALSE(TaskUtils::IsRedPointTip());

    // The old group object is no longer current: it pays nothing again.
    EXPECT_EQ(group->ClaimAward().kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(w.Balance(EnumCurrency::Diamond), diamonds + 30);
    // The new group has nothing claimed yet.
    EXPECT_EQ(TaskUtils::ClaimTaskGroup().kind, OutcomeKind::ConditionNotMet);
}

TEST(TaskClaim, TasksOfAnEarlierGroupPayNothing) {
    TaskWorld w;
    CompleteGroupOne(w);
    // Holding the pointer keeps the object alive after its group has gone, as a screen that was
    // left open might do.
    auto oldTask = w.TaskOf(1);
    for (int id : {1, 2, 3}) ASSERT_TRUE(TaskUtils::ClaimTask(id).Ok());
    ASSERT_TRUE(TaskUtils::ClaimTaskGroup().Ok());
    const float coins = w.Balance(EnumCurrency::Coin);
    EXPECT_EQ(oldTask->ClaimAward().kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), coins);
    // By id the refusal is the same, because group 2 lists only task 4.
    EXPECT_EQ(TaskUtils::ClaimTask(1).kind, OutcomeKind::NotPossibleNow);
}

TEST(TaskClaim, AdvancingSkipsMissingGroupsAndEndsAfterTheLast) {
    TaskWorld w;
    // Set before the first lookup, so the services start directly on group 2.
    w.record->SetTaskGroup(2);
    ASSERT_EQ(TaskUtils::GetTaskGroup()->ID(), 2);

    log::Capture logs;
    // One report may add more than 1; this one reaches the target of 2 at once.
    TaskUtils::UpdateTask(EnumTask::RepairTransport, 2, -1);
    w.Settle();
    ASSERT_TRUE(TaskUtils::ClaimTask(4).Ok());
    ASSERT_TRUE(TaskUtils::ClaimTaskGroup().Ok());
    EXPECT_TRUE(logs.Contains("未找到任务组：3"));
    EXPECT_EQ(w.record->TaskGroupId, 4);
    ASSERT_EQ(TaskUtils::GetAllTasks().size(), 1u);

    TaskUtils::UpdateTask(EnumTask::AdCount, 1, -1);
    w.Settle();
    ASSERT_TRUE(TaskUtils::ClaimTask(5).Ok());
    // Delivers what the task claim queued, so that the count below starts with the group claim.
    w.Step(0);
    w.taskUpdates = 0;
    ASSERT_TRUE(TaskUtils::ClaimTaskGroup().Ok());
    EXPECT_EQ(w.Balance(EnumCurrency::Coin), 7 + 50); // task 4 and group 4
    EXPECT_TRUE(TaskUtils::IsAllComplete());
    // The id one past the last row, 4 + 1, is the stored mark for "all groups done"; there is no
    // group object or task for it.
    EXPECT_EQ(w.record->TaskGroupId, 5);
    EXPECT_EQ(TaskUtils::GetTaskGroup(), nullptr);
    EXPECT_TRUE(TaskUtils::GetAllTasks().empty());
    EXPECT_FALSE(TaskUtils::IsRedPointTip());
    EXPECT_EQ(TaskUtils::ClaimTaskGroup().kind, OutcomeKind::NotPossibleNow);
    w.Step(0);
    // Only the arrival of an update matters here, not how many are raised.
    EXPECT_GE(w.taskUpdates, 1);
}

TEST(TaskClaim, StartingOnAMissingOrFinishedGroup) {
    {
        TaskWorld w;
        // Written straight into the field before first use, like a loaded record that names a
        // group with no row. The start moves on to group 4 and stores that id.
        w.record->TaskGroupId = 3;
        log::Capture logs;
        ASSERT_NE(TaskUtils::GetTaskGroup(), nullptr);
        EXPECT_EQ(TaskUtils::GetTaskGroup()->ID(), 4);
        EXPECT_EQ(w.record->TaskGroupId, 4);
        EXPECT_TRUE(logs.Contains("未找到任务组：3"));
        EXPECT_EQ(TaskUtils::GetAllTasks().size(), 1u);
    }
    {
        TaskWorld w;
        // Past the last id there is no row left to move on to, so the start ends in the finished
        // state instead of with an error.
        w.record->TaskGroupId = 5;
        EXPECT_EQ(TaskUtils::GetTaskGroup(), nullptr);
        EXPECT_TRUE(TaskUtils::IsAllComplete());
        EXPECT_TRUE(TaskUtils::GetAllTasks().empty());
    }
}

TEST(TaskClaim, ProgressSurvivesARoundTripThroughTheRecord) {
    std::string stored;
    {
        TaskWorld w;
        w.building->SetRoomLevel(2, 3);
        ASSERT_TRUE(TaskUtils::ClaimTask(1).Ok());
        TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
        TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, 4);
        w.Settle();
        EXPECT_TRUE(w.record->IsDataChanged() || w.record->HasPendingWrite()); // the counters will be written
        // The text has to be taken before the first world and its records are destroyed.
        stored = json::Dump(w.record->ToJson());
    }
    // The second world starts without a task record, so the one rebuilt from the text is the one
    // the services find.
    TaskWorld w(kTaskTable, kGroupTable, /*withRecord=*/false);
    auto record = std::make_unique<TaskSaveData>();
    auto parsed = json::Parse(stored);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(record->FromJson(*parsed));
    // The manager takes ownership of the record, which is why the pointer is looked up again
    // afterwards.
    for (const SaveRecordType& type : AllSaveRecordTypes())
        if (type.name == TaskSaveData::kTypeName) SaveComponent::Get().Manager().AddSaveData(std::move(record), type);
    w.record = SaveComponent::Get().FindSaveData<TaskSaveData>();
    ASSERT_NE(w.record, nullptr);
    w.record->LoadDone();

    EXPECT_EQ(TaskUtils::GetTaskGroup()->ID(), 1);
    EXPECT_EQ(TaskUtils::GetTaskGroup()->CurNum(), 1);
    // The building record of this world is fresh, with room 2 back at level 0, so the claimed
    // state comes from the stored task record.
    EXPECT_TRUE(w.TaskOf(1)->IsClaimed());
    EXPECT_EQ(w.TaskOf(3)->CurNum(), 2);
    EXPECT_EQ(TaskUtils::ClaimTask(1).kind, OutcomeKind::NotPossibleNow);
    // Listed in the group's order, not by id.
    auto tasks = TaskUtils::GetAllTasks();
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]->ID(), 3);
    EXPECT_EQ(tasks[1]->ID(), 1);
}

TEST(TaskClaim, LocatorFindsServicesByNameInAnyCase) {
    TaskWorld w;
    ASSERT_TRUE(TaskUtils::EnsureStarted());
    ITaskService* tasks = TaskLocator::GetService("task");
    EXPECT_EQ(tasks, TaskLocator::GetService("TASK"));
    EXPECT_EQ(tasks->GetName(), "TASK");
    EXPECT_EQ(TaskLocator::GetService("Task_Group")->GetName(), "TASK_GROUP");
    ITaskService* unknown = TaskLocator::GetService("shop");
    EXPECT_EQ(unknown->GetName(), "NULL");
    EXPECT_EQ(unknown, TaskLocator::GetService("null"));
    EXPECT_EQ(unknown->GetEntry(1), nullptr);
    unknown->UpdateValue(static_cast<int>(EnumTask::AdCount), 1, -1);
    EXPECT_EQ(w.record->AdCount, 0);
    log::Capture logs;
    EXPECT_EQ(tasks->GetEntry(99), nullptr);
    EXPECT_TRUE(logs.Contains("当前任务里没有此ID：99"));
    EXPECT_EQ(tasks->GetEntry(2)->ID(), 2);
}

} // namespace
} // namespace terminus::testing_tasks

namespace terminus::testing_tasks {
namespace {

// If the file cannot be opened the stream yields no characters and the result is an empty string,
// which the caller asserts against.
std::string ReadShipped(const char* table) {
    std::ifstream in(std::string(TERMINUS_SOURCE_ASSETS) + "/Configs/" + table + ".json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing or malformed task row would leave its group impossible to finish.
TEST(TaskContent, EveryShippedGroupBuildsAllItsTasks) {
    const std::string tasks = ReadShipped("TaskConfig"), groups = ReadShipped("TaskGroupConfig");
    ASSERT_FALSE(tasks.empty());
    ASSERT_FALSE(groups.empty());
    TaskGroupConfig table;
    std::string error;
    ASSERT_TRUE(table.LoadConfig(groups, &error)) << error;
    ASSERT_FALSE(table.TaskGroupDic().empty());
    for (const TaskGroupItemConfig& row : table.TaskGroupDic()) {
        SCOPED_TRACE("group " + std::to_string(row.id));
        // Each group gets a fresh world that starts on it directly, so no earlier group has to be
        // played through.
        TaskWorld w(tasks, groups);
        w.record->TaskGroupId = row.id;
        log::Capture logs;
        ASSERT_NE(TaskUtils::GetTaskGroup(), nullptr);
        // The start skips a group without a row, so the id is compared to make sure it stayed on
        // this one.
        EXPECT_EQ(TaskUtils::GetTaskGroup()->ID(), row.id);
        const auto built = TaskUtils::GetAllTasks();
        // The two checks catch different mistakes: a task without a row is left out of the list
        // and makes it shorter, while a malformed row stays in the list uninitialised.
        EXPECT_EQ(built.size(), row.GetTaskArr().size());
        for (const auto& task : built) EXPECT_TRUE(task->IsInitialised()) << "task " << task->ID();
        EXPECT_EQ(logs.Count(log::Level::Error), 0);
    }
}

} // namespace
} // namespace terminus::testing_tasks
