#pragma once
// The message dialog layer (protocol::kExtraTag): no fixed content, only the dim background. Its
// one dialog is the download progress dialog: a message plate, a progress bar with its percentage
// and a close button shown only after a failure. The panel is built by each preparation and thrown
// away when the layer has closed, so every opening starts from one fresh panel.
#include <string>
#include <vector>

#include "dialogs/DialogKit.h"
#include "dialogs/DialogLayer.h"
#include "shell/Protocol.h"
#include "update/DownloadProgressDialog.h"

namespace engine {
class Label;
class NineSliceSprite;
}  // namespace engine

class ExtraLayer : public DialogLayer, public DownloadProgressDialog {
public:
    static constexpr int kTag = protocol::kExtraTag;
    // The parts of the progress dialog, found again by tag and name.
    static constexpr int kPanelTag = protocol::kProgressPanelTag, kContainerTag = 1000,
                         kPercentTag = 1001, kCloseTag = 1002, kCancelTag = 1003, kPlateTag = 1004;
    // The message shown is cut to this many characters (a longer one is ended with "...") and
    // wrapped inside the panel.
    static constexpr std::size_t kMaxMessageCharacters = 200;
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kTrackName = "PercentLoadingBarNml";
    static constexpr const char* kFillName = "PercentLoadingBarAct";
    static constexpr const char* kFailureText =
        "We are facing trouble while downloading,\nplease check you internet connection and try "
        "again later.";

    // The pictures the progress dialog shows (its font's page among them): the main menu has them
    // decoded while the Update button is offered, so that the dialog's first frame decodes none.
    static const std::vector<std::string>& progressPictures();

    static ExtraLayer* create();
    bool init() override;

    // Builds the progress dialog's panel with the message (or takes the one made ahead for it);
    // does not open the layer.
    void onInitDialogForDownloadProgress(const std::string& message) override;
    // Builds the panel ahead while the layer is closed; a preparation for the same message before
    // the layer opens takes it.
    void prepareDownloadProgress(const std::string& message) override;
    void onOpenExtraLayer() override;
    // Shows the percentage; 100 or more closes the dialog.
    void onDownloadProgress(int percent) override;
    // The failure text in red and the close button.
    void onDownloadFailed() override;
    void setCancelHandler(std::function<void()> handler) override;
    // The Cancel button: ends the download and closes the dialog.
    void onCancelDownload();
    void onCloseExtraLayer();
    void onCloseExtraLayer(engine::Ref* sender, engine::Control::EventType event);
    void onAfterCloseExtraLayer();

    // The prepared panel's parts; null when none is prepared.
    engine::Node* panel() const;
    engine::Label* percentLabel() const;
    engine::Node* fill() const;
    engine::Node* closeButton() const;
    engine::Node* cancelButton() const;
    // The message as the plate shows it: at most kMaxMessageCharacters characters.
    static std::string shownMessage(const std::string& message);

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    engine::NineSliceSprite* mDimBackground = nullptr;
    // The dim background and the prepared panel, for mMetrics.
    void layout() override;
    // The progress panel's size for mMetrics.
    engine::Size panelSize() const;
    // Every size and place of the prepared panel for mMetrics: the same whether it was just
    // prepared or the frame changed size since.
    void layoutPanel();
    void addCancelButton(engine::Node* panel);
    std::function<void()> mCancelHandler;
    // The message of the panel made ahead and not yet opened; empty when there is none.
    std::string mPreparedMessage;
    bool mPanelMadeAhead = false;
    void buildPanel(const std::string& message);
    // The plate's height for one line of message, and the percentage's, both before scaling.
    float mPlateLineHeight = 0;
    float mPercentLineHeight = 0;
};
