/*
 * Holds the items that a menu presses and fires. The base item keeps the selected and enabled
 * flags and the callback, which activate() runs. The sprite item adds up to three child images and
 * works out afresh which one is visible after a change of flag or image, so the flags must be
 * stored before that step. The image item loads its pictures first and then goes through the
 * sprite item's init.
 */
#include "engine/widgets/MenuItem.h"

#include "engine/base/Log.h"

namespace engine {

// --- the item ----------------------------------------------------------------------------------

bool MenuItem::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void MenuItem::activate() {
    if (!mEnabled || !mCallback)
        return;
    // The callback may remove the item or replace its callback.
    RefPtr<MenuItem> keep(this);
    // Runs from a local copy, so a callback that sets a new one does not destroy the function
    // object it is still executing in.
    Callback callback = mCallback;
    callback(this);
}

void MenuItem::selected() {
    mSelected = true;
}

void MenuItem::unselected() {
    mSelected = false;
}

void MenuItem::setEnabled(bool enabled) {
    mEnabled = enabled;
}

// --- the sprite item ---------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       Callback callback) {
    return makeRef<MenuItemSprite>([&](MenuItemSprite& item) {
        return item.initWithNormalSprite(normal, selected, disabled, std::move(callback));
    });
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          Callback callback) {
    if (normal == nullptr || !MenuItem::init())
        return false;
    // A null selected or disabled image passes through its setter without effect, since the slot
    // is still null as well.
    mCallback = std::move(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// The slot is a reference to one of the three image members, so the assignment below changes the
// member itself. A null image empties the slot; the image already there is left alone rather than
// added as a child twice.
void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
    if (image == slot)
        return;
    if (image != nullptr) {
        image->setAnchorPoint(Vec2());
        image->setPosition(Vec2());
        addChild(image);
    }
    if (slot != nullptr)
        removeChild(slot, true);
    // Must come before the update, which reads the members and would otherwise still reach for the
    // removed image.
    slot = image;
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(mNormal, image);
    // Runs even when the image is the same one, so setting it again picks up a changed size.
    // Clearing the normal image keeps the last size.
    if (mNormal != nullptr)
        setContentSize(mNormal->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(mSelectedImage, image);
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(mDisabled, image);
}

// Disabled wins over selected: an item that is both, but has no disabled image, shows the normal
// one and not the pressed one. The selected flag survives being disabled, so the pressed image
// returns if the item is enabled while still selected.
void MenuItemSprite::updateImagesVisibility() {
    Node* shown = mNormal;
    if (!mEnabled && mDisabled != nullptr)
        shown = mDisabled;
    else if (mEnabled && mSelected && mSelectedImage != nullptr)
        shown = mSelectedImage;
    for (Node* image : {mNormal, mSelectedImage, mDisabled}) {
        if (image != nullptr)
            image->setVisible(image == shown);
    }
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// --- the image item ----------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     Callback callback) {
    return create(normal, selected, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback callback) {
    return makeRef<MenuItemImage>([&](MenuItemImage& item) {
        Sprite* normalImage = Sprite::create(normal);
        if (normalImage == nullptr) {
            log("MenuItemImage: the normal picture \"%s\" does not load", normal.c_str());
            return false;
        }
        Sprite* selectedImage = selected.empty() ? nullptr : Sprite::create(selected);
        Sprite* disabledImage = disabled.empty() ? nullptr : Sprite::create(disabled);
        item.mNormalFile = normal;
        // The name is kept only if its picture loaded, so an empty selected file name means there
        // is no selected image.
        item.mSelectedFile = selectedImage != nullptr ? selected : std::string();
        return item.initWithNormalSprite(normalImage, selectedImage, disabledImage,
                                         std::move(callback));
    });
}

}  // namespace engine
