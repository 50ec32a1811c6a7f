#pragma once
// The help dialog (puzzle screen, protocol::kHelpTag): asks friends for help with the captured
// puzzle through Facebook, Google+, Twitter or another channel (request 388). Each of the three
// named networks pays its reward once per puzzle; the coin and amount on a row show while it would
// still pay. The dialog stays open while the host shares; every tap sends a request. A request
// that would pay is on record (PurchaseInFlight) before the host is asked, so its success pays
// once whenever it comes: after the dialog closed, on another screen, after a restart.
#include <string>

#include "dialogs/DialogKit.h"
#include "dialogs/DialogLayer.h"
#include "shell/Protocol.h"

namespace engine {
class ControlButton;
class Label;
class Sprite;
}  // namespace engine

class HelpLayer : public DialogLayer {
public:
    static constexpr int kTag = protocol::kHelpTag;
    static constexpr int kRequestCode = protocol::kHelpRequest;
    static constexpr int kFacebookItem = protocol::kFacebookHelp, kGplusItem = protocol::kGplusHelp,
                         kTwitterItem = protocol::kTwitterHelp, kOthersItem = protocol::kOthersHelp;
    // What each named network pays, once per puzzle.
    static constexpr int kReward = 5;

    static HelpLayer* create();
    bool init() override;

    // Keeps the picture's path, shows the rewards still open and zooms in.
    void onOpenHelpLayer(const std::string& path, bool winShown);
    // Shows each named row's coin and amount while its asked flag is false.
    void onResetButtonState();
    void onCloseHelpLayer();
    void onCloseHelpLayer(engine::Ref* sender, engine::Control::EventType event);
    void onAfterCloseHelpLayer();
    void onItemButtonClick(engine::Ref* sender, engine::Control::EventType event);
    void onCallNativeHelpMethod(int code, int item);
    static void onHelpActionComplete(void* status);
    // The answer for a help request in flight that another request (or a restart) has replaced
    // in the bridge's record; false when none was in flight.
    static bool onLateHelpAnswer(int status);

    // The asked flag of a named network's item; null for the others row and any other item.
    static const char* askedKeyForItem(int item);
    // The puzzle is won: the named networks pay again in the next one, and a request of this
    // puzzle still unanswered is kept on record as asked in a puzzle now won, so that its success
    // pays without marking the next puzzle's network as asked. The caller flushes.
    static void resetAskedFlags();
    // The origin of a help request asked in a puzzle that has since been won.
    static constexpr int kAskedInAWonPuzzle = -1;

    const std::string& picturePath() const { return mPicturePath; }

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    float mNextRowY = 0;
    engine::ControlButton* mFacebookButton = nullptr;
    engine::ControlButton* mGplusButton = nullptr;
    engine::ControlButton* mTwitterButton = nullptr;
    engine::ControlButton* mOthersButton = nullptr;
    engine::Sprite* mRewardCoins[3] = {};
    engine::Label* mRewardLabels[3] = {};

    // The answer to a help request: settles it, and the puzzle screen hears it.
    static void onHelpAnswer(int status, int item);
    // Every size and place for mMetrics: the panel, the rows with their coins and amounts, the
    // close button. The same whether the dialog was just built or the frame changed size since.
    void layout() override;

    engine::Node* mPanel = nullptr;
    // Settles the help request in flight with the host's status (0 or 1): a success pays its
    // network's reward once per puzzle. False when none was in flight.
    static bool settleHelp(int status);

    std::string mPicturePath;
};
