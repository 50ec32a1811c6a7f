#pragma once
// What a tester asks of the running game, and the one tap it adds: which screen and dialog are on
// top, the coins, the pool letters and the answer boxes of the puzzle screen, whether the game has
// settled, and a tap on a node at its centre through the real touch path. The runner, the autoplay,
// the tap storm and the test fixtures ask these here rather than each reading the screens
// themselves; what a screen holds beyond them is read through its ScreenView. The questions need
// only the running director, so a platform without a session (the web page) asks them too. Main
// thread only.
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "host/automation/GameSession.h"

namespace engine {
class ControlButton;
class Label;
class Node;
}  // namespace engine
class Game;
class LevelLayer;
class MainMenu;

class ScreenProbe {
public:
    // How a tap at a design point reaches the game: a finger put down and lifted there.
    using Touch = std::function<void(engine::Vec2 designPoint)>;

    // The questions alone; a tap does nothing (and is logged) without a way to touch the game.
    ScreenProbe() = default;
    explicit ScreenProbe(Touch touch) : mTouch(std::move(touch)) {}
    // Taps through the session's platform, as a player's finger.
    explicit ScreenProbe(GameSession& session)
        : mTouch([&session](engine::Vec2 point) { session.tap(point); }) {}

    // Which screen and dialog are on top.

    // The running scene's tag (the incoming scene's while a transition runs); 0 when none runs.
    int screen() const;
    // The tag of the topmost visible dialog layer of the running scene; 0 when none is open.
    int dialog() const;
    int coins() const;
    // The screens of the running scene; null when another scene runs.
    Game* puzzle() const;
    MainMenu* menu() const;
    LevelLayer* levels() const;

    // The puzzle screen's pool letters and answer boxes.

    // The pool's slots, 0 when no puzzle screen runs.
    int poolSize() const;
    // The letter the pool letter of `slot` shows; "" for a slot out of range.
    std::string poolLetter(int slot) const;
    // The pool letter of `slot` sits in its slot: shown, at full size and at its place in the pool.
    bool inSlot(int slot) const;
    // The first pool letter showing `letter` (one UTF-8 character) that sits in its slot, or null.
    engine::ControlButton* poolLetterInSlot(const std::string& letter) const;
    // One entry per answer character (gaps included); the box and its label of character `i`, null
    // for a gap or an index out of range.
    int answerLength() const;
    engine::ControlButton* box(int i) const;
    engine::Label* boxLabel(int i) const;
    // The letter box `i` shows; "" for an empty box, a gap or an index out of range.
    std::string boxText(int i) const;

    // Nothing a player waits for is under way: no scene transition, no dialog zooming, no screen
    // changing scene; on the puzzle screen no busy, set-up, solving, continuing or capture flag, no
    // pool letter, box or picture moving and, while the win overlay is up, its buttons in.
    bool settled() const;

    // A tap at the node's centre in screen coordinates, through the real touch path.
    void tap(const engine::Node* node);
    // Taps the pool letter showing `letter` that sits in its slot; false when none does.
    bool tapPoolLetter(const std::string& letter);

private:
    Touch mTouch;
};
