#pragma once
// Intrusive reference counting. Objects start with one reference; `autorelease()` hands that
// reference to the pool, which gives it back once per frame (Director::tick), so an object that
// nobody retained by then is deleted. Parents retain their children.
#include <cstddef>
#include <new>
#include <utility>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++mReferenceCount; }
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Hands the caller's reference to the pool; returns this for chaining.
    Ref* autorelease();
    unsigned getReferenceCount() const { return mReferenceCount; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    unsigned mReferenceCount = 1;
};

// The pool of objects whose release is deferred to a fixed point of the frame. Main thread only.
class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases every object added before the call, once per time it was added. Objects added while
    // draining (a destructor that autoreleases) wait for the next drain.
    static void drain();
    static std::size_t pendingCount();
};

// Allocates T, runs `init(T&)`, and hands the new object to the pool when init succeeds.
// Returns null (and frees the object) when allocation or init fails. Every `T::create(...)`
// factory goes through here.
template <class T, class Init>
T* makeRef(Init&& init) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!init(*object)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

template <class T>
T* makeRef() {
    return makeRef<T>([](T& object) { return object.init(); });
}

// A retaining pointer for owners that are not the scene graph (caches, tests, records).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : mObject(object) {  // NOLINT: implicit by design
        if (mObject)
            mObject->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.mObject) {}
    RefPtr(RefPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(mObject, other.mObject);
        return *this;
    }
    void reset() {
        if (mObject)
            std::exchange(mObject, nullptr)->release();
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    bool operator==(const RefPtr& other) const = default;

private:
    T* mObject = nullptr;
};

}  // namespace engine
