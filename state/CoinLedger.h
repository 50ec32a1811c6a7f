#pragma once
// The coin ledger: the one routine through which every charge and credit of the balance passes
// (hints, skip, win rewards, coin packs, free-coin offers, help rewards, the win overlay's
// offers). It works in 64-bit arithmetic and keeps the balance between 0 and kMaxCoins, the
// range the reader accepts at the next start, so a credit never wraps round and is never cut
// later. Each change writes TOTAL_COIN_COUNT, flushes the settings store and tells the screens
// that show the balance. Main thread only.
#include <functional>
#include <string_view>

#include "state/GameState.h"

class CoinLedger {
public:
    static constexpr int kMaxCoins = GameState::kMaxCoins;

    // Coins credited and charged since the game state was last loaded, and how many credits
    // were made (one per reward paid, also when the full balance kept it to 0).
    struct Totals {
        long long credited = 0;
        long long charged = 0;
        long long credits = 0;
    };

    // When the screen's coin label shows the new balance: at once, or when a coin flying to it
    // lands (the flight's end refreshes the label itself).
    enum class Refresh { Now, AfterFlight };

    // Adds the amount, up to kMaxCoins, and returns the coins actually credited. A non-positive
    // amount credits nothing (logged).
    static int credit(int amount, std::string_view reason, Refresh refresh = Refresh::Now);
    // Takes the amount when the balance covers it; false, and no change, when it does not or the
    // amount is negative. A charge of 0 succeeds and changes nothing.
    static bool charge(int amount, std::string_view reason);
    static int balance();
    static Totals totals();
    // Called when the game state is loaded: the totals start again from there.
    static void resetTotals();

    // A screen that shows the balance hears of every change; the listener is told the new
    // balance and whether to show it now. `owner` identifies the listener for removal.
    using Listener = std::function<void(int balance, Refresh refresh)>;
    static void addListener(const void* owner, Listener listener);
    static void removeListener(const void* owner);
};
