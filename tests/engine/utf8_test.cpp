// UTF-8 texts: code points, one string per character, and the valid copy of any bytes.
#include <gtest/gtest.h>

#include "engine/base/Utf8.h"

using namespace engine;

TEST(Utf8, EveryMalformedSequenceIsOneReplacementPerByteAndTheRestIsKept) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> codes;
        const char* valid;
    };
    const Case cases[] = {
        {"CAF\xc3\x89", {'C', 'A', 'F', 0xc9}, "CAF\xc3\x89"},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", {0x20ac, 0x1f600}, "\xe2\x82\xac\xf0\x9f\x98\x80"},
        // A lead byte without its continuation, at the end and before an ASCII letter.
        {"\xc3", {0xfffd}, "\xef\xbf\xbd"},
        {"\xe2\x28\xa1", {0xfffd, '(', 0xfffd}, "\xef\xbf\xbd(\xef\xbf\xbd"},
        // Overlong forms, a surrogate, a value past U+10FFFF.
        {"\xc0\xaf", {0xfffd, 0xfffd}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", {0xfffd, 0xfffd, 0xfffd}, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf4\x90\x80\x80"
         "A",
         {0xfffd, 0xfffd, 0xfffd, 0xfffd, 'A'},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid);
        EXPECT_EQ(decodeUtf8(c.text), c.codes);
        EXPECT_EQ(validUtf8(c.text), c.valid);
        EXPECT_EQ(utf8Characters(c.text).size(), c.codes.size());
        std::string encoded;
        for (std::uint32_t code : c.codes)
            encoded += encodeUtf8(code);
        EXPECT_EQ(encoded, c.valid);
    }
    EXPECT_EQ(utf8Characters("\xc5\x81"
                             "D\xc4\xb2"),
              (std::vector<std::string>{"\xc5\x81", "D", "\xc4\xb2"}));
}
