/*
 * Deletes objects at their last release and keeps the list of releases owed to the pool.
 */
#include "engine/base/Ref.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}
}  // namespace

void Ref::release() {
    assert(mReferenceCount > 0);
    if (--mReferenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Ref* object) {
    pool().push_back(object);
}

void AutoreleasePool::drain() {
    std::vector<Ref*> batch;
    // Swap first: a destructor may autorelease during the loop, and appending to the vector being
    // iterated would invalidate its iterators.
    batch.swap(pool());
    for (Ref* object : batch) {
        object->release();
    }
}

std::size_t AutoreleasePool::pendingCount() {
    return pool().size();
}

}  // namespace engine
