#pragma once
// Shared set-up of the widget tests: a running scene on the headless platform, a temporary
// resource folder with a tiny bitmap font and pictures written on demand, and a journal that
// handlers write their events to. Touches go through the director's real input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "support/RenderSupport.h"

namespace testing_support {

// Every glyph of the font is 10 x 20 points and advances 10; lines are 20 high.
inline const char* kWidgetFont =
    "info face=\"Blocks\" size=20 bold=0 italic=0 charset=\"\" padding=0,0,0,0 spacing=0,0\n"
    "common lineHeight=20 base=20 scaleW=10 scaleH=20 pages=1 packed=0\n"
    "page id=0 file=\"blocks.png\"\n"
    "chars count=5\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=66 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=67 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=68 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";

class WidgetTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writePng("blocks.png", *makeTexture(10, 20, std::vector<engine::Color4B>(200, WHITE)));
        dir.write("blocks.fnt", kWidgetFont);
        scene = engine::Scene::create();
        driver.director().runWithScene(scene);
        driver.step();
    }

    // A picture file of one colour in the resource folder; gives its name.
    std::string png(const std::string& name, int width, int height, engine::Color4B color = WHITE) {
        writePng(name,
                 *makeTexture(width, height, std::vector<engine::Color4B>(width * height, color)));
        return name;
    }
    engine::NineSliceSprite* slices(float width, float height) {
        engine::Texture* texture =
            makeTexture(int(width), int(height),
                        std::vector<engine::Color4B>(std::size_t(width * height), WHITE));
        return engine::NineSliceSprite::createWithTexture(texture);
    }

    void press(engine::Vec2 point) {
        driver.touchDown(point);
        driver.step();
    }
    void move(engine::Vec2 point) {
        driver.touchMove(point);
        driver.step();
    }
    void release(engine::Vec2 point) {
        driver.touchUp(point);
        driver.step();
    }
    // The journal so far, emptied.
    std::vector<std::string> take() {
        std::vector<std::string> lines;
        lines.swap(journal);
        return lines;
    }

    engine::HeadlessDriver driver;
    engine::Scene* scene = nullptr;
    std::vector<std::string> journal;
};

}  // namespace testing_support
