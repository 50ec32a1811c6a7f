#pragma once
// The main menu: the first scene and the root of the scene stack for the whole process. It loads
// the persisted state and the catalogue, shows the logo and six buttons (Play, Store, Rate Us,
// Share, More, Sound), holds the dialog layers that open over it, tells the host it is shown each
// time it enters the stage, and hands the back key to the open dialog or to the host's exit
// confirmation. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DialogScreens.h"
#include "engine/base/Geometry.h"
#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"
#include "shell/Protocol.h"
#include "ui/ScreenMetrics.h"
#include "update/QZXAssetsManagerDelegateProtocol.h"

namespace engine {
class ControlButton;
class Label;
class Scene;
class Sprite;
}  // namespace engine
class QZXAssetsManager;

class MainMenu : public engine::Layer,
                 public ShopScreen,
                 public ShareScreen,
                 public ExtraScreen,
                 public QZXAssetsManagerDelegateProtocol,
                 public QZXAssetsManagerUpdateCheckerProtocol {
public:
    static constexpr int kSceneTag = protocol::kMainMenuScene;
    static constexpr int kLayerTag = protocol::kMainMenuLayer;
    // The dialog layers of the scene: coin shop, share and message dialogs.
    static constexpr int kShopTag = protocol::kShopTag;
    static constexpr int kShareTag = protocol::kShareTag;
    static constexpr int kExtraTag = protocol::kExtraTag;
    // The settings check runs once, this long after the menu is built.
    static constexpr float kUpdateCheckDelay = 2.0f;
    // How long after the menu is built the next screens' pictures are decoded ahead.
    static constexpr float kNextScreensDelay = 0.8f;

    // The main menu scene: the layer at z-order 0 and the dialog layers.
    static engine::Scene* scene();
    static MainMenu* create();
    bool init() override;
    void onEnter() override;
    // The buttons stand about the visible centre, which a new frame size does not move; the
    // update rope hangs from the top-left corner, which it does.
    void onVisibleRectChanged(const engine::Rect& visibleBefore,
                              const engine::Size& frameBefore) override;

    // The packaged pictures its first frame shows whatever the stored settings say (background,
    // logo, button backgrounds, the title font's page), biggest first: decoded ahead at launch.
    static const std::vector<std::string>& firstFramePictures();

    // The load sequence of the persisted state and the catalogue.
    static void onLoadQuizData(bool reloaded);

    // Sends the more-games, main-menu-shown and rating requests (callback onCleanUp) and the exit
    // request (callback onExitApp); ignores other codes.
    void onCallNativeMethod(int code);
    static void onCleanUp(void* result);
    // The answer to 989: button 1 ends the game.
    static void onExitApp(void* answer);

    bool isAnyDialogLayerVisible();
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void onPlayBtn();
    void onRateUsBtn();
    void onMoreBtn();
    void onSoundBtn();
    // --- dialogs (menus/MainMenuDialogs.cpp) ----------------------------------------------------
    // The coin shop, the share dialog and the message layer at their tags and z-orders of
    // shell/Protocol.h; a dialog that cannot be built leaves a hidden empty layer in its place.
    static void addDialogLayers(engine::Scene* scene);
    // The Store and Share buttons, the close helpers the back key uses, and what the coin shop and
    // the share dialog call after they have closed.
    void onOpenStore();
    void onOpenShare();
    void onCloseStore();
    void onCloseShare();
    // Credits the pack of the item code and flies "+N" up from the centre.
    void onPurchaseSuccessfull(int item, int credited) override;
    void onPurchaseFail() override;
    void onAfterCloseStore() override;
    void onAfterCloseShare() override;
    // Called by the message dialog layer after it closes over the main menu.
    void onAfterCloseExtra() override {}

    // --- content update: the settings check, the update rope and the Update button
    // (menus/MainMenuUpdate.cpp) ----------------------------------------------------------------
    ~MainMenu() override;
    // The one downloader of the process; this menu becomes its listener and gives it the
    // writable path and a 3 s connection timeout.
    QZXAssetsManager* getAssetsManager();
    // Scheduled once, 2.0 s after construction: asks the settings server (when one is set).
    void onCheckForUpdate(float dt);
    void onCheckUpdateError(QZXAssetsManagerErrorCode code) override;
    // Applies the settings document, then offers the rope when a pack link is stored.
    void onSuccess(const std::string& text) override;
    // Builds the hidden rope with its Update button (after More in the construction order).
    void onAddUpdateRope();
    void onShowUpdateRope();
    void onHideUpdateRope();
    // Puts right a pack install that a kill interrupted, before the catalogue is read.
    void onRecoverPackInstall();
    // Hides the rope at once at the Update tap.
    void onPutRopeAway();
    void onUpdateBtn(engine::Ref* sender);
    void onProgress(int percent) override;
    void onError(QZXAssetsManagerErrorCode code) override;
    // The pack is installed: rope away, version up, link cleared, catalogue reloaded, pack
    // folders at the front of the search paths.
    void onSuccess() override;

    // --- end of content update ------------------------------------------------------------------

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    engine::ControlButton* mPlayButton = nullptr;
    engine::ControlButton* mStoreButton = nullptr;
    engine::ControlButton* mRateUsButton = nullptr;
    engine::ControlButton* mShareButton = nullptr;
    engine::ControlButton* mMoreButton = nullptr;
    engine::ControlButton* mSoundButton = nullptr;
    engine::Sprite* mSoundIcon = nullptr;
    engine::Node* mCoinPopup = nullptr;
    engine::Sprite* mCoinPopupIcon = nullptr;
    engine::Label* mCoinPopupLabel = nullptr;

    // Per visit: set by their buttons, cleared each time the menu enters the stage.
    bool mIsChangingScene = false;
    bool mIsStoreOpening = false;
    bool mIsMoreRequestPending = false;
    bool mIsShareOpening = false;

    // The content update's rope and its Update button.
    engine::Sprite* mUpdateRope = nullptr;
    engine::Node* mUpdateButton = nullptr;
    engine::Vec2 mRopeHiddenPos;
    engine::Vec2 mRopeDropBy;

    void onAddGameLogo();
    void onAddButtons();
    void onAddCoinPopup();
    // Places a button of the menu at z-order 1, firing `handler` on touch-up-inside; null (no
    // button could be made at all) stays null. A picture that does not load leaves an empty
    // background: the button keeps its title and its place.
    engine::ControlButton* addMenuButton(engine::ControlButton* button, engine::Vec2 position,
                                         std::function<void()> handler);
    static engine::ControlButton* textButton(const char* title, float titleScale);

    // The measures the menu is laid out by, taken when it is built and when the frame changes.
    ui::ScreenMetrics mMetrics;
};
