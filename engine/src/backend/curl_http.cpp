// The network thread: one libcurl easy handle, driven through a private multi handle so that a
// shutdown or a cancel can wake a transfer that waits on a silent server (curl_multi_wakeup).
#include "backend/http_backend.h"

#include "backend/curl_api.h"
#include "backend/shared_library.h"

#include <engine/log.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

// Takes HTTP jobs from a queue and runs them one at a time on a thread of its own. submit()
// appends under the mutex, run() takes the front job, perform() drives its transfer while
// onWrite() gathers the body into the response, and run() hands that to the Deliver callback.
// Cancelling is two steps: the shared flag in the job is set, then wake() makes the thread look at
// it. makeCurlHttpWorker() must see curlApi() succeed before a worker exists, because curl()
// dereferences the table unchecked.
const CurlApi* curlApi() {
    static const CurlApi* const api = []() -> const CurlApi* {
        void* lib = openSharedLibrary({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"}, "libcurl");
        if (!lib) return nullptr;
        // Static, so the returned pointer outlives the lambda. The outer static remembers a
        // failure as well: the library is not looked for again.
        static CurlApi bound;
        const bool ok = bindSymbol(lib, "curl_global_init", bound.global_init) &&
                        bindSymbol(lib, "curl_easy_init", bound.easy_init) &&
                        bindSymbol(lib, "curl_easy_cleanup", bound.easy_cleanup) &&
                        bindSymbol(lib, "curl_easy_reset", bound.easy_reset) &&
                        bindSymbol(lib, "curl_easy_setopt", bound.easy_setopt) &&
                        bindSymbol(lib, "curl_easy_getinfo", bound.easy_getinfo) &&
                        bindSymbol(lib, "curl_easy_strerror", bound.easy_strerror) &&
                        bindSymbol(lib, "curl_free", bound.free) &&
                        bindSymbol(lib, "curl_multi_init", bound.multi_init) &&
                        bindSymbol(lib, "curl_multi_cleanup", bound.multi_cleanup) &&
                        bindSymbol(lib, "curl_multi_add_handle", bound.multi_add_handle) &&
                        bindSymbol(lib, "curl_multi_remove_handle", bound.multi_remove_handle) &&
                        bindSymbol(lib, "curl_multi_perform", bound.multi_perform) &&
                        bindSymbol(lib, "curl_multi_poll", bound.multi_poll) &&
                        bindSymbol(lib, "curl_multi_info_read", bound.multi_info_read) &&
                        bindSymbol(lib, "curl_multi_wakeup", bound.multi_wakeup) &&
                        bindSymbol(lib, "curl_url", bound.url) && bindSymbol(lib, "curl_url_cleanup", bound.url_cleanup) &&
                        bindSymbol(lib, "curl_url_get", bound.url_get) && bindSymbol(lib, "curl_url_set", bound.url_set);
        if (!ok) {
            warn("libcurl lacks a function the HTTP client needs (it needs 7.68 or later)");
            return nullptr;
        }
        return &bound;
    }();
    return api;
}

namespace {

// Only called once curlApi() has answered.
const CurlApi& curl() { return *curlApi(); }

// What onWrite() gets as its user pointer. It lives on the stack of perform(), and data points
// into the response being built there.
struct Transfer {
    CURL* easy;
    size_t limit;
    std::vector<char>* data;
    bool checkedLength = false;
    bool tooLarge = false;
};

// Runs inside multi_perform on the network thread. Returning 0 for a non-empty chunk makes libcurl
// fail the transfer with a write error; tooLarge lets perform() tell that case from other
// failures.
size_t onWrite(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!t->checkedLength) {
        // A declared length above the cap fails before anything is kept.
        t->checkedLength = true;
        // Stays negative when the server declares no length; then only the running check below
        // enforces the limit.
        curl_off_t declared = -1;
        if (curl().easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0 && size_t(declared) > t->limit) {
            t->tooLarge = true;
            return 0;
        }
    }
    // The data never grows past the limit, so the subtraction can't wrap, whereas adding n to the
    // size might. With a limit of 100 and 90 bytes held, a chunk of 10 still fits and one of 11 is
    // refused.
    if (n > t->limit - t->data->size()) {
        t->tooLarge = true;
        return 0;  // anything but n stops the transfer
    }
    t->data->insert(t->data->end(), bytes, bytes + n);
    return n;
}

// Rounds to the nearest millisecond: 0.0126 s gives 13. Anything under half a millisecond gives 0,
// which libcurl takes as no total limit, or as its default connect timeout.
long toMillis(double seconds) { return long(seconds * 1000 + 0.5); }

// While the thread runs, only it uses the easy handle. Other threads touch the multi handle
// through multi_wakeup alone, the one multi call libcurl allows from outside.
class CurlHttpWorker final : public HttpWorker {
public:
    CurlHttpWorker(Deliver deliver, CURLM* multi, CURL* easy)
        : deliver_(std::move(deliver)), multi_(multi), easy_(easy), thread_([this] { run(); }) {}

    // Both flags are set before the wake-ups, so the thread finds them whether it sleeps on the
    // queue or in a poll. The handles are freed only after the join. The join also waits for a
    // deliver_ call in progress, so the destroying thread must not hold a lock which that callback
    // needs.
    ~CurlHttpWorker() override {
        {
            // Without the lock, the flag could change between the thread's test and its sleep, and
            // the notification would be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopFlag_ = true;
        cv_.notify_all();
        curl().multi_wakeup(multi_);
        thread_.join();
        curl().easy_cleanup(easy_);
        curl().multi_cleanup(multi_);
    }

    void submit(HttpJob job) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

    // Set the job's flag first. A wake-up that comes while nothing is polling makes the next poll
    // return at once, so it isn't lost.
    void wake() override { curl().multi_wakeup(multi_); }

private:
    void run() {
        for (;;) {
            HttpJob job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // The flag pointer must be set in every job; it is read unchecked. A job cancelled
            // while queued never reaches the network.
            if (job.cancelled->load()) continue;
            HttpResponse response = perform(job);
            if (stopFlag_) return;
            // A cancel that lands after this test no longer stops the delivery.
            if (job.cancelled->load()) continue;
            deliver_(job.id, std::move(response));
        }
    }

    bool interrupted(const HttpJob& job) const { return stopFlag_ || job.cancelled->load(); }

    HttpResponse perform(const HttpJob& job) {
        HttpResponse r;
        r.tag = job.tag;
        r.url = job.url;
        char error[CURL_ERROR_SIZE] = {};
        Transfer t{easy_, job.bodyLimit, &r.data};

        // Drops the previous job's options, while open connections stay pooled for reuse.
        curl().easy_reset(easy_);
        curl().easy_setopt(easy_, CURLOPT_URL, job.url.c_str());
        curl().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl().easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
        curl().easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl().easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, toMillis(job.connectTimeout));
        curl().easy_setopt(easy_, CURLOPT_TIMEOUT_MS, toMillis(job.totalTimeout));
        curl().easy_setopt(easy_, CURLOPT_ERRORBUFFER, error);
        curl().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, onWrite);
        curl().easy_setopt(easy_, CURLOPT_WRITEDATA, &t);

        // Stays a failure unless a finished message replaces it, so a handle that can't be added
        // or driven ends in the error branch.
        CURLcode result = CURLE_FAILED_INIT;
        bool aborted = false;
        if (curl().multi_add_handle(multi_, easy_) == CURLM_OK) {
            int running = 1;
            for (;;) {
                if (curl().multi_perform(multi_, &running) != CURLM_OK) break;
                if (!running) {
                    int left = 0;
                    // The outcome comes only through this message queue, and must be read before
                    // the handle is removed.
                    while (CURLMsg* msg = curl().multi_info_read(multi_, &left))
                        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) result = msg->data.result;
                    break;
                }
                // Tested on both sides of the poll: before, for a cancel during multi_perform;
                // after, for one that woke the poll. A flag set without wake() is noticed within
                // about a second.
                if (interrupted(job) ||
                    curl().multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK || interrupted(job)) {
                    aborted = true;
                    break;
                }
            }
            curl().multi_remove_handle(multi_, easy_);
        }
        curl().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.responseCode);
        // The buffer is local to this call but the handle lives on, so it must not keep the
        // pointer.
        curl().easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);

        // Aborts and oversized bodies come first because result would describe them only vaguely.
        // A failed poll also counts as aborted, and unlike a cancel that response is delivered.
        if (aborted) {
            r.errorBuffer = "Transfer aborted";
        } else if (t.tooLarge) {
            char text[80];
            std::snprintf(text, sizeof text, "Response body larger than %zu bytes", job.bodyLimit);
            r.errorBuffer = text;
        } else if (result != CURLE_OK) {
            r.errorBuffer = error[0] ? error : curl().easy_strerror(result);
        } else if (r.responseCode < 200 || r.responseCode > 299) {
            r.errorBuffer = "HTTP response code " + std::to_string(r.responseCode);
        } else {
            r.succeeded = true;
        }
        return r;
    }

    Deliver deliver_;
    CURLM* multi_;
    CURL* easy_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<HttpJob> queue_;
    bool stop_ = false;               // under mutex_: the loop ends
    std::atomic<bool> stopFlag_{false};  // read during a transfer
    std::thread thread_;              // last: starts once everything above is set
};

}  // namespace

std::unique_ptr<HttpWorker> makeCurlHttpWorker(HttpWorker::Deliver deliver) {
    if (!curlApi()) return nullptr;
    static const CURLcode global = curl().global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
        log("HTTP: libcurl could not start: %s", curl().easy_strerror(global));
        return nullptr;
    }
    CURLM* multi = curl().multi_init();
    CURL* easy = curl().easy_init();
    // One of the two may have succeeded, so each is freed on its own.
    if (!multi || !easy) {
        log("HTTP: libcurl could not make a transfer handle");
        if (easy) curl().easy_cleanup(easy);
        if (multi) curl().multi_cleanup(multi);
        return nullptr;
    }
    return std::make_unique<CurlHttpWorker>(std::move(deliver), multi, easy);
}

}  // namespace engine
