// The game in a desktop window: the desktop driver, the SDL2_mixer sound, the desktop host and
// the application object, wired as a phone's engine and host application would be.
#include <csignal>
#include <iostream>

#include "app/Options.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/desktop/DesktopDriver.h"
#include "engine/platform/desktop/MixerAudioEngine.h"
#include "host/automation/SceneDump.h"
#include "host/desktop/DesktopHost.h"
#include "shell/AppDelegate.h"
#include "shell/GameConfig.h"
#include "update/QZXAssetsManager.h"

using namespace engine;

namespace {

// SIGUSR1 asks for the dump now (tools and the end-to-end test read the screen's layout from it).
volatile std::sig_atomic_t sDumpAsked = 0;
void onDumpSignal(int) {
    sDumpAsked = 1;
}

bool writeDump(const DesktopHost& host, const CapturingLog& log, const std::string& path) {
    if (FileService::getInstance().writeStringToFile(SceneDump::toJson(host, log), path)) {
        return true;
    }
    std::cerr << "quizgame: cannot write the dump to " << path << std::endl;
    return false;
}

}  // namespace

int runDesktop(Options& options) {
    // Every line still reaches standard error; the dump carries them too.
    CapturingLog log(true);
    // Before the window exists: whoever sees the window may ask for the dump at once.
    if (!options.dumpOnExit.empty())
        std::signal(SIGUSR1, onDumpSignal);
    // The first frame's pictures decode while the window opens and the store loads.
    auto& files = FileService::getInstance();
    files.setResourceRoot(options.session.assetsDir);
    files.setWritablePath(options.session.dataDir);
    AppDelegate::startDecodingFirstFrame();
    DesktopDriver::Options window;
    if (options.frameGiven) {
        window.width = static_cast<int>(options.session.frame.width);
        window.height = static_cast<int>(options.session.frame.height);
    }
    window.title = AppDelegate::kViewName;
    std::unique_ptr<DesktopDriver> driver = DesktopDriver::create(window);
    if (!driver) {
        std::cerr << "quizgame: no display for the window; run with --headless instead"
                  << std::endl;
        return kExitNoDisplay;
    }

    SettingsStore::getInstance().open(files.getWritablePath() + SettingsStore::kFileName);
    AudioEngine::setInstance(MixerAudioEngine::create());
    GameConfig::setSettingsServerUrl(options.session.serverUrl);

    DesktopHost host(options.hostPolicy);
    host.setWindow(driver->window());
    host.install();

    int status = 0;
    {
        AppDelegate app;
        app.applicationDidFinishLaunching();
        driver->onEnterBackground = [&] { app.applicationDidEnterBackground(); };
        driver->onEnterForeground = [&] { app.applicationWillEnterForeground(); };
        if (!options.dumpOnExit.empty())
            std::signal(SIGUSR1, onDumpSignal);
        driver->afterFrame = [&] {
            host.serviceRequests();
            if (sDumpAsked) {
                sDumpAsked = 0;
                writeDump(host, log, options.dumpOnExit);
            }
        };
        driver->run();
        if (!options.dumpOnExit.empty() && !writeDump(host, log, options.dumpOnExit))
            status = 1;
        driver->afterFrame = nullptr;
    }
    // A download or settings request still running must not post to a director that is gone.
    QZXAssetsManager::cancelAllAndWait();
    // The scenes go with the driver while the store and the host are still there for them.
    driver.reset();
    host.uninstall();
    SettingsStore::getInstance().close();
    AudioEngine::setInstance(nullptr);
    return status;
}
