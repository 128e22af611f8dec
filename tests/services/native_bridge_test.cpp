/*
 * Checks how the native bridge turns a host's text answers into flags, numbers and strings, and
 * what it returns when the host throws. Most tests put a table-driven host behind the bridge and
 * change its answers through a raw pointer. The last one installs no host and so uses the desktop
 * host that the bridge makes for itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "TestServices.h"
#include "core/PlayerPrefs.h"
#include "platform/context/Context.h"
#include "platform/host/DesktopHost.h"
#include "platform/log/Log.h"
#include "services/NativeBridgeManager.h"

using namespace terminus;

namespace {

// Answers from a table; throws for names marked "!throw".
struct TableHost : host::IHost {
    std::map<std::string, std::string> answers;
    int calls = 0;
    std::string CallNativeFunc(const std::string& name, const std::string&) override {
        ++calls;
        auto it = answers.find(name);
        if (it != answers.end() && it->second == "!throw") throw std::runtime_error("host error");
        // A name missing from the table answers with an empty string, so a test that expects a
        // real value also proves that the bridge asked under the right name.
        return it == answers.end() ? "" : it->second;
    }
    void OpenAppStore() override { throw std::runtime_error("no store"); }
    void FirebaseOnAdRevenuePaid(const std::string&, const std::string&, const std::string&, double) override {}
    void FirebaseOnAdTimesReport() override {}
    // This call and OpenAppStore throw unconditionally, since they do not pass through the table.
    int64_t FirebaseGetAdTimesCondition() override { throw std::runtime_error("no answer"); }
    void FacebookReportAdEvent(int) override {}
    void GoogleAdReportFromCumulative(std::optional<double>) override {}
};

class NativeBridgeTest : public ::testing::Test {
protected:
    NativeBridgeTest() : scope(ctx) {
        terminus::testing::BuildThroughServices(ctx);
        auto h = std::make_unique<TableHost>();
        host = h.get();
        // The bridge takes ownership here; the pointer kept above serves to edit the answers
        // between calls.
        NativeBridgeManager::SetHost(std::move(h));
    }
    // Must stay declared before scope: members are built in this order and destroyed in reverse,
    // so the scope works with a live context throughout.
    Context ctx;
    ContextScope scope;
    TableHost* host = nullptr;
};

// The text is matched as it stands, without trimming or number parsing, which is why both \" 1\"
// and \"01\" are false. A throwing host counts as not debug.
TEST_F(NativeBridgeTest, DebugFlagIsTrueOnlyForTheExactAnswerOne) {
    for (auto [answer, expected] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"true", false}, {"01", false}, {"", false}, {" 1", false}, {"!throw", false}}) {
        host->answers["IsDebug"] = answer;
        EXPECT_EQ(NativeBridgeManager::IsDebug(), expected) << "'" << answer << "'";
    }
}

// Unlike the debug flag, surrounding white space and a sign are accepted. Trailing characters make
// the whole answer 0, so \"5x\" is not read as 5, and 99999999999 gives 0 because it does not fit
// a 32-bit int.
TEST_F(NativeBridgeTest, CategoryIsParsedDefensively) {
    for (auto [answer, expected] : std::vector<std::pair<std::string, int>>{{"7", 7},
                                                                            {" 12\n", 12},
                                                                            {"-3", -3},
                                                                            {"+4", 4},
                                                                            {"abc", 0},
                                                                            {"", 0},
                                                                            {"5x", 0},
                                                                            {"3.5", 0},
                                                                            {"99999999999", 0},
                                                                            {"!throw", 0}}) {
        // The same host is changed in place, so each round relies on the bridge asking again
        // instead of keeping an earlier answer.
        host->answers["GetCategory"] = answer;
        EXPECT_EQ(NativeBridgeManager::GetCategory(), expected) << "'" << answer << "'";
    }
}

TEST_F(NativeBridgeTest, FailingHostCallsAnswerTheStubValues) {
    host->answers = {{"GetChannel", "!throw"}, {"GetUserId", "!throw"}};
    log::Capture cap;
    EXPECT_EQ(NativeBridgeManager::GetChannel(), "");
    EXPECT_EQ(NativeBridgeManager::GetUserId(), "");
    EXPECT_EQ(NativeBridgeManager::FirebaseGetAdTimesCondition(), 0);
    NativeBridgeManager::OpenAppStore(); // swallowed, logged
    // One warning for each of the four failing calls above, including the one that returns
    // nothing.
    EXPECT_EQ(cap.Count(log::Level::Warning, "NativeBridge"), 4);
}

TEST_F(NativeBridgeTest, GenericCallsUseTheFunctionNames) {
    host->answers = {{"GetPkg", "pkg.name"}, {"GetChannel", "GP"}, {"GetInterstitialID", "inter"}};
    // The method and the host function differ in name here: the bridge has to ask for GetPkg.
    EXPECT_EQ(NativeBridgeManager::GetPackageName(), "pkg.name");
    EXPECT_EQ(NativeBridgeManager::GetChannel(), "GP");
    EXPECT_EQ(NativeBridgeManager::GetInterstitialID(), "inter");
    EXPECT_EQ(NativeBridgeManager::FuncNameText(NativeBridgeManager::NativeFuncName::HideSplashImage), "HideSplashImage");
}

TEST(NativeBridgeDefaultHostTest, DesktopHostIsMadeOnceAndKeepsItsIdInThePreferences) {
    Context ctx;
    ContextScope scope(ctx);
    terminus::testing::BuildThroughServices(ctx);
    host::IHost* first = &NativeBridgeManager::Host();
    // The same address twice shows that the default host is kept after the first lookup.
    EXPECT_EQ(&NativeBridgeManager::Host(), first);
    EXPECT_EQ(NativeBridgeManager::GetChannel(), "desktop");
    std::string id = NativeBridgeManager::GetUserId();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_TRUE(PlayerPrefs::Get().HasKey(host::DesktopHost::kInstallIdKey));
    NativeBridgeManager::SetHost(nullptr); // the next lookup makes a new host over the same preferences
    // The new host must find the stored id in the preferences; generating another would make the
    // installation look like a new user.
    EXPECT_EQ(NativeBridgeManager::GetUserId(), id);
    EXPECT_EQ(NativeBridgeManager::GetVersion(), TERMINUS_VERSION);
}

} // namespace
