// The game in a browser page: the web driver, Web Audio, the page's storage, the JavaScript host
// and the application object, wired as a phone's engine and host application would be.
//
// The page runs the program once its files are there; main() mounts the writable folder and the
// game starts when the browser has read it back. The runner's commands reach the page through
// quiz_web_command (window.quiz.command in the page): "dump" gives the same JSON as the headless
// runner, "locate TEXT" and "locate-letter L" the frame pixel where a player would touch.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/web/WebAudioEngine.h"
#include "engine/platform/web/WebDriver.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "host/HostApplication.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenProbe.h"
#include "host/web/WebHost.h"
#include "puzzle/Game.h"
#include "shell/AppDelegate.h"
#include "shell/GameConfig.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Utils.h"
#include "update/PackInstall.h"

using namespace engine;

namespace {

constexpr const char* kAssetsFolder = "/assets";
constexpr const char* kDataFolder = "/data";

// The settings server: the page's ?server= when given, else the page's own origin.
EM_JS(void, quiz_server_url, (char* buffer, int size), {
    var given = new URLSearchParams(location.search).get("server");
    var url = given || (location.protocol.startsWith("http") ? location.origin : "");
    stringToUTF8(url, buffer, size);
});

struct WebGame {
    CapturingLog log{true};
    WebHost host;
    std::unique_ptr<AppDelegate> app;
    WebDriver* driver = nullptr;
};
WebGame* gGame = nullptr;

// Whether every pack folder the store records is on disk. A mirror of the store newer than the
// files IndexedDB kept (the tab closed right after a pack's install) may record a pack whose
// files never reached the database.
bool recordedPacksPresent(const std::string& writable) {
    auto& store = SettingsStore::getInstance();
    std::vector<std::string> folders = PackInstall::recordedFolders();
    std::string catalogue = store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
    if (!catalogue.empty())
        folders.push_back(catalogue);
    for (const std::string& folder : folders) {
        if (!FileService::getInstance().isDirectoryExist(writable + folder))
            return false;
    }
    return true;
}

// The store on the page's storage, with a rollback journal, written out after each commit: to
// the local-storage mirror at once and to IndexedDB in the background.
void openStore(const std::string& writable) {
    auto& store = SettingsStore::getInstance();
    const std::string file = writable + SettingsStore::kFileName;
    const std::string aside = file + ".stored";
    store.setFileOptions({.rollbackJournal = true, .afterCommit = [file] {
                              WebStorage::mirror(file);
                              WebStorage::persist();
                          }});
    bool mirrored = WebStorage::restoreMirror(file, aside);
    store.open(file);
    if (mirrored && !recordedPacksPresent(writable)) {
        log("storage: the newest settings record a pack whose files were not kept; the settings "
            "kept with the files are used");
        store.close();
        std::rename(aside.c_str(), file.c_str());
        store.open(file);
    }
    std::remove(aside.c_str());
    // The store now on disk is the newest one: the mirror follows it.
    WebStorage::mirror(file);
}

void startGame() {
    auto& files = FileService::getInstance();
    files.setResourceRoot(kAssetsFolder);
    files.setWritablePath(std::string(kDataFolder) + "/");
    openStore(files.getWritablePath());
    AudioEngine::setInstance(std::make_unique<WebAudioEngine>());
    char server[512] = {};
    quiz_server_url(server, sizeof server);
    GameConfig::setSettingsServerUrl(server);

    gGame->host.install();
    gGame->driver = WebDriver::start();
    if (!gGame->driver) {
        log("web: the page has no canvas to draw on");
        return;
    }
    gGame->app = std::make_unique<AppDelegate>();
    gGame->app->applicationDidFinishLaunching();
    gGame->driver->onEnterBackground = [] { gGame->app->applicationDidEnterBackground(); };
    gGame->driver->onEnterForeground = [] { gGame->app->applicationWillEnterForeground(); };
    gGame->driver->run();
}

std::string framePoint(const Rect& box) {
    Vec2 p = Director::getInstance()->convertDesignToFramePixel(Vec2(box.getMidX(), box.getMidY()));
    std::ostringstream out;
    out << "{\"x\":" << p.x << ",\"y\":" << p.y << "}";
    return out.str();
}

// A pool letter of the puzzle screen that shows `letter` and stands in its slot.
std::string locateLetter(const std::string& letter) {
    ScreenProbe probe;
    if (!probe.puzzle())
        return "error: the puzzle screen is not shown";
    if (ControlButton* button = probe.poolLetterInSlot(letter))
        return framePoint(SceneDump::worldBounds(button));
    return "error: no pool letter shows " + letter;
}

std::string stats() {
    WebDriver* d = gGame->driver;
    std::ostringstream out;
    out << "{\"framesShown\":" << d->framesShown() << ",\"pixelsShown\":" << d->pixelsShown()
        << ",\"tickMs\":" << d->lastTickMs() << ",\"copyMs\":" << d->lastCopyMs()
        << ",\"frameWidth\":" << d->frameSize().width
        << ",\"frameHeight\":" << d->frameSize().height << ",\"pixelRatio\":" << d->pixelRatio()
        << ",\"framesDrawn\":" << d->renderer().getFramesDrawn()
        << ",\"persisted\":" << WebStorage::persistedCount()
        << ",\"storageWriting\":" << (WebStorage::writing() ? "true" : "false") << "}";
    return out.str();
}

// The puzzle the game is at (the globals), with its answer, for tests that play it by touch.
std::string currentPuzzle() {
    std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    std::ostringstream out;
    out << "{\"level\":" << mCurrentPuzzleLevel << ",\"index\":" << mCurrentPuzzleIndex
        << ",\"answer\":\"";
    for (char c : answer) {
        if (c == '"' || c == '\\')
            out << '\\';
        out << c;
    }
    out << "\"}";
    return out.str();
}

// A test aid, as the runner's: stores the progress and pushes the puzzle scene straight over
// the running one, skipping the level list (where a pack's levels may still be locked).
std::string openPuzzle(const std::string& args) {
    std::istringstream in(args);
    int level = 0, index = 0;
    if (!(in >> level >> index))
        return "error: expected open-puzzle LEVEL INDEX";
    auto& store = SettingsStore::getInstance();
    store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, level);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, index);
    store.flush();
    mCurrentPuzzleLevel = level;
    mCurrentPuzzleIndex = index;
    Scene* scene = ::Game::scene();
    if (!scene)
        return "error: the puzzle scene could not be built";
    Director::getInstance()->pushScene(scene);
    return "ok";
}

// "frames start" begins recording the cost of each frame; "frames" gives those recorded since
// as [tick ms, copy ms, pixels copied] and goes on recording; "frames stop" ends it.
std::string frames(const std::string& what) {
    WebDriver* d = gGame->driver;
    if (what == "start" || what == "stop") {
        d->takeRecordedFrames();
        d->recordFrames(what == "start");
        return "ok";
    }
    std::ostringstream out;
    out << "[";
    bool first = true;
    for (const WebDriver::FrameCost& f : d->takeRecordedFrames()) {
        out << (first ? "" : ",") << "[" << f.tickMs << "," << f.copyMs << "," << f.pixels << "]";
        first = false;
    }
    out << "]";
    return out.str();
}

std::string hostAnswer(const std::string& kind, int value) {
    if (kind == "purchase")
        HostApplication::answerPurchase(value);
    else if (kind == "bonus")
        HostApplication::answerBonus(value);
    else if (kind == "exit")
        HostApplication::answerExit(value);
    else if (kind == "alert")
        HostApplication::answerAlert(value);
    else
        return "error: unknown host answer: " + kind;
    return "ok";
}

std::string command(const std::string& line) {
    if (!gGame || !gGame->driver)
        return "error: the game has not started";
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (name == "dump")
        return SceneDump::toJson(gGame->host, gGame->log);
    if (name == "stats")
        return stats();
    if (name == "frames")
        return frames(rest);
    // The whole frame composited and shown again at the next frame (what a full redraw shows).
    if (name == "redraw")
        return gGame->driver->redrawWhole(), "ok";
    if (name == "locate") {
        Node* node = SceneDump::findTopmostText(Director::getInstance()->getRunningScene(), rest);
        return node ? framePoint(SceneDump::worldBounds(node))
                    : "error: no node on screen shows \"" + rest + "\"";
    }
    if (name == "locate-letter")
        return locateLetter(rest);
    if (name == "puzzle")
        return currentPuzzle();
    if (name == "open-puzzle")
        return openPuzzle(rest);
    if (name == "key" && rest == "back")
        return gGame->driver->backKey(), "ok";
    if (name == "host" && rest == "background")
        return gGame->driver->visibility(false), "ok";
    if (name == "host" && rest == "foreground")
        return gGame->driver->visibility(true), "ok";
    if (name == "host") {
        std::istringstream args(rest);
        std::string kind;
        int value = 0;
        if (args >> kind >> value)
            return hostAnswer(kind, value);
    }
    return "error: unknown command: " + line;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* quiz_web_command(const char* line) {
    static std::string answer;
    answer = command(line ? line : "");
    return answer.c_str();
}

int main() {
    gGame = new WebGame();
    WebStorage::mount(kDataFolder, startGame);
    // The page keeps running after main returns: the frame loop and the page's events drive it.
    return 0;
}
