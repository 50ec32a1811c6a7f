// What the automation dump and the text lookup read off widgets: a button's title as its text,
// its enabled state, and the picture of an image widget, a progress bar and a button.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <string>

#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/ProgressBar.h"
#include "host/automation/GameSession.h"
#include "support/TempDir.h"
#include "ui/Utils.h"

using namespace engine;

namespace {

// Starts the whole game without rendering and lets each test hang its own widgets into the running
// scene, where the dump and the text lookup can find them. The session is declared after the
// folder it writes to, so it is destroyed first.
class SceneDumpWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        SessionOptions options;
        options.assetsDir = QUIZ_ASSETS_DIR;
        options.dataDir = data.path();
        options.render = false;
        session = std::make_unique<GameSession>(options);
        session->start();
        // Gives the first screen time to come up before its scene is fetched.
        session->advance(0.5f);
        scene = Director::getInstance()->getRunningScene();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the scene
        // without checking it.
        ASSERT_NE(scene, nullptr);
    }
    // The first node of the dumped tree with the name, or null.
    static const rapidjson::Value* byName(const rapidjson::Value& node, const std::string& name) {
        // Searches depth first, a node before its children. Nodes may lack a name, hence the check
        // before reading it. The result points into the parsed document and lasts only as long as
        // that does.
        if (node.HasMember("name") && name == node["name"].GetString())
            return &node;
        for (const auto& child : node["children"].GetArray()) {
            if (const rapidjson::Value* found = byName(child, name))
                return found;
        }
        return nullptr;
    }

    TempDir data;
    std::unique_ptr<GameSession> session;
    Scene* scene = nullptr;
};

TEST_F(SceneDumpWidgets, DumpGivesTitlesEnabledStatesAndPictures) {
    ControlButton* shop = Utils::standardButtonWithTitle(
        "Shop Now", NineSliceSprite::create("green_btn_bg.png"), nullptr, nullptr, 40);
    shop->setName("shop");
    // The only disabled widget of the four, so the dump has to tell the two states apart and
    // cannot pass by giving one answer to all.
    shop->setEnabled(false);
    shop->setPosition(200, 300);
    scene->addChild(shop, 50);
    Button* face = Button::create("button_nml.png");
    face->setTitleText("Face");
    face->setName("face");
    scene->addChild(face, 50);
    ImageView* picture = ImageView::create("game_bg.jpg");
    picture->setName("picture");
    scene->addChild(picture, 50);
    ProgressBar* bar = ProgressBar::create("green_btn_bg.png", 40);
    bar->setName("bar");
    scene->addChild(bar, 50);
    session->frame();

    rapidjson::Document dump;
    dump.Parse(session->dump().c_str());
    ASSERT_FALSE(dump.HasParseError());
    const rapidjson::Value& tree = dump["tree"];
    // A null text means that the row does not look at the text, not that the node must have none.
    struct Case {
        const char* name;
        const char* text;
        const char* image;
        int enabled;  // -1 when the node has no enabled state
    } cases[] = {
        {"shop", "Shop Now", "green_btn_bg.png", 0},
        {"face", "Face", "button_nml.png", 1},
        {"picture", nullptr, "game_bg.jpg", 1},
        {"bar", nullptr, "green_btn_bg.png", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rapidjson::Value* node = byName(tree, c.name);
        // Ends the test if the name is not in the tree, since the lines below go through this
        // pointer.
        ASSERT_NE(node, nullptr);
        if (c.text != nullptr) {
            ASSERT_TRUE(node->HasMember("text"));
            EXPECT_STREQ((*node)["text"].GetString(), c.text);
        }
        ASSERT_TRUE(node->HasMember("image"));
        EXPECT_STREQ((*node)["image"].GetString(), c.image);
        ASSERT_TRUE(node->HasMember("enabled"));
        EXPECT_EQ((*node)["enabled"].GetBool(), c.enabled == 1);
    }
}

TEST_F(SceneDumpWidgets, TapTextFindsAButtonByItsTitle) {
    ControlButton* go = Utils::standardButtonWithTitle(
        "Go There", NineSliceSprite::create("green_btn_bg.png"), nullptr, nullptr, 40);
    go->setPosition(384, 200);
    scene->addChild(go, 50);
    int taps = 0;
    // Counts complete taps, a press and a release both inside the button, so exactly 1 shows that
    // tapText sends one whole touch.
    go->addTargetWithActionForControlEvents([&](Ref*, Control::EventType) { ++taps; },
                                            Control::EventType::TOUCH_UP_INSIDE);
    session->frame();
    // The match must be the button itself and not some label within it, which is why the pointers
    // are compared.
    EXPECT_EQ(session->findText("Go There"), go);
    EXPECT_TRUE(session->tapText("Go There"));
    session->frame();
    EXPECT_EQ(taps, 1);

    // Hiding the button takes effect on the lookup at once, with no frame in between, so a script
    // cannot tap text the player does not see.
    go->setVisible(false);
    EXPECT_EQ(session->findText("Go There"), nullptr);
}

}  // namespace
