/*
 * Checks the edge cases of three text helpers with fixed inputs and expected results: replacing,
 * counting and splitting. The tests share no state.
 */
#include <gtest/gtest.h>

#include "ui/Utils.h"

TEST(UtilsStrings, ReplaceAllNeverSearchesInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    };
    // Replacing "a" with "aa" turns "aa" into "aaaa" and ends, as inserted text is skipped. An
    // empty search text changes nothing.
    const Case cases[] = {
        {"A_B_C", "_", "", "ABC"}, {"aa", "a", "aa", "aaaa"}, {"abc", "", "x", "abc"},
        {"", "a", "b", ""},        {"xyxy", "xy", "y", "yy"},
    };
    for (auto c : cases) {
        EXPECT_EQ(Utils::replaceAll(c.text, c.from, c.to), c.expected) << c.from << "->" << c.to;
    }
}

TEST(UtilsStrings, CountSubstringCountsNonOverlapping) {
    EXPECT_EQ(Utils::countSubstring("aaaa", "aa"), 2);
    EXPECT_EQ(Utils::countSubstring("abcabc", "bc"), 2);
    // An empty search text counts as 0.
    EXPECT_EQ(Utils::countSubstring("abc", ""), 0);
    EXPECT_EQ(Utils::countSubstring("", "a"), 0);
}

TEST(UtilsStrings, SplitReadsFieldsAsALineReader) {
    using V = std::vector<std::string>;
    // An empty field in the middle is kept, but a trailing separator adds none.
    EXPECT_EQ(Utils::split("a,,b,", ','), (V{"a", "", "b"}));
    EXPECT_EQ(Utils::split("", ','), V{});
    EXPECT_EQ(Utils::split(",", ','), V{""});
    EXPECT_EQ(Utils::split("one", ','), V{"one"});
    // This overload appends to the caller's vector without clearing it.
    V out{"kept"};
    Utils::split("x,y", ',', out);
    EXPECT_EQ(out, (V{"kept", "x", "y"}));
}
