// The coin ledger on a real settings file: credits kept inside 0..1,000,000,000 in 64-bit
// arithmetic, charges refused when the balance does not cover them, every change flushed (a
// second reader sees it at once), the totals, and the screens' listeners.
#include <gtest/gtest.h>

#include <climits>

#include "engine/io/SettingsStore.h"
#include "state/CoinLedger.h"
#include "state/SettingsKeys.h"
#include "support/StoreReader.h"
#include "support/TempDir.h"

using engine::SettingsStore;

namespace {
class CoinLedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsStore::getInstance().open(file());
        CoinLedger::resetTotals();
    }
    void TearDown() override { SettingsStore::getInstance().close(); }
    std::string file() const { return dir.path() + "settings.sqlite"; }
    int onDisk() { return storedIntOnDisk(file(), keys::TOTAL_COIN_COUNT).value_or(-1); }

    TempDir dir;
};
}  // namespace

TEST_F(CoinLedgerTest, CreditsStayInsideTheRangeAndReachTheFileAtOnce) {
    struct Case {
        int start, amount, credited, balance;
    };
    const Case cases[] = {
        {100, 50, 50, 150},
        {100, INT_MAX, 999999900, 1000000000},  // the pack that used to wrap the balance
        {999999999, 5, 1, 1000000000},
        {1000000000, 1, 0, 1000000000},
        {100, 0, 0, 100},
        {100, -1, 0, 100},
        {100, INT_MIN, 0, 100},
        {-20, 10, 10, 10},             // a balance assigned out of range counts from 0
        {INT_MAX, 10, 0, 1000000000},  // and from the top of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
        mTotalCoinCount = c.start;
        CoinLedger::resetTotals();
        EXPECT_EQ(CoinLedger::credit(c.amount, "test"), c.credited);
        EXPECT_EQ(mTotalCoinCount, c.balance);
        EXPECT_EQ(CoinLedger::totals().credited, c.credited);
        // A reward paid counts once, also when the full balance keeps it to 0; a refused one not.
        EXPECT_EQ(CoinLedger::totals().credits, c.amount > 0 ? 1 : 0);
        if (c.amount > 0) {
            EXPECT_EQ(onDisk(), c.balance);
        }
    }
}

TEST_F(CoinLedgerTest, ChargesAreRefusedWhenTheBalanceDoesNotCoverThem) {
    struct Case {
        int start, amount;
        bool taken;
        int balance;
    };
    const Case cases[] = {
        {100, 40, true, 60},   {40, 40, true, 0}, {30, 40, false, 30},
        {100, -5, false, 100}, {0, 0, true, 0},   {1000000000, INT_MAX, false, 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " - " << c.amount);
        mTotalCoinCount = c.start;
        SettingsStore::getInstance().setIntegerForKey(keys::TOTAL_COIN_COUNT, c.start);
        SettingsStore::getInstance().flush();
        CoinLedger::resetTotals();
        EXPECT_EQ(CoinLedger::charge(c.amount, "test"), c.taken);
        EXPECT_EQ(mTotalCoinCount, c.balance);
        EXPECT_EQ(onDisk(), c.balance);
        EXPECT_EQ(CoinLedger::totals().charged, c.taken ? c.amount : 0);
    }
}

TEST_F(CoinLedgerTest, TotalsAddUpInSixtyFourBitsAndListenersHearEveryChange) {
    mTotalCoinCount = 0;
    std::vector<int> heard;
    int owner = 0;
    CoinLedger::addListener(&owner,
                            [&](int balance, CoinLedger::Refresh) { heard.push_back(balance); });
    // Three full balances credited and spent: more than an int holds in the totals.
    for (int i = 0; i < 3; ++i) {
        CoinLedger::credit(CoinLedger::kMaxCoins, "test");
        ASSERT_TRUE(CoinLedger::charge(CoinLedger::kMaxCoins, "test"));
    }
    EXPECT_EQ(CoinLedger::totals().credited, 3LL * CoinLedger::kMaxCoins);
    EXPECT_EQ(CoinLedger::totals().charged, 3LL * CoinLedger::kMaxCoins);
    EXPECT_EQ(heard, (std::vector<int>{1000000000, 0, 1000000000, 0, 1000000000, 0}));
    CoinLedger::removeListener(&owner);
    CoinLedger::credit(5, "test");
    EXPECT_EQ(heard.size(), 6u) << "a removed listener hears nothing";
    CoinLedger::resetTotals();
    EXPECT_EQ(CoinLedger::totals().credited, 0);
}
