#pragma once
// Menu items: nodes that a menu selects while a finger is on them and activates when the finger
// is lifted on them. The sprite item shows its normal image, its selected (pressed) image while
// selected and its disabled image while disabled; a state without an image shows the normal one.
// The images are children of the item at its lower-left corner, and the item is as large as its
// normal image.
#include <functional>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    bool init() override;
    const char* getTypeName() const override { return "MenuItem"; }

    void setCallback(Callback callback) { mCallback = std::move(callback); }
    // Runs the callback when the item is enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return mSelected; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // The item's rectangle in its parent's space.
    Rect rect() const { return getBoundingBox(); }

protected:
    Callback mCallback;
    bool mSelected = false;
    bool mEnabled = true;
};

class MenuItemSprite : public MenuItem {
public:
    // Null without a normal image; the others may be null.
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  Callback callback = {});
    static MenuItemSprite* create(Node* normal, Node* selected, Callback callback);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback);
    const char* getTypeName() const override { return "MenuItemSprite"; }

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return mNormal; }
    Node* getSelectedImage() const { return mSelectedImage; }
    Node* getDisabledImage() const { return mDisabled; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    void replaceImage(Node*& slot, Node* image);
    void updateImagesVisibility();

    Node* mNormal = nullptr;
    Node* mSelectedImage = nullptr;
    Node* mDisabled = nullptr;
};

// A sprite item made from picture files found through the search paths.
class MenuItemImage : public MenuItemSprite {
public:
    // Null when the normal picture does not load; a missing other picture is left out (logged).
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 Callback callback = {});
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, Callback callback = {});
    const char* getTypeName() const override { return "MenuItemImage"; }

    const std::string& getNormalFile() const { return mNormalFile; }
    const std::string& getSelectedFile() const { return mSelectedFile; }

private:
    std::string mNormalFile, mSelectedFile;
};

}  // namespace engine
