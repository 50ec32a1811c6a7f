#pragma once
// The rule for buttons whose backgrounds keep their picture's size: the background adjustment
// (which fits a background to the title) is turned off, and every state's background gets its
// own picture's size back. A background with no picture (size 0) keeps the size it has.

namespace engine {
class ControlButton;
}  // namespace engine

namespace ui {

void keepBackgroundSize(engine::ControlButton* button);

}  // namespace ui
