#pragma once
// The real app on the headless platform: packaged assets, a writable folder of choice, the
// scripted host, the silent audio engine, the CPU renderer and a virtual clock of 1/60 s frames.
// Tests and the automation runner drive it only as a player and a host would: taps, drags, the
// back key, the host's answers, background and foreground.
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Log.h"
#include "host/ScriptedHost.h"

namespace engine {
class HeadlessDriver;
class Node;
class Renderer;
class SettingsStore;
}  // namespace engine
class AppDelegate;

struct SessionOptions {
    std::string assetsDir;  // the packaged assets folder
    std::string dataDir;    // the writable path
    engine::Size frame{768, 1024};
    std::string serverUrl{};  // base address of the settings server; empty for none
    bool render = true;       // composite frames (screenshots need it)
    bool echoLog = false;     // copy the platform log to standard error
};

class GameSession {
public:
    explicit GameSession(SessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Launches the app: the first scene runs after this returns.
    void start();

    void advance(float seconds);
    // Blocks until no download or settings worker runs, then runs one frame so that their
    // results (queued for the main thread) are delivered.
    void waitForNetwork();
    void frame();
    void tap(engine::Vec2 designPoint);
    // A finger put down and lifted again, each without running a frame: a tap taken apart, so
    // that a test can look at the game between the two.
    void touchDown(engine::Vec2 designPoint);
    void touchUp(engine::Vec2 designPoint);
    void drag(engine::Vec2 from, engine::Vec2 to, float seconds);
    // The topmost node on screen whose label text or button title is exactly `text`; null when
    // none is shown.
    engine::Node* findText(const std::string& text) const;
    bool tapText(const std::string& text);
    void pressBack();
    // The frame takes a new size in pixels, as a window resized or a phone turned would: the
    // running scene and those under it lay out again for it.
    void resize(int width, int height);
    void enterBackground();
    void enterForeground();

    bool ended() const;
    ScriptedHost& host() { return mHost; }
    engine::SettingsStore& store();
    const engine::CapturingLog& log() const { return mLog; }
    const SessionOptions& options() const { return mOptions; }

    // The state of the game as JSON: scene, stack, settings, host calls, log, search paths,
    // sounds and the running scene's node tree.
    std::string dump() const;
    bool dumpToFile(const std::string& path) const;
    // A PNG of the current frame.
    bool screenshot(const std::string& path);

private:
    // The renderer's frame and design mapping from the director's view.
    void followView();

    SessionOptions mOptions;
    engine::CapturingLog mLog;
    ScriptedHost mHost;
    std::unique_ptr<engine::HeadlessDriver> mDriver;
    std::unique_ptr<engine::Renderer> mRenderer;
    std::unique_ptr<AppDelegate> mApp;
};
