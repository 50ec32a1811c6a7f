#pragma once
// The free-coins dialog (puzzle screen, protocol::kBonusTag): offers that pay coins through the
// host (request 288). The video ad, Facebook and Twitter rows are always there; join the club,
// Google+ share and rate the app are rebuilt at every opening and shown only while switched on
// and not done. Done offers show disabled; the panel grows by a fifth of the usable height per
// optional row.
#include "dialogs/DialogKit.h"
#include "dialogs/DialogLayer.h"
#include "shell/Protocol.h"

namespace engine {
class ControlButton;
class Label;
class NineSliceSprite;
}  // namespace engine

class BonusLayer : public DialogLayer {
public:
    static constexpr int kTag = protocol::kBonusTag;
    static constexpr int kRequestCode = protocol::kOfferRequest;
    static constexpr int kVideoItem = protocol::kVideoOffer,
                         kFacebookItem = protocol::kFacebookOffer,
                         kTwitterItem = protocol::kTwitterOffer, kRateItem = protocol::kRateOffer,
                         kGplusShareItem = protocol::kGplusShareOffer,
                         kSubscribeItem = protocol::kSubscribeOffer;
    static constexpr int kFacebookCoins = 40, kTwitterCoins = 30, kSubscribeCoins = 40,
                         kGplusShareCoins = 40;
    // The panel height in fifths of the usable height with no optional row.
    static constexpr float kBaseRowUnits = 3.12f;

    static BonusLayer* create();
    bool init() override;

    void onOpenBonusLayer();
    // Places the video ad, Facebook and Twitter rows from the top of the panel.
    void onAdjustButtonArrangement();
    // Enables each row while its offer is not done.
    void onResetButtonState();
    void onCloseBonusLayer();
    void onCloseBonusLayer(engine::Ref* sender, engine::Control::EventType event);
    void onAfterCloseBonusLayer();
    void onItemButtonClick(engine::Ref* sender, engine::Control::EventType event);
    void onCallNativeBonusMethod(int code, int item);
    static void onBonusActionComplete(void* status);
    // The answer for an offer in flight that another request has replaced in the bridge's
    // record; false when none was in flight.
    static bool onLateOfferAnswer(int status);
    // Records the offer in flight (asked by the layer with tag `origin`: this dialog, or the
    // puzzle screen's win overlay for its video) with the coins it pays.
    static void beginOffer(int item, int origin);
    // Settles the offer in flight with the host's status (0 or 1): a success pays it once (its
    // done flag when this dialog asked, the bonus total, the video count, the coins). False when
    // none was in flight.
    static bool settleOffer(int status);

    // Every offer done, the switches of the optional ones included.
    static bool allOffersDone();
    // The coins an offer pays (the reward keys for video and rate); 0 for another item.
    static int coinsForItem(int item);
    // The offer's done flag key; null for another item.
    static const char* doneKeyForItem(int item);

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    engine::Size mPanelSize;
    float mRowUnits = kBaseRowUnits;
    float mNextRowY = 0;
    engine::NineSliceSprite* mPanel = nullptr;
    engine::Node* mButtonsNode = nullptr;
    engine::ControlButton* mCloseButton = nullptr;
    engine::ControlButton* mVideoAdButton = nullptr;
    engine::Label* mVideoAdAmountLabel = nullptr;
    engine::ControlButton* mFacebookButton = nullptr;
    engine::ControlButton* mTwitterButton = nullptr;
    engine::ControlButton* mSubscribeButton = nullptr;
    engine::ControlButton* mGplusShareButton = nullptr;
    engine::ControlButton* mRateButton = nullptr;

    // A row of the offer with its icon, text, amount and coin; null only when no button can be
    // made.
    engine::ControlButton* buildOfferRow(int item, int amount, engine::Label** amountLabel);
    // Every size and place for mMetrics: the panel for the rows it holds, the rows from its top
    // with what they hold, the close button. The same whether the dialog was just built or
    // opened, or the frame changed size since.
    void layout() override;
    // The text, the amount and the coin of a row, for the row's size and mMetrics.
    void placeOfferParts(engine::ControlButton* row);
    // Replaces an optional row: the old one goes, a new one comes when shown (placed by layout).
    engine::ControlButton* rebuildOptionalRow(int item, bool shown);
    // The answer to an offer: settles it, and the puzzle screen hears it.
    static void onBonusAnswer(int status, int item);
};
