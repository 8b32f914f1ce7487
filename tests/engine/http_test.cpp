// HttpClient against real servers on loopback: cpp-httplib for well-behaved replies, a raw
// socket for the servers that misbehave (silent, cut off, lying about the length).
#include <engine/http.h>
#include <engine/image.h>
#include <engine/services.h>

#include "support/harness.h"
#include "support/pictures.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::RefPtr;
using testing_support::Harness;
using namespace std::chrono_literals;

std::string loopbackUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A PNG of 48 x 40 pixels: red, with the top-left pixel half see-through.
std::string smallPng() {
    // Four bytes a pixel in the order red, green, blue, alpha: 7680 bytes, all zero to begin with.
    std::vector<uint8_t> px(48u * 40u * 4u);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 3] = 255;
    // Byte 3 is the alpha of the first pixel. The picture test looks for this 128 and for the 255
    // in byte 4, the next pixel's red, to see that decoding keeps both.
    px[3] = 128;
    RefPtr<engine::Image> image(engine::Image::createFromPixels(48, 40, px.data()));
    std::vector<uint8_t> png = image->encodePNG();
    return {png.begin(), png.end()};
}

// The well-behaved server.
class WebServer {
public:
    // All routes are registered before the listening thread starts. The handlers run on the
    // server's own threads, so what they share with the test is atomic or guarded by mutex_.
    WebServer() {
        srv_.Get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello body", "text/plain");
        });
        srv_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("error page", "text/plain");
        });
        // n bytes of 'x', chunked (no length declared), 512 at a time.
        srv_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // With no length declared, the client can only find out that a body is too large by
            // counting what arrives. The offset is the number of bytes sent so far: for n = 1000
            // the chunks are 512 and 488 bytes, and the next call ends the body.
            size_t n = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("application/octet-stream", [n](size_t offset, httplib::DataSink& sink) {
                if (offset >= n) {
                    sink.done();
                    return true;
                }
                std::string chunk(std::min<size_t>(512, n - offset), 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // "ab" every `ms` milliseconds, `count` times.
        srv_.Get(R"(/drip/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // /drip/6/40 gives 12 bytes in about 240 ms, /drip/20/100 gives 40 bytes in about 2
            // seconds.
            int count = std::stoi(req.matches[1]), ms = std::stoi(req.matches[2]);
            res.set_chunked_content_provider("text/plain", [count, ms](size_t offset, httplib::DataSink& sink) {
                // The offset counts bytes and each drop has two, hence twice the count.
                if (offset >= size_t(count) * 2) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return sink.write("ab", 2);
            });
        });
        srv_.Get("/redirect/body", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/body"); });
        srv_.Get("/redirect/file", [](const httplib::Request&, httplib::Response& res) {
            // Leads from http to a local file, which the client must refuse to follow.
            res.set_redirect("file:///etc/passwd");
        });
        // Records the order of arrival and how many were being served at once.
        srv_.Get(R"(/seq/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The count includes this request, so requests served strictly one after another each
            // see 1 here.
            int now = ++inFlight_;
            int seen = maxInFlight_.load();
            // Raises the maximum without a lock: a failed exchange loads the current value into
            // seen, and the loop ends once that is no smaller than now or the exchange succeeds.
            while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {}
            {
                std::lock_guard<std::mutex> lock(mutex_);
                arrivals_.push_back(std::stoi(req.matches[1]));
            }
            // Holds the request long enough for a second one, if the client sent it in parallel,
            // to be counted alongside.
            std::this_thread::sleep_for(30ms);
            res.set_content(req.matches[1], "text/plain");
            --inFlight_;
        });
        // Made here, on the engine thread: an image is an engine object.
        srv_.Get(R"(/picture/(\w+))", [small = smallPng()](const httplib::Request& req, httplib::Response& res) {
            const std::string kind = req.matches[1];
            // The damaged picture is 64 x 2048, within the 2048 a side that its test allows, so
            // the size check lets it through and only decoding can turn it down. The huge one is
            // whole and fails on size alone.
            res.set_content(kind == "small"     ? small
                            : kind == "huge"    ? testing_support::blankPng(8192, 8192)
                            : kind == "damaged" ? testing_support::truncatedPng(testing_support::blankPng(64, 2048))
                                                : std::string("<html>no picture</html>"),
                            "image/png");
        });
        // Binding on the calling thread settles the port before url() can be asked for it, and
        // letting the system choose avoids clashes with other servers. The wait for is_running()
        // keeps the constructor from returning before the server answers.
        port_ = srv_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { srv_.listen_after_bind(); });
        while (!srv_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~WebServer() {
        // stop() makes listen_after_bind() return; without it the join would wait forever. The
        // join has to come before the members that the handlers use are destroyed.
        srv_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return loopbackUrl(port_, path); }
    // Returns a copy made under the lock, so the caller can compare it while handlers are still
    // able to append.
    std::vector<int> arrivals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }
    int maxInFlight() const { return maxInFlight_; }

private:
    httplib::Server srv_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> arrivals_;
    std::atomic<int> inFlight_{0}, maxInFlight_{0};
};

// Accepts connections; to each it sends `reply` once the request has been read, then closes the
// connection or holds it open until the server goes.
class RawServer {
public:
    // An empty reply with closeAfter false makes a server that accepts, reads the request and then
    // stays silent. A reply shorter than its declared length makes one that cuts off or stalls,
    // depending on closeAfter.
    RawServer(std::string reply, bool closeAfter) : reply_(std::move(reply)), close_(closeAfter) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system choose one; getsockname() below reads back which
        // it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("raw server: no socket");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        // The order matters: the descriptor is closed only after the thread has ended, so accept()
        // never works on a number that has been given to something else. After the join held_
        // belongs to this thread alone and needs no lock.
        shutdown(fd_, SHUT_RDWR);  // wakes accept()
        thread_.join();
        close(fd_);
        for (int c : held_) close(c);
    }
    std::string url(const std::string& path = "/") const { return loopbackUrl(port_, path); }
    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    void serve() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            // Taken once the destructor has shut the socket down; this is how the thread ends.
            if (c < 0) return;
            ++accepted_;
            std::string request;
            char buf[1024];
            // The request may come in several pieces, so the blank line that ends its headers is
            // searched for in all that has been collected. A client that hangs up first ends the
            // loop as well.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            // MSG_NOSIGNAL turns a send to a client that has already gone into an error; otherwise
            // SIGPIPE would end the test process.
            if (!reply_.empty()) send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (close_) close(c);
            else held_.push_back(c);
        }
    }
    std::string reply_;
    bool close_;
    int fd_ = -1, port_ = 0;
    // Written by the serving thread and polled by the tests, therefore atomic; held_ is touched by
    // the serving thread until it has been joined.
    std::atomic<int> accepted_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// A port nothing listens on.
int refusedPort() {
    // The socket is bound, so the system picks a free port, but it never listens. Once it is
    // closed, a connection to that port is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// What a completion saw; `proper` stays true while every call came on the test's (engine)
// thread from inside Harness::step().
struct Outcome {
    int calls = 0;
    bool proper = true;
    HttpResponse response;
};

// Set only by stepOnce(). A completion that arrives during a plain h.step() is therefore recorded
// as improper, so tests that check proper have to wait with stepOnce() or stepUntil().
bool gInStep = false;

// Keeps a reference to the Outcome, which must stay in place until the completion has run or been
// dropped. The thread that calls recordInto() is taken as the engine thread.
engine::HttpCompletion recordInto(Outcome& o) {
    auto engineThread = std::this_thread::get_id();
    return [&o, engineThread](const HttpResponse& r) {
        ++o.calls;
        // Once false it stays false, so one good call after a bad one cannot hide it.
        o.proper = o.proper && gInStep && std::this_thread::get_id() == engineThread;
        o.response = r;
    };
}

void stepOnce(Harness& h) {
    gInStep = true;
    h.step();
    gInStep = false;
}

// Steps frames until done() holds (or a generous deadline passes, which fails the caller's checks).
void stepUntil(Harness& h, const std::function<bool()>& done) {
    // Shorter than the default timeout of 30 seconds, so a test that waits behind a hanging
    // request fails here if that request was not aborted.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        stepOnce(h);
        // Gives the server and transfer threads time to work between frames, instead of spinning
        // through thousands of them.
        std::this_thread::sleep_for(1ms);
    }
}

// Promises 100 bytes. The raw servers send only 10 after it, so the body is always short of its
// declared length.
const std::string kHeaders100 = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Type: text/plain\r\n\r\n";

class HttpTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the web server is up before the
    // harness and goes after it, and the client is fetched only once the harness exists.
    WebServer web;
    Harness h{768, 1024, false};
    HttpClient& client = *HttpClient::getInstance();
};

TEST_F(HttpTest, OutcomeMatrix) {
    RawServer silent("", false);
    RawServer cutOff(kHeaders100 + "0123456789", true);
    RawServer stalls(kHeaders100 + "0123456789", false);
    // Declares 9 MiB, above the default cap of 8 MiB, but sends only 100 bytes. The refusal must
    // come from the header, which is why the expected body is empty.
    RawServer huge("HTTP/1.1 200 OK\r\nContent-Length: 9437184\r\n\r\n" + std::string(100, 'x'), false);
    EXPECT_EQ(client.getBodyLimit(), size_t(8) << 20);

    struct Case {
        const char* name;
        std::string url;
        double total;  // seconds; 0 = default
        size_t limit;  // 0 = default
        bool succeeded;
        long code;  // -1 = not checked
        // Without a value the body is not compared; an empty string demands an empty body.
        std::optional<std::string> body;
        std::string error;  // a part of the error text
    };
    // The cases pair up around each limit. 1024 bytes pass a limit of 1024 while 4096 fail it; a
    // drip of about 240 ms passes and one of 2 seconds fails at 0.3. A transfer that breaks off or
    // stalls still hands over the 10 bytes it received, together with the code 200 from its
    // headers.
    const std::vector<Case> cases = {
        {"body", web.url("/body"), 0, 0, true, 200, "hello body", ""},
        {"404", web.url("/status/404"), 0, 0, false, 404, std::nullopt, "HTTP response code 404"},
        {"500", web.url("/status/500"), 0, 0, false, 500, std::nullopt, "HTTP response code 500"},
        {"refused", loopbackUrl(refusedPort(), "/"), 0, 0, false, 0, std::nullopt, "connect"},
        {"silent server", silent.url(), 0.3, 0, false, 0, std::nullopt, "timed out"},
        {"slow drip in time", web.url("/drip/6/40"), 0, 0, true, 200, "abababababab", ""},
        {"drip past the total timeout", web.url("/drip/20/100"), 0.3, 0, false, 200, std::nullopt, "timed out"},
        {"closed mid-body", cutOff.url(), 0, 0, false, 200, "0123456789", "closed"},
        {"length above the body", stalls.url(), 0.3, 0, false, 200, "0123456789", "timed out"},
        {"body over the cap", web.url("/bytes/4096"), 0, 1024, false, 200, std::nullopt, "larger than 1024"},
        {"body at the cap", web.url("/bytes/1024"), 0, 1024, true, 200, std::string(1024, 'x'), ""},
        {"declared over the default cap", huge.url(), 2, 0, false, 200, "", "larger than 8388608"},
        {"redirect", web.url("/redirect/body"), 0, 0, true, 200, "hello body", ""},
        {"redirect to file:", web.url("/redirect/file"), 0, 0, false, -1, std::nullopt, "file"},
    };

    // Sized once and never grown, because the completions hold references to its elements.
    std::vector<Outcome> outcomes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // All requests are submitted before the first frame, so the results below come out right
        // only if each request keeps the timeout and limit that were set when it was made.
        client.setTimeouts(0, cases[i].total);
        client.setBodyLimit(cases[i].limit);
        client.get(cases[i].url, cases[i].name, recordInto(outcomes[i]));
    }
    // Requests are served in order, so when the last has completed the others have too.
    stepUntil(h, [&] { return outcomes.back().calls > 0; });
    // Ten more frames would bring out a completion that is delivered twice; the loop below demands
    // exactly one call each.
    h.step(10);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(o.calls, 1);
        EXPECT_TRUE(o.proper);
        EXPECT_EQ(o.response.tag, c.name);
        EXPECT_EQ(o.response.url, c.url);
        EXPECT_EQ(o.response.succeeded, c.succeeded) << o.response.errorBuffer;
        if (c.code >= 0) {
            EXPECT_EQ(o.response.responseCode, c.code);
        }
        if (c.body) {
            EXPECT_EQ(std::string(o.response.data.begin(), o.response.data.end()), *c.body);
        }
        if (c.succeeded) {
            EXPECT_EQ(o.response.errorBuffer, "");
        } else {
            // Only part of the text is compared, as the full wording may hold details such as
            // addresses or byte counts.
            EXPECT_NE(o.response.errorBuffer.find(c.error), std::string::npos) << o.response.errorBuffer;
        }
        // Holds for failures too: a body over the cap must not leave more than the cap in data.
        EXPECT_LE(o.response.data.size(), c.limit ? c.limit : HttpClient::kDefaultBodyLimit);
    }
}

// A picture request's body is decoded before its completion; its header alone refuses a picture
// beyond the size asked for, and a body that is no picture or does not decode fails as well:
// each a failed request with its reason and one log line. A plain GET leaves the body as it is.
TEST_F(HttpTest, PicturesAreDecodedBeforeTheirCompletionOrRefused) {
    struct Case {
        const char* path;
        int maxSide;
        const char* refusal;  // null: the picture arrives
    };
    // The limit itself is allowed: the 48 x 40 picture passes at 48 and fails at 47 on its width
    // alone. The 404 has no refusal, because the request fails on its status before any picture is
    // looked at.
    const Case cases[] = {
        {"/picture/small", 48, nullptr},
        {"/picture/small", 47, "refused: a picture of 48 x 40 pixels, more than 47 a side"},
        {"/picture/huge", 2048, "refused: a picture of 8192 x 8192 pixels, more than 2048 a side"},
        {"/picture/damaged", 2048, "refused: a damaged picture"},
        {"/picture/html", 2048, "refused: not a PNG or JPEG picture"},
        {"/status/404", 2048, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at most " + std::to_string(c.maxSide));
        Outcome o;
        testing::internal::CaptureStderr();
        client.getPicture(web.url(c.path), "pic", c.maxSide, recordInto(o));
        stepUntil(h, [&] { return o.calls > 0; });
        // Read before the ASSERT below, which may leave the test, so that the capture is not left
        // open.
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(o.calls, 1);
        EXPECT_TRUE(o.proper);
        const HttpResponse& r = o.response;
        if (c.refusal) {
            EXPECT_FALSE(r.succeeded);
            EXPECT_EQ(r.picture, nullptr);
            // Searching backwards from position 0 can only match at the very start, so this checks
            // a prefix; further detail may follow it.
            EXPECT_EQ(r.errorBuffer.rfind(c.refusal, 0), 0u) << r.errorBuffer;
            // The transfer itself went well; the picture is refused afterwards, so the server's
            // code is kept.
            EXPECT_EQ(r.responseCode, 200);
            // Comparing the whole log shows that there was one line and nothing else.
            EXPECT_EQ(log, "HTTP: picture " + web.url(c.path) + " " + r.errorBuffer + "\n");
        } else if (std::string(c.path) == "/status/404") {
            EXPECT_FALSE(r.succeeded);
            EXPECT_EQ(r.picture, nullptr);
            EXPECT_EQ(r.errorBuffer, "HTTP response code 404");
            EXPECT_EQ(log, "");
        } else {
            EXPECT_TRUE(r.succeeded) << r.errorBuffer;
            ASSERT_NE(r.picture, nullptr);
            EXPECT_EQ(r.picture->getWidth(), 48);
            EXPECT_EQ(r.picture->getHeight(), 40);
            EXPECT_EQ(r.picture->getData()[3], 128);
            EXPECT_EQ(r.picture->getData()[4], 255);
            EXPECT_EQ(log, "");
        }
    }
    // The same picture that was refused above arrives whole through get(), which neither decodes
    // it nor applies a limit to its sides.
    Outcome plain;
    client.get(web.url("/picture/huge"), "bytes", recordInto(plain));
    stepUntil(h, [&] { return plain.calls > 0; });
    EXPECT_TRUE(plain.response.succeeded);
    EXPECT_EQ(plain.response.picture, nullptr);
    // Compares the number of encoded bytes, so a body replaced by its decoded pixels would show.
    EXPECT_EQ(plain.response.data.size(), testing_support::blankPng(8192, 8192).size());
}

TEST_F(HttpTest, HttpsRefusesAnUntrustedCertificate) {
    // A certificate for 127.0.0.1 that nobody signed: only the peer check can turn it down.
    const std::string key = h.writablePath("key.pem"), cert = h.writablePath("cert.pem");
    // The name and the address in the certificate match the URL used below, so a name mismatch
    // cannot be the reason for the refusal; what is missing is a signer the client knows.
    const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key +
                            " -out " + cert + " >/dev/null 2>&1";
    // Skipped and not failed where the command is missing, since that says nothing about the
    // client.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/body", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello body", "text/plain"); });
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(1ms);

    // A control: with checking turned off the same server answers, so the failure further down
    // comes from the certificate and not from a server that does not work.
    httplib::SSLClient unchecked("127.0.0.1", port);
    unchecked.enable_server_certificate_verification(false);
    auto direct = unchecked.Get("/body");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->body, "hello body");

    Outcome o;
    client.get("https://127.0.0.1:" + std::to_string(port) + "/body", "tls", recordInto(o));
    stepUntil(h, [&] { return o.calls > 0; });
    EXPECT_FALSE(o.response.succeeded);
    EXPECT_NE(o.response.errorBuffer.find("certificate"), std::string::npos) << o.response.errorBuffer;
    // Stopping makes listen_after_bind() return, without which the join would not end.
    tls.stop();
    serving.join();
}

TEST_F(HttpTest, ServedOneAtATimeInOrder) {
    std::vector<int> completed;
    for (int i = 0; i < 4; ++i)
        client.get(web.url("/seq/" + std::to_string(i)), "seq", [&completed](const HttpResponse& r) {
            // The server sends back the number from the URL, so the body tells which request this
            // completion belongs to.
            completed.push_back(std::stoi(std::string(r.data.begin(), r.data.end())));
        });
    stepUntil(h, [&] { return completed.size() == 4; });
    EXPECT_EQ(web.arrivals(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3}));
    // Each request stays about 30 ms in its handler, so overlapping ones would have pushed this
    // above 1.
    EXPECT_EQ(web.maxInFlight(), 1);
}

TEST_F(HttpTest, CancelledRequestsAreDropped) {
    RawServer silent("", false);
    Outcome queued, inFlight, arrived, after;
    // In flight on a server that never answers (default 30 s timeout), cancelled a frame later.
    RefPtr<HttpRequest> hanging = client.get(silent.url(), "hanging", recordInto(inFlight));
    // Cancelled while still queued behind it.
    RefPtr<HttpRequest> waiting = client.get(web.url("/body"), "queued", recordInto(queued));
    // The request before it never gets an answer, so this one cannot have been started yet.
    waiting->cancel();
    // An accepted connection shows that the first request has left the queue and is really under
    // way.
    stepUntil(h, [&] { return silent.accepted() == 1; });
    hanging->cancel();
    EXPECT_TRUE(hanging->isCancelled());
    // The transfer in flight is aborted, so the next request is served at once.
    client.get(web.url("/body"), "after", recordInto(after));
    // The wait gives up after 20 seconds, before the hanging request would time out by itself, so
    // success here means that cancelling freed the queue.
    stepUntil(h, [&] { return after.calls > 0; });
    EXPECT_TRUE(after.response.succeeded);

    // Cancelled once the reply is in but before a frame has delivered it.
    RefPtr<HttpRequest> late = client.get(web.url("/body"), "arrived", recordInto(arrived));
    // No frame is stepped meanwhile, so the reply can arrive but its completion has to wait for
    // the next one.
    std::this_thread::sleep_for(200ms);
    late->cancel();
    // Gives a completion that was wrongly kept the chance to run before the counts are checked.
    h.step(5);
    EXPECT_EQ(queued.calls, 0);
    EXPECT_EQ(inFlight.calls, 0);
    EXPECT_EQ(arrived.calls, 0);
}

TEST_F(HttpTest, MalformedUrlFailsInTheNextFrameWithoutNetwork) {
    RawServer watch("", true);
    // The port of a real listener goes into several of the URLs, so an attempt to connect in spite
    // of the bad form would show in accepted().
    const std::string port = std::to_string(watch.port());
    const std::vector<std::string> urls = {
        "", "http://", "not a url", "127.0.0.1:" + port + "/", "ftp://127.0.0.1:" + port + "/",
        "file:///etc/passwd", "http://127.0.0.1:" + port + "/a b",
    };
    std::vector<Outcome> outcomes(urls.size());
    for (size_t i = 0; i < urls.size(); ++i) client.get(urls[i], "bad", recordInto(outcomes[i]));
    EXPECT_EQ(outcomes[0].calls, 0);  // never inside get()
    // A single frame has to deliver all seven failures.
    stepOnce(h);
    for (size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_EQ(outcomes[i].calls, 1);
        EXPECT_TRUE(outcomes[i].proper);
        EXPECT_FALSE(outcomes[i].response.succeeded);
        // 0 stands for no reply from a server, as in the refused case of the matrix.
        EXPECT_EQ(outcomes[i].response.responseCode, 0);
        EXPECT_FALSE(outcomes[i].response.errorBuffer.empty());
    }
    EXPECT_EQ(watch.accepted(), 0);
    // The scheme is recognised in capitals too.
    EXPECT_TRUE(HttpClient::isValidUrl("HTTPS://example.com/x"));
}

TEST(HttpShutdown, FramesNeverWaitAndDirectorTeardownDropsCompletions) {
    // The servers and outcomes are declared outside the inner block, so they outlive the first
    // harness; a completion that came late would still write to a live object and be counted.
    WebServer web;
    RawServer silent("", false);
    Outcome hanging, fresh;
    {
        Harness h(768, 1024, false);
        HttpClient* client = HttpClient::getInstance();
        // Posted so that get() runs inside a frame, the way the code of a screen would call it.
        h.director().post([&] { client->get(silent.url(), "hanging", recordInto(hanging)); });
        stepOnce(h);  // submits from inside a frame and returns
        stepUntil(h, [&] { return silent.accepted() == 1; });
        // Three more frames pass while the transfer still hangs, so a frame does not wait for the
        // network.
        h.step(3);
        EXPECT_EQ(hanging.calls, 0);
        // The harness tears the director down while the transfer waits on the silent server.
    }
    // The client goes down with the director, even with a transfer in flight.
    EXPECT_EQ(HttpClient::existingInstance(), nullptr);

    // A second harness must get a working client of its own, and the first one's dropped request
    // must not surface in its frames.
    Harness h(768, 1024, false);
    HttpClient::getInstance()->get(web.url("/body"), "fresh", recordInto(fresh));
    stepUntil(h, [&] { return fresh.calls > 0; });
    EXPECT_TRUE(fresh.response.succeeded);
    EXPECT_EQ(hanging.calls, 0);
}

TEST(Services, RecordsMessageBoxesLinksAndEnds) {
    Harness h(768, 1024, false);
    // The records belong to the process and outlast a harness, so they are cleared both here and
    // at the end of the test.
    engine::clearServiceRecords();
    // Moves the clock away from zero, so that the time stamp checked below has a value worth
    // comparing.
    h.step(30);
    engine::messageBox("No connection to store", "Please check your internet connection and try again");
    ASSERT_EQ(engine::messageBoxes().size(), 1u);
    EXPECT_EQ(engine::messageBoxes()[0].title, "No connection to store");
    EXPECT_EQ(engine::messageBoxes()[0].text, "Please check your internet connection and try again");
    EXPECT_DOUBLE_EQ(engine::messageBoxes()[0].t, h.director().getTotalTime());

    // With no opener set the call reports success and only the record shows what was opened.
    EXPECT_TRUE(engine::openURL("https://example.com/a"));
    std::vector<std::string> seen;
    // An opener decides the result: its false is what openURL() returns, yet the link is recorded
    // all the same.
    engine::setUrlOpener([&seen](const std::string& url) {
        seen.push_back(url);
        return false;
    });
    EXPECT_FALSE(engine::openURL("https://example.com/b"));
    // Takes the opener out again; it refers to the local vector seen and must not be called after
    // this test has ended.
    engine::setUrlOpener(nullptr);
    EXPECT_EQ(engine::openedUrls(), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.com/b"}));

    EXPECT_FALSE(h.director().isEnded());
    // Only marks the director as ended; the harness is still there and is torn down as usual.
    engine::endGame();
    EXPECT_TRUE(h.director().isEnded());
    engine::clearServiceRecords();
}

}  // namespace
