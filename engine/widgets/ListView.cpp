// The list view. Sections: items, layout, selection.
#include "engine/widgets/ListView.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

ListView* ListView::create() {
    return makeRef<ListView>();
}

bool ListView::init() {
    if (!ScrollView::init())
        return false;
    setDirection(Direction::VERTICAL);
    return true;
}

// --- items -------------------------------------------------------------------------------------

void ListView::setItemModel(Widget* model) {
    mModel = model;
}

void ListView::pushBackDefaultItem() {
    insertDefaultItem(mItems.size());
}

void ListView::insertDefaultItem(std::size_t index) {
    if (!mModel) {
        log("ListView: no item model to copy");
        return;
    }
    Widget* item = mModel->clone();
    if (item == nullptr) {
        log("ListView: the item model cannot be copied");
        return;
    }
    insertCustomItem(item, index);
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, mItems.size());
}

void ListView::insertCustomItem(Widget* item, std::size_t index) {
    // Only a child of the inner container can be an item already; a new row (the usual case) is
    // not, so filling a list of n rows stays linear instead of searching the items n times.
    if (item == nullptr || (item->getParent() == getInnerContainer() && getIndex(item) >= 0))
        return;
    // An index past the end becomes an append, which also keeps the iterator below within range.
    index = std::min(index, mItems.size());
    mItems.insert(mItems.begin() + long(index), item);
    getInnerContainer()->addChild(item);
    requestDoLayout();
}

void ListView::removeItem(std::size_t index) {
    if (index >= mItems.size())
        return;
    Widget* item = mItems[index];
    // The list holds plain pointers, so the entry goes before the child is removed and no pointer
    // to a released widget is left behind.
    mItems.erase(mItems.begin() + long(index));
    // The selection follows its row: with row 3 selected, removing row 1 makes it 2, removing row
    // 3 makes it -1, and removing row 5 leaves it alone.
    if (mCurSelectedIndex == long(index))
        mCurSelectedIndex = -1;
    else if (mCurSelectedIndex > long(index))
        --mCurSelectedIndex;
    getInnerContainer()->removeChild(item, true);
    requestDoLayout();
}

void ListView::removeLastItem() {
    if (!mItems.empty())
        removeItem(mItems.size() - 1);
}

void ListView::removeAllItems() {
    mItems.clear();
    mCurSelectedIndex = -1;
    getInnerContainer()->removeAllChildren();
    requestDoLayout();
}

Widget* ListView::getItem(long index) const {
    if (index < 0 || index >= long(mItems.size()))
        return nullptr;
    return mItems[std::size_t(index)];
}

// Compares pointers from the front, so the cost grows with the list. Null gives -1, since null
// items are never inserted.
long ListView::getIndex(const Widget* item) const {
    auto found = std::find(mItems.begin(), mItems.end(), item);
    return found == mItems.end() ? -1 : long(found - mItems.begin());
}

// --- layout ------------------------------------------------------------------------------------

void ListView::setGravity(Gravity gravity) {
    mGravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    mItemsMargin = margin;
    requestDoLayout();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    requestDoLayout();
}

// Runs only when something has asked for a layout, so several changes in a row cost one pass. The
// rows are measured first, because the inner container needs its full height before they can be
// placed down from its top.
void ListView::doLayout() {
    if (!mLayoutDirty)
        return;
    // Cleared before the work starts, so that a request raised during the pass is kept for the
    // next call and not wiped at the end.
    mLayoutDirty = false;
    float height = 0;
    for (Widget* item : mItems)
        height += item->getContentSize().height * item->getScaleY();
    // Margins lie only between rows: three rows of 50 with a margin of 10 need 150 + 20 = 170.
    if (!mItems.empty())
        height += mItemsMargin * float(mItems.size() - 1);
    setInnerContainerSize(Size(mContentSize.width, height));

    // The size is read back from the container, so the rows hang from its real top even if it
    // differs from the height asked for.
    const Size& inner = getInnerContainer()->getContentSize();
    float top = inner.height;
    for (Widget* item : mItems) {
        float w = item->getContentSize().width * item->getScaleX();
        float h = item->getContentSize().height * item->getScaleY();
        Vec2 anchor = item->isIgnoreAnchorPointForPosition() ? Vec2() : item->getAnchorPoint();
        float left = 0;
        if (mGravity == Gravity::CENTER_HORIZONTAL)
            left = (inner.width - w) / 2;
        else if (mGravity == Gravity::RIGHT)
            left = inner.width - w;
        // A position refers to the anchor point, so the anchor's share of the row is added to its
        // lower-left corner. With a top of 170, a height of 50 and an anchor of 0.5, y is 170 - 50
        // + 25 = 145, and the next row's top is 110 with a margin of 10.
        item->setPosition(left + anchor.x * w, top - h + anchor.y * h);
        top -= h + mItemsMargin;
    }
}

void ListView::visit(Renderer& renderer, const Mat4& parentTransform) {
    // Any pending layout is settled before drawing, so a frame does not show rows at old places.
    doLayout();
    ScrollView::visit(renderer, parentTransform);
}

// --- selection ---------------------------------------------------------------------------------

long ListView::itemIndexOf(const Node* node) const {
    const Node* inner = getInnerContainer();
    // Climbs until the node is a direct child of the inner container. A sender outside it, such as
    // the list itself, runs out of parents and gives -1.
    for (; node != nullptr && node->getParent() != inner; node = node->getParent()) {
    }
    return node == nullptr ? -1 : getIndex(dynamic_cast<const Widget*>(node));
}

void ListView::dispatchListEvent(EventType event) {
    if (!mListCallback)
        return;
    // The listener may release the list or replace the callback while it runs; the extra reference
    // and the copy keep both alive until it returns.
    RefPtr<ListView> keep(this);
    ListViewCallback callback = mListCallback;
    callback(this, event);
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<ListView> keep(this);
    // The base class goes first, so a drag it detects has already cleared the selection through
    // onDragStarted when the end is reported below.
    ScrollView::interceptTouchEvent(event, sender, touch);
    long index = itemIndexOf(sender);
    if (index < 0)
        return;
    if (event == TouchEventType::BEGAN) {
        mCurSelectedIndex = index;
        dispatchListEvent(EventType::ON_SELECTED_ITEM_START);
    } else if (event == TouchEventType::ENDED || event == TouchEventType::CANCELED) {
        // A list hidden while the finger was down ends the touch with no row chosen, as a drag
        // does.
        if (!isVisible() || !isAncestorsVisible())
            mCurSelectedIndex = -1;
        dispatchListEvent(EventType::ON_SELECTED_ITEM_END);
    }
}

void ListView::onDragStarted(Widget* sender) {
    mCurSelectedIndex = -1;
}

}  // namespace engine
