// base.h: reference counting and object creation.
//
// Every engine object derives from Ref. A new object starts with one reference, owned by the
// autorelease pool: unless something retains it (a parent node, a running action, a container)
// it is released at the end of the frame. Factories follow one shape, written with
// makeObject(): allocate without throwing, initialise, on success autorelease and return the
// object, on failure delete it and return null.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refCount_; }
    // Drops one reference; deletes the object when none is left.
    void release();
    // Hands the caller's reference to the pool, which releases it at the end of the frame.
    Ref* autorelease();
    unsigned referenceCount() const { return refCount_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    unsigned refCount_ = 1;
};

// Releases everything handed to autorelease() since the last drain. Called by the director at
// the end of each frame; tests and tools that run without a director may call it themselves.
void drainAutoreleasePool();

// The standard factory: T must have a bool init(Args...) (public, or the factory a friend).
template <class T, class... Args>
T* makeObject(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    if (!object->init(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Holds one reference for as long as it lives. It reads as the plain pointer it holds (it
// converts to T*), so a member kept as RefPtr<Sprite> is used like a Sprite*; a RefPtr<Derived>
// converts to a RefPtr<Base>. Whoever names a node beyond the current call (a screen's member, a
// component's table of nodes) keeps it through a RefPtr: the node then lives at least as long as
// the name, whatever removes it from its parent meanwhile.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT(google-explicit-constructor)
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}  // NOLINT(google-explicit-constructor)
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }  // NOLINT(google-explicit-constructor)

private:
    T* p_ = nullptr;
};

}  // namespace engine
