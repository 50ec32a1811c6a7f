// The menus played at a phone's size, their dialogs opened and closed, the cross-fades, the level
// list dragged and the frame resized along the way: every frame composited by damage rectangles
// has the pixels of a whole redraw of the same scene.
#include <gtest/gtest.h>

#include <functional>

#include "menus_fixture.h"
#include "support/TwoRenderers.h"

using namespace engine;

TEST(MenusDamage, EveryFrameOfThePlayedMenusMatchesAWholeRedraw) {
    struct Scenario {
        const char* name;
        std::function<void(MenuSession&)> play;
    };
    const Scenario scenarios[] = {
        {"the store opened and closed",
         [](MenuSession& m) {
             ASSERT_TRUE(m.game().tapText("Store"));
             m.game().advance(0.8f);
             m.game().pressBack();
             m.game().advance(0.8f);
         }},
        {"the share dialog open while the frame changes size",
         [](MenuSession& m) {
             m.tap(screenView(m.menu()).shareButton());
             m.game().advance(0.1f);
             m.game().resize(1170, 2532);
             m.game().advance(0.8f);
             m.game().pressBack();
             m.game().advance(0.8f);
         }},
        {"the level list dragged and left again",
         [](MenuSession& m) {
             ASSERT_TRUE(m.game().tapText("Play"));
             m.game().advance(0.2f);
             m.game().resize(1080, 1920);
             m.game().advance(0.8f);
             m.game().drag({320, 300}, {320, 800}, 0.3f);
             m.game().advance(1.5f);
             m.game().pressBack();
             m.game().advance(0.2f);
             m.game().resize(640, 1136);
             m.game().advance(1.0f);
         }},
    };
    const Size phone{640, 1136};
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        MenuSession m("", {}, phone);
        m.game().advance(1.0f);
        TwoRenderers renderers(phone);
        m.game().frame();
        renderers.startCounting();
        s.play(m);
        EXPECT_GT(renderers.frames, 0u);
        EXPECT_EQ(renderers.differing, 0u);
    }
}
