#pragma once
// What every dialog layer shares: the layout values of its screen metrics, the dim background,
// the panel, the rows and the close button with the layout that places them again for new
// metrics, the zoom-in and zoom-out, and the way a dialog finds the screen of the running scene.
// Each dialog class builds itself from these pieces; none of them holds state of its own.
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/widgets/Control.h"
#include "shell/Protocol.h"
#include "ui/ScreenMetrics.h"

namespace engine {
class ControlButton;
class Layer;
class Scene;
class Node;
class NineSliceSprite;
}  // namespace engine

namespace dialogkit {

// Scenes and their screen layers, by tag.
inline constexpr int kMainMenuSceneTag = protocol::kMainMenuScene,
                     kMainMenuLayerTag = protocol::kMainMenuLayer;
inline constexpr int kGameSceneTag = protocol::kPuzzleScene, kGameLayerTag = protocol::kPuzzleLayer;
// The zoom of a whole dialog: 0.5 s, elastic in-out of period 0.5.
inline constexpr float kZoomTime = 0.5f, kZoomPeriod = 0.5f;
inline constexpr int kZoomActionTag = 0x5A00D1A1;

using Handler = std::function<void(engine::Ref* sender, engine::Control::EventType event)>;

// The usable height of the panels: (visible height - 300) x scale.
float usableHeight(const ui::ScreenMetrics& metrics, float scale);
// The panel width: the visible width - 100.
float panelWidth(const ui::ScreenMetrics& metrics);

// A nominal title size at the layout scale, in whole sizes (as the fonts are asked for).
int scaledTitleSize(const ui::ScreenMetrics& metrics, int size);

// "transbg.png" at the visible centre, the visible size; null when the picture is missing (the
// dialog cannot be built then).
engine::NineSliceSprite* createDimBackground(const ui::ScreenMetrics& metrics);
// "in_app_bg.png" at the visible centre with the size; null when the picture is missing.
engine::NineSliceSprite* createPanel(const engine::Size& size, const ui::ScreenMetrics& metrics);

struct RowDesc {
    std::string title;
    int titleSize = 50;
    float scale = 1.0f;  // of each background
    bool disabledBackground = false;
    bool twoWhiteTitles = false;  // highlighted title white too (gray otherwise)
    int tag = 0;                  // the item code
};
// A row: green normal, gray highlighted (and disabled when asked) backgrounds scaled by `scale`,
// white title, the background kept at its own size, no zoom on touch; `onClick` fires on a
// touch-up inside. A picture that does not load leaves an empty background; null only when no
// button can be made.
engine::ControlButton* createRow(const RowDesc& desc, Handler onClick);
// The row's icon at (w/10, h/2) in the row, named "icon" (empty when the picture is missing).
engine::Node* addRowIcon(engine::ControlButton* row, const std::string& picture);
// Gives a row built by createRow its backgrounds' scale and its title's scale again and places
// its icon for the size that follows from them, as createRow and addRowIcon would build it.
void scaleRow(engine::ControlButton* row, float backgroundScale, float titleScale);

// The close button: "ic_close.png" scaled `scale` (pressed: scale + 0.02), empty title of
// size 50, zooms when touched, fires `onClose` on touch-down. A picture that does not load leaves
// an empty background; null only when no button can be made.
engine::ControlButton* createCloseButton(float scale, Handler onClose);
// Gives the close button of a dialog's panel its backgrounds' scale again, as built at `scale`.
void scaleCloseButton(engine::Node* panel, float scale);

// Puts a dialog together: the close button (when built) centred on the panel's top-left corner,
// the panel at z-order -9 and the dim background at -10 in the layer, which starts hidden at
// scale 0 until it zooms in.
void assembleDialog(engine::Node* layer, engine::Node* dim, engine::Node* panel,
                    engine::ControlButton* close);

// Places rows from the panel's top: the first centred at height - its height, every next one 1.5
// of its height lower. Null rows are skipped. Returns the y of the last row placed.
float stackRows(engine::Node* panel, engine::ControlButton* const* rows, int count);

// Lays a dialog put together by assembleDialog out for the metrics, as a dialog built for them
// is laid out: the dim background covers the visible rectangle, the panel is centred with the
// size and the close button sits on its top-left corner. What the panel holds is the dialog's.
void placeDialog(engine::Node* layer, const ui::ScreenMetrics& metrics,
                 const engine::Size& panelSize);
// Lays out a dialog of rows for the metrics: placeDialog with a panel of the panel width and
// `fifths` fifths of the usable height at the layout scale, each row scaled by the layout scale
// with a title of nominal size `titleSize` (scaleRow), the rows stacked from the panel's top
// (stackRows), the close button scaled. Returns the y of the last row placed.
float layoutRows(engine::Node* layer, engine::Node* panel, const ui::ScreenMetrics& metrics,
                 float fifths, int titleSize, engine::ControlButton* const* rows, int count);

// Shows the layer and zooms it in; stops a zoom still running.
void zoomIn(engine::Node* layer);
// Zooms the layer out, then runs `after`; stops a zoom still running.
void zoomOut(engine::Node* layer, std::function<void()> after);

// Adds a screen's dialog to its scene at the z-order and tag; a dialog that could not be built
// (null) leaves an empty hidden layer in its place, logged, and the screen works on without it.
void addDialogLayer(engine::Scene* scene, engine::Layer* dialog, int z, int tag);

// The running scene's tag, 0 when none runs.
int runningSceneTag();
// The screen layer of the running scene as T, when that scene is one of the two that hold
// dialogs (main menu, puzzle screen) and its layer is a T; null otherwise.
template <class T>
T* runningScreen();
engine::Node* runningScreenLayer();

template <class T>
T* runningScreen() {
    return dynamic_cast<T*>(runningScreenLayer());
}

}  // namespace dialogkit
