/*
 * Checks an HTTP client at two levels. The queueing client runs against a fake transport that
 * holds exchanges until a test opens it, so queue limits, thread use and shutdown show up without
 * a network. The curl transport then posts to servers on loopback, over TLS with a certificate
 * made on the spot or in plain HTTP behind a setting. Certificate files must exist before a TLS
 * server is built, and a server must be listening before a request goes out.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Http.h"

using namespace terminus::net;

namespace {

HttpRequest Req(std::string url, std::string body) {
    HttpRequest r;
    r.Url = std::move(url);
    r.Body = std::move(body);
    return r;
}

CurlSettings Trust(std::string caFile) {
    CurlSettings s;
    s.CaFile = std::move(caFile);
    return s;
}

// Blocks every exchange until released; counts what it saw.
struct GateTransport : IHttpTransport {
    // The test thread and the exchange's thread both touch these two while an exchange runs, hence
    // the atomics. The thread id below is read only after ReadyCount shows that both answers are
    // in.
    std::atomic<bool> open{false};
    std::atomic<int> seen{0};
    std::thread::id thread;
    // Polls both flags each millisecond, so a cancel ends the wait even if the gate never opens.
    // Without that, destroying a client with a held exchange would not return.
    HttpResponse Post(const HttpRequest& r, const std::atomic<bool>& cancel) override {
        thread = std::this_thread::get_id();
        ++seen;
        while (!open && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Cancel is tested before the echo, so an exchange that is both opened and cancelled
        // reports status 0 and an error.
        if (cancel) return {0, "", "cancelled", 0};
        return {200, "echo:" + r.Body, "", 0};
    }
};

TEST(HttpClientTest, OnlyHttpsAddressesAreTaken) {
    HttpClient client(std::make_unique<GateTransport>());
    for (const char* url : {"http://example.org/x", "ftp://example.org", "example.org", "", "httpsx://a"})
        EXPECT_EQ(client.Post(Req(url, "{}"), {}), HttpClient::PostResult::RefusedScheme) << url;
    // URL schemes ignore case. The gate stays shut, so this request ends only through the cancel
    // when the client is destroyed.
    EXPECT_EQ(client.Post(Req("HTTPS://example.org/x", "{}"), {}), HttpClient::PostResult::Queued);
    EXPECT_TRUE(IsHttpsUrl("https://a"));
}

TEST(HttpClientTest, AnswersArriveOnlyInUpdateOnTheCallingThread) {
    auto t = std::make_unique<GateTransport>();
    // The raw pointer is taken before ownership moves into the client and is valid only while the
    // client lives.
    GateTransport* gate = t.get();
    HttpClient client(std::move(t));
    std::vector<std::string> bodies;
    std::thread::id answeredOn;
    for (std::string b : {"a", "b"})
        client.Post(Req("https://x/y", b), [&](const HttpResponse& r) {
            bodies.push_back(r.Body);
            answeredOn = std::this_thread::get_id();
        });
    gate->open = true;
    // Gives up after 5000 sleeps of 1 ms, so a lost answer fails the assertion below instead of
    // hanging the run.
    for (int i = 0; i < 5000 && client.ReadyCount() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(client.ReadyCount(), 2u);
    EXPECT_TRUE(bodies.empty()); // nothing is delivered without Update
    client.Update();
    EXPECT_EQ(bodies, (std::vector<std::string>{"echo:a", "echo:b"}));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_NE(gate->thread, std::this_thread::get_id());
}

TEST(HttpClientTest, QueueIsBoundedWhileTheServerHangs) {
    auto t = std::make_unique<GateTransport>();
    GateTransport* gate = t.get();
    HttpClientSettings s;
    s.MaxQueue = 3;
    auto client = std::make_unique<HttpClient>(std::move(t), s);
    int answered = 0;
    // The first request may already be with the transport when the fourth is posted. The fourth is
    // refused either way, so a running exchange counts towards the limit of 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client->Post(Req("https://x", "{}"), [&](const HttpResponse&) { ++answered; }), HttpClient::PostResult::Queued);
    EXPECT_EQ(client->Post(Req("https://x", "{}"), {}), HttpClient::PostResult::QueueFull);
    EXPECT_EQ(client->InFlight(), 3u);
    client->Update(); // a frame with a hanging server goes on
    EXPECT_EQ(answered, 0);
    for (int i = 0; i < 5000 && gate->seen < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(gate->seen, 1); // one exchange at a time
    // The gate pointer dangles from here on. The callbacks of cancelled and waiting requests are
    // dropped, so the count stays at 0.
    client.reset(); // cancels the hanging exchange and joins
    EXPECT_EQ(answered, 0);
}

// A self-signed certificate for "localhost", written as PEM files.
struct SelfSigned {
    std::string certFile, keyFile;
    // Leaves a matching certificate and key in dir and keeps just their paths; the files are not
    // deleted afterwards.
    explicit SelfSigned(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        certFile = (dir / "cert.pem").string();
        keyFile = (dir / "key.pem").string();
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The version field counts from zero: 2 means X.509 v3, which extensions require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Validity starts a minute in the past, so a small clock difference can't make the
        // certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
        // The alternative name is what the host check compares; the CA flag lets this same
        // certificate act as the trusted issuer.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            // X509_add_ext stores a copy, so the extension is still ours to free.
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers all fields and extensions, so signing comes last.
        X509_sign(x, key, EVP_sha256());
        BIO* c = BIO_new_file(certFile.c_str(), "w");
        PEM_write_bio_X509(c, x);
        BIO_free(c);
        BIO* k = BIO_new_file(keyFile.c_str(), "w");
        // With no cipher given the key is written unencrypted, and the server can load it without
        // a password.
        PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        BIO_free(k);
        X509_free(x);
        EVP_PKEY_free(key);
    }
};

// A local server on loopback that records the bodies it got.
template <class Server> struct LocalServer {
    Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> bodies, contentTypes;
    // Passes its arguments to the server: certificate and key paths for TLS, none for plain HTTP.
    // The thread starts in the body, once all members exist, and the constructor returns only when
    // the server is running.
    template <class... A> explicit LocalServer(A&&... args) : server(std::forward<A>(args)...) {
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads, so the recorded vectors need the lock.
            std::lock_guard lock(mutex);
            bodies.push_back(req.body);
            contentTypes.push_back(req.get_header_value("Content-Type"));
            res.set_content(R"({"ok":1})", "application/json");
        });
        server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            res.set_content("late", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes the listen call return, which lets the join finish. Destroying a thread that
    // is still joinable would terminate the program.
    ~LocalServer() {
        server.stop();
        thread.join();
    }
};

// Uses a fresh transport for each call and replaces whatever headers the request had.
HttpResponse PostOnce(CurlSettings settings, HttpRequest request) {
    CurlTransport transport(std::move(settings));
    std::atomic<bool> cancel{false};
    request.Headers = {{"Content-Type", "application/json"}};
    return transport.Post(request, cancel);
}

class CurlTransportTest : public ::testing::Test {
protected:
    // Named after the running test, so tests don't overwrite each other's certificates. Call it
    // only inside a test, as there is no current test info elsewhere.
    std::filesystem::path Dir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::path(TERMINUS_TEST_BINARY_DIR) / "net_tests" / info->name();
    }
};

TEST_F(CurlTransportTest, HttpsWithTheTrustedCertificateWorks) {
    SelfSigned cert(Dir());
    LocalServer<httplib::SSLServer> local(cert.certFile.c_str(), cert.keyFile.c_str());
    ASSERT_GT(local.port, 0);
    std::string url = "https://localhost:" + std::to_string(local.port);
    HttpResponse r = PostOnce(Trust(cert.certFile), Req(url + "/echo", R"({"a":1})"));
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, R"({"ok":1})");
    ASSERT_EQ(local.bodies.size(), 1u);
    EXPECT_EQ(local.bodies[0], R"({"a":1})");
    EXPECT_EQ(local.contentTypes[0], "application/json");
}

TEST_F(CurlTransportTest, UntrustedCertificateAndWrongHostAreRefused) {
    SelfSigned cert(Dir());
    LocalServer<httplib::SSLServer> local(cert.certFile.c_str(), cert.keyFile.c_str());
    std::string port = std::to_string(local.port);
    // Without a CaFile nothing vouches for the self-signed certificate.
    HttpResponse untrusted = PostOnce({}, Req("https://localhost:" + port + "/echo", "{}"));
    EXPECT_NE(untrusted.Error, "");
    EXPECT_EQ(untrusted.Status, 0);
    // The certificate names localhost, not the address.
    HttpResponse wrongHost = PostOnce(Trust(cert.certFile), Req("https://127.0.0.1:" + port + "/echo", "{}"));
    EXPECT_NE(wrongHost.Error, "");
    // Both refusals happen during the TLS handshake, before a body is sent.
    EXPECT_TRUE(local.bodies.empty());
}

TEST_F(CurlTransportTest, PlainHttpOnlyWithTheTestSwitch) {
    LocalServer<httplib::Server> local;
    std::string url = "http://127.0.0.1:" + std::to_string(local.port) + "/echo";
    HttpResponse refused = PostOnce({}, Req(url, "{}"));
    EXPECT_EQ(refused.Error, "only https addresses are allowed");
    EXPECT_TRUE(local.bodies.empty());
    CurlSettings test;
    test.AllowPlainHttp = true;
    HttpResponse ok = PostOnce(test, Req(url, R"({"b":2})"));
    EXPECT_EQ(ok.Status, 200);
    EXPECT_EQ(local.bodies, std::vector<std::string>{R"({"b":2})"});
}

TEST_F(CurlTransportTest, DeadSlowAndOversizedServersEndInErrors) {
    CurlSettings test;
    test.AllowPlainHttp = true;
    // Nothing listens on this port once the server is gone.
    int deadPort = 0;
    {
        // Leaving the block stops the server, while its port number is kept for the next request.
        LocalServer<httplib::Server> gone;
        deadPort = gone.port;
    }
    HttpResponse dead = PostOnce(test, Req("http://127.0.0.1:" + std::to_string(deadPort) + "/echo", "{}"));
    EXPECT_NE(dead.Error, "");
    LocalServer<httplib::Server> local;
    HttpRequest slow = Req("http://127.0.0.1:" + std::to_string(local.port) + "/slow", "{}");
    // The handler sleeps 600 ms, twice the time allowed here.
    slow.TimeoutSeconds = 0.3;
    HttpResponse late = PostOnce(test, slow);
    EXPECT_NE(late.Error, "");
    EXPECT_EQ(late.Status, 0);
    // The echo answer {"ok":1} is 8 bytes long, over the limit of 4.
    test.MaxResponseBytes = 4;
    HttpResponse big = PostOnce(test, Req("http://127.0.0.1:" + std::to_string(local.port) + "/echo", "{}"));
    EXPECT_EQ(big.Error, "answer too large");
}

} // namespace
