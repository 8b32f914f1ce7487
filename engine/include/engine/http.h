// http.h: HTTP GET on a network thread, completions on the engine thread.
//
// HttpClient::getInstance()->get(url, tag, done) queues a GET and returns at once. One network
// thread (libcurl) serves the queue one request at a time, in the order of submission. Every
// request ends in exactly one call of its completion, on the engine thread, at the start of a
// later frame (through Director::post), unless it was cancelled first: a cancelled request's
// completion is dropped (and destroyed) at once and never called. A frame never waits for the
// network.
//
// Outcomes. `succeeded` is true only for a complete body with a 2xx response code. Otherwise
// `errorBuffer` says why: libcurl's error text (refused, timed out, connection closed early,
// TLS), "HTTP response code <n>" for a complete reply with any other code, or the body cap.
// `responseCode` is the server's code, 0 when none was read; `data` holds what arrived (the body
// when it succeeded). An empty URL, or one that is not http:// or https:// with a host, fails
// without touching the network and without a log line (completion in the next frame, code 0).
//
// Rules of every transfer: connect timeout and total timeout (10 s and 30 s unless set); a body
// cap of 8 MiB unless set (a declared or received body above it fails, and the transfer stops
// there); https is verified (peer and host name); redirects are followed, to http and https
// only; no signals. Headers and body of the request are empty. Settings changed later apply
// to requests submitted later.
//
// The sender keeps the request handle and cancels it when it goes (a pop-up: in its destructor
// or onExit), so a reply that arrives after the sender is gone is dropped:
//
//     request_ = HttpClient::getInstance()->get(url, "GET test1",
//                                               [this](const HttpResponse& r) { onLoaded(r); });
//     ...
//     ~Poster() { if (request_) request_->cancel(); }
//
// Pictures: getPicture() is a GET for a PNG or JPEG. Once its transfer has succeeded, the body is
// decoded on a picture worker (image.h), not on the engine thread, and the completion finds the
// picture in `picture`. Its header is read first: a body that is no PNG or JPEG, or whose header
// gives a picture wider or taller than the request's maxSide pixels, fails without a pixel of
// it being decoded, and so does a body that does not decode. Such a request ends as a failed
// one (`succeeded` false, `errorBuffer` says why, `data` still holds the body), with one log line
// naming the URL. Cancelling works as for any request, also while the picture is decoded.
//
// Shutdown: HttpClient::destroyInstance(), also run by Director::destroyInstance(), stops the
// network thread at once (a transfer in flight is aborted), and no completion is called after
// it. A later getInstance() makes a fresh client for the director of that moment.
//
// Every function here is for the engine thread.
#pragma once

#include <engine/base.h>
#include <engine/image.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Director;
class HttpWorker;

struct HttpResponse {
    bool succeeded = false;
    long responseCode = 0;
    std::string errorBuffer;
    std::vector<char> data;
    std::string tag;
    std::string url;
    RefPtr<Image> picture;  // a succeeded getPicture(): the decoded body; null otherwise
};

using HttpCompletion = std::function<void(const HttpResponse&)>;

// The sender's handle on one request. Dropping it does not cancel; cancel() does.
class HttpRequest : public Ref {
public:
    // The completion will not be called; a transfer in flight for it is aborted.
    void cancel();
    bool isCancelled() const { return cancelled_->load(); }
    uint64_t id() const { return id_; }
    const std::string& getUrl() const { return url_; }
    const std::string& getTag() const { return tag_; }

private:
    friend class HttpClient;
    HttpRequest() = default;
    uint64_t id_ = 0;
    std::string url_, tag_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

class HttpClient {
public:
    static constexpr double kDefaultConnectTimeout = 10;
    static constexpr double kDefaultTotalTimeout = 30;
    static constexpr size_t kDefaultBodyLimit = 8u << 20;

    static HttpClient* getInstance();
    // The client if one stands, without making one.
    static HttpClient* existingInstance();
    // Stops the network thread, aborting a transfer in flight; pending completions are dropped.
    static void destroyInstance();

    // Queues a GET. The handle is autoreleased: keep a RefPtr to cancel later.
    HttpRequest* get(const std::string& url, const std::string& tag, HttpCompletion done);
    // Queues a GET for a picture of at most maxSide x maxSide pixels (above).
    HttpRequest* getPicture(const std::string& url, const std::string& tag, int maxSide, HttpCompletion done);

    // Seconds; a value of 0 or below restores the default.
    void setTimeouts(double connectSeconds, double totalSeconds);
    double getConnectTimeout() const { return connectTimeout_; }
    double getTotalTimeout() const { return totalTimeout_; }
    // Largest body accepted, in bytes; 0 restores the default.
    void setBodyLimit(size_t bytes) { bodyLimit_ = bytes ? bytes : kDefaultBodyLimit; }
    size_t getBodyLimit() const { return bodyLimit_; }

    // True if url is one this client would send (http or https with a host).
    static bool isValidUrl(const std::string& url);

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Pending {
        uint64_t id;
        HttpCompletion done;
        bool picture = false;
    };
    struct Pictures;
    HttpClient();
    friend class HttpRequest;
    HttpRequest* submit(const std::string& url, const std::string& tag, HttpCompletion done, int pictureSide);
    void forget(uint64_t id);
    void deliver(uint64_t id, HttpResponse response, PixelBuffer pixels, bool refused);

    Director* director_;
    double connectTimeout_ = kDefaultConnectTimeout;
    double totalTimeout_ = kDefaultTotalTimeout;
    size_t bodyLimit_ = kDefaultBodyLimit;
    std::vector<Pending> pending_;  // requests whose completion is still to come
    std::shared_ptr<Pictures> pictures_;  // shared with the threads that decode picture replies
    std::unique_ptr<HttpWorker> worker_;
};

}  // namespace engine
