/*
 * Checks the telemetry client from its public calls down to the requests it sends, and from the
 * answers back to the game's settings. Requests are recorded by a fake transport on a worker
 * thread, while answers are handled as frames are stepped, so a test settles before it looks at
 * the results. Data shared with the worker is read and written under its mutex. The last test
 * swaps the fake for the real transport and a local server.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "config/Constant.h"
#include "core/Global.h"
#include "platform/log/Log.h"
#include "services/NetworkManager.h"
#include "services/ServicesTestSupport.h"

using namespace terminus;
using terminus::testing::FakeTransport;

namespace {

class NetworkManagerTest : public terminus::testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Held jointly with the transport, which the manager owns, so the test can still queue
        // answers and read requests after handing the transport over.
        shared = std::make_shared<FakeTransport::Shared>();
    }
    NetworkManager& Net() { return NetworkManager::GetInstance(); }
    void UseFake(std::string base = "https://telemetry.example") {
        TelemetrySettings s;
        s.BaseUrl = std::move(base);
        Net().Configure(s, std::make_unique<FakeTransport>(shared));
    }
    size_t RequestCount() {
        std::lock_guard lock(shared->mutex);
        return shared->requests.size();
    }
    net::HttpRequest RequestAt(size_t i) {
        std::lock_guard lock(shared->mutex);
        // Returns a copy made under the lock, because the worker may grow the vector and move its
        // elements at any later moment. An index out of range throws.
        return shared->requests.at(i);
    }
    // Expects a body that parses as JSON; the result is dereferenced without a check.
    json::Value BodyAt(size_t i) { return *json::Parse(RequestAt(i).Body); }
    // Steps frames until every request has been answered and handled.
    void Settle() {
        // Stepping by zero handles answers without moving the clock, so no heartbeat falls due
        // while waiting. The wait gives up after about five seconds.
        ASSERT_TRUE(terminus::testing::WaitFor([&] { return Net().InFlight() == 0; }, [&] { Step(0); }));
    }
    void Answer(long status, std::string body, std::string error = {}) {
        // Answers are handed out in the order they were queued, one per request. Queue them before
        // the call they are meant for, or the worker may already have used the fallback.
        std::lock_guard lock(shared->mutex);
        shared->answers.push_back({status, std::move(body), std::move(error), 0.01});
    }
    std::shared_ptr<FakeTransport::Shared> shared;
};

TEST_F(NetworkManagerTest, EmptyBaseAddressMeansNoTelemetryAtAll) {
    Net().Configure({}, std::make_unique<FakeTransport>(shared));
    Net().PostStart();
    Net().StartHeart();
    Net().GetOnlineKv();
    Net().iPostAdData(1, 1, 1, 0, 3, "", {});
    Net().PostEvent("1", "n", "v");
    // Longer than one heartbeat period, so a timer started by mistake would show up as a request.
    StepSeconds(30);
    EXPECT_FALSE(Net().Enabled());
    EXPECT_EQ(RequestCount(), 0u);
    // The first-send flag must survive while telemetry is off, as no heartbeat has used it up.
    EXPECT_TRUE(Global::Get().IsFirstSend);
}

TEST_F(NetworkManagerTest, OnlyHttpsBaseAddressesSwitchTelemetryOn) {
    log::Capture cap;
    for (const char* base : {"http://telemetry.example", "ftp://x", "telemetry.example"}) {
        UseFake(base);
        EXPECT_FALSE(Net().Enabled()) << base;
    }
    // One error for each refused address; an address without any scheme is refused like one with
    // the wrong scheme.
    EXPECT_EQ(cap.Count(log::Level::Error, "https://"), 3);
    UseFake();
    EXPECT_TRUE(Net().Enabled());
}

TEST_F(NetworkManagerTest, RecordsGoToTheirPathsWithTheirFields) {
    UseFake();
    Net().PostStart();
    Net().GetOnlineKv();
    Net().iPostAdData(7, 1, 2, 0, 3, "", ADInfo{});
    Net().PostEvent("e1", "name", "value");
    Settle();
    // The indexes below rely on requests being sent in the order of the calls.
    ASSERT_EQ(RequestCount(), 4u);
    std::vector<std::string> urls;
    for (size_t i = 0; i < 4; ++i) urls.push_back(RequestAt(i).Url);
    EXPECT_EQ(
        urls,
        (std::vector<std::string>{"https://telemetry.example/report/count/start", "https://telemetry.example/report/online/kv",
                                  "https://telemetry.example/report/count/adv", "https://telemetry.example/report/count/event/tracking"}));
    EXPECT_EQ(RequestAt(0).Headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));

    json::Value start = BodyAt(0);
    EXPECT_EQ(start["chn"], "desktop");
    EXPECT_EQ(start["pkg"], "terminus");
    EXPECT_EQ(start["ver"], TERMINUS_VERSION);
    // The id 0xabcdef from the host settings, written as hexadecimal and padded with zeros to 16
    // digits.
    EXPECT_EQ(start["uid"], "0000000000abcdef");
    EXPECT_EQ(start["userCategory"], 0);
    for (const char* id : {"deviceId", "imei", "androidId", "oaid", "gaid"}) EXPECT_EQ(start[id], "") << id;

    json::Value kv = BodyAt(1);
    EXPECT_EQ(kv["appInfo"].size(), 4u);
    EXPECT_EQ(kv["appInfo"]["uid"], "0000000000abcdef");

    json::Value ad = BodyAt(2);
    EXPECT_EQ(ad["loc"], 7);
    EXPECT_EQ(ad["type"], 1);
    EXPECT_EQ(ad["opt"], 2);
    EXPECT_EQ(ad["plf"], 3);
    EXPECT_EQ(ad["codeId"], "");
    EXPECT_EQ(ad["errorCode"], 0);
    // A default ADInfo sends its missing source id as null, whereas the empty codeId passed as an
    // argument stays an empty string.
    EXPECT_TRUE(ad["adInfo"]["adsourceId"].is_null());
    EXPECT_EQ(ad["adInfo"]["publisherRevenue"], 0.0);
    EXPECT_FALSE(ad.contains("appInfo"));

    json::Value track = BodyAt(3);
    EXPECT_EQ(track["data"]["eventName"], "name");
    EXPECT_EQ(track["data"]["totalTime"], 0);
    EXPECT_EQ(track["appInfo"]["chn"], "desktop");
}

// The first beat goes out at the start. After 19.9 s there is still one, at 20.1 s there are two,
// and the 40 s that follow reach 60.1 s and add the beats at 40 and 60, making four.
TEST_F(NetworkManagerTest, HeartbeatEveryTwentySecondsWithTheFirstSendFlagOnce) {
    UseFake();
    Net().StartHeart();
    Settle();
    ASSERT_EQ(RequestCount(), 1u);
    StepSeconds(19.9);
    Settle();
    EXPECT_EQ(RequestCount(), 1u);
    StepSeconds(0.2);
    Settle();
    EXPECT_EQ(RequestCount(), 2u);
    StepSeconds(40);
    Settle();
    ASSERT_EQ(RequestCount(), 4u);
    EXPECT_EQ(RequestAt(0).Url, "https://telemetry.example/report/count/data");
    json::Value first = BodyAt(0);
    EXPECT_EQ(first["isFirstSend"], true);
    EXPECT_EQ(first["isSendSave"], false);
    EXPECT_TRUE(first["dataInfo"].is_null());
    EXPECT_EQ(first["userInfo"]["level"], 0);
    EXPECT_EQ(first["appInfo"]["chn"], "desktop");
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(BodyAt(i)["isFirstSend"], false) << i;
}

// Zero and negative values keep the default silently, while positive values outside the range keep
// it with a warning. With 29 and 3601 both fields are refused, giving two warnings; 3600 is still
// accepted for both.
TEST_F(NetworkManagerTest, OnlineSettingsAreTakenOnlyWithinTheirRanges) {
    UseFake();
    struct Case {
        const char* answer;
        // Expected values after the answer; 300 and 3600 are the defaults that remain when a field
        // is not taken.
        int interCd, waitVideo;
        int warnings;
    };
    // A field of the wrong type spoils the whole answer: with inter_CD sent as the text \"120\",
    // the valid wait time of 60 is not taken either. A non-zero busCode is ignored without a
    // warning.
    const std::vector<Case> cases{
        {R"({"busCode":0,"keyValue":{"inter_CD":120,"Wait_Video_Time":0}})", 120, 3600, 0},
        {R"({"busCode":0,"keyValue":{"inter_CD":0,"Wait_Video_Time":600}})", 300, 600, 0},
        {R"({"busCode":0,"keyValue":{"inter_CD":3600,"Wait_Video_Time":3600}})", 3600, 3600, 0},
        {R"({"busCode":0,"keyValue":{"inter_CD":29,"Wait_Video_Time":3601}})", 300, 3600, 2},
        {R"({"busCode":0,"keyValue":{"inter_CD":-5,"Wait_Video_Time":-1}})", 300, 3600, 0},
        {R"({"busCode":1,"keyValue":{"inter_CD":120,"Wait_Video_Time":60}})", 300, 3600, 0},
        {R"({"busCode":0,"keyValue":{"inter_CD":"120","Wait_Video_Time":60}})", 300, 3600, 1},
        {R"({"busCode":0,"keyValue":{"inter_CD":1e9}})", 300, 3600, 1},
        {R"(<html>busy</html>)", 300, 3600, 1},
        {R"([1,2])", 300, 3600, 1},
        {R"({"busCode":0})", 300, 3600, 1},
    };
    for (const Case& c : cases) {
        // Back to the defaults, so a value accepted in one case cannot hide a failure in the next.
        ctx.Get<ConstantOnlineValues>() = {};
        Answer(200, c.answer);
        log::Capture cap;
        Net().GetOnlineKv();
        Settle();
        EXPECT_EQ(Constant::Config::Inter_CD(), c.interCd) << c.answer;
        EXPECT_EQ(Constant::Config::Offline_Wait_Video_Time(), c.waitVideo) << c.answer;
        EXPECT_EQ(cap.Count(log::Level::Warning), c.warnings) << c.answer;
    }
}

TEST_F(NetworkManagerTest, HeartbeatAnswerWithTheLimitCallsTheHostNotice) {
    UseFake();
    log::Capture cap;
    Answer(200, R"({"busCode":0,"busMsg":"","data":{"isLimit":1}})");
    Answer(200, R"({"busCode":0,"data":{"isLimit":0}})");
    // Here data is text instead of an object; this must give a warning and leave the game running.
    Answer(200, R"({"data":"nope"})");
    for (int i = 0; i < 3; ++i) Net().PostGameData(false, false);
    Settle();
    EXPECT_EQ(cap.Count(log::Level::Info, "NativeBridge ShowAddTips"), 1);
    EXPECT_TRUE(cap.Contains("----isLimit1"));
    EXPECT_EQ(cap.Count(log::Level::Warning, "malformed"), 1);
}

TEST_F(NetworkManagerTest, ErrorsAreLoggedWithoutThePayloadAndTheGameGoesOn) {
    UseFake();
    log::Capture cap;
    // Status 0 with an error text stands for an exchange that got no HTTP answer. The three
    // answers pair up in order with the three calls below.
    Answer(0, "", "Could not connect");
    Answer(503, "down");
    Answer(0, "", "timed out");
    Net().PostStart();
    Net().iPostAdData(3, 1, 1, 0, 3, "", {});
    Net().GetOnlineKv();
    Settle();
    EXPECT_EQ(cap.Count(log::Level::Error, "/report/count/start failed: Could not connect"), 1);
    EXPECT_EQ(cap.Count(log::Level::Error, "/report/count/adv answered status 503"), 1);
    EXPECT_EQ(cap.Count(log::Level::Error, "在线参数获取失败:timed out"), 1);
    EXPECT_EQ(Constant::Config::Inter_CD(), 300);
    // Looks through all captured lines, not just the errors, for the user id and a field name that
    // would reveal a logged body.
    for (const auto& line : cap.Lines()) {
        EXPECT_EQ(line.text.find("0000000000abcdef"), std::string::npos) << line.text; // no payload
        EXPECT_EQ(line.text.find("\"pkg\""), std::string::npos) << line.text;
    }
}

TEST_F(NetworkManagerTest, HangingServerNeverHoldsAFrameAndTheQueueStaysBounded) {
    TelemetrySettings s;
    s.BaseUrl = "https://telemetry.example";
    s.MaxQueue = 4;
    // Set before the transport is in use, so the very first exchange already hangs and the queue
    // can only fill up.
    shared->hold = true;
    Net().Configure(s, std::make_unique<FakeTransport>(shared));
    log::Capture cap;
    Net().StartHeart();
    // Far more records than the limit of 4. The surplus is refused, yet the full queue is logged
    // once and not for every record.
    for (int i = 0; i < 50; ++i) Net().iPostAdData(1, 4, 1, 0, 3, "", {});
    StepSeconds(100); // frames keep running; the heartbeat keeps trying
    EXPECT_LE(Net().InFlight(), 4u);
    EXPECT_TRUE(Net().IsHeartRunning());
    EXPECT_EQ(cap.Count(log::Level::Warning, "queue is full"), 1);
    {
        // Changed under the mutex the worker waits with, then signalled, so the held exchange sees
        // the new value and finishes.
        std::lock_guard lock(shared->mutex);
        shared->hold = false;
    }
    shared->changed.notify_all();
    Settle();
    // One more heartbeat period, to show that sending works again after the blockage.
    StepSeconds(20);
    Settle();
    EXPECT_EQ(Net().InFlight(), 0u);
    EXPECT_GE(cap.Count(log::Level::Warning, "dropped"), 1);
}

// One plain-HTTP exchange through libcurl against a local server (https check off for the test).
TEST_F(NetworkManagerTest, RealTransportAgainstALocalServer) {
    httplib::Server server;
    std::string gotPath, gotBody;
    // The handler runs on a server thread, so the strings it fills are guarded.
    std::mutex m;
    server.Post("/report/online/kv", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        gotPath = req.path;
        gotBody = req.body;
        res.set_content(R"({"busCode":0,"busMsg":"ok","keyValue":{"inter_CD":90,"Wait_Video_Time":1200}})", "application/json");
    });
    // Binding first gives a free port that is known before the client is configured, which avoids
    // clashes with other programs.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TelemetrySettings s;
    s.BaseUrl = "http://127.0.0.1:" + std::to_string(port);
    // Without this switch the http address would be refused and telemetry would stay off.
    s.AllowPlainHttpForTests = true;
    Net().Configure(s);
    Net().GetOnlineKv();
    Settle();
    // Listening blocks its thread until the server is stopped, so the stop must come before the
    // join. After the join the strings can be read without the lock.
    server.stop();
    t.join();
    EXPECT_EQ(gotPath, "/report/online/kv");
    EXPECT_EQ(json::Parse(gotBody).value()["appInfo"]["chn"], "desktop");
    EXPECT_EQ(Constant::Config::Inter_CD(), 90);
    EXPECT_EQ(Constant::Config::Offline_Wait_Video_Time(), 1200);
}

} // namespace
