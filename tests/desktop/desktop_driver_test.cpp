/*
 * These tests run a DesktopDriver against SDL's event queue and check what reaches the game and
 * what reaches the window. Helpers push mouse, key and window events, and nothing is expected from
 * them until driver->frame() takes them off the queue. The listeners registered in SetUp then
 * write each touch and key into the vectors that the tests compare. Other tests follow the frame
 * size through the Director to the renderer, or read the window's pixels back. The driver must
 * exist before its window id can be stamped on an event, so the helpers work only after SetUp.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/actions/MoveActions.h"
#include "engine/platform/desktop/DesktopDriver.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/DesktopSupport.h"

using namespace engine;
using desktop_test::ScopedEnv;

namespace {

constexpr float kFrame = 1.0f / 60;

// A real driver on SDL's dummy video device: a window without a screen. Events are pushed into
// SDL's queue as the window system would deliver them; frames advance by a fixed time.
class DesktopDriverTest : public ::testing::Test {
protected:
    // Creates the driver first, then sets the design area, starts an empty scene and registers the
    // two recording listeners. ClosingTheWindowEndsTheGame calls this again by hand after
    // TearDown, so it must also work a second time in one process. The recording vectors are not
    // cleared here.
    void SetUp() override {
        driver = DesktopDriver::create({});
        ASSERT_NE(driver, nullptr);
        Director* director = Director::getInstance();
        director->setDesignResolutionSize(768, 1024);
        scene = Scene::create();
        director->runWithScene(scene);

        auto* touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch* t, Event*) {
            touches.push_back("began " + point(t->getLocation()));
            return true;
        };
        touch->onTouchMoved = [this](Touch* t, Event*) {
            touches.push_back("moved " + point(t->getLocation()));
        };
        touch->onTouchEnded = [this](Touch* t, Event*) {
            touches.push_back("ended " + point(t->getLocation()));
        };
        touch->onTouchCancelled = [this](Touch*, Event*) { touches.push_back("cancelled"); };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(touch, 1);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode key, Event*) {
            // The local listener pointer is also called keys and hides the vector, hence this->. A
            // press is stored as the positive code and a release as the negative one, so one list
            // of ints keeps both kinds and their order.
            this->keys.push_back(+static_cast<int>(key));
        };
        keys->onKeyReleased = [this](KeyCode key, Event*) {
            this->keys.push_back(-static_cast<int>(key));
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    }
    void TearDown() override { driver.reset(); }

    // Rounds to whole design points before formatting. Coordinates come from a division by the
    // frame scale, and truncating a float just below 400 would print 399.
    static std::string point(Vec2 p) {
        return std::to_string(static_cast<int>(std::lround(p.x))) + "," +
               std::to_string(static_cast<int>(std::lround(p.y)));
    }
    Uint32 windowId() const { return SDL_GetWindowID(driver->window()); }
    // Queues one mouse event for the driver's window. Motion and button events use different
    // members of the SDL_Event union, so the type decides which one is filled. Every motion
    // carries the left button mask, even one sent after the release, and button is ignored for
    // motion. SDL_PushEvent copies the event, so the local may go out of scope.
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = windowId();
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = windowId();
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // Queues a key event. With repeat set it looks like the extra key-downs a system sends while a
    // key is held.
    void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId();
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId();
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    // Declared before driver so that the variable is set before SDL video starts in SetUp, and is
    // restored only after the driver has been destroyed.
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    std::unique_ptr<DesktopDriver> driver;
    Scene* scene = nullptr;
    std::vector<std::string> touches;
    std::vector<int> keys;
};

}  // namespace

TEST_F(DesktopDriverTest, PortraitWindowCoversTheDesignArea) {
    EXPECT_EQ(driver->frameSize(), Size(576, 768));
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getFrameSize(), Size(576, 768));
    // The window has the proportions of the design area: 576 / 768 and 768 / 1024 are both 0.75,
    // so nothing is cropped and the visible rectangle is the whole design area.
    EXPECT_FLOAT_EQ(director->getFrameScale(), 0.75f);
    EXPECT_EQ(director->getVisibleRect().size, Size(768, 1024));
    driver->frame(kFrame);
    EXPECT_EQ(driver->renderer().getFrameWidth(), 576);
    EXPECT_EQ(driver->renderer().getFrameHeight(), 768);
}

TEST_F(DesktopDriverTest, ResizedWindowGetsANewFrameCroppedToCover) {
    SDL_SetWindowSize(driver->window(), 600, 600);
    // The size change is also pushed by hand, so frame() finds it in the queue whatever the dummy
    // video device reports itself.
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    driver->frame(kFrame);
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getFrameSize(), Size(600, 600));
    EXPECT_EQ(driver->renderer().getFrameWidth(), 600);
    // A square frame shows the full width of the design area and crops its top and bottom.
    Rect visible = director->getVisibleRect();
    EXPECT_FLOAT_EQ(visible.size.width, 768);
    EXPECT_FLOAT_EQ(visible.size.height, 768);
    // Covering takes the larger of 600 / 768 and 600 / 1024, which is 0.78125. The frame then
    // shows 600 / 0.78125 = 768 points of height, and the 256 hidden points are split evenly,
    // leaving 128 below.
    EXPECT_FLOAT_EQ(visible.origin.y, 128);
}

TEST_F(DesktopDriverTest, LeftMouseButtonIsTheTouchInDesignPoints) {
    // Window pixels count down from the top, design points up from the bottom, at a scale of 0.75.
    // So x 288 becomes 384, and y 384 becomes (768 - 384) / 0.75 = 512. The release at y 768 - 75
    // is 75 pixels above the bottom edge, which gives 100.
    mouse(SDL_MOUSEBUTTONDOWN, 288, 384);
    mouse(SDL_MOUSEMOTION, 300, 384);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONUP, 300, 768 - 75);
    // Without the button held, moving the mouse touches nothing.
    mouse(SDL_MOUSEMOTION, 100, 100);
    driver->frame(kFrame);
    EXPECT_EQ(touches,
              (std::vector<std::string>{"began 384,512", "moved 400,512", "ended 400,100"}));
}

TEST_F(DesktopDriverTest, EscapeAndBackspaceAreTheBackKeyAndRepeatsAreDropped) {
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    // The letter key must add nothing to the list, since the game has no use for it here. Return
    // is sent as a release without a press, and that release is still expected as -enter.
    key(SDL_KEYDOWN, SDLK_a);
    key(SDL_KEYUP, SDLK_RETURN);
    driver->frame(kFrame);
    int back = static_cast<int>(KeyCode::KEY_BACK);
    int enter = static_cast<int>(KeyCode::KEY_ENTER);
    EXPECT_EQ(keys, (std::vector<int>{back, -back, back, -back, -enter}));
}

TEST_F(DesktopDriverTest, MinimisingIsTheBackgroundAndCancelsAHeldTouch) {
    std::vector<std::string> calls;
    driver->onEnterBackground = [&] {
        calls.push_back("background");
        Director::getInstance()->stopAnimation();
    };
    driver->onEnterForeground = [&] {
        calls.push_back("foreground");
        Director::getInstance()->startAnimation();
    };
    mouse(SDL_MOUSEBUTTONDOWN, 288, 384);
    // This frame delivers the press before the window is minimised, so there is a held touch to
    // cancel.
    driver->frame(kFrame);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // The second event repeats a state the window is already in. The expected calls hold a single
    // "background", so the callback must run on the change and not once per event.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    driver->frame(kFrame);
    EXPECT_TRUE(driver->isIdle()) << "a window in the background waits for events";
    // Restoring a window that was not minimised (a maximised one) is no foreground.
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    driver->frame(kFrame);
    driver->frame(kFrame);
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(touches, (std::vector<std::string>{"began 384,512", "cancelled"}));
}

TEST_F(DesktopDriverTest, ClosingTheWindowEndsTheGame) {
    for (Uint32 type : {Uint32(SDL_QUIT), Uint32(SDL_WINDOWEVENT)}) {
        // SetUp has already run once for the fixture, so each round drops that driver and builds a
        // new one. Otherwise the second round would start with a Director that the first had
        // ended, and its check would prove nothing.
        TearDown();
        SetUp();
        if (type == SDL_QUIT) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        } else {
            windowEvent(SDL_WINDOWEVENT_CLOSE);
        }
        driver->frame(kFrame);
        EXPECT_TRUE(Director::getInstance()->isEnded()) << type;
        driver->run();  // returns at once
    }
}

TEST_F(DesktopDriverTest, FramesAreShownOnlyWhenTheSceneChangedAndTheWindowShowsTheFramebuffer) {
    Texture* red = Texture::create(64, 64);
    ASSERT_NE(red, nullptr);
    red->fill(0xffff0000);
    Sprite* sprite = Sprite::createWithTexture(red);
    sprite->setPosition(Vec2(384, 512));
    scene->addChild(sprite);

    driver->frame(kFrame);
    std::uint64_t shown = driver->framesPresented();
    EXPECT_GE(shown, 1u);
    driver->frame(kFrame);
    driver->frame(kFrame);
    EXPECT_EQ(driver->framesPresented(), shown) << "nothing changed, nothing is drawn or shown";
    EXPECT_TRUE(driver->isIdle());

    // The move lasts 0.5 seconds, which is 30 frames of 1/60. Running 40 leaves room for the
    // action to finish and for the driver to become idle again.
    sprite->runAction(MoveBy::create(0.5f, Vec2(100, 0)));
    EXPECT_FALSE(driver->isIdle()) << "an action runs";
    for (int i = 0; i < 40; ++i)
        driver->frame(kFrame);
    // One frame fewer than 30 is accepted, because a frame at either end of the move may change
    // nothing on screen.
    EXPECT_GE(driver->framesPresented(), shown + 29);
    EXPECT_TRUE(driver->isIdle()) << "the move is over";

    // The window's own pixels are the framebuffer's: the sprite's centre is red, a corner black.
    SDL_Surface* surface = SDL_GetWindowSurface(driver->window());
    ASSERT_NE(surface, nullptr);
    // The sprite ends at x 384 + 100 = 484, which is pixel 363 at scale 0.75. Its 64 points cover
    // 48 pixels, about 339 to 387, so its old centre at pixel 288 lies outside it and can be
    // checked for leftovers.
    Vec2 centre = Director::getInstance()->convertDesignToFramePixel(Vec2(484, 512));
    // Reads one window pixel as 0xRRGGBB. Rows are pitch bytes apart, which may be more than the
    // width needs, and SDL_GetRGB applies the surface's own format so the expected values do not
    // depend on its channel order.
    auto pixel = [&](int x, int y) {
        Uint32 value = 0;
        SDL_LockSurface(surface);
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
        SDL_UnlockSurface(surface);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    EXPECT_EQ(pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), 0xff0000);
    EXPECT_EQ(pixel(2, 2), 0x000000);
    // Only the changed part of each frame is copied: where the sprite started is cleared too.
    Vec2 start = Director::getInstance()->convertDesignToFramePixel(Vec2(384, 512));
    EXPECT_EQ(pixel(static_cast<int>(start.x), static_cast<int>(start.y)), 0x000000);
}
