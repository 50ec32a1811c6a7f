#pragma once
// A shared library opened on the first call into it, so that a process that never calls it never
// loads it (nor the libraries it pulls in). Its functions are reached through forwarders with
// their own names (see engine/platform/desktop/LazySdl.cpp, update/LazyCurl.cpp): the callers
// stay as they are, and the program is linked without the library.
#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace engine {

class LazyLibrary {
public:
    explicit constexpr LazyLibrary(const char* soname) : mName(soname) {}

    // The library's own definition of `name` (never a forwarder of the program's), or null when
    // the library or the name cannot be found; the first failure is logged on standard error.
    void* symbol(const char* name) {
        std::call_once(mOpened, [this] {
            mHandle = dlopen(mName, RTLD_NOW | RTLD_LOCAL);
            if (!mHandle)
                std::fprintf(stderr, "cannot load %s: %s\n", mName, dlerror());
        });
        if (!mHandle)
            return nullptr;
        void* found = dlsym(mHandle, name);
        if (!found)
            std::fprintf(stderr, "%s has no %s\n", mName, name);
        return found;
    }
    bool available() {
        symbol("");
        return mHandle != nullptr;
    }

private:
    const char* mName;
    std::once_flag mOpened;
    void* mHandle = nullptr;
};

// The function of `library` named `name`, typed as `F`, looked up once.
#define QUIZ_LAZY_FUNCTION(library, F, name)                                  \
    ([]() -> F* {                                                             \
        static F* const found = reinterpret_cast<F*>((library).symbol(name)); \
        return found;                                                         \
    }())

}  // namespace engine
