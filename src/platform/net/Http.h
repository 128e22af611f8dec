#pragma once
// HTTP POST of JSON for the telemetry client. Requests run one at a time on one worker thread; the
// answers wait until the main thread calls Update, which runs their callbacks there. The queue is
// bounded (requests beyond it are refused), only https:// addresses are taken (plain http only with the
// test-only switch), and a slow or dead server costs the frame nothing: Post never waits.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace terminus::net {

struct HttpRequest {
    std::string Url;
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    double TimeoutSeconds = 10;
    double ConnectTimeoutSeconds = 5;
};

struct HttpResponse {
    long Status = 0; // 0 when no answer came
    std::string Body;
    std::string Error; // network or protocol error; empty when an answer came
    double Seconds = 0; // duration of the exchange
    bool Ok() const { return Error.empty() && Status == 200; }
};

// Performs one exchange, blocking; called on the worker thread. Must give up soon after `cancel` turns
// true (the client is going away).
class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    virtual HttpResponse Post(const HttpRequest& request, const std::atomic<bool>& cancel) = 0;
};

struct CurlSettings {
    std::string CaFile; // certificate authorities to trust; empty: the system's
    bool AllowPlainHttp = false; // tests only
    size_t MaxResponseBytes = 64 * 1024;
};

// libcurl: HTTPS only with certificate and host verification, no redirects, timeouts from the request.
class CurlTransport : public IHttpTransport {
public:
    explicit CurlTransport(CurlSettings settings = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    HttpResponse Post(const HttpRequest& request, const std::atomic<bool>& cancel) override;

private:
    CurlSettings _settings;
};

// True when the address starts with "https://" (any letter case).
bool IsHttpsUrl(std::string_view url);
bool IsHttpUrl(std::string_view url);

struct HttpClientSettings {
    size_t MaxQueue = 16; // requests queued, running or waiting for delivery
    bool AllowPlainHttp = false; // tests only
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    enum class PostResult { Queued, RefusedScheme, QueueFull };

    explicit HttpClient(std::unique_ptr<IHttpTransport> transport, HttpClientSettings settings = {});
    // Abandons what is queued, cancels the running exchange and joins the worker. Undelivered
    // callbacks never run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request; the callback runs in a later Update. Refused requests never call back.
    PostResult Post(HttpRequest request, Callback callback);
    // Main thread: runs the callbacks of every finished exchange, in the order they finished.
    void Update();
    // Requests queued, running or waiting for delivery.
    size_t InFlight() const;
    // Finished exchanges waiting for Update.
    size_t ReadyCount() const;

private:
    struct Job {
        HttpRequest request;
        Callback callback;
        HttpResponse response;
    };
    void Run();

    std::unique_ptr<IHttpTransport> _transport;
    HttpClientSettings _settings;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _queue;
    std::deque<Job> _done;
    size_t _running = 0;
    bool _stopping = false;
    std::atomic<bool> _cancel{false};
    std::thread _worker;
};

} // namespace terminus::net
