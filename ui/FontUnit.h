#pragma once
// The bitmap fonts are drawn at 60 points: a label of nominal size N is scaled by N x this unit.

namespace ui {

inline constexpr float kFontUnit = 1.0f / 65;

}  // namespace ui
