// The puzzle picture in its frame and the pop-ins: the picture lookup, the old picture shrinking
// away and the new one growing in, the answer boxes and then the pool letters popping in one by
// one, and the firework of a win.
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "state/GameState.h"
#include "ui/Sound.h"

using namespace engine;

namespace {
using protocol::kPictureTag;
}

std::string Game::puzzleImageFile(const std::string& baseName) {
    if (baseName.empty())
        return {};
    auto& files = FileService::getInstance();
    for (const char* extension : {".png", ".jpg", ".webp"}) {
        std::string name = baseName + extension;
        if (files.isFileExist(name))
            return name;
    }
    return {};
}

// The picture's texture leaves the cache too once nothing else shows it: every puzzle has its own
// picture, and a cache keeping them all would grow by a picture per puzzle played.
void Game::removePicture(Node* node) {
    auto* picture = dynamic_cast<Sprite*>(node);
    RefPtr<Texture> texture = picture ? picture->getTexture() : nullptr;
    // The sprite itself lives on until its running action (this removal) has ended.
    if (picture)
        picture->setTexture(nullptr);
    mPictureFrame->removeChild(node);
    TextureCache* cache = TextureCache::getInstance();
    // The cache and this function hold the last two references.
    if (texture && texture->getReferenceCount() == 2 &&
        cache->getTextureForKey(texture->getName()) == texture.get()) {
        cache->removeTexture(texture.get());
    }
}

void Game::onChangePuzzleImage(int level, int index, bool rebuild) {
    if (rebuild)
        onRemoveNode(nullptr, -1);
    puzzlechanging = false;
    // Every picture in the frame leaves, however many changes came before this one has gone: each
    // shrinks and then removes exactly itself. A picture still leaving starts its way out again.
    for (Node* old : mPictureFrame->getChildren()) {
        if (old->getTag() != kPictureTag)
            continue;
        old->stopAllActions();
        old->runAction(Sequence::create(ScaleTo::create(0.2f, 0.0f),
                                        CallFunc::create([this, old] { removePicture(old); })));
    }
    doChangePuzzleImageWithAnimation(level, index);
}

void Game::doChangePuzzleImageWithAnimation(int level, int index) {
    if (puzzlechanging)
        return;
    puzzlechanging = true;
    const Rect frame = mPictureFrame->getBoundingBox();
    const float W = frame.size.width, H = frame.size.height;
    log("spholderwidth %f", W);
    log("spholderheight %f", H);
    const std::string base = GameState::pictureOf(level + 1, index + 1);
    const std::string file = puzzleImageFile(base);
    if (file.empty()) {
        log("No picture found for \"%s\" (level %d, puzzle %d)", base.c_str(), level + 1,
            index + 1);
        return;
    }
    Sprite* picture = Sprite::create(file);
    if (!picture)
        return;
    picture->setContentSize(Size(H, H));
    const float d = 1 - H * 0.0016666667f;
    picture->setAnchorPoint(Vec2(d, d));
    picture->setScale(0);
    picture->setPosition(W * 0.5f, H * 0.5f);
    picture->setTag(kPictureTag);
    mPictureFrame->addChild(picture);
    picture->runAction(EaseElasticInOut::create(ScaleTo::create(0.5f, 1.0f), 0.5f));
}

void Game::onRevealSolWithAnimation(Ref*, int index) {
    const int count = static_cast<int>(mSolutionBtns.size());
    if (index == count) {
        mIsBusy = true;
        ui::playEffect("magic_chime.wav");
        onRevealQuestionWithForwardAnimation(nullptr, 0);
    }
    if (index >= count)
        return;
    if (index == count - 1)
        mIsBusy = false;
    const SolutionBtn& record = mSolutionBtns[index];
    if (!record.isBox() || !record.boxButton) {
        onRevealSolWithAnimation(nullptr, index + 1);
        return;
    }
    ControlButton* box = record.boxButton;
    box->runAction(Sequence::create(
        ScaleTo::create(0.02f, 1.0f),
        CallFunc::create([this, box, index] { onRevealSolWithAnimation(box, index + 1); })));
}

void Game::onRevealQuestionWithForwardAnimation(Ref*, int index) {
    const int count = static_cast<int>(mQuestionBtns.size());
    if (index >= count) {
        mIsSettingUp = false;
        return;
    }
    if (index == count - 1)
        mIsBusy = false;
    ControlButton* button = mQuestionBtns[index].button;
    if (!button) {
        onRevealQuestionWithForwardAnimation(nullptr, index + 1);
        return;
    }
    const std::vector<std::string> letters = PuzzleRules::letterList(mLetterPoolText);
    if (button->getTitleLabel() && index < static_cast<int>(letters.size()))
        button->setTitleForState(letters[index], Control::State::NORMAL);
    // Every pool letter now shows the new puzzle's letter: taps may act on it.
    if (index == count - 1)
        mIsSettingUp = false;
    auto pop = [](float scale) {
        return EaseElasticInOut::create(ScaleTo::create(0.02f, scale), 0.3f);
    };
    // The next letter starts while this one settles back.
    button->runAction(Sequence::create(pop(1.0f), pop(1.5f),
                                       CallFunc::create([this, button, index] {
                                           onRevealQuestionWithForwardAnimation(button, index + 1);
                                       }),
                                       pop(1.0f)));
}

void Game::onShowAnswerImage() {
    const Vec2 center = mMetrics.center();
    onShowFireWorkParticle(Vec2(center.x, center.y - 340));
}

void Game::onShowFireWorkParticle(const Vec2& point) {
    if (!mFirework)
        return;
    if (Texture* stars = TextureCache::getInstance()->addImage("stars.png")) {
        mFirework->setTexture(stars);
    }
    mFirework->setDuration(0.5f);
    mFirework->setPosition(point);
    mFirework->resetSystem();
}
