#pragma once
// The main menu: the first scene and the root of the scene stack for the whole process. It loads
// the persisted state and the catalogue, tells the host it is shown each time it enters the
// stage, and hands the back key to the host's exit confirmation.
#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"
#include "update/QZXAssetsManagerDelegateProtocol.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine
class QZXAssetsManager;

class MainMenu : public engine::Layer,
                 public QZXAssetsManagerDelegateProtocol,
                 public QZXAssetsManagerUpdateCheckerProtocol {
public:
    static constexpr int kSceneTag = 100;
    static constexpr int kLayerTag = 111;

    // The main menu scene (tag 100) holding the layer (tag 111) at z-order 0.
    static engine::Scene* scene();
    static MainMenu* create();
    bool init() override;
    void onEnter() override;

    // The load sequence of the persisted state and the catalogue.
    static void onLoadQuizData(bool reloaded);

    // Sends codes 20, 100, 244 (callback onCleanUp) and 989 (callback onExitApp); ignores others.
    void onCallNativeMethod(int code);
    static void onCleanUp(void* result);
    // The answer to 989: button 1 ends the game.
    static void onExitApp(void* answer);

    bool isAnyDialogLayerVisible();
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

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
    void onUpdateBtn(engine::Ref* sender);
    void onProgress(int percent) override;
    void onError(QZXAssetsManagerErrorCode code) override;
    // The pack is installed: rope away, version up, link cleared, catalogue reloaded, pack
    // folders at the front of the search paths.
    void onSuccess() override;

    engine::Sprite* mUpdateRope = nullptr;
    engine::Node* mUpdateButton = nullptr;
    engine::Vec2 mRopeHiddenPos;
    engine::Vec2 mRopeDropBy;
    // --- end of content update ------------------------------------------------------------------

    bool mIsChangingScene = false;
    bool mIsStoreOpening = false;
    bool mIsMoreRequestPending = false;
    bool mIsShareOpening = false;

private:
    void onAddGameLogo();
};
