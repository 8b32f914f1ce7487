#include <engine/base.h>

#include <cassert>
#include <vector>

namespace engine {

namespace {
std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}
}  // namespace

Ref::~Ref() = default;

void Ref::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    pool().push_back(this);
    return this;
}

void drainAutoreleasePool() {
    // Releasing may destroy objects whose destructors autorelease more; drain until empty.
    auto& objects = pool();
    while (!objects.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects);
        for (Ref* r : batch) r->release();
    }
}

}  // namespace engine
