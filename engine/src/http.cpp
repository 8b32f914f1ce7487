/*
 * Sends HTTP requests to a network worker and brings each outcome back through the director's
 * queue, so completions are not called on the network thread. submit() stores the completion in
 * pending_ under a fresh id; deliver() or forget() takes the entry out, whichever comes first, so
 * a completion runs at most once. Picture replies make an extra stop on a picture worker, which
 * decodes the body before delivery. pending_ has no lock, so submit(), forget() and deliver()
 * belong on one thread, while Pictures has a mutex because the other threads use it.
 */
#include <engine/http.h>

#include <engine/director.h>
#include <engine/log.h>

#include "backend/http_backend.h"

#include "backend/curl_api.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
std::unique_ptr<HttpClient>& clientSlot() {
    static std::unique_ptr<HttpClient> slot;
    return slot;
}
// Ids are never reused, so a result meant for an earlier client finds nothing in a later one.
uint64_t gNextId = 1;
}  // namespace

// The exchange makes a second cancel a no-op. The flag is shared with the job and the picture
// worker, which may look at it from their own threads. existingInstance() is used so that a cancel
// after the client is gone does not create a new one.
void HttpRequest::cancel() {
    if (cancelled_->exchange(true)) return;
    if (HttpClient* c = HttpClient::existingInstance()) c->forget(id_);
}

HttpClient* HttpClient::getInstance() {
    // The director first: at exit the client, made later, is then destroyed before it.
    Director::getInstance();
    auto& slot = clientSlot();
    if (!slot) slot.reset(new HttpClient());
    return slot.get();
}

HttpClient* HttpClient::existingInstance() { return clientSlot().get(); }

void HttpClient::destroyInstance() { clientSlot().reset(); }

// The picture requests in flight, and the way back to the engine thread for the workers that
// decode their bodies: those may finish after the client has gone, and then post nothing.
struct HttpClient::Pictures {
    // Entries have a maxSide of at least 1, which leaves 0 free to mean "not a picture" in the
    // worker's callback.
    struct Request {
        int maxSide;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    std::mutex mutex;
    std::unordered_map<uint64_t, Request> requests;
    Director* director = nullptr;
    bool alive = true;

    // The lock is held across director->post(), so the destructor cannot clear alive between the
    // check and the post. The posted task looks the client up again because it may be destroyed
    // before the task runs.
    void post(uint64_t id, HttpResponse response, PixelBuffer pixels, bool refused) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!alive) return;
        director->post([id, refused, r = std::move(response), px = std::move(pixels)]() mutable {
            if (HttpClient* c = existingInstance()) c->deliver(id, std::move(r), std::move(px), refused);
        });
    }
};

namespace {

// On a picture worker: the body's header, then (within the size) its pixels. False when the
// body is refused (the response then says why).
bool decodeReply(HttpResponse& r, int maxSide, PixelBuffer& pixels) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.data.data());
    int w = 0, h = 0;
    std::string error;
    // The size comes from the header alone, so an oversized picture is refused before its pixels
    // are decoded. With maxSide 2048, 2048 x 2048 passes and 4096 x 100 is refused, since either
    // side can exceed the limit.
    if (!readPictureSize(bytes, r.data.size(), w, h))
        error = "not a PNG or JPEG picture (" + std::to_string(r.data.size()) + " bytes)";
    else if (w > maxSide || h > maxSide)
        error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(maxSide) + " a side";
    else if (!decodePicture(bytes, r.data.size(), pixels))
        error = "a damaged picture (" + std::to_string(r.data.size()) + " bytes)";
    if (error.empty()) return true;
    // A transfer that worked is turned into a failure here, which keeps deliver() from making an
    // Image of it.
    r.succeeded = false;
    r.errorBuffer = "refused: " + error;
    return false;
}

}  // namespace

// The callbacks capture the shared Pictures and not the client itself, so a decode that outlasts
// the client still has valid state to look at.
HttpClient::HttpClient() : director_(Director::getInstance()), pictures_(std::make_shared<Pictures>()) {
    pictures_->director = director_;
    worker_ = makeCurlHttpWorker([pictures = pictures_](uint64_t id, HttpResponse response) {
        Pictures::Request picture{0, nullptr};
        {
            std::lock_guard<std::mutex> lock(pictures->mutex);
            if (auto it = pictures->requests.find(id); it != pictures->requests.end()) {
                picture = it->second;
                pictures->requests.erase(it);
            }
        }
        // A plain request, a cancelled picture whose entry forget() erased, and a failed transfer
        // have nothing to decode. They go straight on, and deliver() drops the cancelled one for
        // want of a pending entry.
        if (picture.maxSide == 0 || !response.succeeded) {
            pictures->post(id, std::move(response), {}, false);
            return;
        }
        runOnPictureWorker([pictures, id, picture, r = std::move(response)]() mutable {
            // A cancel that came after the entry was taken shows only in this flag. Nothing needs
            // posting then, because forget() removes the completion.
            if (picture.cancelled->load()) return;
            PixelBuffer pixels;
            const bool refused = !decodeReply(r, picture.maxSide, pixels);
            pictures->post(id, std::move(r), std::move(pixels), refused);
        });
    });
}

// Clearing alive first makes replies that arrive during the join be dropped. The lock must be
// released before joining, or a network thread waiting for it in post() could never end.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(pictures_->mutex);
        pictures_->alive = false;
    }
    worker_.reset();  // joins the network thread
    std::vector<Pending> dropped;
    // pending_ is already empty when the completions and their captures are destroyed, so code run
    // by those destructors meets no half-cleared list.
    dropped.swap(pending_);
}

// Zero or a negative value restores the default: (0, 5) gives the default connect timeout and 5
// seconds in total. submit() copies both into the job, so requests already sent keep theirs.
void HttpClient::setTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeout_ = connectSeconds > 0 ? connectSeconds : kDefaultConnectTimeout;
    totalTimeout_ = totalSeconds > 0 ? totalSeconds : kDefaultTotalTimeout;
}

bool HttpClient::isValidUrl(const std::string& url) {
    const CurlApi* c = curlApi();
    if (url.empty() || !c) return false;  // without libcurl nothing could fetch it
    CURLU* u = c->url();
    if (!u) return false;
    bool ok = false;
    if (c->url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (c->url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            c->url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s = scheme;
            ok = (s == "http" || s == "https") && host[0] != '\0';
        }
        // The strings belong to the caller and are released with curl's own free, also when the
        // host lookup failed.
        c->free(scheme);
        c->free(host);
    }
    c->url_cleanup(u);
    // Only a written http:// or https:// counts, whatever spellings the parser forgives.
    auto starts = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        return url.size() > n && std::equal(prefix, prefix + n, url.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
               });
    };
    return ok && (starts("http://") || starts("https://"));
}

HttpRequest* HttpClient::get(const std::string& url, const std::string& tag, HttpCompletion done) {
    return submit(url, tag, std::move(done), 0);
}

HttpRequest* HttpClient::getPicture(const std::string& url, const std::string& tag, int maxSide, HttpCompletion done) {
    // The lower bound of 1 matters: submit() takes a side of 0 for a plain request.
    return submit(url, tag, std::move(done), std::clamp(maxSide, 1, kMaxImageSide));
}

HttpRequest* HttpClient::submit(const std::string& url, const std::string& tag, HttpCompletion done, int pictureSide) {
    auto* request = new HttpRequest();
    request->autorelease();
    request->id_ = gNextId++;
    request->url_ = url;
    request->tag_ = tag;
    pending_.push_back({request->id_, std::move(done), pictureSide > 0});

    // Even a request refused at once is answered by a posted task, so the caller has the returned
    // request through the same path as for a real reply.
    if (!worker_ || !isValidUrl(url)) {
        HttpResponse r;
        r.tag = tag;
        r.url = url;
        r.errorBuffer = worker_ ? curlApi()->easy_strerror(CURLE_URL_MALFORMAT) : "HTTP client unavailable";
        uint64_t id = request->id_;
        director_->post([id, r = std::move(r)]() mutable {
            if (HttpClient* c = existingInstance()) c->deliver(id, std::move(r), {}, false);
        });
        return request;
    }
    if (pictureSide > 0) {
        std::lock_guard<std::mutex> lock(pictures_->mutex);
        // This must precede worker_->submit(): a quick reply that found no entry would be passed
        // on as a plain body, without decoding.
        pictures_->requests[request->id_] = {pictureSide, request->cancelled_};
    }
    HttpJob job;
    job.id = request->id_;
    job.url = url;
    job.tag = tag;
    job.connectTimeout = connectTimeout_;
    job.totalTimeout = totalTimeout_;
    job.bodyLimit = bodyLimit_;
    job.cancelled = request->cancelled_;
    worker_->submit(std::move(job));
    return request;
}

void HttpClient::forget(uint64_t id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return;
    // Destroying the completion may run code of its captured objects, so it is kept alive until
    // pending_ and the picture table are settled.
    HttpCompletion done = std::move(it->done);  // destroyed after the entry is gone
    const bool picture = it->picture;
    pending_.erase(it);
    if (picture) {
        std::lock_guard<std::mutex> lock(pictures_->mutex);
        pictures_->requests.erase(id);
    }
    if (worker_) worker_->wake();
}

void HttpClient::deliver(uint64_t id, HttpResponse response, PixelBuffer pixels, bool refused) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
    // No entry means the request was cancelled or belonged to an earlier client; the result is
    // dropped.
    if (it == pending_.end()) return;
    HttpCompletion done = std::move(it->done);
    const bool picture = it->picture;
    // Erased before the completion runs, since that may start or cancel requests and so change
    // pending_ under the iterator.
    pending_.erase(it);
    if (picture && response.succeeded) {
        response.picture = makeObject<Image>(std::move(pixels));
        if (!response.picture) {
            response.succeeded = false;
            response.errorBuffer = "refused: not a picture";
            refused = true;
        }
    }
    // Only refused pictures are logged; other failures reach the completion alone.
    if (refused) log("HTTP: picture %s %s", response.url.c_str(), response.errorBuffer.c_str());
    if (done) done(response);
}

}  // namespace engine
