#pragma once
// The telemetry client: the start record, a heartbeat every 20 seconds of real time, one record per
// closed ad, tracking events, and the online settings applied to the interstitial interval and the
// offline popup's wait for an ad. Every request is a JSON POST to the base address plus its path.
//
// The base address is a setting; empty (the default) means no telemetry at all, and only https://
// addresses are taken. Payloads are never logged (the path, the status and the duration are). Requests
// run on the HTTP client's worker; answers are handled on the main thread in the frame update, so a
// dead, slow or garbage-answering server never holds up a frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "platform/json/JsonFwd.h"
#include "platform/net/Http.h"
#include "platform/time/Timers.h"

namespace terminus {

struct TelemetrySettings {
    std::string BaseUrl; // scheme and host of the server; empty: no telemetry
    double HeartbeatSeconds = 20;
    double TimeoutSeconds = 10;
    double ConnectTimeoutSeconds = 5;
    size_t MaxQueue = 16;
    std::string CaFile; // extra trusted authorities (empty: the system's)
    bool AllowPlainHttpForTests = false; // tests only: lets http:// through
};

// Ad source details of an ad record.
struct ADInfo {
    std::optional<std::string> adsourceId;
    int adsourceIndex = 0;
    double adsourcePrice = 0;
    double publisherRevenue = 0;
};

class NetworkManager : public SingletonBase<NetworkManager> {
public:
    static constexpr std::string_view kStartUrl = "/report/count/start";
    static constexpr std::string_view kGameDataUrl = "/report/count/data";
    static constexpr std::string_view kAdDataUrl = "/report/count/adv";
    static constexpr std::string_view kTrackUrl = "/report/count/event/tracking";
    static constexpr std::string_view kOnlineKvUrl = "/report/online/kv";
    // Accepted ranges of the online settings (seconds).
    static constexpr int kMinInterCd = 30, kMaxInterCd = 3600;
    static constexpr int kMaxWaitVideoTime = 3600;

    static NetworkManager& GetInstance() { return instance(); }
    ~NetworkManager() override;

    // Applies the settings; a null transport means libcurl. Replaces the client (requests in flight
    // are dropped). An empty or non-https base address switches telemetry off.
    void Configure(TelemetrySettings settings, std::unique_ptr<net::IHttpTransport> transport = nullptr);
    bool Enabled() const { return _client != nullptr; }
    const TelemetrySettings& Settings() const { return _settings; }

    void PostStart();
    // Sends a game-data record now, then every HeartbeatSeconds of real time.
    void StartHeart();
    void GetOnlineKv();
    void PostGameData(bool isFirstSend, bool isSendSave);
    void iPostAdData(int loc, int type, int opt, int errorCode, int plf, const std::string& codeId, const ADInfo& adInfo);
    void PostAdData(int loc, int type, int opt, int errorCode, int plf, const std::string& codeId, const ADInfo& adInfo) {
        iPostAdData(loc, type, opt, errorCode, plf, codeId, adInfo);
    }
    void PostEvent(const std::string& eventId, const std::string& eventName, const std::string& eventValue);

    // Main thread, once per frame: handles the answers that arrived.
    void Update();
    // Adds Update to the frame loop's Input phase (once).
    void InstallFrameHook();
    size_t InFlight() const { return _client ? _client->InFlight() : 0; }
    bool IsHeartRunning() const { return _heart.Active(); }

    // Payloads.
    static json::Value BuildBase();
    static json::Value BuildAppInfo();
    static json::Value BuildGameData(bool isFirstSend, bool isSendSave);
    static json::Value BuildAdData(int loc, int type, int opt, int errorCode, int plf, const std::string& codeId, const ADInfo& adInfo);
    static json::Value BuildTrackData(const std::string& eventId, const std::string& eventName, const std::string& eventValue);
    static json::Value BuildOnlineKvData();

    // Answers (also reachable for tests).
    void HandleHeartAnswer(std::string_view body);
    void HandleOnlineKvAnswer(std::string_view body);

private:
    enum class Kind { Start, GameData, AdData, Track, OnlineKv };
    // Queues one POST; false when there is no telemetry or the request was refused.
    bool Send(Kind kind, std::string_view path, const json::Value& payload);
    void OnAnswer(Kind kind, const std::string& path, const net::HttpResponse& response);
    void HeartBeat();

    TelemetrySettings _settings;
    std::unique_ptr<net::HttpClient> _client;
    TimerOwner _owner;
    std::shared_ptr<int> _alive = std::make_shared<int>(0); // watched by the frame hook
    bool _hooked = false;
    TimerHandle _heart;
    int _dropped = 0; // requests refused while the queue was full, since the last warning
};

} // namespace terminus
