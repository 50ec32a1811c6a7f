/*
 * Launches the quiz game and checks the state that a launch leaves behind, in two ways. The
 * in-process tests start a GameSession and then read the shared singletons it filled, such as
 * Director and FileService, so those reads come after start(), and scene checks come after
 * advance() has run some frames. The runner tests start the quizgame program through a shell pipe
 * and judge it by its exit status, its merged output and the files it wrote. Where a test uses a
 * data folder, it is a TempDir declared before the session, so the session is destroyed first.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/GLView.h"
#include "engine/scene/Scene.h"
#include "host/automation/GameSession.h"
#include "shell/AppDelegate.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
SessionOptions optionsFor(const TempDir& data) {
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = data.path();
    return options;
}
}  // namespace

TEST(AppLaunch, SearchPathsPutPackagedFoldersFirstThenTheWritablePathThenEachPack) {
    TempDir data;
    {
        // A previous run installed three packs; the second record is empty.
        SettingsStore::getInstance().open(data.path() + "settings.sqlite");
        auto& s = SettingsStore::getInstance();
        // The count covers slots 1 to 3 while slot 2 is never written. The expected paths go
        // straight from pack_a to pack_c, so an empty slot must be skipped without ending the walk
        // or adding the bare data path again.
        s.setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 3);
        s.setStringForKey("DOWNLOADED_FOLDER_1", "pack_a");
        s.setStringForKey("DOWNLOADED_FOLDER_3", "pack_c");
        // The store is a singleton, so it is closed here and the launch has to read the records
        // back from the file in the data folder.
        s.close();
    }
    GameSession session(optionsFor(data));
    session.start();
    std::string root = std::string(QUIZ_ASSETS_DIR) + "/";
    // The comparison is exact, so order and count matter as well as the names. data.path() already
    // ends in a slash, while the assets folder gets one added.
    std::vector<std::string> expected = {root + "graphics/assets/",
                                         root + "fonts/",
                                         root + "sounds/",
                                         root + "graphics/images/",
                                         root + "graphics/assets/particles/",
                                         root + "graphics/assets/shaders/",
                                         data.path(),
                                         data.path() + "pack_a/",
                                         data.path() + "pack_c/"};
    EXPECT_EQ(FileService::getInstance().getSearchPaths(), expected);
}

TEST(AppLaunch, LaunchSetsTheViewFrameAndFirstSceneAndPreloadsTheEffects) {
    TempDir data;
    GameSession session(optionsFor(data));
    session.start();
    Director* director = Director::getInstance();
    // An assertion rather than an expectation, because the next line dereferences the view.
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getViewName(), "Vimalo Quiz");
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_EQ(director->getDesignResolutionSize(), Size(768, 1024));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(AppDelegate::initGLContextAttrs().depthBits, 24);
    EXPECT_NE(miOSBridge, nullptr);
    EXPECT_EQ(SilentAudioEngine::current()->preloads(), AppDelegate::preloadedEffects());

    // The running scene is read only after some frames; 0.1 seconds is six intervals of 1/60.
    session.advance(0.1f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene()->getTag(), protocol::kMainMenuScene);
    EXPECT_NE(director->getRunningScene()->getChildByTag(protocol::kMainMenuLayer), nullptr);
    // Comparing the whole list also proves that the request was sent once and that nothing else
    // was sent.
    EXPECT_EQ(session.host().codes(), std::vector<int>{protocol::kMainMenuShownRequest});

    // Background stops only the frame loop; the scene and its state stay.
    Scene* before = director->getRunningScene();
    // The frame counter tells a stopped loop from a slow one: a full second in the background must
    // not add a single frame.
    std::uint64_t frames = director->getTotalFrames();
    session.enterBackground();
    session.advance(1.0f);
    EXPECT_EQ(director->getTotalFrames(), frames);
    session.enterForeground();
    session.advance(0.5f);
    EXPECT_GT(director->getTotalFrames(), frames);
    // The pointers are compared, so a new main menu scene built on return would fail even with the
    // same tag.
    EXPECT_EQ(director->getRunningScene(), before);
}

TEST(AppLaunch, DestroyingTheApplicationObjectClearsTheRequestRecord) {
    {
        // The inner block ends before the check, so the destructor has run by then. The record is
        // set after construction, which means the null seen later comes from the teardown.
        AppDelegate app;
        miOSBridge = new NativeBridge::NativeHelper();
    }
    EXPECT_EQ(miOSBridge, nullptr);
}

TEST(AppLaunch, BackKeyAsksToLeaveAndOnlyButtonOneEndsTheGame) {
    TempDir data;
    GameSession session(optionsFor(data));
    session.start();
    session.advance(0.1f);
    session.pressBack();
    // Back only adds an exit request to the host's list; the game goes on until the host answers.
    EXPECT_EQ(session.host().codes(),
              (std::vector<int>{protocol::kMainMenuShownRequest, protocol::kExitRequest}));
    // Answer 0 must leave the game running, so this step comes before the answer that ends it.
    HostApplication::answerExit(0);
    EXPECT_FALSE(session.ended());
    HostApplication::answerExit(1);
    EXPECT_TRUE(session.ended());
    EXPECT_TRUE(session.log().contains("Button choosen: 1"));
}

// The runner as a separate program, the way another program drives the game.
TEST(AutomationRunner, ScriptToTheMainSceneDumpsFirstRunKeysHostCallsAndSearchPaths) {
    TempDir data;
    std::string dump = data.path() + "dump.json";
    std::string script = data.write("script.txt", "# first launch\nwait 1.5\ndump " + dump +
                                                      "\nscreenshot " + data.path() + "shot.png\n");
    std::string command = std::string(QUIZ_BINARY_DIR) + "/quizgame --headless --data " +
                          data.path() + " --script " + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    // Reads to the end of the output before pclose, so the program can't stall on a full pipe.
    // Lines longer than the buffer arrive in pieces and are joined again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    // One ok for each of wait, dump and screenshot; the # line gives none. Error output is merged
    // in, so a stray warning would fail this too.
    EXPECT_EQ(output, "ok\nok\nok\n");

    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document d;
    d.Parse(text.str().c_str());
    // A missing or broken dump leaves the document null, and the member lookups below need an
    // object.
    ASSERT_TRUE(d.IsObject());
    EXPECT_EQ(d["scene"].GetInt(), protocol::kMainMenuScene);
    EXPECT_EQ(d["stack"].Size(), 1u);
    const auto& settings = d["settings"];
    EXPECT_TRUE(settings["GAME_FIRST_RUN_COMPLETE"].GetBool());
    EXPECT_TRUE(settings["SOUND_ENABLED"].GetBool());
    EXPECT_EQ(settings["TOTAL_COIN_COUNT"].GetInt(), 100);
    // The key must be absent altogether, which a stored zero would not satisfy.
    EXPECT_FALSE(settings.HasMember("USER_APP_OPEN_COUNTER"));
    const auto& host = d["host"];
    ASSERT_EQ(host.Size(), 2u);
    EXPECT_STREQ(host[0]["method"].GetString(), "onSetTypeCall");
    EXPECT_EQ(host[0]["arg"].GetInt(), protocol::kMainMenuShownRequest);
    EXPECT_STREQ(host[1]["method"].GetString(), "onPerformNativeAction");
    EXPECT_STREQ(host[1]["arg"].GetString(), "");
    const auto& paths = d["searchPaths"];
    // Six packaged folders and the data folder make seven; a first run has no packs, so index 6 is
    // the writable path.
    ASSERT_EQ(paths.Size(), 7u);
    EXPECT_EQ(std::string(paths[0].GetString()),
              std::string(QUIZ_ASSETS_DIR) + "/graphics/assets/");
    EXPECT_EQ(std::string(paths[6].GetString()), data.path());
    EXPECT_TRUE(d["tree"].IsObject());
}

// A data folder named relative to where the program starts is used from there.
TEST(AutomationRunner, RelativeDataFolderIsTakenFromTheWorkingFolder) {
    TempDir work;
    std::string script = work.write("script.txt", "wait 0.1\n");
    // The shell changes folder first, so "progress" can only resolve under the work folder if the
    // program uses its own working folder.
    std::string command = "cd " + work.path() + " && " + std::string(QUIZ_BINARY_DIR) +
                          "/quizgame --headless --data progress --script " + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_TRUE(std::filesystem::exists(work.path() + "progress/settings.sqlite")) << output;
}

TEST(AutomationRunner, BadCommandsFailWithAMessage) {
    TempDir data;
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"jump 1\n", "unknown command: jump"},
        {"wait soon\n", "not a number: soon"},
        {"tap 10\n", "expected 2 numbers"},
        {"tap-text Nowhere To Be Seen\n", "no node on screen shows \"Nowhere To Be Seen\""},
        {"host refund 1\n", "unknown host answer: refund"},
    };
    for (const auto& c : cases) {
        // The bad line stands between two valid waits, so the failure happens midway through a
        // script that had begun well.
        std::string script =
            data.write("bad.txt", std::string("wait 0.1\n") + c.script + "wait 1\n");
        std::string command = std::string(QUIZ_BINARY_DIR) + "/quizgame --headless --data " +
                              data.path() + " --script " + script + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        int status = pclose(pipe);
        EXPECT_NE(status, 0) << c.script;
        EXPECT_NE(output.find(std::string("error: ") + c.message), std::string::npos) << output;
        EXPECT_EQ(output.find("ok\nok"), std::string::npos) << "stopped after the failure";
    }
}

// --help prints the usage and leaves; headless without --data plays in a fresh folder under the
// temporary path and never in the player's own progress folder.
TEST(AutomationRunner, HelpPrintsTheUsageAndHeadlessWithoutDataUsesAFreshFolder) {
    TempDir home, temporary;
    // The variables are set for this one command only and leave the test process as it was. If the
    // pipe can't be opened, the status is -1 and the callers' checks for 0 fail.
    auto run = [&](const std::string& arguments) {
        std::string command = "HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() +
                              " TMPDIR=" + temporary.path() + " " + std::string(QUIZ_BINARY_DIR) +
                              "/quizgame " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        int status = pipe ? pclose(pipe) : -1;
        return std::make_pair(status, output);
    };
    auto [helpStatus, usage] = run("--help");
    EXPECT_EQ(helpStatus, 0);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(usage.rfind("usage: quizgame", 0), 0u) << usage;
    EXPECT_NE(usage.find("--headless"), std::string::npos);

    // The dump goes beside the fresh folder, not into it, because that folder is gone by the time
    // the dump is read.
    std::string script =
        temporary.write("look.txt", "wait 0.5\ndump " + temporary.path() + "dump.json\nquit\n");
    auto [status, output] = run("--headless --script " + script);
    EXPECT_EQ(status, 0) << output;
    std::ifstream in(temporary.path() + "dump.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document d;
    d.Parse(text.str().c_str());
    ASSERT_TRUE(d.IsObject()) << output;
    const std::string writable = d["searchPaths"][6].GetString();
    EXPECT_EQ(writable.rfind(temporary.path() + "quizgame-", 0), 0u) << writable;
    EXPECT_FALSE(std::filesystem::exists(writable)) << "the fresh folder goes at exit";
    // Both HOME and XDG_DATA_HOME point here, so a write through either one would show.
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing in the player's home";
}
