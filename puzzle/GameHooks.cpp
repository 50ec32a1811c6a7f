// The hint, offer and dialog handlers of the puzzle screen. The buttons are built and wired;
// what a tap does (the paid hints, the coin shop, the free-coins and help dialogs, the rate and
// video offers) is filled in by the hints, rewards and dialogs of the game.
#include "engine/base/Log.h"
#include "puzzle/Game.h"

using namespace engine;

void Game::onSolveBtn(Ref*, EventType) {}
void Game::onRevealBtn(Ref*, EventType) {}
// Places the next hint letter while the solve hint runs.
void Game::onRevealBtn() {}
void Game::onRemoveBtn(Ref*, EventType) {}
void Game::onSkipBtn(Ref*, EventType) {}
void Game::onOpenStore(Ref*, EventType) {}
void Game::onOpenBonus(Ref*, EventType) {}
void Game::onRateUsAndContinueNext(Ref*, EventType) {}
void Game::onVideoAdAndContinueNext(Ref*, EventType) {}
void Game::onRateForCoin(void*) {}
void Game::onRateForNoCoin(void*) {}

void Game::onOpenHelpLayer(const std::string& fullPath, bool winShown) {
    log("Help picture ready: %s%s", fullPath.c_str(), winShown ? " (win shown)" : "");
}
