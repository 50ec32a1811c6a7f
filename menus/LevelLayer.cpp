// The level list screen.
//
// Sections: scene and construction, the row template, entering and refreshing, choosing a level,
// leaving.
#include "menus/LevelLayer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/TextBMFont.h"
#include "menus/LevelProgress.h"
#include "menus/TouchClock.h"
#include "puzzle/Game.h"
#include "shell/JniURL.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Format.h"
#include "ui/Pictures.h"
#include "ui/Sound.h"

using namespace engine;

namespace {
constexpr int kShownCode = protocol::kLevelListShownRequest;
constexpr float kPuzzleTransition = 0.2f;
constexpr float kScrollTime = 0.2f;
constexpr float kRowMargin = 20.0f;
constexpr const char* kTitleFont = "fut_b_60.fnt";
}  // namespace

// --- scene and construction ----------------------------------------------------------------------

Scene* LevelLayer::scene() {
    Scene* scene = Scene::create();
    LevelLayer* layer = LevelLayer::create();
    if (!scene || !layer)
        return nullptr;
    scene->setTag(kSceneTag);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<std::string>& LevelLayer::screenPictures() {
    static const std::vector<std::string> pictures{"level_unlocked_nml.png", "level_locked_nml.png",
                                                   "sliderProgress_nml.png",
                                                   "ic_back_arrow_nml.png", "fut_w_60.png"};
    return pictures;
}

LevelLayer* LevelLayer::create() {
    return makeRef<LevelLayer>();
}

bool LevelLayer::init() {
    if (!Layer::init())
        return false;
    Director* director = Director::getInstance();
    // Frames that are not a whole multiple of the design width scale the bars with the width.
    mMetrics = ui::ScreenMetrics::current();

    // These three read mMetrics for their sizes and positions, so it has to be filled in first.
    onAddBackground();
    onAddLevelList();
    onAddBackButton();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key, Event* event) { onKeyPressed(key, event); };
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void LevelLayer::onAddBackground() {
    if (ImageView* background = ImageView::create("game_bg.jpg")) {
        background->setPosition(mMetrics.center());
        // The layers stack by z order: the background at -10, the list at -1 and the Back menu at
        // 1, so rows scrolling past cannot cover the button.
        addChild(background, -10);
    }
}

void LevelLayer::onAddBackButton() {
    auto* item = MenuItemSprite::create(ui::spriteOrEmpty("ic_back_arrow_nml.png"),
                                        ui::spriteOrEmpty("ic_back_arrow_act.png"),
                                        [this](Ref* sender) { onBackBtn(sender); });
    if (!item)
        return;
    Size itemSize = item->getContentSize();
    Vec2 left = mMetrics.left();
    Vec2 top = mMetrics.top();
    // The 5 is the gap to the left edge. Vertically, an item 80 high is placed 0.75 * 80 - 6 = 54
    // below the top. onVisibleRectChanged repeats this formula, so the two must change together.
    item->setPosition(left.x + 5 + itemSize.width / 2, top.y - (0.75f * itemSize.height - 6));
    if (Label* caption = Label::createWithBMFont("fut_w_60.fnt", "Back", TextHAlignment::CENTER)) {
        caption->setScale(mMetrics.font(28));
        caption->setAnchorPoint({0.5f, 0.65f});
        caption->setColor(Color3B::BLACK);
        caption->setPosition(itemSize.width / 2 + 5, itemSize.height / 2);
        item->addChild(caption);
    }
    Menu* menu = Menu::create(item);
    if (!menu)
        return;
    // With the menu at the origin, the item's position can be given in the layer's own
    // coordinates, here and after a resize.
    menu->setPosition(0, 0);
    addChild(menu, 1);
    // Set only when the button is really on the screen; onVisibleRectChanged checks it before
    // moving the button.
    mBackItem = item;
}

// Adapts the existing button, list and rows to a new visible area instead of building them again,
// so the scroll listeners and the rows' progress stay. Its numbers mirror those in
// onAddBackButton, onAddLevelList and createRowTemplate.
void LevelLayer::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    // Refreshed before anything is placed, since each position and size below comes from it.
    mMetrics = ui::ScreenMetrics::current();
    if (mBackItem) {
        const Size s = mBackItem->getContentSize();
        mBackItem->setPosition(mMetrics.left().x + 5 + s.width / 2,
                               mMetrics.top().y - (0.75f * s.height - 6));
    }
    if (!mLevelList)
        return;
    // The list starts 50 above the bottom and is 140 shorter than the screen, which leaves 90 free
    // at the top for the Back button. On a screen 960 high it spans 50 to 870.
    mLevelList->setContentSize({mMetrics.visibleSize().width, mMetrics.visibleSize().height - 140});
    const Vec2 leftBottom = mMetrics.leftBottom();
    mLevelList->setPosition({leftBottom.x, leftBottom.y + 50});
    // Each row takes three quarters of the new width; its parts stay centred in it.
    const float layoutScale = mMetrics.layoutScale();
    const Size rowSize(0.75f * mMetrics.visibleSize().width, mRowHeight);
    for (Widget* row : mLevelList->getItems()) {
        row->setContentSize(rowSize);
        for (Node* part : row->getChildren()) {
            // The face is the one part that fills the row, so it alone takes the row's full size.
            if (part->getName() == "BGButton") {
                part->setContentSize(rowSize);
                part->setPosition({rowSize.width / 2, rowSize.height / 2});
                continue;
            }
            // Only x moves: the row's height does not change, so the heights set in
            // createRowTemplate still fit.
            part->setPositionX(rowSize.width / 2);
            // Matches both the track and the bar over it, which need the same scale to cover each
            // other.
            if (dynamic_cast<ProgressBar*>(part))
                part->setScale(1.2f * layoutScale);
        }
    }
    // The rows have new sizes now, so the list has to arrange them again.
    mLevelList->requestDoLayout();
}

// --- the row template ----------------------------------------------------------------------------

Layout* LevelLayer::createRowTemplate() const {
    // Builds the model from which onAddLevelList fills the list, with no level's data in it. The
    // names given to the parts are the link to the rest: onUpdateRow finds them by name to fill
    // them, and onVisibleRectChanged picks out the face by its name, so a renamed part would
    // silently stop being updated.
    Layout* row = Layout::create();
    if (!row)
        return nullptr;
    Size rowSize(0.75f * mMetrics.visibleSize().width, mRowHeight);
    row->setTouchEnabled(true);
    row->setContentSize(rowSize);

    // Rows start out locked. onUpdateRow swaps in the unlocked pictures for open levels and has no
    // step back to the locked ones.
    if (Button* face = Button::create("level_locked_nml.png", "level_locked_nml.png")) {
        // Nine-slice scaling stretches the middle of the picture to the row's size and keeps its
        // corners undistorted.
        face->setScale9Enabled(true);
        face->setContentSize(rowSize);
        face->setPosition({rowSize.width / 2, rowSize.height / 2});
        face->setName("BGButton");
        row->addChild(face);
    }
    // The order matters: the track is added first and so lies behind the bar that fills up.
    for (const char* picture : {"sliderProgress_nml.png", "sliderProgress_act.png"}) {
        ProgressBar* bar = ProgressBar::create(picture);
        if (!bar)
            continue;
        bar->setScale(1.2f * mMetrics.layoutScale());
        bar->setPosition({rowSize.width / 2, rowSize.height / 5});
        bar->setTag(0);
        bar->setTouchEnabled(false);
        // The first bar is the empty track behind the one that shows the level's share.
        bool track = std::string(picture) == "sliderProgress_nml.png";
        bar->setPercent(track ? 100 : 0);
        // Only the filling bar gets a name, so a lookup by name cannot return the track.
        if (!track)
            bar->setName("PercentLoadingBar");
        row->addChild(bar);
    }
    // Created without a font; onUpdateRow sets one together with the text.
    if (TextBMFont* percent = TextBMFont::create()) {
        percent->setScale(mMetrics.font(25));
        percent->setAnchorPoint({0.5f, 0.6f});
        // The parts are placed by fractions of the row's height: in a row 100 high the bars would
        // sit at 20, this text at 40 and the title at 80.
        percent->setPosition({rowSize.width / 2, rowSize.height / 2.5f});
        percent->setTouchEnabled(false);
        percent->setName("Percent");
        row->addChild(percent);
    }
    if (TextBMFont* title = TextBMFont::create("", kTitleFont)) {
        title->setScale(mMetrics.font(40));
        title->setAnchorPoint({0.5f, 0.6f});
        title->setPosition({rowSize.width / 2, rowSize.height - rowSize.height / 5});
        title->setTouchEnabled(false);
        title->setName("Title");
        row->addChild(title);
    }
    return row;
}

void LevelLayer::onAddLevelList() {
    mLevelList = ListView::create();
    if (!mLevelList)
        return;
    int levels = GameState::levelCount();
    mLevelList->setDirection(ScrollView::Direction::VERTICAL);
    mLevelList->setTouchEnabled(true);
    mLevelList->setBounceEnabled(true);
    mLevelList->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    mLevelList->setItemsMargin(kRowMargin);
    mLevelList->setContentSize({mMetrics.visibleSize().width, mMetrics.visibleSize().height - 140});
    mLevelList->setInnerContainerSize({mMetrics.visibleSize().width, levels * mRowHeight});
    mLevelList->setAnchorPoint({0, 0});
    Vec2 leftBottom = mMetrics.leftBottom();
    mLevelList->setPosition({leftBottom.x, leftBottom.y + 50});
    // The model has to be set before pushBackDefaultItem makes rows from it.
    mLevelList->setItemModel(createRowTemplate());
    // Rows go in by level, so the row at index i belongs to level i + 1. onUpdateLevelList and
    // selectedItemEvent both count on this.
    for (int i = 0; i < levels; ++i)
        mLevelList->pushBackDefaultItem();
    // The parameter type of each lambda selects the overload: this one hears item selection, the
    // next one scrolling.
    mLevelList->addEventListener(
        [this](Ref* sender, ListView::EventType type) { selectedItemEvent(sender, type); });
    mLevelList->addEventListener(
        [this](Ref* sender, ScrollView::EventType type) { scrollStateEvent(sender, type); });
    addChild(mLevelList, -1);
}

// --- entering and refreshing --------------------------------------------------------------------

void LevelLayer::onEnter() {
    // Runs on each entry, also on the return from a puzzle. Clearing mIsChangingScene lets rows be
    // chosen again, and the refresh at the end shows progress made in the meantime.
    onCallNativeMethod(kShownCode);
    mIsChangingScene = false;
    Layer::onEnter();
    onUpdateLevelList();
}

void LevelLayer::onUpdateLevelList() {
    mTotalLevelSolved = GameState::storedTotalLevelSolved();
    // Zero means that no unfinished level has been found yet; onUpdateRow relies on this reset to
    // record the first one.
    mLevelListScrollFlag = 0;
    if (!mLevelList)
        return;
    const auto& rows = mLevelList->getItems();
    // Going up from level 1 makes the recorded level the lowest unfinished one. The scroll target
    // is worked out after the loop because it depends on that.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        onUpdateRow(rows[i], static_cast<int>(i) + 1);
    }
    float target = LevelProgress::scrollTarget(GameState::levelCount(), mLevelListScrollFlag);
    // Zero means that no new levels are waiting to be shown, and a level beyond the last row is
    // ignored.
    if (mFirstNewLevel > 0 && mFirstNewLevel <= static_cast<int>(rows.size())) {
        // Just after a pack was installed the list opens at its first level instead, that row
        // at the top (or the list at its end), so the player sees what came.
        const float step = mRowHeight + mLevelList->getItemsMargin();
        // How far the list can scroll: all rows with the margins between them, less the visible
        // height. The last row has no margin after it, so one is taken off. With 30 rows, a height
        // of 100, the margin of 20 and a view of 820, that is 3600 - 20 - 820 = 2760.
        const float travel = static_cast<float>(rows.size()) * step - mLevelList->getItemsMargin() -
                             mLevelList->getContentSize().height;
        // In that example level 21 starts at 20 * 120 = 2400, about 87 percent, while level 25
        // starts at 2880 and is capped at 100. When all rows fit, travel is not positive and the
        // target is 0, which also avoids dividing by zero.
        target = travel > 0 ? std::min(100.0f, (mFirstNewLevel - 1) * step / travel * 100) : 0;
        // Used once: the next refresh goes back to the usual target.
        mFirstNewLevel = 0;
    }
    mLevelList->scrollToPercentVertical(target, kScrollTime, true);
    mLevelList->requestDoLayout();
}

// Fills one row from the stored progress. A part that failed to be created, or has another type,
// comes back null from the cast and is skipped, so the others are still updated.
void LevelLayer::onUpdateRow(Widget* row, int level) {
    SettingsStore& store = SettingsStore::getInstance();
    auto* percent = dynamic_cast<TextBMFont*>(row->getChildByName("Percent"));
    auto* title = dynamic_cast<TextBMFont*>(row->getChildByName("Title"));
    auto* face = dynamic_cast<Button*>(row->getChildByName("BGButton"));
    auto* bar = dynamic_cast<ProgressBar*>(row->getChildByName("PercentLoadingBar"));

    if (face &&
        LevelProgress::isOpen(level, mTotalLevelSolved, GameState::isLevelComplete(level))) {
        face->loadTextures("level_unlocked_nml.png", "level_unlocked_act.png", "");
    }
    if (title) {
        // The format's %ld needs a long, hence the cast.
        title->setString(ui::format("Level %ld", static_cast<long>(level)));
        title->setColor(Color3B::BLACK);
        title->setFntFile(kTitleFont);
    }
    // A level marked complete keeps this 100, and its solved count is not read at all.
    int shown = 100;
    if (!store.getBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level).c_str(), false)) {
        // Only the first unfinished level is kept; later ones find the value already set.
        if (mLevelListScrollFlag == 0)
            mLevelListScrollFlag = level;
        int solved = store.getIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, level).c_str(), 0);
        shown = LevelProgress::percentSolved(solved, GameState::puzzleCount(level));
    }
    if (bar)
        bar->setPercent(static_cast<float>(shown));
    if (percent) {
        // The percent sign goes in as an argument, so it needs no escaping in the format: 40 is
        // shown as "40%".
        percent->setString(ui::format("%d%s", shown, "%"));
        percent->setFntFile(kTitleFont);
    }
}

// --- choosing a level ---------------------------------------------------------------------------

void LevelLayer::selectedItemEvent(Ref* sender, ListView::EventType type) {
    // A tap arrives as two events. The start only notes the time, and the end decides whether a
    // level opens.
    if (type == ListView::EventType::ON_SELECTED_ITEM_START) {
        mTouchStartClock = TouchClock::now();
        return;
    }
    if (type != ListView::EventType::ON_SELECTED_ITEM_END)
        return;
    mTouchEndClock = TouchClock::now();
    log("%f", LevelProgress::scrollCompleteTime(mTouchStartClock, mTouchEndClock));
    // Logged only; mayOpenLevel gets the two clocks themselves and judges from them.
    double sinceScroll = LevelProgress::scrollCompleteTime(mTouchStartClock, mLastScrollClock);
    log("scrollCompleteTime %f", sinceScroll);
    // Read again at the tap, so the decision uses the stored total and not the one from the last
    // refresh.
    mTotalLevelSolved = GameState::storedTotalLevelSolved();
    auto* list = dynamic_cast<ListView*>(sender);
    // The list counts rows from 0 and levels count from 1, so index 4 is level 5. If the sender is
    // not a list, -1 stands for no row.
    const int selected = list ? static_cast<int>(list->getCurSelectedIndex()) : -1;
    LevelProgress::Selection selection{
        .selectedIndex = selected,
        .totalLevelSolved = mTotalLevelSolved,
        .levelCount = GameState::levelCount(),
        .touchStartClock = mTouchStartClock,
        .lastScrollClock = mLastScrollClock,
        .changingScene = mIsChangingScene,
        .levelComplete = GameState::isLevelComplete(selected + 1),
    };
    if (!LevelProgress::mayOpenLevel(selection))
        return;
    onOpenLevel(selection.selectedIndex);
}

void LevelLayer::scrollStateEvent(Ref*, ScrollView::EventType type) {
    // Other scroll events leave the clock alone, so it holds the moment of the last actual
    // movement.
    if (type == ScrollView::EventType::SCROLLING)
        mLastScrollClock = TouchClock::now();
}

void LevelLayer::onOpenLevel(int index) {
    log("change to game screen");
    // Set before any work, because selectedItemEvent passes it to mayOpenLevel while the
    // transition runs. It is cleared below if the screen cannot be built, otherwise on the next
    // onEnter.
    mIsChangingScene = true;
    ui::playEffect("click.wav");
    SettingsStore& store = SettingsStore::getInstance();
    int level = index + 1;
    int stored = store.getIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, level).c_str(), 0);
    bool complete =
        store.getBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level).c_str(), false);
    mCurrentPuzzleLevel = level;
    mCurrentPuzzleIndex =
        LevelProgress::puzzleIndexToOpen(stored, GameState::puzzleCount(level), complete);
    // createPuzzleScene is given neither the level nor the index, so both are stored and flushed
    // before it is called.
    store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, mCurrentPuzzleLevel);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, mCurrentPuzzleIndex);
    store.flush();
    // Read back so that the members hold what the store holds, with 1 as the default for each.
    mCurrentPuzzleLevel = store.getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 1);
    mCurrentPuzzleIndex = store.getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 1);
    log("Selected mCurrentPuzzleLevel : %d", mCurrentPuzzleLevel);
    log("Selected mCurrentPuzzleIndex : %d", mCurrentPuzzleIndex);

    Scene* puzzle = createPuzzleScene();
    if (!puzzle) {
        log("The puzzle screen could not be built; staying on the level list");
        mIsChangingScene = false;
        return;
    }
    // Pushing keeps the level list on the stack beneath the puzzle, ready to be entered again when
    // the puzzle is popped.
    Director::getInstance()->pushScene(TransitionCrossFade::create(kPuzzleTransition, puzzle));
}

Scene* LevelLayer::createPuzzleScene() {
    return Game::scene();
}

// --- leaving ------------------------------------------------------------------------------------

void LevelLayer::onBackBtn(Ref*) {
    // Only the level list on top of the stack leaves: a second Back in the same frame would
    // otherwise pop the main menu too, which ends the game without asking.
    Director* director = Director::getInstance();
    std::size_t depth = director->getSceneStackSize();
    // The last index is the top of the stack, and getParent() is this list's scene because scene()
    // adds the layer directly to it. With the menu and this list stacked, depth is 2 and index 1
    // matches, so the list is popped; with a puzzle on top, nothing happens.
    if (depth < 2 || director->getSceneAt(depth - 1) != getParent())
        return;
    ui::playEffect("click.wav");
    director->popScene();
}

void LevelLayer::onKeyPressed(KeyCode key, Event*) {
    log("Key with keycode %d pressed", static_cast<int>(key));
}

void LevelLayer::onKeyReleased(KeyCode key, Event*) {
    log("Key with keycode %d released", static_cast<int>(key));
    // Back acts on release, and the press is only logged, so holding the key down does not repeat
    // it. Backspace serves keyboards without a Back key.
    if (key == KeyCode::KEY_BACK || key == KeyCode::KEY_BACKSPACE)
        onBackBtn(this);
}

void LevelLayer::onCallNativeMethod(int code) {
    // Lets through just the notice that the list is shown, and does nothing when there is no
    // bridge to tell.
    if (code != kShownCode || miOSBridge == nullptr)
        return;
    miOSBridge->onNativeCall(&LevelLayer::onCleanUp, nullptr, code);
}

// Empty because the notice passed with it needs nothing done afterwards; it only fills the
// callback argument of onNativeCall.
void LevelLayer::onCleanUp(void*) {}
