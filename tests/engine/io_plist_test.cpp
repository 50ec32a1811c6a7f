/*
 * Feeds property list text to FileService, from memory and from files in a temporary folder, and
 * compares what comes back with hand-written values. The helpers build the input and call the
 * in-memory readers, so most tests are a table or a snippet followed by its expected result. Input
 * that can't be read is expected to give an empty container and a log line, with no partial
 * result. The tests that load files share the FileService singleton, so they reset it at the start
 * and again at the end. The last two tests cover the nesting limit and the Base64 decoder on its
 * own.
 */
#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/PropertyList.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// An empty body still gives a complete document whose plist element holds no value, which the
// bad-input table uses as a case of its own.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Passes the length along with the pointer, so the reader gets the text's exact size, zero
// included.
ValueMap mapOf(const std::string& text) {
    return FileService::getInstance().getValueMapFromData(text.data(), text.size());
}

ValueVector vectorOf(const std::string& text) {
    return FileService::getInstance().getValueVectorFromData(text.data(), text.size());
}

// Puts depth arrays around one string, so the string sits at level depth + 1: nested(2) is an
// array in an array, with the string as the third level.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    text += "<string>core</string>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    return plist(text);
}

}  // namespace

TEST(PropertyList, EveryScalarKindReadsAsItsValue) {
    // Integers beyond 32 bits are expected to stop at the nearest limit. The lower limit is
    // written as -2147483647 - 1 because 2147483648 doesn't fit an int before the minus is
    // applied. The expected data value gives its length, 7, since the zero byte inside would
    // otherwise end the string after five characters.
    const struct {
        const char* element;
        Value expected;
    } cases[] = {
        {"<string>Kiwi fruit</string>", Value("Kiwi fruit")},
        {"<string>a &amp; b &lt;c&gt;</string>", Value("a & b <c>")},
        {"<string><![CDATA[x<y]]></string>", Value("x<y")},
        {"<string>  </string>", Value("  ")},
        {"<string/>", Value("")},
        {"<string>\xc3\xa9t\xc3\xa9</string>", Value("\xc3\xa9t\xc3\xa9")},
        {"<integer>42</integer>", Value(42)},
        {"<integer> -7 </integer>", Value(-7)},
        {"<integer>0x1F</integer>", Value(31)},
        {"<integer>99999999999</integer>", Value(2147483647)},
        {"<integer>-99999999999</integer>", Value(-2147483647 - 1)},
        {"<real>2.5</real>", Value(2.5f)},
        {"<real>-1e3</real>", Value(-1000.0f)},
        {"<true/>", Value(true)},
        {"<false/>", Value(false)},
        {"<date>2024-01-02T03:04:05Z</date>", Value("2024-01-02T03:04:05Z")},
        {"<data>SGVs\n  bG8A/w==</data>", Value(std::string("Hello\0\xff", 7))},
        {"<data></data>", Value("")},
    };
    for (const auto& c : cases) {
        ValueMap map = mapOf(plist(std::string("<dict><key>k</key>") + c.element + "</dict>"));
        // Checked before indexing, so an element the reader dropped fails here as a missing key
        // and not as a wrong value.
        ASSERT_EQ(map.count("k"), 1u) << c.element;
        EXPECT_EQ(map["k"], c.expected) << c.element;
    }
}

TEST(PropertyList, CatalogueShapedFileLoadsThroughTheSearchPaths) {
    TempDir root;
    root.write("data/puzzlelist.plist", plist(R"(
<array>
  <array>
    <dict>
      <key>answer</key><string>RED CAR</string>
      <key>questionimages</key><array><string>car</string><string>alt</string></array>
      <key>ignored</key><integer>3</integer>
    </dict>
    <dict><key>answer</key><string>SUN</string>
          <key>questionimages</key><array><string>sun</string></array></dict>
  </array>
  <array>
    <dict><key>answer</key><string>ICE_CREAM</string>
          <key>questionimages</key><array><string>ice</string></array></dict>
  </array>
</array>)"));
    FileService& files = FileService::getInstance();
    FileService::resetInstance();
    files.setResourceRoot(root.path());
    // The search path is relative to the resource root, so the bare name below is found as
    // data/puzzlelist.plist in the temporary folder.
    files.setSearchPaths({"data"});

    ValueVector levels = files.getValueVectorFromFile("puzzlelist.plist");
    ASSERT_EQ(levels.size(), 2u);
    ASSERT_EQ(levels[0].asValueVector().size(), 2u);
    const ValueMap& first = levels[0].asValueVector()[0].asValueMap();
    EXPECT_EQ(first.at("answer").asString(), "RED CAR");
    EXPECT_EQ(first.at("questionimages").asValueVector(),
              (ValueVector{Value("car"), Value("alt")}));
    // The reader hands over keys it has no use for; choosing among them is left to its caller.
    EXPECT_EQ(first.at("ignored").asInt(), 3);
    EXPECT_EQ(levels[1].asValueVector()[0].asValueMap().at("answer").asString(), "ICE_CREAM");
    FileService::resetInstance();
}

TEST(PropertyList, DictsKeepTheLastOfARepeatedKeyAndSkipWhatIsNotAValue) {
    // Three keys vanish: lonely is followed by another key, odd by an unknown element, and last by
    // the end of the dict. The unknown element in the array leaves no gap, so c has two items, 1
    // and 3.
    ValueMap map = mapOf(plist(R"(<dict>
        <key>a</key><integer>1</integer>
        <key>a</key><integer>2</integer>
        <key>lonely</key>
        <key>b</key><string>B</string>
        <key>odd</key><widget>?</widget>
        <!-- a comment -->
        <key>c</key><array><integer>1</integer><unknown/><integer>3</integer></array>
        <key>last</key>
    </dict>)"));
    EXPECT_EQ(map, (ValueMap{{"a", Value(2)},
                             {"b", Value("B")},
                             {"c", Value(ValueVector{Value(1), Value(3)})}}));
}

TEST(PropertyList, BadInputGivesAnEmptyValueAndALogLine) {
    std::string whole = plist("<array><string>a</string><string>b</string></array>");
    // The last 30 characters are the closing plist, array and string tags with their line breaks
    // (27) and three more, so the text ends inside the second string's opening tag. The first
    // string is complete by then, yet it must not be returned.
    std::string truncated = whole.substr(0, whole.size() - 30);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not XML", "this is not a property list"},
        {"truncated", truncated},
        {"unclosed", plist("<array><string>a</array>")},
        {"empty plist", plist("")},
        {"empty buffer", ""},
        {"unknown root", plist("<widget/>")},
    };
    for (const auto& c : cases) {
        // A new log for each case, so a line from an earlier case can't satisfy the check. The
        // empty buffer is left out of that check.
        CapturingLog logged;
        EXPECT_TRUE(vectorOf(c.text).empty()) << c.what;
        EXPECT_TRUE(mapOf(c.text).empty()) << c.what;
        if (!c.text.empty()) {
            EXPECT_FALSE(logged.lines().empty()) << c.what;
        }
    }
}

TEST(PropertyList, MissingFileOrTheOtherRootKindGivesAnEmptyValue) {
    TempDir root;
    FileService& files = FileService::getInstance();
    FileService::resetInstance();
    files.setSearchPaths({root.path()});
    root.write("dict.plist", plist("<dict><key>a</key><true/></dict>"));
    root.write("array.plist", plist("<array><true/></array>"));

    CapturingLog logged;
    EXPECT_TRUE(files.getValueVectorFromFile("dict.plist").empty());
    EXPECT_TRUE(files.getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(files.getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files.getValueMapFromFile(root / "missing.plist").empty());
    // The same two files load when asked for by their own kind, one by name and one by full path,
    // so the empty results above come from the root kind and not from a failed lookup.
    EXPECT_EQ(files.getValueMapFromFile("dict.plist").size(), 1u);
    EXPECT_EQ(files.getValueVectorFromFile(root / "array.plist").size(), 1u);
    EXPECT_TRUE(logged.contains("not an array"));
    EXPECT_TRUE(logged.contains("not a dict"));
    FileService::resetInstance();
}

TEST(PropertyList, NestingIsCappedInsteadOfExhaustingTheStack) {
    // The root counts as the first level, the string inside the arrays as one more.
    ValueVector allowed = vectorOf(nested(kPropertyListMaxDepth - 1));
    ASSERT_EQ(allowed.size(), 1u);
    const Value* inner = &allowed[0];
    // allowed is the content of level 1, so its first item is level 2. Each step inwards adds one,
    // and the string must come out exactly at the limit.
    int depth = 2;
    while (inner->isVector()) {
        inner = &inner->asValueVector()[0];
        ++depth;
    }
    EXPECT_EQ(depth, kPropertyListMaxDepth);
    EXPECT_EQ(inner->asString(), "core");

    CapturingLog logged;
    // One more array puts the string a level past the limit. The whole document is then refused;
    // it isn't cut off at the allowed depth.
    EXPECT_TRUE(vectorOf(nested(kPropertyListMaxDepth)).empty());
    EXPECT_TRUE(vectorOf(nested(200000)).empty());
    EXPECT_TRUE(logged.contains("nesting deeper than"));
}

TEST(PropertyList, Base64SkipsWhitespaceAndStopsAtPadding) {
    EXPECT_EQ(decodeBase64("TWFu"), "Man");
    // Three symbols carry 18 bits, enough for two bytes, and the line break among them doesn't
    // count. A foreign character, as in the fourth check, ends decoding but keeps the bytes
    // already read.
    EXPECT_EQ(decodeBase64("TW\nE="), "Ma");
    EXPECT_EQ(decodeBase64("TQ=="), "M");
    EXPECT_EQ(decodeBase64("TWFu*junk"), "Man");
    EXPECT_EQ(decodeBase64(""), "");
}
