#include <engine/http.h>

#include <engine/director.h>

#include "backend/http_backend.h"

#include <curl/curl.h>

#include <algorithm>

namespace engine {

namespace {
std::unique_ptr<HttpClient>& clientSlot() {
    static std::unique_ptr<HttpClient> slot;
    return slot;
}
// Ids are never reused, so a result meant for an earlier client finds nothing in a later one.
uint64_t gNextId = 1;
}  // namespace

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

HttpClient::HttpClient() : director_(Director::getInstance()) {
    Director* d = director_;
    worker_ = makeCurlHttpWorker([d](uint64_t id, HttpResponse response) {
        d->post([id, r = std::move(response)]() mutable {
            if (HttpClient* c = existingInstance()) c->deliver(id, std::move(r));
        });
    });
}

HttpClient::~HttpClient() {
    worker_.reset();  // joins the network thread
    std::vector<Pending> dropped;
    dropped.swap(pending_);
}

void HttpClient::setTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeout_ = connectSeconds > 0 ? connectSeconds : kDefaultConnectTimeout;
    totalTimeout_ = totalSeconds > 0 ? totalSeconds : kDefaultTotalTimeout;
}

bool HttpClient::isValidUrl(const std::string& url) {
    if (url.empty()) return false;
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s = scheme;
            ok = (s == "http" || s == "https") && host[0] != '\0';
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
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
    auto* request = new HttpRequest();
    request->autorelease();
    request->id_ = gNextId++;
    request->url_ = url;
    request->tag_ = tag;
    pending_.push_back({request->id_, std::move(done)});

    if (!worker_ || !isValidUrl(url)) {
        HttpResponse r;
        r.tag = tag;
        r.url = url;
        r.errorBuffer = worker_ ? curl_easy_strerror(CURLE_URL_MALFORMAT) : "HTTP client unavailable";
        uint64_t id = request->id_;
        director_->post([id, r = std::move(r)]() mutable {
            if (HttpClient* c = existingInstance()) c->deliver(id, std::move(r));
        });
        return request;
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
    HttpCompletion done = std::move(it->done);  // destroyed after the entry is gone
    pending_.erase(it);
    if (worker_) worker_->wake();
}

void HttpClient::deliver(uint64_t id, HttpResponse response) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return;
    HttpCompletion done = std::move(it->done);
    pending_.erase(it);
    if (done) done(response);
}

}  // namespace engine
