#include "host/desktop/MessageBoxPlacement.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"

namespace {

// The few calls of libX11 the placement needs, found at run time so the program does not
// depend on libX11 where SDL uses another video driver.
struct X11 {
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*fetchName)(Display*, Window, char**) = nullptr;
    int (*free)(void*) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*translateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    int (*moveWindow)(Display*, Window, int, int) = nullptr;
    int (*flush)(Display*) = nullptr;

    static const X11* get() {
        static const X11 loaded = load();
        return loaded.flush ? &loaded : nullptr;
    }

private:
    static X11 load() {
        X11 x;
        void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return x;
        auto find = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(lib, name));
            return function != nullptr;
        };
        bool all = find(x.openDisplay, "XOpenDisplay") && find(x.closeDisplay, "XCloseDisplay") &&
                   find(x.defaultRootWindow, "XDefaultRootWindow") &&
                   find(x.queryTree, "XQueryTree") && find(x.fetchName, "XFetchName") &&
                   find(x.free, "XFree") && find(x.getWindowAttributes, "XGetWindowAttributes") &&
                   find(x.translateCoordinates, "XTranslateCoordinates") &&
                   find(x.moveWindow, "XMoveWindow") && find(x.flush, "XFlush");
        if (!all)
            x.flush = nullptr;
        return x;
    }
};

// SDL shows its box from a child process it forks. A fork while the helper is inside libX11 would
// hand the child a lock nobody releases, and the box would never come: forks wait until the
// helper is out of libX11, and the helper goes in only between forks.
std::mutex& xlibInUse() {
    static std::mutex inUse;
    return inUse;
}
void guardForks() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::pthread_atfork([] { xlibInUse().lock(); }, [] { xlibInUse().unlock(); },
                         [] { xlibInUse().unlock(); });
    });
}

// The game window's X id, 0 when it is not an X11 window.
unsigned long x11WindowOf(SDL_Window* window) {
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// The top-level windows now.
std::vector<Window> topLevels(const X11& x, Display* display) {
    Window root = x.defaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (!x.queryTree(display, root, &root, &parent, &children, &count))
        return out;
    out.assign(children, children + count);
    if (children)
        x.free(children);
    return out;
}

// The box: the viewable top-level window titled `title`, or else one that was not there before
// it was asked for (the box's process may name it only through the newer name property);
// 0 while there is none.
Window findBox(const X11& x, Display* display, const std::string& title,
               const std::vector<unsigned long>& before, unsigned long game) {
    Window fresh = 0;
    for (Window w : topLevels(x, display)) {
        XWindowAttributes a;
        if (w == game || !x.getWindowAttributes(display, w, &a) || a.map_state != IsViewable)
            continue;
        char* name = nullptr;
        bool titled = false;
        if (x.fetchName(display, w, &name) && name) {
            titled = title == name;
            x.free(name);
        }
        if (titled)
            return w;
        if (!fresh && std::find(before.begin(), before.end(), w) == before.end())
            fresh = w;
    }
    return fresh;
}

}  // namespace

MessageBoxPlacement::MessageBoxPlacement(SDL_Window* window, std::string title) {
    const unsigned long game = x11WindowOf(window);
    guardForks();
    const X11* x = game != 0 ? X11::get() : nullptr;
    Display* display = x ? x->openDisplay(nullptr) : nullptr;
    if (!display)
        return;
    // What is on the screen before the box: taken here, before SDL makes the box. The
    // connection is the helper's alone from now on.
    std::vector<unsigned long> before;
    for (Window w : topLevels(*x, display))
        before.push_back(w);
    mHelper = std::thread([this, display, game, title = std::move(title), before] {
        run(display, game, title, before);
    });
}

MessageBoxPlacement::~MessageBoxPlacement() {
    mDone = true;
    if (mHelper.joinable())
        mHelper.join();
}

void MessageBoxPlacement::run(void* connection, unsigned long gameWindow, std::string title,
                              std::vector<unsigned long> before) {
    const X11& x = *X11::get();
    auto* display = static_cast<Display*>(connection);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!mDone && std::chrono::steady_clock::now() < giveUp) {
        std::unique_lock inXlib(xlibInUse());
        if (Window box = findBox(x, display, title, before, gameWindow)) {
            XWindowAttributes game, own;
            int gx = 0, gy = 0;
            Window child = 0;
            if (x.getWindowAttributes(display, gameWindow, &game) &&
                x.getWindowAttributes(display, box, &own) &&
                x.translateCoordinates(display, gameWindow, x.defaultRootWindow(display), 0, 0, &gx,
                                       &gy, &child)) {
                x.moveWindow(display, box, std::max(0, gx + (game.width - own.width) / 2),
                             std::max(0, gy + (game.height - own.height) / 2));
                x.flush(display);
            }
            break;
        }
        inXlib.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard closing(xlibInUse());
    x.closeDisplay(display);
}
