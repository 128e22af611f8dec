/*
 * Drives a state machine whose states write each callback into the log of the agent that owns the
 * machine, so a test can compare the whole order of calls at once. States reach that log through
 * the machine's owner, and Idle moves itself on to Walk from its own update. The other tests cover
 * refused calls, the typed data slots and the reuse of freed memory. The fixture builds the
 * platform services in a current context before a test makes a machine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/fsm/Fsm.h"

using namespace terminus;

namespace {

struct Agent {
    std::vector<std::string> log;
};

template <const char* Name> struct Logged : FsmState<Agent> {
    void OnInit(Fsm<Agent>& f) override { f.GetOwner()->log.push_back(std::string("init ") + Name); }
    void OnEnter(Fsm<Agent>& f) override { f.GetOwner()->log.push_back(std::string("enter ") + Name); }
    void OnLeave(Fsm<Agent>& f, bool shutdown) override {
        // The flag tells a change of state from the end of the machine, so the log can show which
        // of the two made the state leave.
        f.GetOwner()->log.push_back(std::string(shutdown ? "shutdown " : "leave ") + Name);
    }
    void OnDestroy(Fsm<Agent>& f) override { f.GetOwner()->log.push_back(std::string("destroy ") + Name); }
};

// A string literal cannot be a template argument, but a named array with static storage can; hence
// these two arrays.
constexpr char kIdle[] = "idle";
constexpr char kWalk[] = "walk";
// Declared ahead because Idle's update names Walk as its target.
struct Walk;
struct Idle : Logged<kIdle> {
    void OnUpdate(Fsm<Agent>& f, float dt, float) override {
        f.GetOwner()->log.push_back("update idle");
        // Two updates of 0.5 add up to exactly 1.0, so the second one makes the change; both steps
        // are exact in binary, and no rounding can delay it.
        if (f.CurrentStateTime() >= 1.0) ChangeState<Walk>(f);
    }
};
struct Walk : Logged<kWalk> {
    void OnUpdate(Fsm<Agent>& f, float, float) override { f.GetOwner()->log.push_back("update walk"); }
};
// Not added to any machine, so a change to it has no target.
struct Unknown : FsmState<Agent> {};

// The order of the members matters: the scope makes the context current before the services are
// built into it, and destruction runs the other way.
struct FsmTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    Agent agent;
};

TEST_F(FsmTest, LifecycleAndChangeFromUpdate) {
    {
        // The inner block ends the machine before the log is compared, so the shutdown and destroy
        // entries are in it. States are destroyed in the reverse of the order they were added.
        Fsm<Agent> fsm("agent", &agent);
        fsm.AddState<Idle>();
        fsm.AddState<Walk>();
        fsm.Start<Idle>();
        fsm.Update(0.5f, 0.5f);
        EXPECT_DOUBLE_EQ(fsm.CurrentStateTime(), 0.5);
        fsm.Update(0.5f, 0.5f); // state time reaches 1: switches at once
        EXPECT_TRUE(fsm.IsIn<Walk>());
        EXPECT_DOUBLE_EQ(fsm.CurrentStateTime(), 0.0);
        fsm.Update(0.1f, 0.1f);
        EXPECT_FALSE(fsm.IsIn<Idle>());
    }
    EXPECT_EQ(agent.log,
              (std::vector<std::string>{"init idle", "init walk", "enter idle", "update idle", "update idle", "leave idle", "enter walk",
                                        "update walk", "shutdown walk", "destroy walk", "destroy idle"}));
}

TEST_F(FsmTest, MisuseIsRefusedWithoutHarm) {
    Fsm<Agent> fsm("agent", &agent);
    fsm.AddState<Idle>();
    EXPECT_THROW(fsm.AddState<Idle>(), std::logic_error);
    EXPECT_THROW(fsm.ChangeState<Walk>(), std::logic_error); // not started
    fsm.Start<Idle>();
    EXPECT_THROW(fsm.Start<Idle>(), std::logic_error);
    // Cleared so that the empty log below proves the refused change called neither OnLeave nor
    // OnEnter.
    agent.log.clear();
    EXPECT_THROW(fsm.ChangeState<Unknown>(), std::logic_error);
    EXPECT_TRUE(fsm.IsIn<Idle>()); // still in, never left
    EXPECT_TRUE(agent.log.empty());
    fsm.Shutdown();
    EXPECT_FALSE(fsm.IsIn<Idle>());
    EXPECT_EQ(fsm.Current(), nullptr);
    EXPECT_EQ(fsm.GetState<Idle>(), nullptr);
}

TEST_F(FsmTest, DataSlots) {
    Fsm<Agent> fsm("agent", &agent);
    fsm.SetData("target", 7);
    // The type is spelled out so that the slot holds a std::string and not a pointer to the
    // literal; reading needs the same type, as the float lookup of an int slot below shows.
    fsm.SetData<std::string>("name", "gate");
    ASSERT_NE(fsm.GetData<int>("target"), nullptr);
    EXPECT_EQ(*fsm.GetData<int>("target"), 7);
    EXPECT_EQ(fsm.GetData<float>("target"), nullptr); // wrong type
    EXPECT_EQ(*fsm.GetData<std::string>("name"), "gate");
    EXPECT_TRUE(fsm.RemoveData("target"));
    EXPECT_FALSE(fsm.HasData("target"));
    EXPECT_EQ(fsm.GetData<int>("target"), nullptr);
    EXPECT_FALSE(fsm.RemoveData("target"));
    // A reserved slot exists empty until it is set, and empties again.
    fsm.ReserveData("delay");
    EXPECT_FALSE(fsm.HasData("delay"));
    EXPECT_EQ(fsm.GetData<float>("delay"), nullptr);
    fsm.SetData<float>("delay", 2.5f);
    ASSERT_NE(fsm.GetData<float>("delay"), nullptr);
    EXPECT_EQ(*fsm.GetData<float>("delay"), 2.5f);
    fsm.ReserveData("delay"); // reserving a set slot keeps its value
    EXPECT_EQ(*fsm.GetData<float>("delay"), 2.5f);
}

// States live in memory of the thread's free lists: each is destroyed once, as its own class, and a
// machine made again after another was dropped takes the same memory.
TEST_F(FsmTest, MachinesAndStatesAreMadeAgainFromFreedMemory) {
    // Static because a local class cannot use the function's automatic variables. It keeps its
    // value when the test is repeated in one process, hence the reset below.
    static int destroyed = 0;
    struct Big : FsmState<Agent> {
        ~Big() override { ++destroyed; }
        // Makes Big clearly larger than Idle, so the two states differ in size.
        double payload[20] = {};
    };
    destroyed = 0;
    auto first = std::make_unique<Fsm<Agent>>("a", &agent);
    // Kept as plain addresses, to be compared after the objects are gone and not followed.
    const void* machineAt = first.get();
    const void* stateAt = &first->AddState<Big>();
    first->AddState<Idle>();
    first->Start<Big>();
    first.reset();
    EXPECT_EQ(destroyed, 1);
    auto second = std::make_unique<Fsm<Agent>>("b", &agent);
    EXPECT_EQ(second.get(), machineAt);
    EXPECT_EQ(&second->AddState<Big>(), stateAt);
    second.reset();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
