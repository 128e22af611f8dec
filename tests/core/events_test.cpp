/*
 * Tests the two ways of sending events and the per-context singletons. The event pool queues what
 * is fired and delivers it on Update, while FEvent calls its handlers at once, inside the
 * broadcast. Both identify a subscriber by an address, so the tests pass the addresses of local
 * variables as keys. Much of the checking concerns handlers that change things during delivery by
 * firing, adding, removing or throwing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestServices.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/Singleton.h"
#include "platform/log/Log.h"

using namespace terminus;

namespace {

struct EventsTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    // Declared last, so the services are built inside the scope and destroyed first, while the
    // context is still current.
    terminus::testing::BuiltServices services{ctx, terminus::testing::BuildThroughCore};
};

TEST_F(EventsTest, QueuedEventsArriveInOrderOnNextUpdateIncludingOnesFiredByHandlers) {
    auto& pool = MyGameEntry::Event();
    std::vector<std::string> seen;
    int key = 0;
    pool.Subscribe(Event::CurrencyChangeEventArgs::EventId(), &key, [&](void*, const GameEventArgs& e) {
        // The cast holds because this handler is subscribed under the id of that very event kind.
        auto& c = static_cast<const Event::CurrencyChangeEventArgs&>(e);
        seen.push_back("currency " + std::to_string(c.CurrencyType()) + " " + std::to_string(static_cast<int>(c.Num())));
        // This event is queued behind the second currency event, which is already waiting, and the
        // running Update still delivers it. That is why "task" comes third and the queue ends
        // empty.
        if (c.CurrencyType() == 1) pool.Fire(nullptr, Event::TaskUpdateEventArgs::Create());
    });
    pool.Subscribe(Event::TaskUpdateEventArgs::EventId(), &key, [&](void*, const GameEventArgs&) { seen.push_back("task"); });

    pool.Fire(nullptr, Event::CurrencyChangeEventArgs::Create(1, 5));
    pool.Fire(nullptr, Event::CurrencyChangeEventArgs::Create(2, 7));
    EXPECT_TRUE(seen.empty()) << "raising never dispatches at once";
    pool.Update();
    EXPECT_EQ(seen, (std::vector<std::string>{"currency 1 5", "currency 2 7", "task"}));
    EXPECT_EQ(pool.QueuedCount(), 0u);
}

TEST_F(EventsTest, PooledInstanceKeepsOldFieldsAndKindsHaveDistinctIds) {
    auto& pool = MyGameEntry::Event();
    pool.Fire(nullptr, Event::BuildingLeftTimeEventArgs::Create(3, 4, 5));
    pool.Update();
    // After delivery the event object goes back to the pool, where it waits as the one free
    // instance.
    EXPECT_EQ(MyGameEntry::ObjectPool().FreeCount<Event::BuildingLeftTimeEventArgs>(), 1u);
    auto again = MyGameEntry::ObjectPool().Acquire<Event::BuildingLeftTimeEventArgs>();
    // The pool does not reset fields, so the old 3 and 5 are still there. Code that acquires an
    // event must set its fields before anyone reads them.
    EXPECT_EQ(again->RoomId(), 3);
    EXPECT_EQ(again->LeftTime(), 5);
    EXPECT_NE(Event::BuildingLeftTimeEventArgs::EventId(), Event::BuildingUpgradeEventArgs::EventId());
    EXPECT_NE(Event::NewDayEventArgs::EventId(), Event::TaskUpdateEventArgs::EventId());
}

TEST_F(EventsTest, FailingHandlerIsLoggedAndOthersStillRun) {
    log::Capture capture;
    auto& pool = MyGameEntry::Event();
    int a = 0, b = 0, calls = 0;
    // The throwing handler is subscribed first, so the count below proves that delivery goes on
    // after the exception.
    pool.Subscribe(Event::NewDayEventArgs::EventId(), &a, [&](void*, const GameEventArgs&) { throw std::runtime_error("boom"); });
    pool.Subscribe(Event::NewDayEventArgs::EventId(), &b, [&](void*, const GameEventArgs&) { ++calls; });
    pool.Fire(nullptr, Event::NewDayEventArgs::Create());
    pool.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "boom"), 1);

    // The two handlers have different keys, so only the counting one is removed. The second event
    // still reaches the throwing one, and calls stays at 1.
    pool.Unsubscribe(Event::NewDayEventArgs::EventId(), &b);
    pool.Fire(nullptr, Event::NewDayEventArgs::Create());
    pool.Update();
    EXPECT_EQ(calls, 1);
}

TEST_F(EventsTest, TypedBroadcastRunsAtOnceAndRemovalByKeyRemovesEveryCopy) {
    FEvent<EnumRoomID> ev;
    ev.BroadCastEvent(EnumRoomID::Rail); // no handlers: nothing happens
    int key = 0;
    std::vector<int> got;
    ev.AddEventHandler(&key, [&](EnumRoomID r) { got.push_back(static_cast<int>(r)); });
    // A second handler under the same key is added beside the first and does not replace it. Rail
    // is 4, so one broadcast gives 4 and 104.
    ev.AddEventHandler(&key, [&](EnumRoomID r) { got.push_back(100 + static_cast<int>(r)); });
    auto sub = ev.Subscribe([&](EnumRoomID) {
        ev.AddEventHandler(&got, [&](EnumRoomID) { got.push_back(-1); }); // takes effect next time
    });
    ev.BroadCastEvent(EnumRoomID::Rail);
    EXPECT_EQ(got, (std::vector<int>{4, 104}));
    // One removal drops both handlers of this key. Releasing the subscription keeps it from adding
    // yet another handler, so the next broadcast reaches only the one added during the first and
    // yields a single -1.
    ev.RemoveEventHandler(&key);
    sub->Release();
    got.clear();
    ev.BroadCastEvent(EnumRoomID::Rail);
    EXPECT_EQ(got, (std::vector<int>{-1}));
}

// A handler that broadcasts again (and removes a handler) nests: each level walks the handlers it
// started with, and the outer walk is not disturbed by the inner one.
TEST_F(EventsTest, TypedBroadcastsNestAndEachWalksItsOwnSnapshot) {
    FEvent<int> ev;
    std::vector<std::string> got;
    int first = 0, last = 0;
    ev.AddEventHandler(&first, [&](int depth) {
        got.push_back("first " + std::to_string(depth));
        if (depth == 0) {
            // The inner broadcast starts after the removal, so there is no "last 1". The outer
            // walk still holds the handler from its start and ends with "last 0".
            ev.RemoveEventHandler(&last);
            ev.BroadCastEvent(1);
        }
    });
    ev.AddEventHandler(&last, [&](int depth) { got.push_back("last " + std::to_string(depth)); });
    for (int round = 0; round < 2; ++round) { // the second round runs on the kept storage
        got.clear();
        // The first round removed this handler, so it is added again to give the second round the
        // same start. The handler under first was never removed.
        if (round == 1) ev.AddEventHandler(&last, [&](int depth) { got.push_back("last " + std::to_string(depth)); });
        ev.BroadCastEvent(0);
        EXPECT_EQ(got, (std::vector<std::string>{"first 0", "first 1", "last 0"})) << "round " << round;
    }
}

// Counts how often Init runs, which shows whether an instance was set up more than once.
struct Counted : SingletonBase<Counted> {
    int inits = 0;
    void Init() override { ++inits; }
};

TEST_F(EventsTest, SingletonIsBuiltOncePerContextAndALookupMakesNone) {
    log::Capture capture;
    try {
        // A look-up before the build throws and also logs an error, and it leaves no instance
        // behind.
        Counted::instance();
        ADD_FAILURE() << "an unbuilt singleton was found";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Counted was not built at start-up"), std::string::npos) << e.what();
    }
    EXPECT_EQ(capture.Count(log::Level::Error, "Counted was not built"), 1);
    EXPECT_FALSE(Counted::instanceExists());

    Counted& built = Counted::BuildInstance(ctx);
    EXPECT_EQ(built.inits, 1);
    EXPECT_EQ(&Counted::instance(), &built);
    // A second build in the same context throws, and the existing instance is neither replaced nor
    // initialised again, so inits stays 1.
    EXPECT_THROW(Counted::BuildInstance(ctx), std::logic_error);
    EXPECT_EQ(Counted::instance().inits, 1);
    {
        Context other;
        ContextScope s(other);
        // Existence is judged by the current context, so the instance is out of sight here and
        // visible again once the inner scope ends.
        EXPECT_FALSE(Counted::instanceExists());
    }
    EXPECT_TRUE(Counted::instanceExists());
}

} // namespace
