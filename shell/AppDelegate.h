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
    // The first part of that list, "graphics/assets" and the packaged folders: known before the
    // store is open.
    static std::vector<std::string> packagedSearchPaths();
    // Starts decoding the pictures of the main menu's first frame on worker threads, so that
    // they are decoded while the store and the catalogue load. Called by the platform once the
    // resource root is set and before the store opens; it sets the packaged search paths, which
    // come first in the full list as well, so every name resolves to the same file.
    static void startDecodingFirstFrame();
    // The effects preloaded at launch, in order.
    static const std::vector<std::string>& preloadedEffects();
};
