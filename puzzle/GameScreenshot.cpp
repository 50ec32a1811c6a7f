// The help capture: the background, the picture, the pool and the boxes rendered into
// "quizgame.png" in the writable path, handed on the next frame to the help dialog.
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/runtime/Director.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/RenderTarget.h"
#include "engine/widgets/ImageView.h"
#include "puzzle/Game.h"
#include "ui/Utils.h"

using namespace engine;

void Game::onOpenHelp(Ref*, EventType) {
    onOpenHelp();
}

// The capture answers a frame later, so the rest of the opening sits in the callback: the win
// buttons return, mIsCapturing is cleared, and the dialog gets the picture's path.
void Game::onOpenHelp() {
    if (tapRefused())
        return;
    mWinButtons->setVisible(false);
    saveScreenshot("quizgame.png", [this](const std::string& fullPath) {
        mWinButtons->setVisible(true);
        mIsCapturing = false;
        onOpenHelpLayer(fullPath, mIsWinShown);
    });
}

void Game::saveScreenshot(const std::string& name,
                          std::function<void(const std::string&)> callback) {
    // The extension runs from the last dot, so "a.b.png" gives ".png". The match is
    // case-sensitive, and a name without a dot counts as an empty extension.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    ImageFormat format = ImageFormat::Unknown;
    if (extension == ".png") {
        format = ImageFormat::Png;
    } else if (extension == ".jpg") {
        format = ImageFormat::Jpeg;
    } else {
        log("saveScreenshot: \"%s\" is neither a .png nor a .jpg name; nothing captured",
            name.c_str());
        // This return comes before anything is scheduled, so the callback does not run. A caller
        // that undoes its own changes there must pass a .png or .jpg name.
        return;
    }
    mIsCapturing = true;

    const Size window = Director::getInstance()->getWinSize();
    const int width = static_cast<int>(window.width), height = static_cast<int>(window.height);
    if (RenderTarget* target = RenderTarget::create(width, height)) {
        const Size frame = mPictureFrame->getContentSize();
        target->setVirtualViewport(
            Vec2(0, 0), Rect(0, 0, frame.width, frame.height),
            Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
        target->beginWithClear(Color4F{1, 0, 0, 0});
        // Drawn in list order, the background first and the answer row last. The casts give the
        // list one element type.
        for (Node* node : {static_cast<Node*>(mBackground), static_cast<Node*>(mPictureFrame),
                           mLetterPool, mAnswerRow}) {
            if (node)
                target->visit(node);
        }
        target->end();
        target->saveToFile(name, format, true);
    } else {
        log("saveScreenshot: no %dx%d picture could be made", width, height);
    }
    // A failed write still reaches the caller with the same path, on the next frame.
    const std::string fullPath = FileService::getInstance().getWritablePath() + name;
    // The lambda keeps copies of the path and the callback, because both outlive this call.
    scheduleOnce([callback, fullPath](float) { callback(fullPath); }, 0, "screenshot");
}
