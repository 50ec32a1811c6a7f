#pragma once
// The level list: one row per level of the catalogue with its lock, title, progress bar and
// percentage, scrolled to the first level that is not complete; a tap on an open row starts the
// puzzle screen at that level. Pushed by the main menu's Play, popped by Back and the back key;
// every entering (also the return from the puzzle screen) refreshes the rows. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/ListView.h"
#include "shell/Protocol.h"
#include "ui/ScreenMetrics.h"

namespace engine {
class Layout;
class Scene;
class Widget;
}  // namespace engine

class LevelLayer : public engine::Layer {
public:
    static constexpr int kSceneTag = protocol::kLevelScene;
    static constexpr int kLayerTag = protocol::kLevelLayer;
    static constexpr float kRowHeight = 180.0f;

    // A new level list scene holding a new level list layer (at z-order 0).
    static engine::Scene* scene();
    static LevelLayer* create();
    // The packaged pictures the list draws (its rows, bars, arrow and font pages), beyond those
    // the main menu's first frame has decoded: the menu lists them for decoding ahead.
    static const std::vector<std::string>& screenPictures();
    bool init() override;
    void onEnter() override;
    // The list fills the new visible rectangle and keeps its rows and scroll; Back keeps its
    // corner.
    void onVisibleRectChanged(const engine::Rect& visibleBefore,
                              const engine::Size& frameBefore) override;

    // Refreshes every row from the settings store and scrolls to the first incomplete level.
    void onUpdateLevelList();
    // The list's selection-start and selection-end events, and its scroll events (only
    // "scrolling" matters).
    void selectedItemEvent(engine::Ref* sender, engine::ListView::EventType type);
    void scrollStateEvent(engine::Ref* sender, engine::ScrollView::EventType type);
    void onBackBtn(engine::Ref* sender);
    // Sends the level-list-shown request with onCleanUp as the callback; ignores other codes.
    void onCallNativeMethod(int code);
    static void onCleanUp(void* result);

    void onKeyPressed(engine::KeyCode key, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    // The scene the chosen level is played in.
    static engine::Scene* createPuzzleScene();

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    // The measures the list is laid out by.
    ui::ScreenMetrics mMetrics;
    float mRowHeight = kRowHeight;
    engine::ListView* mLevelList = nullptr;
    // Touch clock readings: the start and end of a row selection and the latest scroll.
    std::int64_t mTouchStartClock = 0;
    std::int64_t mTouchEndClock = 0;
    std::int64_t mLastScrollClock = 0;
    bool mIsChangingScene = false;

    engine::Node* mBackItem = nullptr;
    void onAddBackground();
    void onAddLevelList();
    void onAddBackButton();
    // One row: the face (locked until refreshed), the empty track, the bar, the percentage and
    // the title, found again by name when the rows are refreshed.
    engine::Layout* createRowTemplate() const;
    void onUpdateRow(engine::Widget* row, int level);
    // Opens the puzzle screen at the level of row `index` (0-based).
    void onOpenLevel(int index);
};
