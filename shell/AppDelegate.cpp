/*
 * Prepares the engine, starts the main menu, and stops or restarts the frame loop as the app
 * leaves and returns. The file search paths are set in two stages: startDecodingFirstFrame uses
 * the packaged folders alone, then applicationDidFinishLaunching replaces them with the full list,
 * which reads the downloaded packs from the settings store. Launch also allocates the shared
 * request record, which the destructor frees, and registers the late-answer handlers before the
 * first scene runs.
 */
#include "shell/AppDelegate.h"

#include "dialogs/BonusLayer.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/GLView.h"
#include "menus/MainMenu.h"
#include "puzzle/Game.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/QZXButton.h"

using engine::Director;

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    delete miOSBridge;
    miOSBridge = nullptr;
    // This may point at the record just deleted. The answer entry points test it for null, so
    // clearing it keeps them from calling through freed memory.
    staticPointer = nullptr;
}

GLContextAttrs AppDelegate::initGLContextAttrs() {
    return {8, 8, 8, 8, 24, 8};
}

std::vector<std::string> AppDelegate::packagedSearchPaths() {
    std::vector<std::string> paths{kResourceFolder};
    for (const char* folder : {"fonts", "sounds", "graphics/images", "graphics/assets/particles",
                               "graphics/assets/shaders"}) {
        paths.emplace_back(folder);
    }
    return paths;
}

void AppDelegate::startDecodingFirstFrame() {
    // The paths go in before any picture is queued, because the pictures are given by name and
    // need the folders to be found.
    engine::FileService::getInstance().setSearchPaths(packagedSearchPaths());
    for (const std::string& picture : MainMenu::firstFramePictures())
        engine::TextureCache::getInstance()->addImageDecodedAhead(picture);
}

std::vector<std::string> AppDelegate::buildSearchPaths() {
    auto& files = engine::FileService::getInstance();
    auto& store = engine::SettingsStore::getInstance();
    // The packaged folders stay at the front, the order startDecodingFirstFrame relies on.
    std::vector<std::string> paths = packagedSearchPaths();
    const std::string writable = files.getWritablePath();
    paths.push_back(writable);
    int packs = GameState::storedPackFolderCount();
    // Pack records are numbered from 1, so a count of 2 reads records 1 and 2.
    for (int n = 1; n <= packs; ++n) {
        std::string folder =
            store.getStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, n), "");
        // The stored value is a folder name relative to the writable path, joined without a
        // separator because the writable path already ends in one.
        if (!folder.empty())
            paths.push_back(writable + folder);
    }
    return paths;
}

const std::vector<std::string>& AppDelegate::preloadedEffects() {
    static const std::vector<std::string> effects{"click.wav",       "pop_letter.wav",
                                                  "push_letter.wav", "stage_win.wav",
                                                  "magic_chime.wav", "ka_ching.wav"};
    return effects;
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // A view that is already set is kept; a new one is created only when the director has none.
    if (director->getOpenGLView() == nullptr) {
        director->setOpenGLView(engine::GLView::create(kViewName));
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);
    // Both heights are 1024, so the factor is 1; changing just one of them rescales the pictures
    // against the design size.
    director->setContentScaleFactor(kResourceHeight / kDesignHeight);
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight);

    // Must precede the preloading below, since the effects are bare file names that rely on the
    // "sounds" folder in this list.
    engine::FileService::getInstance().setSearchPaths(buildSearchPaths());
    for (const std::string& effect : preloadedEffects()) {
        engine::AudioEngine::getInstance()->preloadEffect(effect);
    }
    // A record left from an earlier launch is reused, so a pointer to it held in staticPointer
    // stays valid.
    if (miOSBridge == nullptr)
        miOSBridge = new NativeBridge::NativeHelper();
    // A purchase, an offer, a rating or a help request in flight hears its answer even after a
    // newer request, or a new process, has replaced it in the shared record.
    NativeBridge::setLateAnswerHandler(ShopLayer::kRequestCode, &ShopLayer::onLatePurchaseAnswer);
    NativeBridge::setLateAnswerHandler(BonusLayer::kRequestCode, &BonusLayer::onLateOfferAnswer);
    NativeBridge::setLateAnswerHandler(protocol::kRateWithRewardRequest, &Game::onLateRatingAnswer);
    NativeBridge::setLateAnswerHandler(HelpLayer::kRequestCode, &HelpLayer::onLateHelpAnswer);
    QZXButton::registerWithFactory();

    // Comes last, so the scene starts with paths, record, handlers and button registration in
    // place.
    director->runWithScene(MainMenu::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
