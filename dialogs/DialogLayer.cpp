/*
 * Refreshes mMetrics at init and again when the visible rectangle changes, where the subclass's
 * layout() then runs on the new values.
 */
#include "dialogs/DialogLayer.h"

bool DialogLayer::init() {
    if (!Layer::init())
        return false;
    mMetrics = ui::ScreenMetrics::current();
    return true;
}

void DialogLayer::onVisibleRectChanged(const engine::Rect& visibleBefore,
                                       const engine::Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    mMetrics = ui::ScreenMetrics::current();
    layout();
}
