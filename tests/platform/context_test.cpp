// The context: services are made explicitly, a lookup never makes one, teardown runs in reverse.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

struct Probe {
    explicit Probe(int v = 0) : value(v) {}
    int value;
};

// Declared ahead because the two destructors name each other's class, so neither order of
// definition would do without it.
struct Second;
// Each records, as it is destroyed, whether it still finds the other.
struct First {
    explicit First(std::vector<std::string>& l) : log(l) {}
    // The lookup goes through Context::Current(), not through a reference to the test's own
    // context. The test opens no ContextScope, so the answers expected below also need the context
    // being torn down to be the current one.
    ~First() { log.push_back(std::string("first finds second: ") + (Context::Current().Find<Second>() ? "yes" : "no")); }
    std::vector<std::string>& log;
};
struct Second {
    explicit Second(std::vector<std::string>& l) : log(l) {}
    ~Second() { log.push_back(std::string("second finds first: ") + (Context::Current().Find<First>() ? "yes" : "no")); }
    std::vector<std::string>& log;
};

TEST(ContextTest, ALookupOfAnUnbuiltServiceThrowsNamingItAndMakesNothing) {
    Context ctx;
    log::Capture capture;
    try {
        ctx.Get<Probe>();
        ADD_FAILURE() << "an unbuilt service was found";
    } catch (const std::logic_error& e) {
        // The expected text holds the type's name with its namespace, so moving Probe out of the
        // unnamed namespace or renaming it breaks this check.
        EXPECT_NE(std::string(e.what()).find("(anonymous namespace)::Probe was not built at start-up"), std::string::npos) << e.what();
    }
    EXPECT_EQ(capture.Count(log::Level::Error, "Probe was not built at start-up"), 1);
    EXPECT_EQ(ctx.Find<Probe>(), nullptr);
    EXPECT_EQ(ctx.Count(), 0u);
}

TEST(ContextTest, MakeBuildsFromItsArgumentsAndASecondOneThrows) {
    Context ctx;
    Probe& made = ctx.Make<Probe>(7);
    EXPECT_EQ(&ctx.Get<Probe>(), &made);
    EXPECT_EQ(made.value, 7);
    // Both ways of adding a service must refuse a type that is already there; the checks after
    // them show that 7 was not replaced by 8 or 9.
    EXPECT_THROW(ctx.Make<Probe>(8), std::logic_error);
    EXPECT_THROW(ctx.Set(std::make_unique<Probe>(9)), std::logic_error);
    EXPECT_EQ(ctx.Get<Probe>().value, 7);
    EXPECT_EQ(ctx.Count(), 1u);
}

TEST(ContextTest, ServicesGoInReverseOrderAndOneThatIsGoneIsNotFound) {
    // Declared outside the block because the services write to it while the context is being
    // destroyed.
    std::vector<std::string> log;
    {
        Context ctx;
        ctx.Make<First>(log);
        ctx.Make<Second>(log);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second finds first: yes", "first finds second: no"}));
}

} // namespace
} // namespace terminus
