/*
 * Builds JSON telemetry records and posts them to the configured server through an HTTP client
 * with a limited queue. Configure decides whether a client exists; without one the posting methods
 * return at once. Otherwise they fill a record, mostly from NativeBridgeManager, and give it to
 * Send, whose answers come back to OnAnswer. Update drives the client from the frame hook.
 * Heartbeat answers can make the host show its tips, and online-settings answers can change values
 * in Constant::Config.
 */
#include "services/NetworkManager.h"

#include <fmt/format.h>

#include "config/Constant.h"
#include "core/FrameLoop.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "services/NativeBridgeManager.h"

namespace terminus {

namespace {

const char* OsName() {
#if defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "unknown";
#endif
}

// Only used for the success line in OnAnswer. The online-settings path has no test of its own and
// takes the last text.
std::string SuccessPrefix(std::string_view path) {
    if (path == NetworkManager::kStartUrl) return "--- PostStart发送成功 : ";
    if (path == NetworkManager::kGameDataUrl) return "--- PostGameData发送成功 : ";
    if (path == NetworkManager::kAdDataUrl) return "--- PostAdData发送成功 : ";
    if (path == NetworkManager::kTrackUrl) return "TrackData发送成功 : ";
    return "在线参数获取成功:";
}

// Reads an integer member; false when it is absent or not an integer.
bool ReadInt(const json::Value& o, const char* key, int64_t& out) {
    // On false, out keeps its old value, so callers that start it at 0 still hold 0. A fraction
    // such as 1.5 or a number written as text is refused, not converted.
    if (!o.is_object()) return false;
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

} // namespace

void NetworkManager::InstallFrameHook() {
    if (_hooked) return;
    _hooked = true;
    std::weak_ptr<int> alive = _alive;
    // The hook captures a plain this, so it checks the weak copy of _alive first and skips Update
    // once that has expired.
    FrameHooks::Get().Add(FramePhase::Input, this, [this, alive](float, float) {
        if (!alive.expired()) Update();
    });
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::Configure(TelemetrySettings settings, std::unique_ptr<net::IHttpTransport> transport) {
    _settings = std::move(settings);
    // The old client goes before the new address is checked, so a refused or empty address leaves
    // telemetry off instead of still posting through the previous client.
    _client.reset();
    if (_settings.BaseUrl.empty()) {
        log::Info("Telemetry is off (no server address)");
        return;
    }
    // Plain http needs both the test flag and an http address; the flag alone does not admit other
    // schemes.
    bool plainAllowed = _settings.AllowPlainHttpForTests && net::IsHttpUrl(_settings.BaseUrl);
    if (!net::IsHttpsUrl(_settings.BaseUrl) && !plainAllowed) {
        log::Error("Telemetry is off: the server address must start with https://");
        return;
    }
    // CaFile matters only for the curl transport made here; a transport passed in is used as it
    // comes.
    if (!transport) {
        net::CurlSettings curl;
        curl.CaFile = _settings.CaFile;
        curl.AllowPlainHttp = _settings.AllowPlainHttpForTests;
        transport = std::make_unique<net::CurlTransport>(curl);
    }
    net::HttpClientSettings client;
    client.MaxQueue = _settings.MaxQueue;
    client.AllowPlainHttp = _settings.AllowPlainHttpForTests;
    _client = std::make_unique<net::HttpClient>(std::move(transport), client);
}

// The fields shared by app info and ad records. A host failure puts empty text, or 0 for the
// category, into its field, so the keys are present either way.
json::Value NetworkManager::BuildBase() {
    json::Value o = json::Value::object();
    o["pkg"] = NativeBridgeManager::GetPackageName();
    o["chn"] = NativeBridgeManager::GetChannel();
    o["ver"] = NativeBridgeManager::GetVersion();
    o["dev"] = "desktop";
    o["os"] = OsName();
    o["uid"] = NativeBridgeManager::GetUserId();
    o["ua"] = NativeBridgeManager::GetUa();
    o["sig"] = NativeBridgeManager::GetSign();
    o["gaid"] = NativeBridgeManager::GetGaid();
    o["userCategory"] = NativeBridgeManager::GetCategory();
    return o;
}

// PostStart sends this object as the whole body, while game data and track records nest it under
// "appInfo". Building it makes 11 synchronous host calls, 7 in BuildBase and 4 here, and nothing
// is cached between records.
json::Value NetworkManager::BuildAppInfo() {
    json::Value o = BuildBase();
    o["deviceId"] = NativeBridgeManager::GetDeviceID();
    o["imei"] = NativeBridgeManager::GetImei();
    o["androidId"] = NativeBridgeManager::GetAndroidID();
    o["oaid"] = NativeBridgeManager::GetOaid();
    return o;
}

json::Value NetworkManager::BuildGameData(bool isFirstSend, bool isSendSave) {
    json::Value o = json::Value::object();
    o["appInfo"] = BuildAppInfo();
    json::Value user = json::Value::object();
    for (const char* key : {"activeDate", "shareNum", "shareCount", "pass", "level", "guide"}) user[key] = 0;
    o["userInfo"] = std::move(user);
    o["dataInfo"] = nullptr;
    o["isFirstSend"] = isFirstSend;
    o["isSendSave"] = isSendSave;
    return o;
}

json::Value NetworkManager::BuildAdData(int loc, int type, int opt, int errorCode, int plf, const std::string& codeId,
                                        const ADInfo& adInfo) {
    json::Value o = BuildBase();
    o["plf"] = plf;
    o["loc"] = loc;
    o["type"] = type;
    o["opt"] = opt;
    o["codeId"] = codeId;
    o["errorCode"] = errorCode;
    json::Value info = json::Value::object();
    // An id that is not set goes out as JSON null, with its key kept, so it differs from an empty
    // id.
    info["adsourceId"] = adInfo.adsourceId ? json::Value(*adInfo.adsourceId) : json::Value(nullptr);
    info["adsourceIndex"] = adInfo.adsourceIndex;
    info["adsourcePrice"] = adInfo.adsourcePrice;
    info["publisherRevenue"] = adInfo.publisherRevenue;
    o["adInfo"] = std::move(info);
    return o;
}

json::Value NetworkManager::BuildTrackData(const std::string& eventId, const std::string& eventName, const std::string& eventValue) {
    json::Value data = json::Value::object();
    data["eventId"] = eventId;
    data["eventName"] = eventName;
    data["eventValue"] = eventValue;
    data["totalTime"] = int64_t{0};
    json::Value o = json::Value::object();
    o["data"] = std::move(data);
    o["appInfo"] = BuildAppInfo();
    return o;
}

// Uses a shorter appInfo than the other records: package, channel, version and user id, without
// the device identifiers.
json::Value NetworkManager::BuildOnlineKvData() {
    json::Value app = json::Value::object();
    app["pkg"] = NativeBridgeManager::GetPackageName();
    app["chn"] = NativeBridgeManager::GetChannel();
    app["ver"] = NativeBridgeManager::GetVersion();
    app["uid"] = NativeBridgeManager::GetUserId();
    json::Value o = json::Value::object();
    o["appInfo"] = std::move(app);
    return o;
}

// True means that the client accepted the request, not that the server received it; the outcome
// comes later in OnAnswer.
bool NetworkManager::Send(Kind kind, std::string_view path, const json::Value& payload) {
    if (!_client) return false;
    net::HttpRequest request;
    request.Url = _settings.BaseUrl + std::string(path);
    request.Body = json::Dump(payload);
    request.Headers = {{"Content-Type", "application/json"}};
    request.TimeoutSeconds = _settings.TimeoutSeconds;
    request.ConnectTimeoutSeconds = _settings.ConnectTimeoutSeconds;
    // The answer arrives after this call has returned, so the lambda keeps its own copy of the
    // path instead of the view.
    std::string p(path);
    auto result = _client->Post(std::move(request), [this, kind, p](const net::HttpResponse& r) { OnAnswer(kind, p, r); });
    if (result == net::HttpClient::PostResult::QueueFull) {
        // Only the first drop of a run is logged, so a full queue does not flood the log; later
        // ones are just counted.
        if (_dropped++ == 0) log::Warning(fmt::format("Telemetry queue is full; dropping {}", p));
        return false;
    }
    if (result == net::HttpClient::PostResult::RefusedScheme) {
        log::Error(fmt::format("Telemetry refused {}: not an https address", p));
        return false;
    }
    // Five drops in a row log one warning at the first and a total of 5 here, at the next accepted
    // request. A single drop was already logged, hence the test for more than 1.
    if (_dropped > 1) log::Warning(fmt::format("Telemetry dropped {} requests while the queue was full", _dropped));
    _dropped = 0;
    return true;
}

void NetworkManager::OnAnswer(Kind kind, const std::string& path, const net::HttpResponse& r) {
    long ms = static_cast<long>(r.Seconds * 1000);
    // A transport error is handled before the status is looked at, and both failure paths return
    // before any body is read.
    if (!r.Error.empty()) {
        std::string line = kind == Kind::OnlineKv ? fmt::format("在线参数获取失败:{} ({} ms)", r.Error, ms)
                                                  : fmt::format("Telemetry {} failed: {} ({} ms)", path, r.Error, ms);
        // Failed track events are logged as information only; failures of the other kinds are
        // errors.
        if (kind == Kind::Track) log::Info(line);
        else log::Error(line);
        return;
    }
    // Only 200 counts as success; another 2xx status such as 204 is treated as a failure.
    if (r.Status != 200) {
        std::string line = fmt::format("Telemetry {} answered status {} ({} ms)", path, r.Status, ms);
        if (kind == Kind::Track) log::Info(line);
        else log::Error(line);
        return;
    }
    if (kind == Kind::GameData) HandleHeartAnswer(r.Body);
    else if (kind == Kind::OnlineKv) HandleOnlineKvAnswer(r.Body);
    // Reports the HTTP exchange, not the content: the line is written even when a handler above
    // rejected the body.
    log::Info(fmt::format("{}{} {} ({} ms)", SuccessPrefix(path), path, r.Status, ms));
}

void NetworkManager::HandleHeartAnswer(std::string_view body) {
    auto parsed = json::Parse(body);
    int64_t isLimit = 0;
    // The order of the tests matters, since each one makes the next access valid. The accepted
    // form is {"data":{"isLimit":1}}; ReadInt also rejects a "data" that is not an object.
    if (!parsed || !parsed->is_object() || !parsed->contains("data") || !ReadInt((*parsed)["data"], "isLimit", isLimit)) {
        log::Warning(fmt::format("Telemetry answer of {} is malformed; ignored", kGameDataUrl));
        return;
    }
    log::Info(fmt::format("----isLimit{}", isLimit));
    if (isLimit == 1) NativeBridgeManager::ShowAddTips();
}

void NetworkManager::HandleOnlineKvAnswer(std::string_view body) {
    auto parsed = json::Parse(body);
    int64_t busCode = 0;
    // ReadInt succeeds only on an object, so the find on parsed further down needs no type check
    // of its own.
    if (!parsed || !ReadInt(*parsed, "busCode", busCode)) {
        log::Warning(fmt::format("Telemetry answer of {} is malformed; ignored", kOnlineKvUrl));
        return;
    }
    if (busCode != 0) {
        log::Info(fmt::format("Online settings not applied: busCode {}", busCode));
        return;
    }
    auto kv = parsed->find("keyValue");
    if (kv == parsed->end() || !kv->is_object()) {
        log::Warning(fmt::format("Telemetry answer of {} is malformed; ignored", kOnlineKvUrl));
        return;
    }
    // Both values are checked before either is applied: a malformed answer changes nothing.
    int64_t interCd = 0, waitVideo = 0;
    // Presence is noted separately from the value: an absent key is fine and stays 0, while a
    // present key of the wrong type rejects the whole answer.
    bool hasInter = kv->contains("inter_CD"), hasWait = kv->contains("Wait_Video_Time");
    if ((hasInter && !ReadInt(*kv, "inter_CD", interCd)) || (hasWait && !ReadInt(*kv, "Wait_Video_Time", waitVideo))) {
        log::Warning(fmt::format("Telemetry answer of {} is malformed; ignored", kOnlineKvUrl));
        return;
    }
    // Zero or less leaves the current setting alone without a warning. Range checks are made per
    // value, so an inter_CD out of range does not stop a good Wait_Video_Time. The cast to int
    // comes after the range check.
    if (interCd > 0) {
        if (interCd >= kMinInterCd && interCd <= kMaxInterCd) Constant::Config::SetOnlineInterCd(static_cast<int>(interCd));
        else log::Warning(fmt::format("Online inter_CD {} rejected (allowed {} to {})", interCd, kMinInterCd, kMaxInterCd));
    }
    if (waitVideo > 0) {
        if (waitVideo <= kMaxWaitVideoTime) Constant::Config::SetOnlineOfflineWaitVideoTime(static_cast<int>(waitVideo));
        else log::Warning(fmt::format("Online Wait_Video_Time {} rejected (allowed 0 to {})", waitVideo, kMaxWaitVideoTime));
    }
}

void NetworkManager::PostStart() {
    // Send tests the client too; returning here saves the host calls that building the record
    // would make.
    if (!_client) return;
    Send(Kind::Start, kStartUrl, BuildAppInfo());
}

void NetworkManager::StartHeart() {
    // Cancelled before the client test, so calling again never leaves two timers, and calling with
    // telemetry off stops an earlier heartbeat.
    _heart.Cancel();
    if (!_client) return;
    HeartBeat();
    // An interval below 1 is replaced, not raised to 1: 0.5 gives 20 seconds.
    double interval = _settings.HeartbeatSeconds >= 1 ? _settings.HeartbeatSeconds : 20; // never a busy loop
    _heart = MyGameEntry::Timer().Every(
        _owner, interval, [this] { HeartBeat(); }, true);
}

void NetworkManager::HeartBeat() {
    // The timer may still fire after Configure has removed the client.
    if (!_client) return;
    Global& global = Global::Get();
    // The flag is cleared only once the client has accepted the record; when the queue is full,
    // the next beat is still marked as the first.
    if (Send(Kind::GameData, kGameDataUrl, BuildGameData(global.IsFirstSend, false))) global.IsFirstSend = false;
}

void NetworkManager::GetOnlineKv() {
    if (!_client) return;
    Send(Kind::OnlineKv, kOnlineKvUrl, BuildOnlineKvData());
}

// Takes the first-send flag from the caller and neither reads nor clears Global's IsFirstSend,
// unlike HeartBeat.
void NetworkManager::PostGameData(bool isFirstSend, bool isSendSave) {
    if (!_client) return;
    Send(Kind::GameData, kGameDataUrl, BuildGameData(isFirstSend, isSendSave));
}

// loc, type, opt and plf take the numbers of the labels in AdTypes.h: a DoubleIncome reward ad
// that completes is loc 1, type 1, opt 1. They go into the record unchecked.
void NetworkManager::iPostAdData(int loc, int type, int opt, int errorCode, int plf, const std::string& codeId, const ADInfo& adInfo) {
    if (!_client) return;
    Send(Kind::AdData, kAdDataUrl, BuildAdData(loc, type, opt, errorCode, plf, codeId, adInfo));
}

void NetworkManager::PostEvent(const std::string& eventId, const std::string& eventName, const std::string& eventValue) {
    if (!_client) return;
    Send(Kind::Track, kTrackUrl, BuildTrackData(eventId, eventName, eventValue));
}

void NetworkManager::Update() {
    // With no client there is nothing to drive, so the frame hook may be installed before
    // Configure.
    if (_client) _client->Update();
}

} // namespace terminus
