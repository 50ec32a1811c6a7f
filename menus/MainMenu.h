#pragma once
// The main menu: the first scene and the root of the scene stack for the whole process. It loads
// the persisted state and the catalogue, tells the host it is shown each time it enters the
// stage, and hands the back key to the host's exit confirmation.
#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class MainMenu : public engine::Layer {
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

    bool mIsChangingScene = false;
    bool mIsStoreOpening = false;
    bool mIsMoreRequestPending = false;
    bool mIsShareOpening = false;

private:
    void onAddGameLogo();
};
