// The main menu's part of the content update: the settings check two seconds after start, the
// settings document, the update rope with its Update button, and the download's listener.
#include <memory>

#include "dialogs/ExtraLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "menus/MainMenu.h"
#include "shell/GameConfig.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Pictures.h"
#include "ui/Sound.h"
#include "ui/Utils.h"
#include "update/DownloadProgressDialog.h"
#include "update/PackInstall.h"
#include "update/QZXAssetsManager.h"
#include "update/SettingsDocument.h"

using namespace engine;

namespace {

using protocol::kExtraTag;
constexpr const char* kDefaultDownloadMessage = "Please wait, downloading now...";

// Created once and never destroyed: tasks posted by its workers can always find it.
RefPtr<QZXAssetsManager>& assetsManager() {
    static auto* manager = new RefPtr<QZXAssetsManager>();
    return *manager;
}

DownloadProgressDialog* progressDialog() {
    return dynamic_cast<DownloadProgressDialog*>(Utils::layerWithTag(kExtraTag));
}

}  // namespace

MainMenu::~MainMenu() {
    // A result that arrives after this menu is gone must find no listener.
    if (QZXAssetsManager* manager = assetsManager().get()) {
        if (manager->getDownloaderDelegate() == this)
            manager->setDownloaderDelegate(nullptr);
        if (manager->getUpdateCheckerDelegate() == this)
            manager->setUpdateCheckerDelegate(nullptr);
    }
}

QZXAssetsManager* MainMenu::getAssetsManager() {
    RefPtr<QZXAssetsManager>& manager = assetsManager();
    if (!manager)
        manager = QZXAssetsManager::create();
    if (!manager)
        return nullptr;
    // The process has one main menu; a test that starts the game again binds the new one.
    if (manager->getDownloaderDelegate() != this && !manager->isDownloading()) {
        manager->setStoragePath(FileService::getInstance().getWritablePath());
        manager->setDownloaderDelegate(this);
        manager->setUpdateCheckerDelegate(this);
        manager->setConnectionTimeout(3);
    }
    return manager.get();
}

void MainMenu::onCheckForUpdate(float) {
    const std::string& server = GameConfig::settingsServerUrl();
    QZXAssetsManager* manager = getAssetsManager();
    if (!manager)
        return;
    if (server.empty()) {
        log("no settings server set; the settings check is skipped");
        return;
    }
    int version = SettingsStore::getInstance().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1);
    manager->setUpdateCheckUrl(SettingsDocument::requestUrl(server, version));
    manager->checkUpdate();
}

void MainMenu::onCheckUpdateError(QZXAssetsManagerErrorCode) {}

void MainMenu::onSuccess(const std::string& text) {
    auto& store = SettingsStore::getInstance();
    int version = store.getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1);
    if (SettingsDocument::apply(text, version, store) == SettingsDocument::Outcome::Applied)
        ShopLayer::onSettingsChanged();
    onShowUpdateRope();
}

// --- the rope ------------------------------------------------------------------------------------

void MainMenu::onAddUpdateRope() {
    mUpdateRope = ui::spriteOrEmpty("rope.png");
    ControlButton* button = Utils::standardButtonWithTitleWithBMFont(
        "goldyfont.fnt", "Update!!!", ui::sliceOrEmpty("tgup_bg_nml.png"),
        ui::sliceOrEmpty("tgup_bg_act.png"), ui::sliceOrEmpty("tgup_bg_act.png"), 0.6f);
    Size rope = mUpdateRope->getContentSize();
    Size size{};
    if (button) {
        button->setAdjustBackgroundImage(false);
        button->setZoomOnTouchDown(false);
        button->setScale(0.8f);
        button->addTargetWithActionForControlEvents(
            [this](Ref* sender, Control::EventType) { onUpdateBtn(sender); },
            Control::EventType::TOUCH_UP_INSIDE);
        size = button->getContentSize();
        button->setPosition(rope.width / 2, size.height / 4);
        mUpdateRope->addChild(button);
        mUpdateButton = button;
    }
    mRopeHiddenPos =
        Vec2(mMetrics.left().x + size.width * 0.8f * 0.5f,
             mMetrics.visibleSize().height + rope.height * 0.5f + size.height * 0.8f * 0.5f);
    mRopeDropBy = Vec2(0, -(rope.height + size.height * 0.8f * 0.5f));
    mUpdateRope->setPosition(mRopeHiddenPos);
    mUpdateRope->setVisible(false);
    addChild(mUpdateRope, 0);
}

void MainMenu::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    const ui::ScreenMetrics metricsBefore = mMetrics;
    mMetrics = ui::ScreenMetrics::current();
    if (!mUpdateRope)
        return;
    // Hidden, dropping or hanging, the rope keeps its place relative to its hidden position.
    const Vec2 before = mRopeHiddenPos;
    mRopeHiddenPos.x += mMetrics.left().x - metricsBefore.left().x;
    mRopeHiddenPos.y += mMetrics.visibleSize().height - metricsBefore.visibleSize().height;
    mUpdateRope->setPosition(mUpdateRope->getPosition() + (mRopeHiddenPos - before));
}

void MainMenu::onRecoverPackInstall() {
    RefPtr<QZXAssetsManager>& manager = assetsManager();
    // A running install owns the staging folder.
    if (manager && manager->isDownloading())
        return;
    PackInstall::recover(FileService::getInstance().getWritablePath());
}

void MainMenu::onShowUpdateRope() {
    std::string link =
        SettingsStore::getInstance().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK, "");
    if (link.size() <= 1 || !mUpdateRope || mUpdateRope->isVisible())
        return;
    QZXAssetsManager* manager = assetsManager().get();
    if (manager && manager->isDownloading())
        return;
    // The rope waits a second before it drops: the progress dialog's pictures are decoded then,
    // and the dialog is made, so that the Update tap's frame only opens it.
    for (const std::string& picture : ExtraLayer::progressPictures())
        TextureCache::getInstance()->decodeSoon(picture);
    if (DownloadProgressDialog* dialog = progressDialog()) {
        dialog->prepareDownloadProgress(SettingsStore::getInstance().getStringForKey(
            keys::RESOURCE_DOWNLOAD_MESSAGE, kDefaultDownloadMessage));
    }
    mUpdateRope->setVisible(true);
    if (mUpdateButton)
        mUpdateButton->setVisible(true);
    Sprite* rope = mUpdateRope;
    auto swing = [rope] {
        rope->runAction(RepeatForever::create(Sequence::create(
            DelayTime::create(0.1f), RotateTo::create(0.4f, Vec3{0, 5, 0}), DelayTime::create(0.1f),
            RotateTo::create(0.4f, Vec3{0, -5, 0}), DelayTime::create(0.1f))));
    };
    rope->runAction(Sequence::create(DelayTime::create(1.0f),
                                     EaseBounceOut::create(MoveBy::create(1.0f, mRopeDropBy)),
                                     CallFunc::create(swing)));
}

void MainMenu::onHideUpdateRope() {
    if (!mUpdateRope || !mUpdateRope->isVisible())
        return;
    // The swing goes on: only the way back up and the hiding are added.
    mUpdateRope->runAction(Sequence::create(MoveTo::create(1.0f, mRopeHiddenPos), Hide::create()));
}

void MainMenu::onPutRopeAway() {
    if (!mUpdateRope)
        return;
    // From the Update tap on, the button takes no tap until a failure offers it again; the
    // rope is back above the screen and hidden at once, so a later offer drops it afresh.
    mUpdateRope->stopAllActions();
    mUpdateRope->setRotation3D(Vec3{0, 0, 0});
    mUpdateRope->setPosition(mRopeHiddenPos);
    mUpdateRope->setVisible(false);
}

void MainMenu::onUpdateBtn(Ref*) {
    if (isAnyDialogLayerVisible())
        return;
    auto& store = SettingsStore::getInstance();
    std::string link = store.getStringForKey(keys::RESOURCE_DOWNLOAD_LINK, "");
    QZXAssetsManager* manager = getAssetsManager();
    // A running download, or a link already cleared by an install, would leave a dialog open
    // that nothing updates or closes.
    if (!manager || manager->isDownloading() || link.empty())
        return;
    ui::playEffect("click.wav");
    manager->setResourceUrl(link);
    manager->setResourceSha256(store.getStringForKey(keys::RESOURCE_SHA256, ""));
    if (DownloadProgressDialog* dialog = progressDialog()) {
        dialog->onInitDialogForDownloadProgress(
            store.getStringForKey(keys::RESOURCE_DOWNLOAD_MESSAGE, kDefaultDownloadMessage));
        dialog->setCancelHandler([manager] { manager->cancelDownload(); });
        dialog->onOpenExtraLayer();
    }
    onPutRopeAway();
    manager->update();
}

// --- the download's listener ---------------------------------------------------------------------

void MainMenu::onProgress(int percent) {
    if (DownloadProgressDialog* dialog = progressDialog())
        dialog->onDownloadProgress(percent);
}

void MainMenu::onError(QZXAssetsManagerErrorCode) {
    log("onError ");
    Node* layer = Utils::layerWithTag(kExtraTag);
    auto* dialog = dynamic_cast<DownloadProgressDialog*>(layer);
    if (dialog && layer->isVisible())
        dialog->onDownloadFailed();
    // The link is still stored: Update is offered again.
    onShowUpdateRope();
}

void MainMenu::onSuccess() {
    onHideUpdateRope();
    // The install recorded the pack's folders, raised RESOURCE_VERSION_CODE and cleared the link
    // in the one store transaction that put the pack in place.
    const int levelsBefore = GameState::levelCount();
    onLoadQuizData(true);
    // The next level list opens at the levels the pack brought.
    if (GameState::levelCount() > levelsBefore)
        mFirstNewLevel = levelsBefore + 1;

    auto& files = FileService::getInstance();
    std::vector<std::string> paths = files.getSearchPaths();
    const std::string writable = files.getWritablePath();
    // The highest-numbered folder first.
    for (const std::string& folder : PackInstall::recordedFolders())
        paths.insert(paths.begin(), writable + folder);
    files.setSearchPaths(paths);
}
