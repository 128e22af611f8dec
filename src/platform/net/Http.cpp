/*
 * Sends HTTP POST requests through libcurl and keeps the blocking part away from the caller.
 * HttpClient::Post puts a job into a bounded queue, the worker loop in Run takes it out and blocks
 * in the transport, and Update hands the finished answers to their callbacks. One mutex guards the
 * queue, the finished list, the running count and the stop flag, while a separate atomic flag
 * reaches into a running transfer to end it. CurlTransport makes a fresh curl handle per exchange
 * and reports failures as text in the response.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace terminus::net {

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case. The cast to unsigned char is
// needed because std::tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

struct Sink {
    std::string* body;
    size_t limit;
    bool overflow = false;
};

// libcurl treats a return value other than the byte count as a failed write. With a limit of 65536
// and 65000 bytes held, a piece of 536 still fits and one of 537 ends the transfer.
size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->body->size() + n > sink->limit) {
        sink->overflow = true;
        return 0; // aborts the transfer
    }
    sink->body->append(data, n);
    return n;
}

// A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which is how a cancel
// gets into a blocking transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The lower bound keeps tiny, zero or negative timeouts at 1 ms, since libcurl reads 0 as "no
// limit" or "use the default". For example, 0.0002 s gives 1 and 2.5 s gives 2500.
long Millis(double seconds) { return static_cast<long>(std::clamp(seconds, 0.001, 3600.0) * 1000); }

} // namespace

bool IsHttpsUrl(std::string_view url) { return StartsWithNoCase(url, "https://"); }
bool IsHttpUrl(std::string_view url) { return StartsWithNoCase(url, "http://"); }

CurlTransport::CurlTransport(CurlSettings settings) : _settings(std::move(settings)) {
    curl_global_init(CURL_GLOBAL_DEFAULT); // reference counted and thread-safe in this libcurl
}

CurlTransport::~CurlTransport() { curl_global_cleanup(); }

HttpResponse CurlTransport::Post(const HttpRequest& request, const std::atomic<bool>& cancel) {
    HttpResponse response;
    auto start = std::chrono::steady_clock::now();
    auto finish = [&] {
        response.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return response;
    };
    bool plain = IsHttpUrl(request.Url);
    // Checked here as well as in HttpClient::Post, because the transport has its own settings and
    // can be called directly.
    if (!IsHttpsUrl(request.Url) && !(plain && _settings.AllowPlainHttp)) {
        response.Error = "only https addresses are allowed";
        return finish();
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.Error = "could not start a transfer";
        return finish();
    }
    curl_slist* headers = nullptr;
    for (auto& [name, value] : request.Headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    Sink sink{&response.Body, _settings.MaxResponseBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    const char* protocols = _settings.AllowPlainHttp ? "https,http" : "https";

    curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    // A redirect is therefore handed back as its 3xx status, for which Ok() is false.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_settings.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, _settings.CaFile.c_str());
    // Keeps libcurl from using signals for timeouts, which would be unsafe with transfers on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl doesn't copy this buffer, so the request must stay alive until the transfer ends.
    // The explicit size below lets the body hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(request.TimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Millis(request.ConnectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        // Statuses such as 404 or 500 also arrive here, with an empty Error; CURLE_OK only says
        // that the exchange itself worked.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
    } else {
        response.Body.clear();
        // Tested before the general case, which would otherwise report the aborted write as a
        // plain write error.
        if (sink.overflow) response.Error = "answer too large";
        else if (code == CURLE_ABORTED_BY_CALLBACK) response.Error = "cancelled";
        else response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
    // The handle refers to this list during the transfer, so it can be freed only after
    // curl_easy_perform has returned.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return finish();
}

HttpClient::HttpClient(std::unique_ptr<IHttpTransport> transport, HttpClientSettings settings)
    : _transport(std::move(transport)), _settings(settings) {
    // Started in the constructor body, when the members that Run uses are already initialised.
    _worker = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    {
        // The flag is set under the mutex so that the worker can't miss it between testing its
        // wait condition and going to sleep.
        std::lock_guard lock(_mutex);
        _stopping = true;
        _queue.clear();
    }
    _cancel = true;
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

HttpClient::PostResult HttpClient::Post(HttpRequest request, Callback callback) {
    if (!IsHttpsUrl(request.Url) && !(_settings.AllowPlainHttp && IsHttpUrl(request.Url))) return PostResult::RefusedScheme;
    {
        std::lock_guard lock(_mutex);
        // Undelivered answers count too, so a caller that stops calling Update is refused in the
        // end. With a limit of 16, 10 queued, 1 running and 5 finished jobs leave no room.
        if (_queue.size() + _running + _done.size() >= _settings.MaxQueue) return PostResult::QueueFull;
        _queue.push_back(Job{std::move(request), std::move(callback), {}});
    }
    _wake.notify_one();
    return PostResult::Queued;
}

void HttpClient::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            job = std::move(_queue.front());
            _queue.pop_front();
            // Raised under the same lock as the pop, so InFlight doesn't see the job vanish
            // between queue and transfer.
            ++_running;
        }
        // Runs without the lock, so Post and Update don't wait for the network.
        job.response = _transport->Post(job.request, _cancel);
        std::lock_guard lock(_mutex);
        --_running;
        if (_stopping) return;
        _done.push_back(std::move(job));
    }
}

void HttpClient::Update() {
    std::deque<Job> done;
    {
        std::lock_guard lock(_mutex);
        // Taking the whole list out lets the callbacks run unlocked, so they may call Post or
        // InFlight without deadlock. Answers that finish meanwhile wait for the next Update.
        done.swap(_done);
    }
    for (Job& job : done)
        if (job.callback) job.callback(job.response);
}

size_t HttpClient::InFlight() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + _running + _done.size();
}

} // namespace terminus::net

namespace terminus::net {

size_t HttpClient::ReadyCount() const {
    std::lock_guard lock(_mutex);
    return _done.size();
}

} // namespace terminus::net
