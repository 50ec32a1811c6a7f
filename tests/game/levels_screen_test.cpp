/*
 * Plays the level list screen from launch to the puzzle screen and back, checking what the rows
 * show, what the host is told and what is stored. Each test builds its own LevelList session with
 * a small catalogue and, where progress matters, settings written before launch. openLevelList()
 * has to run before list(), row() or tapRow() can be used. Rows are counted from 0 but levels and
 * puzzles from 1, so row 0 is level 1. Results come from the row widgets, the scene stack, the
 * recorded host codes and sounds, the settings store and the game's global variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/Button.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/TextBMFont.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "menus_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"

using namespace engine;

namespace {

// Four levels of 10, 3, 5 and 2 puzzles.
std::string fourLevels() {
    // Levels are split by '|' and the puzzles within a level by ',', so the last level adds
    // "|CAT:pz_cat,CAT:pz_cat". Repeating one puzzle lets a test solve whichever one is current
    // with the same three letters.
    std::string text;
    for (int count : {10, 3, 5, 2}) {
        if (!text.empty())
            text += "|";
        for (int i = 0; i < count; ++i)
            text += (i ? ",CAT:pz_cat" : "CAT:pz_cat");
    }
    return text;
}

// `levels` levels of one puzzle each.
std::string oneEach(int levels) {
    // The first level is written before the loop, so even a count of 0 gives a catalogue of one
    // level.
    std::string text = "CAT:pz_cat";
    for (int i = 1; i < levels; ++i)
        text += "|CAT:pz_cat";
    return text;
}

// Key of a level's count of solved puzzles. Levels count from 1, so a caller holding a row index
// passes row + 1.
std::string levelKey(int level) {
    return keys::numbered(keys::LEVEL_PREFIX, level);
}
// The completed flag has its own key, so a test can store a finished level whose count is below
// its number of puzzles.
std::string completeKey(int level) {
    return keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level);
}

// Reads one list row through its named children. It holds a raw pointer, so use it only while the
// list that owns the item lives.
struct Row {
    Widget* row;
    template <class T>
    T* child(const char* name) const {
        // Null when the name is unknown or the child has another type. The readers below
        // dereference the result at once, so their children must exist with exactly these names
        // and types.
        return dynamic_cast<T*>(row->getChildByName(name));
    }
    std::string face() const { return child<Button>("BGButton")->getNormalFile(); }
    std::string percent() const { return child<TextBMFont>("Percent")->getString(); }
    std::string title() const { return child<TextBMFont>("Title")->getString(); }
    float bar() const { return child<ProgressBar>("PercentLoadingBar")->getPercent(); }
};

class LevelList : public MenuSession {
public:
    using MenuSession::MenuSession;
    // Null unless the level list is the running scene, since levels() checks the running scene's
    // tag. row(), tapRow() and rowPixel() dereference it, so they need the list on top.
    ListView* list() { return levels() ? screenView(levels()).levelList() : nullptr; }
    Row row(int index) { return Row{list()->getItem(index)}; }
    void tapRow(int index) { tap(list()->getItem(index)); }
    // Gives frame pixels, which the director's inject calls take, for tests that place several
    // touches before running a frame.
    Vec2 rowPixel(int index) {
        return director()->convertDesignToFramePixel(centreOf(list()->getItem(index)));
    }
};

}  // namespace

TEST(LevelListScreen, FirstRunOpensOnlyLevelOneAndEveryRowShowsItsTitleAndShare) {
    LevelList s(fourLevels());
    s.openLevelList();
    ASSERT_NE(s.list(), nullptr);
    ASSERT_EQ(s.list()->getItems().size(), 4u);
    EXPECT_EQ(s.row(0).face(), "level_unlocked_nml.png");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ(s.row(i).face(), "level_locked_nml.png");
        }
        EXPECT_EQ(s.row(i).title(), "Level " + std::to_string(i + 1));
        EXPECT_EQ(s.row(i).percent(), "0%");
    }
    // Nothing has been cleared since launch, so the main menu's own announcement stands first.
    EXPECT_EQ(s.game().host().codes(), (std::vector<int>{protocol::kMainMenuShownRequest,
                                                         protocol::kLevelListShownRequest}));

    // Locked rows ignore taps silently.
    s.clearRecords();
    s.tapRow(1);
    s.tapRow(3);
    s.game().advance(0.3f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene}));
    EXPECT_TRUE(s.sounds().empty());

    s.tapRow(0);
    s.game().advance(0.3f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene,
                                           protocol::kPuzzleScene}));
    EXPECT_EQ(s.clicks(), 1);
    // Both values count from 1, so reading the default 0 would mean the tap stored nothing.
    EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 0), 1);
    EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 0), 1);
    EXPECT_TRUE(s.game().log().contains("change to game screen"));
}

// The design height of 1024 fills the frame and the width is cut: 1080 * 1024 / 1920 = 576 points,
// a layout scale of 576 / 768 = 0.75, bars at 0.9 and rows 432 wide. A 1536 x 2048 frame keeps all
// 768 points, so the scale is 1 and the rows are 576 wide.
TEST(LevelListScreen, OnANarrowerPhoneFrameRowsAndBarsFollowTheVisibleWidth) {
    struct Case {
        Size frame;
        float scale;  // of the progress bars
    };
    // 1080 x 1920 shows 576 design points across; 1536 x 2048 is twice the design area.
    const Case cases[] = {{{1080, 1920}, 1.2f * 576 / 768}, {{1536, 2048}, 1.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.width);
        LevelList s(fourLevels(), {}, c.frame);
        s.openLevelList();
        LevelLayer* layer = s.levels();
        ASSERT_NE(layer, nullptr);
        float visibleWidth = s.director()->getVisibleSize().width;
        EXPECT_FLOAT_EQ(screenView(layer).metrics().layoutScale(), c.scale / 1.2f);
        Row first = s.row(0);
        EXPECT_FLOAT_EQ(first.row->getContentSize().width, 0.75f * visibleWidth);
        EXPECT_FLOAT_EQ(first.child<ProgressBar>("PercentLoadingBar")->getScaleX(), c.scale);
        // The rows stand centred across the visible area.
        EXPECT_NEAR(MenuSession::centreOf(first.row).x,
                    s.director()->getVisibleOrigin().x + visibleWidth / 2, 0.5f);
    }
}

TEST(LevelListScreen, RowsShowTruncatedPercentagesAndCompletedLevelsAFullBar) {
    LevelList s(fourLevels(), [](SettingsStore& store) {
        // The value acts as the highest open level, so 4 opens all four rows.
        store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 4);
        store.setIntegerForKey(levelKey(1).c_str(), 3);
        store.setIntegerForKey(levelKey(2).c_str(), 2);
        // A completed level reads 100% whatever its stored index says.
        store.setBoolForKey(completeKey(3).c_str(), true);
        store.setIntegerForKey(levelKey(3).c_str(), 1);
    });
    s.openLevelList();
    struct Expect {
        const char* text;
        float bar;
    };
    // 3 of 10 gives 30, and 2 of 3 gives 66.67, cut to 66 in the bar as well as the text. Level 3
    // stores 1 of 5, which alone would read 20%. Level 4 has no stored count and reads 0%.
    const Expect expected[] = {{"30%", 30}, {"66%", 66}, {"100%", 100}, {"0%", 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.row(i).face(), "level_unlocked_nml.png");
        EXPECT_EQ(s.row(i).percent(), expected[i].text);
        EXPECT_FLOAT_EQ(s.row(i).bar(), expected[i].bar);
    }
    // Level 1 is the first incomplete level, even though level 3 further down is complete.
    EXPECT_EQ(mLevelListScrollFlag, 1);
}

TEST(LevelListScreen, ChosenLevelOpensAtItsStoredPuzzleAndACompletedOneFromTheStart) {
    struct Case {
        int row, stored;
        bool complete;
        int index;
    };
    // Play goes on at the stored count plus one, so 4 opens puzzle 5. In the completed level of 3
    // puzzles, 2 + 1 = 3 would be the last puzzle and play restarts at 1, while 1 + 1 = 2 is
    // opened as it is.
    const Case cases[] = {
        {0, 4, false, 5},  // level 1 of 10, four solved
        {1, 2, true, 1},   // level 2 of 3, completed: replayed from puzzle 1
        {1, 1, true, 2},   // a completed level replayed halfway goes on where it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        LevelList s(fourLevels(), [&](SettingsStore& store) {
            // Three open levels cover both rows tapped below, whatever progress the case stores.
            store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 3);
            store.setIntegerForKey(levelKey(c.row + 1).c_str(), c.stored);
            store.setBoolForKey(completeKey(c.row + 1).c_str(), c.complete);
        });
        s.openLevelList();
        s.tapRow(c.row);
        s.game().advance(0.3f);
        EXPECT_EQ(s.runningTag(), protocol::kPuzzleScene);
        EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 0), c.row + 1);
        EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 0), c.index);
        // The chosen level and puzzle are held in globals as well as in the store, and the two
        // copies have to agree.
        EXPECT_EQ(mCurrentPuzzleLevel, c.row + 1);
        EXPECT_EQ(mCurrentPuzzleIndex, c.index);
    }
}

TEST(LevelListScreen, ADragThatScrollsTheListOpensNoLevel) {
    // Twelve open levels: more rows than fit on the screen.
    LevelList s(oneEach(12),
                [](SettingsStore& store) { store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 12); });
    s.openLevelList();
    s.clearRecords();
    Vec2 start = MenuSession::centreOf(s.list()->getItem(1));
    // The drag starts on the centre of an open row, where a plain tap would open level 2. y grows
    // upwards, so moving up by 250 brings later rows into view.
    s.game().drag(start, start + Vec2(0, 250), 0.5f);
    s.game().advance(0.5f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene}));
    EXPECT_TRUE(s.sounds().empty());
    // Without this check a drag that was simply ignored would pass too.
    EXPECT_GT(s.list()->getScrolledPercentVertical(), 0.0f);

    // A plain tap after the list has come to rest opens the level under the finger.
    Rect view = SceneDump::worldBounds(s.list());
    // Finds the first row whose centre lies inside the list's bounds. The closing check that this
    // is not row 0 shows that the tap was matched to the scrolled position.
    int shown = 0;
    while (!view.containsPoint(MenuSession::centreOf(s.list()->getItem(shown))))
        ++shown;
    s.tapRow(shown);
    s.game().advance(0.3f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene,
                                           protocol::kPuzzleScene}));
    EXPECT_EQ(mCurrentPuzzleLevel, shown + 1);
    EXPECT_GT(shown, 0);
}

TEST(LevelListScreen, TwoQuickTapsOpenOnePuzzleScreen) {
    LevelList s(fourLevels(),
                [](SettingsStore& store) { store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 2); });
    s.openLevelList();
    s.clearRecords();
    // Both touches of two open rows arrive within one frame.
    int id = 1;
    // Both pixels are worked out before the first touch goes in, and the ids differ so that the
    // touches stay separate. No frame runs until both taps are complete.
    for (Vec2 pixel : {s.rowPixel(0), s.rowPixel(1)}) {
        s.director()->injectTouchBegan(id, pixel);
        s.director()->injectTouchEnded(id, pixel);
        ++id;
    }
    s.game().frame();
    s.game().advance(0.3f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene,
                                           protocol::kPuzzleScene}));
    // The first tap wins: row 0 opens level 1, and the tap on row 1 adds neither a scene nor a
    // click.
    EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 0), 1);
    EXPECT_EQ(s.clicks(), 1);
}

TEST(LevelListScreen, FortyLevelsScrollToTheFirstIncompleteOne) {
    struct Case {
        int completed;  // levels 1..completed are complete
        // Number of the first incomplete level, or 0 when there is none.
        int flag;
        float percent;
    };
    const Case cases[] = {
        {0, 1, 0.0f},
        {16, 17, 53.0f},
        {24, 25, 84.0f},
        // Every level complete: the target lies above the top, where the list stops.
        {40, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed);
        LevelList s(oneEach(40), [&](SettingsStore& store) {
            // Opens the level after the last completed one. With 40 completed this stores 41, one
            // past the catalogue, and the list still has to open.
            store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, c.completed + 1);
            for (int level = 1; level <= c.completed; ++level) {
                store.setBoolForKey(completeKey(level).c_str(), true);
            }
        });
        s.openLevelList();
        s.game().advance(0.5f);
        EXPECT_EQ(mLevelListScrollFlag, c.flag);
        EXPECT_NEAR(s.list()->getScrolledPercentVertical(), c.percent, 0.01f);
    }
}

TEST(LevelListScreen, ReturningFromAWonLevelRefreshesTheRowsAndUnlocksTheNext) {
    LevelList s(fourLevels(),
                [](SettingsStore& store) { store.setIntegerForKey(levelKey(1).c_str(), 9); });
    // Only the count 9 of 10 was stored, so level 2 is still locked here.
    s.openLevelList();
    EXPECT_EQ(s.row(0).percent(), "90%");
    s.tapRow(0);
    s.game().advance(2.0f);
    ASSERT_EQ(s.runningTag(), protocol::kPuzzleScene);
    EXPECT_EQ(s.game().store().getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 0), 10);

    // The last puzzle of level 1 is solved on the puzzle screen, then the player goes back.
    ScriptRunner runner(s.game());
    std::string error;
    // The tenth puzzle is CAT like the others, so its letters solve it. Each line is asserted
    // because the next one relies on the state it leaves.
    for (const char* line : {"tap-letter C", "wait 0.3", "tap-letter A", "wait 0.3", "tap-letter T",
                             "wait 1.5", "tap 384 175", "wait 2"}) {
        ASSERT_EQ(runner.runLine(line, error), ScriptRunner::Outcome::Continue) << line << error;
    }
    // Checked before going back, so that an unsolved puzzle is not mistaken for a list that failed
    // to refresh.
    ASSERT_TRUE(s.game().store().getBoolForKey(completeKey(1).c_str(), false));
    s.clearRecords();
    s.game().pressBack();
    s.game().advance(0.1f);
    // list() would be null on another scene, so the row checks below depend on this assertion.
    ASSERT_EQ(s.runningTag(), protocol::kLevelScene);
    EXPECT_EQ(s.game().host().codes(), std::vector<int>{protocol::kLevelListShownRequest});
    EXPECT_EQ(s.row(0).percent(), "100%");
    EXPECT_EQ(s.row(1).face(), "level_unlocked_nml.png");
    EXPECT_EQ(s.row(2).face(), "level_locked_nml.png");
    EXPECT_EQ(mLevelListScrollFlag, 2);

    // The next level opens now; a second choice is possible after the return.
    s.tapRow(1);
    s.game().advance(0.3f);
    EXPECT_EQ(s.runningTag(), protocol::kPuzzleScene);
    EXPECT_EQ(mCurrentPuzzleLevel, 2);
    EXPECT_EQ(mCurrentPuzzleIndex, 1);
}

TEST(LevelListScreen, BackButtonAndBackKeyReturnToTheMainMenu) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "Back button");
        LevelList s(fourLevels());
        s.openLevelList();
        s.clearRecords();
        if (key) {
            s.game().pressBack();
        } else {
            ASSERT_TRUE(s.game().tapText("Back"));
        }
        s.game().advance(0.1f);
        EXPECT_EQ(s.stack(), std::vector<int>{protocol::kMainMenuScene});
        // The exact list also shows that the key was not passed on to the menu, which would have
        // sent an exit request.
        EXPECT_EQ(s.game().host().codes(), std::vector<int>{protocol::kMainMenuShownRequest});
        EXPECT_EQ(s.sounds(), std::vector<std::string>{"click.wav"});
        EXPECT_FALSE(s.game().ended());
    }
}

TEST(LevelListScreen, TwoBackKeysInOneFrameLeaveOnlyTheLevelList) {
    LevelList s(fourLevels());
    s.openLevelList();
    // Both releases arrive before the frame runs. The second must not act on the main menu
    // underneath, whose own response to the key is to ask for exit.
    s.director()->injectKeyReleased(KeyCode::KEY_BACK);
    s.director()->injectKeyReleased(KeyCode::KEY_BACK);
    s.game().frame();
    s.game().advance(0.1f);
    EXPECT_EQ(s.stack(), std::vector<int>{protocol::kMainMenuScene});
    EXPECT_FALSE(s.game().ended());
}

TEST(LevelListScreen, RowsPastACatalogueThatShrankUnderTheListAreRefused) {
    LevelList s(fourLevels(), [](SettingsStore& store) {
        store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 4);
        // Level 4 has 2 puzzles, so one solved is 50% while the first catalogue is loaded.
        store.setIntegerForKey(levelKey(4).c_str(), 1);
    });
    s.openLevelList();
    // A pack with two levels is installed while the list is open: the catalogue is read again.
    s.data.write("fixture/puzzlelist.plist", catalogueXml("CAT:pz_cat|DOG:pz_dog"));
    MainMenu::onLoadQuizData(true);
    ASSERT_EQ(GameState::levelCount(), 2);
    // The refresh keeps the four rows built earlier. Row 3 now has no level behind it, so its
    // share drops to 0% while its title stays.
    s.levels()->onUpdateLevelList();
    EXPECT_EQ(s.row(3).percent(), "0%");
    EXPECT_EQ(s.row(3).title(), "Level 4");

    s.clearRecords();
    s.tapRow(3);
    s.game().advance(0.3f);
    EXPECT_EQ(s.runningTag(), protocol::kLevelScene);
    EXPECT_TRUE(s.sounds().empty());
    // Row 1 is level 2, the last level the smaller catalogue still has, so it opens as usual.
    s.tapRow(1);
    s.game().advance(0.3f);
    EXPECT_EQ(s.runningTag(), protocol::kPuzzleScene);
}
