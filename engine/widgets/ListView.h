#pragma once
// The list view: a vertical scroll view whose items (widgets) are stacked from the top with a
// margin between them and placed left, right or centred across it. Items are added as given or
// cloned from an item model (the template). A touch that begins on an item reports the
// selection start with that item's index; its end reports the selection end. A touch that turns
// into a drag scrolls the list and clears the selection, so its end reports no selected item.
#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/widgets/ScrollView.h"

namespace engine {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ListViewCallback = std::function<void(Ref* sender, EventType event)>;

    static ListView* create();
    bool init() override;
    const char* getTypeName() const override { return "ListView"; }

    // --- items ---------------------------------------------------------------------------------
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return mModel.get(); }
    // Clones of the item model; nothing (logged) without a model.
    void pushBackDefaultItem();
    void insertDefaultItem(std::size_t index);
    // Null items are ignored; an index past the end appends.
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, std::size_t index);
    void removeItem(std::size_t index);
    void removeLastItem();
    void removeAllItems();
    // Null for an index outside the list.
    Widget* getItem(long index) const;
    const std::vector<Widget*>& getItems() const { return mItems; }
    // -1 when the widget is not an item of the list.
    long getIndex(const Widget* item) const;

    // --- layout --------------------------------------------------------------------------------
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return mGravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return mItemsMargin; }
    // Places the items at the next measurement or frame; forceDoLayout does it now.
    void requestDoLayout() { mLayoutDirty = true; }
    void doLayout();
    void forceDoLayout() {
        mLayoutDirty = true;
        doLayout();
    }

    // --- selection -----------------------------------------------------------------------------
    // The item the current or last touch began on; -1 when there is none or the touch dragged.
    long getCurSelectedIndex() const { return mCurSelectedIndex; }
    void addEventListener(ListViewCallback callback) { mListCallback = std::move(callback); }
    using ScrollView::addEventListener;

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void visit(Renderer& renderer, const Mat4& parentTransform) override;

protected:
    void ensureLayout() override { doLayout(); }
    void onDragStarted(Widget* sender) override;
    void onSizeChanged() override;

private:
    void dispatchListEvent(EventType event);
    // The index of the item that holds the widget (the item itself or a widget inside it).
    long itemIndexOf(const Node* node) const;

    std::vector<Widget*> mItems;
    RefPtr<Widget> mModel;
    Gravity mGravity = Gravity::CENTER_HORIZONTAL;
    float mItemsMargin = 0;
    bool mLayoutDirty = true;
    long mCurSelectedIndex = -1;
    ListViewCallback mListCallback;
};

}  // namespace engine
