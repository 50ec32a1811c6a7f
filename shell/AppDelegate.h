#pragma once
// The application object: created once when the host loads the native library, called by the
// platform when launch has finished, when the app goes to the background and when it returns.
// Launch sets up the view, frame interval, design size, search paths, sound effects and the
// request record, and runs the main menu as the first scene.
#include <string>
#include <vector>

struct GLContextAttrs {
    int redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
};

class AppDelegate {
public:
    static constexpr const char* kViewName = "Vimalo Quiz";
    static constexpr float kDesignWidth = 768;
    static constexpr float kDesignHeight = 1024;
    static constexpr float kResourceHeight = 1024;
    static constexpr const char* kResourceFolder = "graphics/assets";

    AppDelegate();
    // Frees the request record and sets miOSBridge back to null.
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Asked before the view is created: 8 bits per colour channel, depth 24, stencil 8.
    static GLContextAttrs initGLContextAttrs();

    // The launch sequence; returns true.
    bool applicationDidFinishLaunching();
    // Only the frame loop stops and starts again: no state is saved here and sound goes on.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // The search path list of the launch sequence: "graphics/assets", the packaged folders, the
    // writable path, then every installed pack in pack order (empty records skipped).
    static std::vector<std::string> buildSearchPaths();
    // The effects preloaded at launch, in order.
    static const std::vector<std::string>& preloadedEffects();
};
