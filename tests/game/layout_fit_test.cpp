// Every screen fits every frame: at each phone and window size, and after the frame changes size
// under an open dialog, every visible button and label lies inside the visible rectangle and no
// two buttons of one layer overlap. Read from the automation dump, as a tool would read it.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/ExtraLayer.h"
#include "engine/io/SettingsStore.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "menus/MainMenu.h"
#include "puzzle/Game.h"
#include "shell/Protocol.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "ui/Utils.h"

namespace {

struct Box {
    std::string what;
    double left, bottom, width, height;
    bool overlaps(const Box& o) const {
        const double w = std::min(left + width, o.left + o.width) - std::max(left, o.left);
        const double h =
            std::min(bottom + height, o.bottom + o.height) - std::max(bottom, o.bottom);
        return w > 0.5 && h > 0.5;
    }
};

bool isButton(const std::string& type) {
    return type == "ControlButton" || type == "Button" || type == "MenuItemSprite";
}

// Walks the tree: the buttons of each layer of the scene, and every shown text, on screen.
struct Walk {
    std::vector<std::vector<Box>> buttonsByLayer;
    std::vector<Box> labels;

    void node(const rapidjson::Value& n, bool inButton, int layer, const std::string& path) {
        if (!n["visible"].GetBool() || n["scaleX"].GetDouble() == 0 ||
            n["scaleY"].GetDouble() == 0 || n["opacity"].GetInt() == 0)
            return;
        const std::string type = n["type"].GetString();
        // A layer inside a layer (the win overlay) covers what it lies over: its own group.
        if (type == "Layer" && !path.empty()) {
            buttonsByLayer.emplace_back();
            layer = int(buttonsByLayer.size()) - 1;
        }
        // The rows of a scrolling list are clipped to it; the list itself is checked.
        const bool list = type == "ListView";
        std::string what = path + "/" + type;
        if (n.HasMember("text"))
            what += " \"" + std::string(n["text"].GetString()) + "\"";
        Box box{what, n["left"].GetDouble(), n["bottom"].GetDouble(), n["w"].GetDouble(),
                n["h"].GetDouble()};
        const bool button = isButton(type) && !inButton && box.width > 0;
        if (button)
            buttonsByLayer[std::size_t(layer)].push_back(box);
        else if (n.HasMember("text") &&
                 std::string(n["text"].GetString()).find_first_not_of(' ') != std::string::npos)
            labels.push_back(box);
        if (list) {
            labels.push_back(box);
            return;
        }
        for (const auto& child : n["children"].GetArray())
            node(child, inButton || button, layer, what);
    }
};

std::string check(const rapidjson::Document& dump) {
    const auto& view = dump["view"];
    const double x0 = view["left"].GetDouble(), y0 = view["bottom"].GetDouble();
    const double x1 = x0 + view["width"].GetDouble(), y1 = y0 + view["height"].GetDouble();
    Walk walk;
    const auto& layers = dump["tree"]["children"].GetArray();
    walk.buttonsByLayer.resize(layers.Size());
    for (rapidjson::SizeType i = 0; i < layers.Size(); ++i)
        walk.node(layers[i], false, int(i), "");
    std::ostringstream problems;
    auto inside = [&](const Box& b) {
        const double e = 0.5;
        if (b.left < x0 - e || b.bottom < y0 - e || b.left + b.width > x1 + e ||
            b.bottom + b.height > y1 + e) {
            problems << "outside: " << b.what << " [" << b.left << "," << b.bottom << " " << b.width
                     << "x" << b.height << "]\n";
        }
    };
    for (const auto& layer : walk.buttonsByLayer) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            inside(layer[i]);
            for (std::size_t j = i + 1; j < layer.size(); ++j) {
                if (layer[i].overlaps(layer[j]))
                    problems << "overlap: " << layer[i].what << " and " << layer[j].what << "\n";
            }
        }
    }
    for (const Box& label : walk.labels)
        inside(label);
    return problems.str();
}

class LayoutFit : public ::testing::Test {
protected:
    void start(int width, int height, const std::string& assets = QUIZ_ASSETS_DIR) {
        SessionOptions options;
        options.assetsDir = assets;
        options.dataDir = data.path();
        options.frame = engine::Size(float(width), float(height));
        options.render = false;
        session = std::make_unique<GameSession>(options);
        session->start();
        runner = std::make_unique<ScriptRunner>(*session);
    }
    // The script, where a line "@share", "@free" or "@help" taps that button (they show a
    // picture, not a text to tap), "@progress" has the main menu's message layer show a
    // download's progress that failed, as the menu's download does, and "@progress-close" taps
    // its close button.
    void run(const std::string& script) {
        std::istringstream lines(script);
        std::string chunk;
        auto flush = [&] {
            std::istringstream in(chunk);
            std::ostringstream out, err;
            EXPECT_EQ(runner->run(in, out, err), 0) << chunk << err.str();
            chunk.clear();
        };
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] != '@') {
                chunk += line + "\n";
                continue;
            }
            flush();
            auto* extra = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
            if (extra && line == "@progress") {
                extra->onInitDialogForDownloadProgress(
                    "New puzzles are coming: a whole pack of pictures to guess, with more levels "
                    "to open, downloading now");
                extra->onOpenExtraLayer();
                extra->onDownloadProgress(42);
                extra->onDownloadFailed();
                continue;
            }
            engine::Node* button = nullptr;
            if (extra && line == "@progress-close")
                button = extra->closeButton();
            auto* menu = dynamic_cast<MainMenu*>(Utils::layerWithTag(MainMenu::kLayerTag));
            auto* game = dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag));
            if (menu && line == "@share")
                button = screenView(menu).shareButton();
            if (game && line == "@free")
                button = screenView(game).freeBtn();
            if (game && line == "@help")
                button = screenView(game).helpBtn();
            ASSERT_NE(button, nullptr) << line;
            const engine::Rect box = SceneDump::worldBounds(button);
            session->tap(engine::Vec2(box.getMidX(), box.getMidY()));
        }
        flush();
    }
    std::string problems(const std::string& where) {
        // Every few seconds Help, Free! and Skip swell to 1.5 times their size for a moment, by
        // design; the places are checked with the buttons at rest.
        if (auto* game = dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag))) {
            for (int frame = 0; frame < 300; ++frame) {
                if (screenView(game).helpBtn()->getNumberOfRunningActions() == 0 &&
                    screenView(game).freeBtn()->getNumberOfRunningActions() == 0 &&
                    screenView(game).skipBtn()->getNumberOfRunningActions() == 0)
                    break;
                session->frame();
            }
        }
        rapidjson::Document dump;
        dump.Parse(session->dump().c_str());
        std::string found = check(dump);
        return found.empty() ? found : where + ":\n" + found;
    }

    TempDir data;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<ScriptRunner> runner;
};

// The screens and dialogs a player passes, each checked where it stands.
const char* const kTour[][2] = {
    {"main menu", "wait 1\n"},
    {"main menu with the store", "tap-text Store\nwait 1\n"},
    {"main menu with the share dialog", "key back\nwait 1\n@share\nwait 1\n"},
    {"level list", "key back\nwait 1\ntap-text Play\nwait 1\n"},
    {"puzzle", "tap-text Level 1\nwait 3\n"},
    {"puzzle with the coin shop", "tap-text 100\nwait 1\n"},
    {"puzzle with the free coins", "key back\nwait 1\n@free\nwait 1\n"},
    {"puzzle with the help dialog", "key back\nwait 1\n@help\nwait 1.5\n"},
    {"win overlay, rating given",
     "key back\nwait 1\ntap-letter C\nwait 0.6\ntap-letter A\nwait 0.6\ntap-letter T\nwait 3\n"},
};

// What a dialog shows, one line per visible node of its layer: kind, text, world box and scale.
struct Part {
    std::string what;
    double left, bottom, width, height, scale;
};

void collectParts(const rapidjson::Value& n, const std::string& path, std::vector<Part>& parts) {
    if (!n["visible"].GetBool())
        return;
    std::string what = path + "/" + n["type"].GetString();
    if (n.HasMember("text"))
        what += " \"" + std::string(n["text"].GetString()) + "\"";
    parts.push_back({what, n["left"].GetDouble(), n["bottom"].GetDouble(), n["w"].GetDouble(),
                     n["h"].GetDouble(), n["scaleX"].GetDouble()});
    for (const auto& child : n["children"].GetArray())
        collectParts(child, what, parts);
}

// The parts in the running scene's layer with the tag, from the automation dump (the layer
// itself draws nothing).
std::vector<Part> dialogParts(const std::string& json, int tag) {
    rapidjson::Document dump;
    dump.Parse(json.c_str());
    std::vector<Part> parts;
    for (const auto& layer : dump["tree"]["children"].GetArray()) {
        if (layer["tag"].GetInt() != tag || !layer["visible"].GetBool())
            continue;
        for (const auto& child : layer["children"].GetArray())
            collectParts(child, "", parts);
    }
    return parts;
}

// Where two lists of parts differ by more than half a point or a hundredth of a scale.
std::string partsDiffer(const std::vector<Part>& got, const std::vector<Part>& want) {
    std::ostringstream out;
    if (got.size() != want.size())
        out << got.size() << " parts instead of " << want.size() << "\n";
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const Part &g = got[i], &w = want[i];
        const bool same = g.what == w.what && std::abs(g.left - w.left) < 0.5 &&
                          std::abs(g.bottom - w.bottom) < 0.5 &&
                          std::abs(g.width - w.width) < 0.5 &&
                          std::abs(g.height - w.height) < 0.5 && std::abs(g.scale - w.scale) < 0.01;
        if (!same) {
            out << g.what << " [" << g.left << "," << g.bottom << " " << g.width << "x" << g.height
                << " scale " << g.scale << "], built fresh: " << w.what << " [" << w.left << ","
                << w.bottom << " " << w.width << "x" << w.height << " scale " << w.scale << "]\n";
        }
    }
    return out.str();
}

// Each dialog: how it is opened and closed again, and its layer's tag.
struct DialogStep {
    const char* what;
    const char* open;
    int tag;
    const char* close = "key back\nwait 1\n";
};
const DialogStep kDialogs[] = {
    {"progress dialog", "wait 1\n@progress\nwait 1\n", protocol::kExtraTag,
     "@progress-close\nwait 1\n"},
    {"main menu's coin shop", "tap-text Store\nwait 1\n", protocol::kShopTag},
    {"share dialog", "@share\nwait 1\n", protocol::kShareTag},
    {"puzzle's coin shop",
     "tap-text Play\nwait 1\ntap-text Level 1\nwait 3\ntap-text 100\nwait 1\n", protocol::kShopTag},
    {"free coins", "@free\nwait 1\n", protocol::kBonusTag},
    {"help dialog", "@help\nwait 1.5\n", protocol::kHelpTag},
};

}  // namespace

TEST(LayoutFitCheck, FindsWhatLeavesTheRectangleAndOverlaps) {
    rapidjson::Document dump;
    dump.Parse(R"({"view": {"left": 0, "bottom": 0, "width": 100, "height": 100},
        "tree": {"children": [{"type": "Layer", "visible": true, "scaleX": 1, "scaleY": 1,
          "opacity": 255, "left": 0, "bottom": 0, "w": 100, "h": 100, "children": [
            {"type": "ControlButton", "visible": true, "scaleX": 1, "scaleY": 1, "opacity": 255,
             "left": 10, "bottom": 10, "w": 30, "h": 30, "children": []},
            {"type": "ControlButton", "visible": true, "scaleX": 1, "scaleY": 1, "opacity": 255,
             "left": 30, "bottom": 30, "w": 30, "h": 30, "children": []},
            {"type": "Label", "text": "far", "visible": true, "scaleX": 1, "scaleY": 1,
             "opacity": 255, "left": 90, "bottom": 0, "w": 20, "h": 5, "children": []},
            {"type": "Label", "text": "hidden", "visible": false, "scaleX": 1, "scaleY": 1,
             "opacity": 255, "left": 200, "bottom": 0, "w": 20, "h": 5, "children": []}]}]}})");
    const std::string found = check(dump);
    EXPECT_NE(found.find("overlap: /Layer/ControlButton and /Layer/ControlButton"),
              std::string::npos)
        << found;
    EXPECT_NE(found.find("outside: /Layer/Label \"far\""), std::string::npos) << found;
    EXPECT_EQ(found.find("hidden"), std::string::npos) << found;
}

TEST_F(LayoutFit, EveryScreenFitsEveryPhoneAndWindowSize) {
    const int sizes[][2] = {{576, 768},   {640, 1136},  {720, 1280}, {1080, 1920},
                            {1170, 2532}, {1536, 2048}, {1440, 3200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        session.reset();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        start(size[0], size[1]);
        session->store().setBoolForKey(keys::GAME_RATE_GIVEN, true);
        session->store().flush();
        for (const auto& [where, script] : kTour) {
            run(script);
            EXPECT_EQ(problems(where), "");
        }
    }
}

// The frame changes size under an open dialog: the dialog stays open, the puzzle keeps the
// letters already in its boxes, and everything fits the new rectangle.
TEST_F(LayoutFit, AResizeLaysOutTheRunningSceneAndItsOpenDialogAgain) {
    for (const auto& size : {std::pair{450, 975}, std::pair{1170, 2532}}) {
        const std::string to = std::to_string(size.first) + " " + std::to_string(size.second);
        SCOPED_TRACE(to);
        session.reset();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        start(768, 1024);
        run("wait 1\ntap-text Store\nwait 1\nresize " + to + "\nwait 0.1\n");
        EXPECT_EQ(problems("main menu with the store"), "");
        EXPECT_TRUE(session->findText("250")) << "the store is still open";

        run("key back\nwait 1\ntap-text Play\nwait 1\ntap-text Level 1\nwait 3\n"
            "tap-letter C\nwait 0.6\nresize 768 1024\nwait 0.2\ntap-text 100\nwait 1\n"
            "resize " +
            to + "\nwait 0.5\n");
        EXPECT_EQ(problems("puzzle with the coin shop"), "");
        EXPECT_TRUE(session->findText("C")) << "the letter stays in its box";
        run("key back\nwait 1\n");
        EXPECT_EQ(problems("puzzle"), "");
    }
}

// A dialog built at one frame size and laid out again for another shows every text, badge, row
// and button at the size and place of the same dialog built at the second size.
TEST_F(LayoutFit, ADialogLaidOutForANewFrameEqualsOneBuiltForIt) {
    const std::pair<int, int> sizes[][2] = {{{768, 1024}, {1080, 1920}},
                                            {{1080, 1920}, {1536, 2048}},
                                            {{576, 768}, {1170, 2532}},
                                            {{1440, 3200}, {640, 1136}}};
    // Every optional offer row and a discount badge on two packs are shown.
    auto begin = [&](std::pair<int, int> frame) {
        session.reset();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        start(frame.first, frame.second);
        engine::SettingsStore& store = session->store();
        for (const char* key :
             {keys::GAME_SCENE_SUBSCRIBE_US_OFFER, keys::GAME_SCENE_GPLUS_SHARE_OFFER,
              keys::GAME_SCENE_RATE_US_SP_OFFER})
            store.setBoolForKey(key, true);
        store.setStringForKey(keys::coinOffer(1), "-20%");
        store.setStringForKey(keys::coinOffer(4), "-35%");
        store.flush();
    };
    auto size = [](std::pair<int, int> frame) {
        return std::to_string(frame.first) + " " + std::to_string(frame.second);
    };
    for (const auto& [from, to] : sizes) {
        SCOPED_TRACE(size(from) + " to " + size(to));
        std::vector<std::vector<Part>> fresh;
        begin(to);
        for (const DialogStep& dialog : kDialogs) {
            run(dialog.open);
            fresh.push_back(dialogParts(session->dump(), dialog.tag));
            run(dialog.close);
        }
        begin(from);
        for (std::size_t i = 0; i < std::size(kDialogs); ++i) {
            SCOPED_TRACE(kDialogs[i].what);
            run(kDialogs[i].open);
            run("resize " + size(to) + "\nwait 0.5\n");
            const std::vector<Part> resized = dialogParts(session->dump(), kDialogs[i].tag);
            ASSERT_FALSE(fresh[i].empty());
            EXPECT_EQ(partsDiffer(resized, fresh[i]), "");
            run(std::string(kDialogs[i].close) + "resize " + size(from) + "\nwait 0.5\n");
        }
    }
}

// The packaged assets as links in a folder of the test's own, without the pictures named.
std::string assetsWithout(const TempDir& folder, const std::vector<std::string>& missing) {
    namespace fs = std::filesystem;
    const fs::path from(QUIZ_ASSETS_DIR), to = fs::path(folder.path()) / "assets";
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else if (std::find(missing.begin(), missing.end(), entry.path().filename()) ==
                 missing.end())
            fs::create_symlink(entry.path(), target);
    }
    return to.string();
}

// Button, row and arrow pictures that do not load leave empty backgrounds: every screen keeps
// its buttons and texts, and the player still goes from the menu to a puzzle and its coin shop.
TEST_F(LayoutFit, PicturesThatDoNotLoadLeaveEveryButtonAndTextInPlace) {
    TempDir assets;
    start(768, 1024,
          assetsWithout(assets, {"button_nml.png", "tg_bg_nml.png", "tg_bg_act.png",
                                 "green_btn_bg.png", "gray_btn_bg.png", "ic_back_arrow_nml.png",
                                 "ic_back_arrow_act.png", "ic_close.png"}));
    run("wait 1\n");
    for (const char* text : {"Play", "Store", "More!!!"})
        EXPECT_NE(session->findText(text), nullptr) << text;
    run("tap-text Play\nwait 1\n");
    EXPECT_NE(session->findText("Level 1"), nullptr) << "on the level list";
    run("tap-text Level 1\nwait 3\ntap-text 100\nwait 1\n");
    // Every pack row of the shop is there, with its amount and price.
    for (const char* text : {"100", "250", "750", "2000", "5000"})
        EXPECT_NE(session->findText(text), nullptr) << text;
    EXPECT_TRUE(session->log().contains("green_btn_bg.png"));
    run("key back\nwait 1\nkey back\nwait 1\n");
    EXPECT_NE(session->findText("Level 1"), nullptr) << "back on the level list";
}
