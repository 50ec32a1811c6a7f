/*
 * Turns the settings server's JSON answer into writes to the settings store, and builds the
 * request that asks for it. The text is first checked for size and nesting, then parsed, and
 * nothing is written unless the root object reports success. A rule table built for the stored
 * version then maps each entry's key to a store key and a kind of validation. Link and checksum
 * offers are tallied across the whole loop, because whether an old checksum must be cleared is
 * known only after the last entry.
 */
#include "update/SettingsDocument.h"

#include <rapidjson/document.h>

#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "ui/Format.h"
#include "ui/Utils.h"

namespace SettingsDocument {

namespace {

enum class Rule {
    Sotto,     // bool: true only for the string "sotto"
    Text,      // a string, stored as received
    Integer,   // a JSON integer
    Discount,  // a string whose ":"-separated parts become lines
    NonEmpty,  // only a non-empty string is stored
    Reward,    // a JSON integer of coins, stored only when it lies in 1..kMaxReward
    Sha256,    // only 64 hexadecimal digits are stored
};

// The most coins one pack or reward may pay: the most the balance can hold.
constexpr int kMaxReward = 1000000000;

// Owns its strings because some keys are built at run time. entryKey is looked up in the document
// and storeKey is written in the store; the two may differ.
struct EntryRule {
    std::string entryKey;
    std::string storeKey;
    Rule rule;
};

// Order is priority: an entry holding several known keys is given to the earliest rule here. The
// table is rebuilt for each document because one key depends on the version: with 3 stored, only
// "v4_message" is recognised.
std::vector<EntryRule> ruleTable(int storedVersion) {
    std::vector<EntryRule> rules = {
        {"sp_enable", "GAME_SCENE_RATE_US_SP_OFFER", Rule::Sotto},
        {"gp_enable", "GAME_SCENE_GPLUS_SHARE_OFFER", Rule::Sotto},
        {"sub_enable", "GAME_SCENE_SUBSCRIBE_US_OFFER", Rule::Sotto},
        {"VIDEO_AD_ORDER", "VIDEO_AD_ORDER", Rule::Text},
        {"I_AD_ORDER", "I_AD_ORDER", Rule::Text},
        {"GPLUS_TAG", "GPLUS_TAG", Rule::Text},
    };
    for (const char* key : {"SOLVE_COST_VALUE", "I_AD_COUNTER", "REVEAL_COST_VALUE",
                            "REMOVE_COST_VALUE", "SKIP_COST_VALUE"}) {
        rules.push_back({key, key, Rule::Integer});
    }
    rules.push_back({"VIDEO_AD_REWARD_VALUE", "VIDEO_AD_REWARD_VALUE", Rule::Reward});
    for (const char* suffix : {"_Amount", "_PRICE_STRING", "_Offer"}) {
        for (int pack = 1; pack <= 5; ++pack) {
            std::string key = "Coin" + std::to_string(pack) + suffix;
            // The letter after the underscore tells the suffixes apart: Coin1_Amount becomes a
            // Reward, while Coin1_PRICE_STRING and Coin1_Offer stay Text.
            rules.push_back({key, key, suffix[1] == 'A' ? Rule::Reward : Rule::Text});
        }
    }
    rules.push_back({"sp_enable_coin_amount", "RATE_SP_OFFER_REWARD_AMOUNT", Rule::Reward});
    rules.push_back({"discount_msg", "DISCOUNT_MSG_STRING", Rule::Discount});
    rules.push_back({messageKey(storedVersion), "RESOURCE_DOWNLOAD_MESSAGE", Rule::NonEmpty});
    rules.push_back({"resource_download_link", "RESOURCE_DOWNLOAD_LINK", Rule::NonEmpty});
    rules.push_back({"b_id", "ADMOB_B_ID", Rule::NonEmpty});
    rules.push_back({"i_id", "ADMOB_I_ID", Rule::NonEmpty});
    rules.push_back({"resource_sha256", keys::RESOURCE_SHA256, Rule::Sha256});
    return rules;
}

bool isSha256(const rapidjson::Value& value) {
    // The length test also keeps out the empty string, which would pass the digit search below.
    if (!value.IsString() || value.GetStringLength() != 64)
        return false;
    std::string_view text(value.GetString(), value.GetStringLength());
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string joinLines(const std::string& text) {
    std::string joined;
    std::vector<std::string> parts = Utils::split(text, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The break goes before each part but the first, so parts a, b, c give two breaks and none
        // at the end.
        if (i > 0)
            joined += '\n';
        joined += parts[i];
    }
    return joined;
}

void applyRule(const EntryRule& rule, const rapidjson::Value& value, engine::SettingsStore& store) {
    switch (rule.rule) {
        case Rule::Sotto:
            // Unlike the other rules, this one writes whatever the value is: a number or any other
            // string stores false.
            store.setBoolForKey(
                rule.storeKey, value.IsString() && std::string(value.GetString(),
                                                               value.GetStringLength()) == "sotto");
            return;
        case Rule::Integer:
            // IsInt is false for 2.5 and for 3000000000, which does not fit an int; the stored
            // value then stays.
            if (value.IsInt())
                store.setIntegerForKey(rule.storeKey, value.GetInt());
            return;
        case Rule::Reward:
            // A pack or reward of no coins, or of more than a balance holds, is refused: the
            // value stored before stays.
            if (value.IsInt() && value.GetInt() >= 1 && value.GetInt() <= kMaxReward)
                store.setIntegerForKey(rule.storeKey, value.GetInt());
            else if (value.IsNumber())
                engine::log("%s of %g coins refused", rule.entryKey.c_str(), value.GetDouble());
            return;
        case Rule::Sha256:
            // Sixty-four hexadecimal digits contain no null character, so the plain C string is
            // complete here.
            if (isSha256(value))
                store.setStringForKey(rule.storeKey, value.GetString());
            return;
        case Rule::Text:
        case Rule::Discount:
        case Rule::NonEmpty: {
            if (!value.IsString())
                return;
            std::string text(value.GetString(), value.GetStringLength());
            // An empty string overwrites under Text and Discount, but here it leaves the earlier
            // value in place.
            if (rule.rule == Rule::NonEmpty && text.empty())
                return;
            store.setStringForKey(rule.storeKey,
                                  rule.rule == Rule::Discount ? joinLines(text) : text);
            return;
        }
    }
}

// The rule the entry was given to, or null when none applies.
const EntryRule* applyEntry(const std::vector<EntryRule>& rules, const rapidjson::Value& entry,
                            engine::SettingsStore& store) {
    // FindMember may be called only on an object.
    if (!entry.IsObject())
        return nullptr;
    for (const EntryRule& rule : rules) {
        auto member =
            entry.FindMember(rapidjson::StringRef(rule.entryKey.data(), rule.entryKey.size()));
        if (member == entry.MemberEnd())
            continue;
        // An entry carries one setting: a second key in it is ignored.
        applyRule(rule, member->value, store);
        // Points into the caller's vector, so that must outlive it unchanged. It is returned even
        // if applyRule refused the value, so callers must test the value themselves.
        return &rule;
    }
    return nullptr;
}

// An entry that offers a pack link: the checksum stored for an earlier offer no longer applies.
bool offersLink(const EntryRule* rule, const rapidjson::Value& entry) {
    if (!rule || rule->storeKey != keys::RESOURCE_DOWNLOAD_LINK)
        return false;
    // This rule is returned only after its member was found, so the lookup cannot miss. The
    // literal must stay equal to the rule's entryKey.
    const rapidjson::Value& value = entry.FindMember("resource_download_link")->value;
    return value.IsString() && value.GetStringLength() > 0;
}

}  // namespace

std::string messageKey(int storedVersion) {
    return ui::format("v%d_message", storedVersion + 1);
}

// The path starts with a slash, so baseUrl should not end in one. With version 4 stored, the query
// ends in resource_version=5.
std::string requestUrl(const std::string& baseUrl, int storedVersion) {
    return baseUrl + kRequestPath + "?" +
           ui::format("package_name=%s&resource_version=%d", kPackageName, storedVersion + 1);
}

// Counts brackets without checking that they match: {"a":[1]} gives 2. With a limit of 32 it
// returns 33 at the 33rd open level.
int nestingDepth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose its brackets to the count.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest)
                deepest = depth;
            if (deepest > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closing brackets never take the depth below zero, where they would hide later
            // nesting: ]]][[[ still counts 3.
            --depth;
        }
    }
    return deepest;
}

Outcome apply(const std::string& text, int storedVersion, engine::SettingsStore& store) {
    // The cheap size test bounds the scan, and the scan must precede parsing because RapidJSON's
    // default parser recurses once per nesting level.
    if (text.empty() || text.size() > kMaxBytes || nestingDepth(text, kMaxDepth) > kMaxDepth) {
        engine::log("some problem occured");
        return Outcome::Unusable;
    }
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) {
        engine::log("some problem occured");
        return Outcome::Unusable;
    }
    if (!document.IsObject())
        return Outcome::NotSuccessful;
    auto success = document.FindMember("success");
    // Only the JSON literal true passes; 1 or "true" does not.
    if (success == document.MemberEnd() || !success->value.IsTrue()) {
        return Outcome::NotSuccessful;
    }
    auto message = document.FindMember("message");
    // A missing or non-array message is no failure: nothing is stored, yet the outcome is Applied.
    if (message != document.MemberEnd() && message->value.IsArray()) {
        std::vector<EntryRule> rules = ruleTable(storedVersion);
        bool link = false, checksum = false;
        for (const rapidjson::Value& entry : message->value.GetArray()) {
            const EntryRule* rule = applyEntry(rules, entry, store);
            link = link || offersLink(rule, entry);
            // The value is tested again because a matched rule may have refused it; a malformed
            // checksum counts as none, so a new link still clears the old one.
            checksum = checksum || (rule && rule->rule == Rule::Sha256 &&
                                    isSha256(entry.FindMember("resource_sha256")->value));
        }
        // The checksum belongs to the link of the same document.
        if (link && !checksum)
            store.setStringForKey(keys::RESOURCE_SHA256, "");
    }
    store.flush();
    return Outcome::Applied;
}

}  // namespace SettingsDocument
