// The settings document: which entry key wins, the type rules, the version's message key, and
// the documents that change nothing.
#include <gtest/gtest.h>

#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "update/SettingsDocument.h"

using engine::SettingsStore;
using SettingsDocument::Outcome;

namespace {

// Each test gets its own temporary directory and a fresh database in it. The store is a
// process-wide singleton, so it must be opened in SetUp and closed in TearDown, or values from one
// test would be seen by the next.
class SettingsDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { store().open(mDir.path() + "settings.sqlite"); }
    void TearDown() override { store().close(); }
    SettingsStore& store() { return SettingsStore::getInstance(); }
    // Wraps comma-separated JSON entries in a document marked successful, so a test writes just
    // the entries. With the default version 1, the message key that counts is v2_message.
    Outcome apply(const std::string& entries, int version = 1) {
        return SettingsDocument::apply(R"({"success": true, "message": [)" + entries + "]}",
                                       version, store());
    }
    TempDir mDir;
};

}  // namespace

TEST(SettingsRequest, AsksForTheVersionAfterTheStoredOne) {
    // A stored version of 1 asks for resource_version=2.
    EXPECT_EQ(SettingsDocument::requestUrl("http://127.0.0.1:9000", 1),
              "http://127.0.0.1:9000/our-contents/quiz-manager/api/get_app_settings"
              "?package_name=com.pinwheelapp.games.vuvaroviza&resource_version=2");
    // The message key follows the same plus-one rule: version 3 looks for v4_message.
    EXPECT_EQ(SettingsDocument::messageKey(3), "v4_message");
}

TEST_F(SettingsDocumentTest, AppliesEachEntryKindWithItsTypeRule) {
    // Several entry keys are stored under a different name, such as sp_enable under
    // GAME_SCENE_RATE_US_SP_OFFER, so the checks below read the store's names.
    ASSERT_EQ(apply(R"({"SKIP_COST_VALUE": 15}, {"sp_enable": "sotto"}, {"gp_enable": "yes"},
                    {"sub_enable": 1}, {"Coin3_Amount": 900}, {"Coin2_PRICE_STRING": "$2.49"},
                    {"Coin1_Offer": "50% off"}, {"VIDEO_AD_ORDER": "a,b"},
                    {"sp_enable_coin_amount": 70}, {"I_AD_COUNTER": -3},
                    {"discount_msg": "50% off:today only"}, {"b_id": "banner-1"})"),
              Outcome::Applied);
    EXPECT_EQ(store().getIntegerForKey("SKIP_COST_VALUE"), 15);
    // The text "sotto" switches this flag on, while "yes" and the number 1 in the next two entries
    // store false.
    EXPECT_TRUE(store().getBoolForKey("GAME_SCENE_RATE_US_SP_OFFER"));
    // Tells a stored false from a missing key, which a plain read could not do.
    EXPECT_TRUE(store().hasKey("GAME_SCENE_GPLUS_SHARE_OFFER"));
    // The default of true makes the check fail if nothing was stored.
    EXPECT_FALSE(store().getBoolForKey("GAME_SCENE_GPLUS_SHARE_OFFER", true));
    EXPECT_FALSE(store().getBoolForKey("GAME_SCENE_SUBSCRIBE_US_OFFER", true));
    EXPECT_EQ(store().getIntegerForKey("Coin3_Amount"), 900);
    EXPECT_EQ(store().getStringForKey("Coin2_PRICE_STRING"), "$2.49");
    EXPECT_EQ(store().getStringForKey("Coin1_Offer"), "50% off");
    EXPECT_EQ(store().getStringForKey("VIDEO_AD_ORDER"), "a,b");
    EXPECT_EQ(store().getIntegerForKey("RATE_SP_OFFER_REWARD_AMOUNT"), 70);
    // Negative values are accepted for this key, unlike the pack amounts and rewards tested
    // further down.
    EXPECT_EQ(store().getIntegerForKey("I_AD_COUNTER"), -3);
    // The colon in the message is stored as a line break.
    EXPECT_EQ(store().getStringForKey("DISCOUNT_MSG_STRING"), "50% off\ntoday only");
    EXPECT_EQ(store().getStringForKey("ADMOB_B_ID"), "banner-1");
}

TEST_F(SettingsDocumentTest, AnEntryCarriesOnlyItsFirstKeyInTableOrder) {
    // REVEAL_COST_VALUE comes before SKIP_COST_VALUE in the table, whatever the entry's order.
    apply(R"({"SKIP_COST_VALUE": 12, "REVEAL_COST_VALUE": 8})");
    EXPECT_EQ(store().getIntegerForKey("REVEAL_COST_VALUE"), 8);
    // The second key of the entry is dropped entirely, not deferred or stored as well.
    EXPECT_FALSE(store().hasKey("SKIP_COST_VALUE"));
    // The first key decides even when its value has the wrong type: the entry is skipped.
    apply(R"({"SOLVE_COST_VALUE": "50", "SKIP_COST_VALUE": 9})");
    EXPECT_FALSE(store().hasKey("SOLVE_COST_VALUE"));
    EXPECT_FALSE(store().hasKey("SKIP_COST_VALUE"));
}

TEST_F(SettingsDocumentTest, EntriesOfTheWrongShapeOrTypeAreSkipped) {
    // Seeds values that differ from those offered below, so a wrongly accepted entry would show.
    store().setIntegerForKey("REMOVE_COST_VALUE", 5);
    store().setStringForKey("GPLUS_TAG", "kept");
    // First come items that are not objects and an object with an unknown key. Then come values of
    // the wrong type for a whole-number key: a fraction, 3000000000 (above the int limit of
    // 2147483647), text and null. The valid last entry shows that bad ones do not stop the loop.
    apply(R"(7, "REMOVE_COST_VALUE", [{"REMOVE_COST_VALUE": 1}], {"unknown": 3},
             {"REMOVE_COST_VALUE": 2.5}, {"REMOVE_COST_VALUE": 3000000000},
             {"REMOVE_COST_VALUE": "6"}, {"REMOVE_COST_VALUE": null}, {"GPLUS_TAG": 4},
             {"SOLVE_COST_VALUE": 44})");
    EXPECT_EQ(store().getIntegerForKey("REMOVE_COST_VALUE"), 5);
    EXPECT_EQ(store().getStringForKey("GPLUS_TAG"), "kept");
    EXPECT_EQ(store().getIntegerForKey("SOLVE_COST_VALUE"), 44);
}

TEST_F(SettingsDocumentTest, ThePackKeysStoreOnlyNonEmptyTextAndTheMessageOfTheNextVersion) {
    store().setStringForKey("RESOURCE_DOWNLOAD_LINK", "http://old/pack.zip");
    store().setStringForKey("RESOURCE_DOWNLOAD_MESSAGE", "old message");
    // With version 3 only v4_message counts, so v3_message is ignored although its text is valid.
    // Empty text and null leave the stored values as they were.
    apply(R"({"resource_download_link": ""}, {"v4_message": null}, {"v3_message": "three"},
             {"i_id": ""})",
          3);
    EXPECT_EQ(store().getStringForKey("RESOURCE_DOWNLOAD_LINK"), "http://old/pack.zip");
    EXPECT_EQ(store().getStringForKey("RESOURCE_DOWNLOAD_MESSAGE"), "old message");
    EXPECT_FALSE(store().hasKey("ADMOB_I_ID"));
    apply(R"({"v4_message": "four"}, {"resource_download_link": "http://new/pack.zip"})", 3);
    EXPECT_EQ(store().getStringForKey("RESOURCE_DOWNLOAD_MESSAGE"), "four");
    EXPECT_EQ(store().getStringForKey("RESOURCE_DOWNLOAD_LINK"), "http://new/pack.zip");
}

TEST_F(SettingsDocumentTest, DocumentsThatAreNotSuccessfulOrUnusableChangeNothing) {
    store().setIntegerForKey("SKIP_COST_VALUE", 20);
    ASSERT_TRUE(store().flush());
    // Holds the whole message array, brackets included. If any case below were applied, the price
    // would drop from 20 to 1.
    const std::string entry = R"([{"SKIP_COST_VALUE": 1}])";
    struct Case {
        std::string text;
        Outcome outcome;
    };
    // The first four are well-formed JSON without a top-level success of boolean true: false, the
    // text "true", no such key, and an array at the top. The others cannot be used at all: empty,
    // not JSON, cut off, followed by extra text, nested 100000 deep, or padded beyond kMaxBytes.
    const std::vector<Case> cases = {
        {R"({"success": false, "message": )" + entry + "}", Outcome::NotSuccessful},
        {R"({"success": "true", "message": )" + entry + "}", Outcome::NotSuccessful},
        {R"({"message": )" + entry + "}", Outcome::NotSuccessful},
        {"[" + entry + "]", Outcome::NotSuccessful},
        {"", Outcome::Unusable},
        {"<html>error 500</html>", Outcome::Unusable},
        {R"({"success": true, "message": )" + entry, Outcome::Unusable},
        {R"({"success": true, "message": )" + entry + "} trailing", Outcome::Unusable},
        {std::string(100000, '[') + std::string(100000, ']'), Outcome::Unusable},
        {R"({"success": true, "pad": ")" + std::string(SettingsDocument::kMaxBytes, ' ') +
             R"(", "message": )" + entry + "}",
         Outcome::Unusable},
    };
    for (const Case& c : cases) {
        // Some cases run to 100000 characters or more, so the trace shows only the start.
        SCOPED_TRACE(c.text.substr(0, 60));
        // Calls the function directly, because the fixture's helper would wrap the text in a
        // successful document.
        EXPECT_EQ(SettingsDocument::apply(c.text, 1, store()), c.outcome);
        EXPECT_EQ(store().getIntegerForKey("SKIP_COST_VALUE"), 20);
    }
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(apply(R"({"GPLUS_TAG": ")" + std::string(100, '[') + R"("})"), Outcome::Applied);
}

// Pack amounts and rewards are coins the player will be paid: one that is not positive, or more
// than a balance can hold, is refused and the value stored before stays.
TEST_F(SettingsDocumentTest, AmountsAndRewardsThatCannotBePaidAreRefused) {
    struct Case {
        const char* entry;
        const char* storeKey;
        const char* value;
        int kept;  // what the store holds after, having held 77
    };
    // The upper limit is inclusive: 1000000000 is stored and 1000000001 is refused, although both
    // fit an int. At the lower end 1 passes while 0 and -1 do not, and 12.5 fails as it is not
    // whole.
    const Case cases[] = {
        {"Coin3_Amount", "Coin3_Amount", "2147483647", 77},
        {"Coin3_Amount", "Coin3_Amount", "1000000001", 77},
        {"Coin1_Amount", "Coin1_Amount", "-1", 77},
        {"Coin5_Amount", "Coin5_Amount", "0", 77},
        {"Coin2_Amount", "Coin2_Amount", "12.5", 77},
        {"Coin2_Amount", "Coin2_Amount", "1000000000", 1000000000},
        {"Coin4_Amount", "Coin4_Amount", "1", 1},
        {"VIDEO_AD_REWARD_VALUE", "VIDEO_AD_REWARD_VALUE", "-5", 77},
        {"VIDEO_AD_REWARD_VALUE", "VIDEO_AD_REWARD_VALUE", "8", 8},
        {"sp_enable_coin_amount", "RATE_SP_OFFER_REWARD_AMOUNT", "0", 77},
        {"sp_enable_coin_amount", "RATE_SP_OFFER_REWARD_AMOUNT", "60", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.value);
        // Resets the value on every pass, since several cases share a key and an accepted one
        // would otherwise leak into the next.
        store().setIntegerForKey(c.storeKey, 77);
        // A refused entry does not fail the document: the outcome is still Applied.
        ASSERT_EQ(apply(std::string("{\"") + c.entry + "\": " + c.value + "}"), Outcome::Applied);
        EXPECT_EQ(store().getIntegerForKey(c.storeKey), c.kept);
    }
    // Hint prices keep their own rule.
    apply(R"({"SKIP_COST_VALUE": 0})");
    // A price of 0 is allowed. The default of -1 separates a stored 0 from a missing key.
    EXPECT_EQ(store().getIntegerForKey("SKIP_COST_VALUE", -1), 0);
}

TEST_F(SettingsDocumentTest, ThePacksChecksumIsStoredOnlyAsHexAndBelongsToTheLinkOfItsDocument) {
    const std::string hex(64, 'a');
    // Ends in a capital to show that both letter cases are accepted and that the text is stored
    // unchanged.
    const std::string other = std::string(63, 'b') + "C";
    // Before or after the link in the same document.
    apply(R"({"resource_sha256": ")" + hex + R"("}, {"resource_download_link": "http://a/p.zip"})");
    // The link comes second here, so handling it must not wipe the checksum already read from the
    // same document.
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_SHA256), hex);
    apply(R"({"resource_download_link": "http://b/p.zip"}, {"resource_sha256": ")" + other +
          R"("})");
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_SHA256), other);
    // Not hexadecimal, or not 64 digits: not stored.
    for (const std::string& bad : {std::string(64, 'g'), std::string(63, 'a'), std::string("")}) {
        // Each bad value breaks one rule: 64 characters that are not hex digits, 63 valid digits,
        // and empty text. The earlier checksum survives all three.
        apply(R"({"resource_sha256": ")" + bad + R"("})");
        EXPECT_EQ(store().getStringForKey(keys::RESOURCE_SHA256), other) << bad;
    }
    // A document that offers a link without a checksum leaves none from an earlier offer; one
    // without a link leaves it alone.
    apply(R"({"SKIP_COST_VALUE": 15})");
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_SHA256), other);
    apply(R"({"resource_download_link": "http://c/p.zip"})");
    // The default "x" shows that the key is present with empty text, not absent.
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_SHA256, "x"), "");
}
