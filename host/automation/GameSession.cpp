/*
 * Runs the app's own delegate under a headless driver whose clock moves only when told to. The
 * constructor just keeps the options; start() sets up the process-wide services, installs the host
 * and creates the driver and the app, so it must come before any call for input, frames or
 * background changes. Input goes through the driver, while searches and pictures read the
 * director's running scene. The services are singletons, so sessions must follow one another and
 * not overlap.
 */
#include "host/automation/GameSession.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudioEngine.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "host/automation/SceneDump.h"
#include "shell/AppDelegate.h"
#include "shell/GameConfig.h"
#include "update/QZXAssetsManager.h"

using namespace engine;

// mLog reads the stored mOptions, as the parameter has been moved from; this relies on mOptions
// being declared before mLog.
GameSession::GameSession(SessionOptions options)
    : mOptions(std::move(options)), mLog(mOptions.echoLog) {}

GameSession::~GameSession() {
    // Workers post to the director's queue; none may outlive it, and none is waited for long.
    QZXAssetsManager::cancelAllAndWait();
    // The app goes first, while the driver, the host's methods and the open settings store are
    // still there for its teardown.
    mApp.reset();
    mDriver.reset();
    mHost.uninstall();
    SettingsStore::getInstance().close();
    if (auto* silent = SilentAudioEngine::current())
        silent->clear();
}

void GameSession::start() {
    // Must come before getInstance(), or `files` would refer to the service of an earlier session.
    FileService::resetInstance();
    auto& files = FileService::getInstance();
    files.setResourceRoot(mOptions.assetsDir);
    files.setWritablePath(mOptions.dataDir);
    AppDelegate::startDecodingFirstFrame();
    // The database lies in the writable folder, so that path has to be set by now.
    SettingsStore::getInstance().open(files.getWritablePath() + SettingsStore::kFileName);
    AudioEngine::setInstance(nullptr);
    if (auto* silent = SilentAudioEngine::current())
        silent->clear();
    GameConfig::setSettingsServerUrl(mOptions.serverUrl);
    // Installed before the launch, so requests the app makes while starting are recorded too.
    mHost.install();

    mDriver = std::make_unique<HeadlessDriver>(mOptions.frame);
    mApp = std::make_unique<AppDelegate>();
    mApp->applicationDidFinishLaunching();

    // Without rendering there is no renderer and no hook, and screenshot() returns false.
    if (mOptions.render) {
        mRenderer = std::make_unique<Renderer>();
        followView();
        Director::getInstance()->setRenderHook(
            [this](Scene* scene) { mRenderer->renderScene(scene); });
    }
}

void GameSession::followView() {
    Director* director = Director::getInstance();
    const Size frame = director->getFrameSize();
    mRenderer->setFrameSize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    float scale = director->getFrameScale();
    // The offset is the visible origin in frame pixels, negated: an origin of (10, 0) at scale 2
    // gives (-20, 0), which brings the visible corner to the frame's own.
    mRenderer->setDesignMapping(scale, director->getVisibleOrigin() * -scale);
}

void GameSession::resize(int width, int height) {
    Director::getInstance()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    mOptions.frame = Size(static_cast<float>(width), static_cast<float>(height));
    // The renderer takes the new size before the step, so the next frame is not drawn with the old
    // mapping.
    if (mRenderer)
        followView();
    mDriver->step();
}

void GameSession::advance(float seconds) {
    mDriver->advance(seconds);
}

void GameSession::frame() {
    mDriver->step();
}

void GameSession::waitForNetwork() {
    QZXAssetsManager::waitForWorkers();
    mDriver->step();
}

void GameSession::tap(Vec2 point) {
    mDriver->tap(point);
}

void GameSession::touchDown(Vec2 point) {
    mDriver->touchDown(point);
}

void GameSession::touchUp(Vec2 point) {
    mDriver->touchUp(point);
}

void GameSession::drag(Vec2 from, Vec2 to, float seconds) {
    // Rounds to whole frames, at least one: 0.1 s gives 6 and 0 s gives 1. With the steps after
    // touch down and touch up, the drag takes two frames more.
    int frames = std::max(1, static_cast<int>(seconds * 60.0f + 0.5f));
    mDriver->touchDown(from);
    mDriver->step();
    for (int i = 1; i <= frames; ++i) {
        // Runs from 1/frames up to 1, so the finger has reached `to` before it is lifted.
        float t = static_cast<float>(i) / static_cast<float>(frames);
        mDriver->touchMove(from + (to - from) * t);
        mDriver->step();
    }
    mDriver->touchUp(to);
    mDriver->step();
}

Node* GameSession::findText(const std::string& text) const {
    return SceneDump::findTopmostText(Director::getInstance()->getRunningScene(), text);
}

// Taps the middle of the node's box as a player would. True means the text was found, not that the
// node took the touch.
bool GameSession::tapText(const std::string& text) {
    Node* node = findText(text);
    if (!node)
        return false;
    Rect box = SceneDump::worldBounds(node);
    tap(Vec2(box.getMidX(), box.getMidY()));
    return true;
}

void GameSession::pressBack() {
    mDriver->pressKey(KeyCode::KEY_BACK);
}

// Goes straight to the app delegate and runs no frame.
void GameSession::enterBackground() {
    mApp->applicationDidEnterBackground();
}

void GameSession::enterForeground() {
    mApp->applicationWillEnterForeground();
}

bool GameSession::ended() const {
    return Director::getInstance()->isEnded();
}

SettingsStore& GameSession::store() {
    return SettingsStore::getInstance();
}

std::string GameSession::dump() const {
    return SceneDump::toJson(mHost, mLog);
}

bool GameSession::dumpToFile(const std::string& path) const {
    return FileService::getInstance().writeStringToFile(dump(), path);
}

bool GameSession::screenshot(const std::string& path) {
    if (!mRenderer)
        return false;
    // Draws the scene here without a driver step, so taking a picture does not move the game's
    // clock.
    mRenderer->invalidate();
    mRenderer->renderScene(Director::getInstance()->getRunningScene());
    return saveImage(*mRenderer->getFramebuffer(), path, ImageFormat::Png);
}
