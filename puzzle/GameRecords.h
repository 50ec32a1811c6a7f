#pragma once
// The plain records of the puzzle screen: one pool letter (QuestionBtn) and one answer character
// (SolutionBtn). Both are copied by value; their button pointers are plain references to nodes
// the screen's layer tree owns.
#include <cstdint>

namespace engine {
class ControlButton;
}

// One of the twenty pool letters.
struct QuestionBtn {
    engine::ControlButton* button = nullptr;
    // Its slot in the pool.
    float homeX = 0;
    float homeY = 0;
    // The answer box it was last sent to.
    float boxX = 0;
    float boxY = 0;
    engine::ControlButton* boxButton = nullptr;
};

// One character of the answer. A space or an underscore gets an all-zero record.
struct SolutionBtn {
    // 101 + character index, and (101 + character index) x 2 for the box's letter label.
    std::int32_t tag = 0;
    std::int32_t labelTag = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    engine::ControlButton* boxButton = nullptr;
    float boxX = 0;
    float boxY = 0;
    // Home of the pool letter now in this box; 0 until a letter arrives.
    float letterX = 0;
    float letterY = 0;
    engine::ControlButton* letterButton = nullptr;

    bool isBox() const { return tag >= 1 && labelTag >= 1; }
};

// Tags of the puzzle screen's letters and boxes.
inline constexpr int kFirstLetterTag = 11;
inline constexpr int kFirstBoxTag = 101;
// The opening spread of the hint buttons, which a new frame size replaces by the new places.
inline constexpr int kHintMoveTag = 0x48494E54;
