#pragma once
// The puzzle screen: the picture in its frame, the answer boxes, the pool of twenty letters, the
// hint and offer buttons, the top bar with puzzle number and level badge, the coin balance with
// its store button, the back button and the hidden win overlay. Its sources are split by
// concern: GameLayout (scene, construction, stage and keys), GamePool (pool text, letters and
// boxes), GameMoves (letter moves and judging), GameWin (win flow and progress), GamePicture
// (picture, pop-ins, firework), GameScreenshot (help capture), GameHints (paid hints), GameDialogs
// (dialog layers and their results), GameOffers (the win overlay's rate and video offers).
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DialogScreens.h"
#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/widgets/Control.h"
#include "puzzle/GameRecords.h"
#include "shell/Protocol.h"
#include "ui/ScreenMetrics.h"

namespace engine {
class ControlButton;
class ImageView;
class Label;
class NineSliceSprite;
class ParticleSystem;
class Scene;
class Sprite;
}  // namespace engine

class Game : public engine::Layer, public ShopScreen, public BonusScreen, public HelpScreen {
public:
    using EventType = engine::Control::EventType;
    static constexpr int kSceneTag = protocol::kPuzzleScene, kLayerTag = protocol::kPuzzleLayer;
    static constexpr int kShopTag = protocol::kShopTag, kHelpTag = protocol::kHelpTag,
                         kBonusTag = protocol::kBonusTag, kExtraTag = protocol::kExtraTag;

    // The puzzle scene: the screen at z-order 0 and the dialog layers beside it.
    static engine::Scene* scene();
    static Game* create();
    // The packaged pictures the puzzle screen draws when it opens (its panels, buttons, boxes,
    // letters and font pages; not the puzzle's own picture), beyond those the main menu's first
    // frame has decoded: the menu lists them for decoding ahead.
    static const std::vector<std::string>& screenPictures();
    ~Game() override;
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void onKeyPressed(engine::KeyCode key, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    void onVisibleRectChanged(const engine::Rect& visibleBefore,
                              const engine::Size& frameBefore) override;

    // --- screen (GameLayout) --------------------------------------------------------------------
    void onCallNativeMethod(int code);
    static void onCleanUp(void* result);
    bool isAnyDialogLayerVisible();
    // Taps on letters, boxes, hints, back, store, Free! and Help do nothing while a dialog or
    // the win overlay is up, a letter or box moves, the puzzle is being set up or the help
    // picture is taken.
    bool tapRefused();
    void onBackBtn(engine::Ref* sender);
    void onUpdateGameData();
    void onUpdateCoinStatusLebel();
    void onFinishTask();

    // --- pool and boxes (GamePool) --------------------------------------------------------------
    void onResetProbableSolutionString();
    void onSetLetterBoxForQuestion();
    void onSetBlankBoxForSolution();
    void onSetBlankBoxForSolutionLined();
    void onRemoveNode(engine::Ref* sender, int index);
    void onResetLetterBoxForQuestion();

    // --- moves and judging (GameMoves) ----------------------------------------------------------
    void onQLetterButtonPush(engine::Ref* sender, EventType event);
    void onFinishSolBtnBack(engine::ControlButton* letter);
    void movedToBox(engine::Label* label, engine::ControlButton* letter);
    void onSLetterButtonPop(engine::Ref* sender, EventType event);
    void onChangeSolTextColor(const engine::Color3B& colour);

    // --- win flow (GameWin) ---------------------------------------------------------------------
    void onMakeVisibleRateUsCoin();
    void onMakeInVisibleRateUsCoin();
    void onOpenRateUsContinue(int kind, bool rateGiven);
    void onWinMenuShown(int kind);
    void onContinueNext(engine::Ref* sender, EventType event);
    void onContinueNext(bool withSound);
    void onWinMenuHide();
    void onUpdateCurrentQLabel();
    void onFinishMovingSolutionLabel();

    // --- picture (GamePicture) ------------------------------------------------------------------
    // The first of base + ".png", ".jpg", ".webp" the search paths find; "" when none is.
    static std::string puzzleImageFile(const std::string& baseName);
    void onChangePuzzleImage(int level, int index, bool rebuild);
    void doChangePuzzleImageWithAnimation(int level, int index);
    // Takes this picture out of the frame (and its texture out of the cache when unused).
    void removePicture(engine::Node* picture);
    void onRevealSolWithAnimation(engine::Ref* sender, int index);
    void onRevealQuestionWithForwardAnimation(engine::Ref* sender, int index);
    void onShowAnswerImage();
    void onShowFireWorkParticle(const engine::Vec2& point);

    // --- help capture (GameScreenshot) ----------------------------------------------------------
    void onOpenHelp();
    void onOpenHelp(engine::Ref* sender, EventType event);
    void saveScreenshot(const std::string& name, std::function<void(const std::string&)> callback);

    // --- hints (GameHints) -----------------------------------------------------------------------
    // Reveal also runs by itself, free of charge, while Solve fills the answer.
    void onRevealBtn(engine::Ref* sender, EventType event);
    void onRevealBtn();
    void onRemoveBtn(engine::Ref* sender, EventType event);
    void onRemoveBtn();
    void onSolveBtn(engine::Ref* sender, EventType event);
    void onSolveBtn();
    void onSkipBtn(engine::Ref* sender, EventType event);
    void onSkipBtn();

    // --- dialogs (GameDialogs) ------------------------------------------------------------------
    // The coin shop, help, free coins and the message layer at their tags and z-orders of
    // shell/Protocol.h; a dialog that cannot be built leaves a hidden empty layer in its place.
    static void addDialogLayers(engine::Scene* scene);
    // The back key's order: shop, free coins, help. False when none is visible.
    bool closeFirstVisibleDialog();
    void onOpenStore(engine::Ref* sender, EventType event);
    void onOpenStore();
    void onCloseStore();
    void onOpenBonus(engine::Ref* sender, EventType event);
    void onOpenBonus();
    void onCloseBonus();
    // Hands the captured picture to the help dialog.
    void onOpenHelpLayer(const std::string& fullPath, bool winShown);
    // Closes the help dialog and ends the capture.
    void onCloseHelp();
    void onPurchaseSuccessfull(int item, int credited) override;
    void onPurchaseFail() override;
    void onAfterCloseStore() override;
    void onBonusSuccessful(int item) override;
    void onBonusFail() override;
    void onAfterCloseBonus(bool allDone) override;
    void onHelpSuccessful(int item) override;
    void onHelpFail() override;
    void onAfterCloseHelp() override;
    void updateCoinLabel();

    // --- win overlay offers (GameOffers) --------------------------------------------------------
    void onRateUsAndContinueNext(engine::Ref* sender, EventType event);
    void onRateUsAndContinueNext();
    void onVideoAdAndContinueNext(engine::Ref* sender, EventType event);
    void onVideoAdAndContinueNext();
    // Sends 288 with the item (the video); ignores every other code.
    void onCallNativeMethod(int code, int item);
    static void onRateForCoin(void* result);
    static void onRateForNoCoin(void* result);
    static void onVideoAdActionComplete(void* status);
    // Settles the rating for coins in flight with the host's status (0 or 1, either pays): its
    // reward once, while the rating is not given yet. False when none was in flight.
    static bool onAddCoinForRate(int status);
    static bool onLateRatingAnswer(int status);
    void onRateGivenForNoCoin();

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    bool mIsBusy = false;
    bool mIsCapturing = false;
    bool mIsWinShown = false;
    bool mIsSolving = false;
    bool mIsContinuing = false;
    // From the start of a puzzle change (and of the screen) until every pool letter shows its
    // letter of the new puzzle; mIsBusy alone has gaps in that time.
    bool mIsSettingUp = false;
    // The win overlay's buttons are in and the win's progress is stored: only now may it close.
    // An offer answered before that closes it once this is set.
    bool mIsWinMenuReady = false;
    bool mContinueWhenReady = false;
    engine::ImageView* mBackground = nullptr;
    std::vector<QuestionBtn> mQuestionBtns;
    std::vector<SolutionBtn> mSolutionBtns;
    engine::Label *mLevelLabel = nullptr, *mCoinLabel = nullptr, *mBadgeLabel = nullptr;
    engine::ControlButton *mContinueBtn = nullptr, *mRateUsBtn = nullptr, *mVideoAdBtn = nullptr;
    engine::Node *mRateUsCoin = nullptr, *mVideoAdCoin = nullptr;
    engine::Label *mRateUsRewardLabel = nullptr, *mVideoAdRewardLabel = nullptr;
    engine::Label* mIndexLabel = nullptr;
    engine::Sprite* mStatusBadge = nullptr;
    engine::RefPtr<engine::ParticleSystem> mFirework;
    engine::ControlButton *mRevealBtn = nullptr, *mSolveBtn = nullptr, *mRemoveBtn = nullptr;
    engine::ControlButton *mHelpBtn = nullptr, *mFreeBtn = nullptr, *mSkipBtn = nullptr;
    engine::Vec2 mBadgePosLeft, mBadgePosMid, mBadgePosRight;
    engine::Vec2 mHintBtnPos[6];
    engine::Node *mLetterPool = nullptr, *mAnswerRow = nullptr, *mWinButtons = nullptr;
    std::string mAnswer;
    std::string mLetterPoolText;
    engine::NineSliceSprite* mPictureFrame = nullptr;
    engine::Layer* mWinLayer = nullptr;
    engine::Node* mRewardFly = nullptr;
    engine::Sprite *mCongratsSprite = nullptr, *mBadgeSprite = nullptr;
    engine::Sprite* mCoinPopupIcon = nullptr;
    engine::Label* mCoinPopupLabel = nullptr;
    engine::Node* mCoinPopup = nullptr;

    // --- a new frame size (GameResize) ----------------------------------------------------------
    // Lays the screen out for the director's visible rectangle once no letter, box or overlay
    // button is moving, keeping the letters where they are (in the pool or in their boxes).
    void relayoutWhenIdle();
    void relayout();
    void relayoutPool(float rowHeight);
    void relayoutWinLayer();
    // P0 to P5 for the visible rectangle of now.
    void computeHintPositions();
    // Rate Us and Video Ad side by side once the rating is given: 0.8, or smaller when at 0.8
    // the pair would leave the screen; each at centre.x -/+ its width x 0.5 (scaled alike).
    float ratePairScale() const;
    engine::Vec2 ratePairPosition(engine::ControlButton* button, int side) const;

    void buildFrame();
    void buildHintButtons();
    void buildTopBar();
    void buildWinLayer();
    void buildWinButtons();
    void buildCoinPopup();
    void onRightAnswer(bool rateGiven, bool rateOffer);
    void onWrongAnswer();
    // The first empty box for the letter (recorded in both records), or null.
    engine::Label* placeLetter(engine::ControlButton* letter, engine::Vec2& target);
    void flyLetterToBox(engine::ControlButton* letter, engine::Label* label, engine::Vec2 target);
    engine::ControlButton* makeBox(int charIndex);
    void layoutBoxes();
    // The Rate button pulses only while the win overlay can be seen, so that a screen with
    // nothing visible moving draws no frames.
    void pauseRatePulse(bool pause);
    // Hints: the shared refusals, the price check that opens the shop, the charge.
    bool hintRefused();
    bool canAfford(const char* key, int fallback);
    void chargeHint(const char* key, int fallback);
    // One entry per answer character: the letter in its box, or " " for an empty box or a gap.
    std::vector<std::string> boardLetters() const;
    // One right letter into the first box that lacks it; false when none could be placed.
    bool revealLetter();
    // The next letter of a running solve, free of charge; the solve ends when none is placed.
    void continueSolve();
    // The current answer has between one and twenty letters.
    bool canBeCompleted() const;
    void sendBoxLetterHome(SolutionBtn& record, bool thenPlace);
    bool revealFromPool(int box, const std::string& letter);
    bool revealFromBoard(int box, const std::vector<std::string>& answer,
                         const std::vector<std::string>& board, const std::string& letter);
    void removePoolLetter(engine::ControlButton* button);
    // An offer's answer continues while its win overlay is up.
    void continueAfterOffer();

    bool mCleanedUp = false;
    // What a new frame size moves besides the members above.
    engine::Node *mBottomPanel = nullptr, *mBackItem = nullptr, *mStoreBtn = nullptr;
    engine::Node *mTopBar = nullptr, *mWinDim = nullptr;
    // The hint buttons' scale: 1.0, or smaller where a row of them would not fit the screen.
    float mHintScale = 1.0f;
    // The measures the screen is laid out by, taken when it is built and when it lays out again.
    ui::ScreenMetrics mMetrics;
};
