/*
 * Changes the coin balance held in the global mTotalCoinCount and carries each change to the
 * settings store and the listeners. A credit or charge starts from current(), decides the new
 * balance, adds to the totals and ends in store(). There the global is set first, then the key is
 * written and flushed, and the listeners are told last, so a listener finds the global, the store
 * and the totals already up to date.
 */
#include "state/CoinLedger.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"

namespace {
CoinLedger::Totals gTotals;
std::vector<std::pair<const void*, CoinLedger::Listener>> gListeners;

// The balance as it stands, inside the ledger's range whatever was assigned to the global.
long long current() {
    return std::clamp<long long>(mTotalCoinCount, 0, CoinLedger::kMaxCoins);
}

void store(long long balance, CoinLedger::Refresh refresh) {
    // The cast loses nothing: credit() and charge() pass a balance between 0 and kMaxCoins, which
    // fits an int.
    mTotalCoinCount = static_cast<int>(balance);
    engine::SettingsStore& settings = engine::SettingsStore::getInstance();
    settings.setIntegerForKey(keys::TOTAL_COIN_COUNT, mTotalCoinCount);
    settings.flush();
    // A listener may remove itself or another one while it is told: walk a copy.
    auto listeners = gListeners;
    for (auto& entry : listeners)
        entry.second(mTotalCoinCount, refresh);
}

std::string text(std::string_view reason) {
    // A string_view need not end in a null character, which %s needs, hence the copy.
    return std::string(reason);
}
}  // namespace

int CoinLedger::credit(int amount, std::string_view reason, Refresh refresh) {
    if (amount <= 0) {
        engine::log("coin credit of %d for %s refused", amount, text(reason).c_str());
        return 0;
    }
    const long long before = current();
    // With 999999990 held and an amount of 25, after is 1000000000 and credited is 10.
    const long long after = std::min<long long>(before + amount, kMaxCoins);
    const int credited = static_cast<int>(after - before);
    if (credited < amount)
        engine::log("coin credit of %d for %s kept to %d: the balance is full", amount,
                    text(reason).c_str(), credited);
    gTotals.credited += credited;
    ++gTotals.credits;
    store(after, refresh);
    engine::log("coins +%d for %s: %lld", credited, text(reason).c_str(), after);
    return credited;
}

bool CoinLedger::charge(int amount, std::string_view reason) {
    const long long before = current();
    if (amount < 0 || amount > before) {
        engine::log("coin charge of %d for %s refused: the balance is %lld", amount,
                    text(reason).c_str(), before);
        return false;
    }
    gTotals.charged += amount;
    // A charge of 0 comes through here too, so it also flushes and tells the listeners.
    store(before - amount, Refresh::Now);
    engine::log("coins -%d for %s: %lld", amount, text(reason).c_str(), before - amount);
    return true;
}

int CoinLedger::balance() {
    return static_cast<int>(current());
}

CoinLedger::Totals CoinLedger::totals() {
    return gTotals;
}

void CoinLedger::resetTotals() {
    gTotals = {};
}

void CoinLedger::addListener(const void* owner, Listener listener) {
    // An owner has at most one listener: adding again replaces the earlier one.
    removeListener(owner);
    gListeners.emplace_back(owner, std::move(listener));
}

void CoinLedger::removeListener(const void* owner) {
    std::erase_if(gListeners, [owner](const auto& entry) { return entry.first == owner; });
}
