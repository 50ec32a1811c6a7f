#pragma once
// The share dialog (main menu, protocol::kShareTag): four networks to share the app through. Unlike
// the other dialogs it closes first: a row tap records the network and starts the zoom-out, and the
// request (488) goes to the host only once the dialog has closed, for the last row tapped.
// Sharing pays nothing and keeps no state.
#include "dialogs/DialogKit.h"
#include "dialogs/DialogLayer.h"
#include "shell/Protocol.h"

class ShareLayer : public DialogLayer {
public:
    static constexpr int kTag = protocol::kShareTag;
    static constexpr int kRequestCode = protocol::kShareRequest;
    static constexpr int kRowCount = 4;
    // Top to bottom: Facebook '\', Google+ '^', Twitter '[', others ']'.
    static constexpr int kItemCodes[kRowCount] = {protocol::kFacebookShare, protocol::kGplusShare,
                                                  protocol::kTwitterShare, protocol::kMailShare};

    static ShareLayer* create();
    bool init() override;

    void onOpenShareLayer();
    void onCloseShareLayer();
    void onCloseShareLayer(engine::Ref* sender, engine::Control::EventType event);
    // Sends the pending share, then tells the main menu.
    void onAfterCloseShareLayer();
    void onItemButtonClick(engine::Ref* sender, engine::Control::EventType event);
    void onCallNativeShareMethod(int code, int item);
    static void onShareActionComplete(void* status);

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    float mNextRowY = 0;

    // Every size and place for mMetrics: the panel, the rows, the close button. The same whether
    // the dialog was just built or the frame changed size since.
    void layout() override;

    engine::Node* mPanel = nullptr;
    engine::ControlButton* mRows[kRowCount] = {};
};
