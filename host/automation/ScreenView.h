/*
 * Gives read access to private members of screens and dialogs without copying them. The doubled
 * parentheses in each accessor matter: decltype(auto) on a parenthesised member yields a reference
 * to it, where the bare member would yield a copy. As each view holds a pointer to a const screen,
 * a member cannot be assigned through it, but a pointer member still leads to a node that can be
 * changed. Callers obtain a view from screenView, read what they need and drop it; a returned
 * reference is good for as long as the screen lives.
 */
#pragma once
// Read-only views of the screens and dialogs for automation and tests: each screen keeps its
// state private and names ScreenView its friend, so a tester reads what a screen holds (its flags,
// texts and the nodes to tap) while only the screen itself changes it. screenView(screen) gives
// the view of any of them; a view holds a plain pointer and lives no longer than one question.
#include "dialogs/BonusLayer.h"
#include "dialogs/ExtraLayer.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShareLayer.h"
#include "dialogs/ShopLayer.h"
#include "menus/LevelLayer.h"
#include "menus/MainMenu.h"
#include "puzzle/Game.h"

// Declared without a body on purpose of the specialisations below: asking for the view of a type
// that has none stops the build instead of giving an empty view.
template <class Screen>
class ScreenView;

// The static type of the pointer picks the view. A layer fetched by tag is a plain Node pointer,
// so it has to be cast to its own class first, as screenOf does in the probe.
template <class Screen>
ScreenView<Screen> screenView(const Screen* screen) {
    return ScreenView<Screen>(screen);
}

// The puzzle screen.
template <>
class ScreenView<Game> {
public:
    // Stores the pointer unchecked, and the accessors read through it straight away, so the caller
    // must rule out null first. As the class is a full specialisation, its accessors are compiled
    // wherever this header is included: renaming a member of Game breaks the build here even if
    // nobody calls the accessor.
    explicit ScreenView(const Game* screen) : mScreen(screen) {}
    decltype(auto) isBusy() const { return (mScreen->mIsBusy); }
    decltype(auto) isCapturing() const { return (mScreen->mIsCapturing); }
    // Read together with isWinMenuReady: the probe treats a win overlay that is shown but not
    // ready as unsettled, while the ready flag alone does not hold it up.
    decltype(auto) isWinShown() const { return (mScreen->mIsWinShown); }
    decltype(auto) isSolving() const { return (mScreen->mIsSolving); }
    decltype(auto) isContinuing() const { return (mScreen->mIsContinuing); }
    decltype(auto) isSettingUp() const { return (mScreen->mIsSettingUp); }
    decltype(auto) isWinMenuReady() const { return (mScreen->mIsWinMenuReady); }
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    // The position in this container is the slot number that the probe's pool questions take. The
    // reference follows the live container, so anything that adds or removes records can
    // invalidate pointers taken from it.
    decltype(auto) questionBtns() const { return (mScreen->mQuestionBtns); }
    // One record per answer character, gaps included, so its index is not a count of boxes. Ask
    // isBox() on the record before using its button.
    decltype(auto) solutionBtns() const { return (mScreen->mSolutionBtns); }
    decltype(auto) levelLabel() const { return (mScreen->mLevelLabel); }
    decltype(auto) coinLabel() const { return (mScreen->mCoinLabel); }
    decltype(auto) badgeLabel() const { return (mScreen->mBadgeLabel); }
    decltype(auto) continueBtn() const { return (mScreen->mContinueBtn); }
    decltype(auto) rateUsBtn() const { return (mScreen->mRateUsBtn); }
    decltype(auto) videoAdBtn() const { return (mScreen->mVideoAdBtn); }
    decltype(auto) rateUsCoin() const { return (mScreen->mRateUsCoin); }
    decltype(auto) rateUsRewardLabel() const { return (mScreen->mRateUsRewardLabel); }
    decltype(auto) indexLabel() const { return (mScreen->mIndexLabel); }
    decltype(auto) statusBadge() const { return (mScreen->mStatusBadge); }
    decltype(auto) firework() const { return (mScreen->mFirework); }
    decltype(auto) revealBtn() const { return (mScreen->mRevealBtn); }
    decltype(auto) solveBtn() const { return (mScreen->mSolveBtn); }
    decltype(auto) removeBtn() const { return (mScreen->mRemoveBtn); }
    decltype(auto) helpBtn() const { return (mScreen->mHelpBtn); }
    decltype(auto) freeBtn() const { return (mScreen->mFreeBtn); }
    decltype(auto) skipBtn() const { return (mScreen->mSkipBtn); }
    decltype(auto) badgePosLeft() const { return (mScreen->mBadgePosLeft); }
    decltype(auto) badgePosRight() const { return (mScreen->mBadgePosRight); }
    decltype(auto) hintBtnPos() const { return (mScreen->mHintBtnPos); }
    // The accessor hands out the screen's own pointer by reference: if the screen replaces the
    // node, a kept reference shows the new one, whereas a copied pointer keeps the old address.
    decltype(auto) letterPool() const { return (mScreen->mLetterPool); }
    decltype(auto) answerRow() const { return (mScreen->mAnswerRow); }
    decltype(auto) winButtons() const { return (mScreen->mWinButtons); }
    decltype(auto) answer() const { return (mScreen->mAnswer); }
    decltype(auto) letterPoolText() const { return (mScreen->mLetterPoolText); }
    // The probe searches this node, the pool and the answer row for running actions; a null here
    // is taken as not moving.
    decltype(auto) pictureFrame() const { return (mScreen->mPictureFrame); }
    decltype(auto) winLayer() const { return (mScreen->mWinLayer); }
    decltype(auto) rewardFly() const { return (mScreen->mRewardFly); }
    decltype(auto) congratsSprite() const { return (mScreen->mCongratsSprite); }
    decltype(auto) badgeSprite() const { return (mScreen->mBadgeSprite); }
    decltype(auto) coinPopupIcon() const { return (mScreen->mCoinPopupIcon); }
    decltype(auto) coinPopupLabel() const { return (mScreen->mCoinPopupLabel); }
    decltype(auto) coinPopup() const { return (mScreen->mCoinPopup); }

private:
    const Game* mScreen;
};

// The main menu.
template <>
class ScreenView<MainMenu> {
public:
    // As for the puzzle view, null is not checked here; the probe tests menu() before it builds
    // this view.
    explicit ScreenView(const MainMenu* screen) : mScreen(screen) {}
    decltype(auto) playButton() const { return (mScreen->mPlayButton); }
    decltype(auto) storeButton() const { return (mScreen->mStoreButton); }
    decltype(auto) rateUsButton() const { return (mScreen->mRateUsButton); }
    decltype(auto) shareButton() const { return (mScreen->mShareButton); }
    decltype(auto) moreButton() const { return (mScreen->mMoreButton); }
    decltype(auto) soundButton() const { return (mScreen->mSoundButton); }
    decltype(auto) soundIcon() const { return (mScreen->mSoundIcon); }
    decltype(auto) coinPopup() const { return (mScreen->mCoinPopup); }
    decltype(auto) coinPopupIcon() const { return (mScreen->mCoinPopupIcon); }
    decltype(auto) coinPopupLabel() const { return (mScreen->mCoinPopupLabel); }
    // The one flag of the menu that settled() waits for. The opening and pending flags below do
    // not hold it up, so a test that cares about them has to read them itself.
    decltype(auto) isChangingScene() const { return (mScreen->mIsChangingScene); }
    decltype(auto) isStoreOpening() const { return (mScreen->mIsStoreOpening); }
    decltype(auto) isMoreRequestPending() const { return (mScreen->mIsMoreRequestPending); }
    decltype(auto) isShareOpening() const { return (mScreen->mIsShareOpening); }
    decltype(auto) updateRope() const { return (mScreen->mUpdateRope); }
    decltype(auto) updateButton() const { return (mScreen->mUpdateButton); }
    decltype(auto) ropeHiddenPos() const { return (mScreen->mRopeHiddenPos); }
    decltype(auto) ropeDropBy() const { return (mScreen->mRopeDropBy); }

private:
    const MainMenu* mScreen;
};

// The level list.
template <>
class ScreenView<LevelLayer> {
public:
    // The list screen must outlive the view, which neither owns nor keeps it alive.
    explicit ScreenView(const LevelLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    decltype(auto) levelList() const { return (mScreen->mLevelList); }
    // Has the same name as the main menu's accessor, so settled() asks both screens the same
    // question although the classes share no view base.
    decltype(auto) isChangingScene() const { return (mScreen->mIsChangingScene); }

private:
    const LevelLayer* mScreen;
};

// The coin shop.
template <>
class ScreenView<ShopLayer> {
public:
    // The constructor is explicit, so a bare screen pointer never turns into a view by accident in
    // a call.
    explicit ScreenView(const ShopLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    decltype(auto) panel() const { return (mScreen->mPanel); }
    decltype(auto) closeButton() const { return (mScreen->mCloseButton); }
    // Comes back by reference like the single nodes, so reading one row does not copy the whole
    // member, and an array member would work as well, which a function cannot return by value.
    decltype(auto) rows() const { return (mScreen->mRows); }
    decltype(auto) amountLabels() const { return (mScreen->mAmountLabels); }
    decltype(auto) priceLabels() const { return (mScreen->mPriceLabels); }
    decltype(auto) offerBadges() const { return (mScreen->mOfferBadges); }
    decltype(auto) offerLabels() const { return (mScreen->mOfferLabels); }

private:
    const ShopLayer* mScreen;
};

// The free-coins dialog.
template <>
class ScreenView<BonusLayer> {
public:
    // An accessor reads the member at the moment of the call, so a node the dialog has not created
    // yet shows whatever the member holds until then.
    explicit ScreenView(const BonusLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    decltype(auto) panel() const { return (mScreen->mPanel); }
    decltype(auto) buttonsNode() const { return (mScreen->mButtonsNode); }
    decltype(auto) closeButton() const { return (mScreen->mCloseButton); }
    decltype(auto) videoAdButton() const { return (mScreen->mVideoAdButton); }
    decltype(auto) videoAdAmountLabel() const { return (mScreen->mVideoAdAmountLabel); }
    decltype(auto) facebookButton() const { return (mScreen->mFacebookButton); }
    decltype(auto) twitterButton() const { return (mScreen->mTwitterButton); }

private:
    const BonusLayer* mScreen;
};

// The help dialog.
template <>
class ScreenView<HelpLayer> {
public:
    // Adding an accessor here takes a member of HelpLayer and the parentheses around it; without
    // them the caller silently gets a copy.
    explicit ScreenView(const HelpLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    decltype(auto) facebookButton() const { return (mScreen->mFacebookButton); }
    decltype(auto) gplusButton() const { return (mScreen->mGplusButton); }
    decltype(auto) twitterButton() const { return (mScreen->mTwitterButton); }
    decltype(auto) othersButton() const { return (mScreen->mOthersButton); }
    decltype(auto) rewardCoins() const { return (mScreen->mRewardCoins); }
    decltype(auto) rewardLabels() const { return (mScreen->mRewardLabels); }

private:
    const HelpLayer* mScreen;
};

// The share dialog.
template <>
class ScreenView<ShareLayer> {
public:
    // Whether a dialog is open or still zooming is not asked through its view: the probe finds the
    // layer by tag in the scene and looks at its actions.
    explicit ScreenView(const ShareLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }

private:
    const ShareLayer* mScreen;
};

// The message dialog layer.
template <>
class ScreenView<ExtraLayer> {
public:
    // The same rules hold as for the other dialogs: a non-null ExtraLayer pointer, used at once
    // and not stored.
    explicit ScreenView(const ExtraLayer* screen) : mScreen(screen) {}
    decltype(auto) metrics() const { return (mScreen->mMetrics); }
    decltype(auto) dimBackground() const { return (mScreen->mDimBackground); }

private:
    const ExtraLayer* mScreen;
};
