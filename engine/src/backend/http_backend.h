// http_backend.h: what HttpClient asks of its network thread. The worker owns the thread; it
// never touches a completion or a Ref, only these plain jobs and the results it hands back.
#pragma once

#include <engine/http.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

struct HttpJob {
    uint64_t id = 0;
    std::string url, tag;
    double connectTimeout = 0, totalTimeout = 0;  // seconds
    size_t bodyLimit = 0;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

class HttpWorker {
public:
    // Called on the network thread with the outcome of each job that was neither cancelled nor
    // cut off by the shutdown.
    using Deliver = std::function<void(uint64_t id, HttpResponse response)>;
    // Stops the thread: a transfer in flight is aborted, queued jobs are dropped, nothing more
    // is delivered once the destructor has returned.
    virtual ~HttpWorker() = default;
    virtual void submit(HttpJob job) = 0;
    // A job was cancelled: the thread looks at the transfer in flight again at once.
    virtual void wake() = 0;
};

// Null when libcurl cannot be set up (logged).
std::unique_ptr<HttpWorker> makeCurlHttpWorker(HttpWorker::Deliver deliver);

}  // namespace engine
