// The network thread: one libcurl easy handle, driven through a private multi handle so that a
// shutdown or a cancel can wake a transfer that waits on a silent server (curl_multi_wakeup).
#include "backend/http_backend.h"

#include <engine/log.h>

#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// State of one perform() call, handed to onWrite through CURLOPT_WRITEDATA. It lives on that
// call's stack and data points into its response, so neither may be used once the transfer has
// left the multi handle.
struct Transfer {
    CURL* easy;
    size_t limit;
    std::vector<char>* data;
    bool checkedLength = false;
    bool tooLarge = false;
};

size_t onWrite(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Done at the first chunk only, since by then the headers have been read and the declared
    // length is known.
    if (!t->checkedLength) {
        // A declared length above the cap fails before anything is kept.
        t->checkedLength = true;
        curl_off_t declared = -1;
        // libcurl answers -1 when the server declared no length; such a body meets only the
        // running check below. The cast is reached for positive values alone.
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0 && size_t(declared) > t->limit) {
            t->tooLarge = true;
            return 0;
        }
    }
    // Written as a subtraction because size() + n could wrap around. The difference can't, as data
    // never grows past limit. With a limit of 100 and 90 bytes held, 10 more are kept and 11 stop
    // the transfer.
    if (n > t->limit - t->data->size()) {
        t->tooLarge = true;
        return 0;  // anything but n stops the transfer
    }
    t->data->insert(t->data->end(), bytes, bytes + n);
    return n;
}

// Rounds to the nearest millisecond: 2.5 s becomes 2500. A result of 0 doesn't mean "at once" to
// libcurl: it selects the default connect timeout, and no limit at all for the total.
long toMillis(double seconds) { return long(seconds * 1000 + 0.5); }

// One thread takes the jobs in the order of submission and performs them one at a time on the same
// easy handle. mutex_ guards queue_ and stop_, and it isn't held during a transfer or a delivery,
// so submit() doesn't wait for the network.
class CurlHttpWorker final : public HttpWorker {
public:
    // Takes ownership of both handles; the destructor frees them.
    CurlHttpWorker(Deliver deliver, CURLM* multi, CURL* easy)
        : deliver_(std::move(deliver)), multi_(multi), easy_(easy), thread_([this] { run(); }) {}

    // Both flags are set before the two wake-ups, so the thread finds them whether it sleeps in
    // cv_.wait or in curl_multi_poll. The handles are freed only after the join, because run() may
    // use them until it returns.
    ~CurlHttpWorker() override {
        {
            // Without the lock the flag could change between the thread's test and its sleep, and
            // the notification would be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopFlag_ = true;
        cv_.notify_all();
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
    }

    void submit(HttpJob job) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

    // Carries no job id: perform() looks at its own job's flag once the poll returns, so cancelled
    // has to be set before this call. A wake-up sent outside a poll makes the next one return at
    // once.
    void wake() override { curl_multi_wakeup(multi_); }

private:
    void run() {
        for (;;) {
            HttpJob job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Tested before the queue is read, so jobs still waiting are dropped at shutdown.
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            if (job.cancelled->load()) continue;
            HttpResponse response = perform(job);
            if (stopFlag_) return;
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

        // Clears the options of the job before, but live connections stay available for reuse.
        curl_easy_reset(easy_);
        curl_easy_setopt(easy_, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        // Keeps libcurl from using signals for timeouts, which don't go together with threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, toMillis(job.connectTimeout));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, toMillis(job.totalTimeout));
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &t);

        // Stays in place when the handle can't be added or curl_multi_perform fails, so those ends
        // are reported as errors too.
        CURLcode result = CURLE_FAILED_INIT;
        bool aborted = false;
        if (curl_multi_add_handle(multi_, easy_) == CURLM_OK) {
            int running = 1;
            for (;;) {
                if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
                if (!running) {
                    int left = 0;
                    // The multi interface gives a transfer's result only through this message
                    // queue.
                    while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) result = msg->data.result;
                    break;
                }
                // The first test catches a flag set during curl_multi_perform, the second one set
                // during the wait. The poll ends on socket activity, a wake-up or after 1000 ms.
                // Its own failure also counts as an abort, and without a cancel or shutdown run()
                // delivers that outcome.
                if (interrupted(job) ||
                    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK || interrupted(job)) {
                    aborted = true;
                    break;
                }
            }
            // The handle must leave the multi handle before the next job can add it again.
            curl_multi_remove_handle(multi_, easy_);
        }
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.responseCode);
        // error is local to this call while easy_ lives on, so the pointer is taken back.
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);

        if (aborted) {
            r.errorBuffer = "Transfer aborted";
        } else if (t.tooLarge) {
            // Tested before result, because a stopped onWrite shows up there as a mere write error
            // and would hide the cause.
            char text[80];
            std::snprintf(text, sizeof text, "Response body larger than %zu bytes", job.bodyLimit);
            r.errorBuffer = text;
        } else if (result != CURLE_OK) {
            // libcurl doesn't fill the buffer for every error; an empty one gives way to the
            // general text for the code.
            r.errorBuffer = error[0] ? error : curl_easy_strerror(result);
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
    // Runs once per process, on the first call. A failure is remembered, so later calls return
    // null as well.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
        log("HTTP: libcurl could not start: %s", curl_easy_strerror(global));
        return nullptr;
    }
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    if (!multi || !easy) {
        log("HTTP: libcurl could not make a transfer handle");
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        return nullptr;
    }
    return std::make_unique<CurlHttpWorker>(std::move(deliver), multi, easy);
}

}  // namespace engine
