#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/Signal.h"

using namespace terminus;

namespace {

TEST(SignalTest, HandlersChangedDuringARaiseTakeEffectAsTold) {
    Signal<int> signal;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, late = 0;
    signal.Add(&a, [&](int v) {
        calls.push_back("a" + std::to_string(v));
        signal.Remove(&b); // not called any more in this pass
        signal.Add(&late, [&](int w) { calls.push_back("late" + std::to_string(w)); }); // from the next raise
    });
    signal.Add(&b, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    signal.Add(&c, [&](int v) {
        calls.push_back("c" + std::to_string(v));
        signal.Remove(&c); // itself, while it runs
    });
    signal.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1"}));
    EXPECT_EQ(signal.Count(), 2u) << "a and the late one";

    calls.clear();
    signal.Remove(&a);
    signal.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late2"}));

    // A raise inside a raise sees the same rules; Clear from a handler stops the rest.
    calls.clear();
    Signal<> outer;
    outer.Add(&a, [&] {
        calls.push_back("outer");
        signal.Invoke(3);
        outer.Clear();
    });
    outer.Add(&b, [&] { calls.push_back("never"); });
    outer.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "late3"}));
    EXPECT_EQ(outer.Count(), 0u);
}

TEST(SignalTest, AHandlerMayDestroyItsSignal) {
    auto owned = std::make_unique<Signal<>>();
    int calls = 0;
    owned->Add(&calls, [&] {
        ++calls;
        owned.reset();
    });
    owned->Add(&calls, [&] { ++calls; });
    owned->Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owned, nullptr);
}

} // namespace
