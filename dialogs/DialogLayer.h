#pragma once
// A dialog's layer: it takes the screen metrics when it is built and again when the frame changes
// size, and then lays itself out again for them. Open or not, the dialog keeps what it shows;
// only its sizes and places follow the new rectangle, by the same routine that placed them when
// it was built, so a dialog laid out again shows what one built for the new frame shows.
#include "engine/scene/Layer.h"
#include "ui/ScreenMetrics.h"

class DialogLayer : public engine::Layer {
public:
    bool init() override;
    void onVisibleRectChanged(const engine::Rect& visibleBefore,
                              const engine::Size& frameBefore) final;

    // The measures the dialog is laid out by.
    const ui::ScreenMetrics& metrics() const { return mMetrics; }

protected:
    // Every size and place for mMetrics; a dialog calls it once it is built.
    virtual void layout() = 0;

    ui::ScreenMetrics mMetrics;
};
