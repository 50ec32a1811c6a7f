// Bitmap fonts and labels: the .fnt reader, refusals of hostile fonts, layout (lines, kerning,
// alignment, width limit) and the drawn glyphs. The test font is tiny: "A" a 2 x 3 block, "B" a
// 2 x 3 "C" shape, both advancing 3 with a kerning of -1 from A to B; lines are 4 high.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// Several tests swap exact pieces of this text, down to the three spaces after "id=66", so a
// change in spacing can leave a case with the unaltered font. The space glyph has no size but
// still advances 2.
const char* FONT =
    "info face=\"Tiny\" size=4 bold=0 italic=0 charset=\"\" padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=4 base=3 scaleW=8 scaleH=4 pages=1 packed=0\n"
    "page id=0 file=\"tiny.png\"\n"
    "chars count=3\n"
    "char id=65   x=0 y=0 width=2 height=3 xoffset=0 yoffset=1 xadvance=3 page=0 chnl=15\n"
    "char id=66   x=3 y=0 width=2 height=3 xoffset=0 yoffset=1 xadvance=3 page=0 chnl=15\n"
    "char id=32   x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=2 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-1\n";

class LabelTest : public RenderTest {
protected:
    // The page and the font text are written before the search path is pointed at fonts/, which is
    // why the tests can name "tiny.fnt" without a folder.
    void SetUp() override {
        RenderTest::SetUp();
        const Color4B W = WHITE, _ = CLEAR;
        writePng("fonts/tiny.png", *makeTexture(8, 4, {W, W, _, W, W, _, _, _,  //
                                                       W, W, _, W, _, _, _, _,  //
                                                       W, W, _, W, W, _, _, _,  //
                                                       _, _, _, _, _, _, _, _}));
        dir.write("fonts/tiny.fnt", FONT);
        files().setSearchPaths({dir / "fonts/"});
    }
    // A new renderer for each call has no earlier frame to compare with, so a second draw of the
    // same node is never skipped as unchanged.
    std::string draw(Node* node, int w, int h) {
        Renderer renderer;
        renderer.setFrameSize(w, h);
        renderer.renderScene(node);
        return picture(*renderer.getFramebuffer(), basicLegend());
    }
    // The font text with one line replaced (or added when `from` is empty).
    static std::string fontWith(const std::string& from, const std::string& to) {
        // Only the first match is replaced: "xadvance=3" changes the line of "A" and leaves that
        // of "B". If `from` is not found the valid font comes back, so a refusal case with a
        // mistyped pattern fails instead of passing unnoticed.
        std::string text = FONT;
        if (from.empty())
            return text + to + "\n";
        auto at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
};

}  // namespace

TEST_F(LabelTest, TwoCentredLinesAreLaidOutAndDrawn) {
    Label* label = Label::createWithBMFont("tiny.fnt", "AB\nA", TextHAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTypeName(), std::string("Label"));
    EXPECT_EQ(label->getString(), "AB\nA");
    EXPECT_EQ(label->getStringNumLines(), 2);
    // "AB" is 3 - 1 + 3 wide; the lines are 4 high.
    EXPECT_EQ(label->getContentSize(), Size(5, 8));
    label->setAnchorPoint(Vec2(0, 0));
    // Row 0 of each line is blank because yoffset is 1. Kerning pulls "B" from column 3 to column
    // 2, right against "A". The second line is 3 wide in a content width of 5, so centring moves
    // it right by (5 - 3) / 2 = 1.
    EXPECT_EQ(draw(label, 6, 8),
              "......\n"
              "WWWW..\n"
              "WWW...\n"
              "WWWW..\n"
              "......\n"
              ".WW...\n"
              ".WW...\n"
              ".WW...\n");
    label->setColor(Color3B::RED);
    // Each row of the picture is 6 characters and a newline, so substr(7, 7) is the second row,
    // the first one with glyph pixels.
    EXPECT_EQ(draw(label, 6, 8).substr(7, 7), "RRRR..\n");
}

TEST_F(LabelTest, AlignmentPlacesShorterLines) {
    struct Case {
        TextHAlignment alignment;
        float secondLineX;
    } cases[] = {
        {TextHAlignment::LEFT, 0}, {TextHAlignment::CENTER, 1}, {TextHAlignment::RIGHT, 2}};
    for (const Case& c : cases) {
        Label* label = Label::createWithBMFont("tiny.fnt", "AB\nA", c.alignment);
        ASSERT_EQ(label->getPlacedGlyphs().size(), 3u);
        // The line break places no glyph, so index 2 is the "A" of the second line. It has 5 - 3 =
        // 2 points to spare, which gives x 0, 1 or 2. Its y is 4 - 1 - 3 = 0, measured up from the
        // bottom of the label.
        EXPECT_EQ(label->getPlacedGlyphs()[2].rect, Rect(c.secondLineX, 0, 2, 3));
    }
}

TEST_F(LabelTest, WidthLimitWrapsAtSpaces) {
    // A limit of 0 means no wrapping: 3 + 2 + 3 + 2 + 3 = 13. The limit is inclusive, as "A A" is
    // exactly 8 wide and still fits in 8. The space at a wrap adds nothing to the width, or that
    // case would give 10.
    struct Case {
        const char* text;
        int limit;
        int lines;
        float width;
    } cases[] = {
        {"A A A", 0, 1, 13},
        {"A A A", 8, 2, 8},  // "A A" is 3 + 2 + 3
        {"A A A", 7, 3, 3},
        {"AAA A", 4, 2, 9},  // a word longer than the limit keeps a line of its own
        {"A\nA A", 20, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.limit);
        Label* label = Label::createWithBMFont("tiny.fnt", c.text, TextHAlignment::LEFT, c.limit);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        EXPECT_EQ(label->getContentSize(), Size(c.width, 4.0f * float(c.lines)));
    }
}

TEST_F(LabelTest, SetStringRelaysOutAndFontsAreShared) {
    Label* label = Label::createWithBMFont("tiny.fnt", "");
    // Empty text has no size at all, not the height of one empty line.
    EXPECT_EQ(label->getContentSize(), Size());
    label->setString("ABA");
    // 3 - 1 + 3 + 3 = 8: the kerning holds for "A" followed by "B" only, not for "B" followed by
    // "A".
    EXPECT_EQ(label->getContentSize(), Size(8, 4));
    label->setString("A?A");  // no glyph for "?": skipped
    EXPECT_EQ(label->getContentSize(), Size(6, 4));
    EXPECT_EQ(label->getPlacedGlyphs().size(), 2u);
    // These compare pointers: a font found through the search path and one asked for by its full
    // path are the same object.
    EXPECT_EQ(Label::createWithBMFont("tiny.fnt", "B")->getFont(), label->getFont());
    EXPECT_EQ(BitmapFont::get(dir / "fonts/tiny.fnt"), label->getFont());
    EXPECT_EQ(label->getFont()->getKerning('A', 'B'), -1);
    EXPECT_EQ(label->getFont()->getLineHeight(), 4);

    // A label made without a font shows nothing until it gets one.
    Label* later = Label::create();
    later->setString("AB");
    EXPECT_EQ(later->getContentSize(), Size());
    EXPECT_TRUE(later->setBMFontFilePath("tiny.fnt"));
    EXPECT_EQ(later->getContentSize(), Size(5, 4));
    // A failed load returns false and leaves the earlier font path in place.
    EXPECT_FALSE(later->setBMFontFilePath("none.fnt"));
    EXPECT_EQ(later->getBMFontFilePath(), "tiny.fnt");
}

TEST_F(LabelTest, HostileFontsAreRefusedWithALogLine) {
    // This file exists but holds no image, which sets its case apart from the one where the page
    // file is absent.
    dir.write("fonts/not-a-picture.png", "plain text");
    // Each reason pins down which check refused the font. 1114112 is 0x110000, one past the last
    // Unicode code point, and 4294967296 is 2^32, which would wrap to 0 in 32 bits.
    // "../fonts/tiny.png" leads to a real picture, so the path itself must be what is refused. A
    // glyph at x=7 that is 2 wide ends at 9, beyond the page width of 8.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"negative-id", fontWith("id=32 ", "id=-5 "), "char line"},
        {"huge-id", fontWith("id=32 ", "id=1114112 "), "char line"},
        {"overflowing-id", fontWith("id=32 ", "id=99999999999999999999 "), "char line"},
        {"huge-kerning-id", fontWith("second=66", "second=4294967296"), "kerning line"},
        {"parent-page", fontWith("\"tiny.png\"", "\"../fonts/tiny.png\""), "page line"},
        {"absolute-page", fontWith("\"tiny.png\"", "\"/etc/passwd\""), "page line"},
        {"missing-page-line", fontWith("pages=1", "pages=2"), "page 1 is missing"},
        {"glyph-on-missing-page", fontWith("xadvance=2 page=0", "xadvance=2 page=1"),
         "glyph 32 is on page 1"},
        {"glyph-outside-page", fontWith("id=66   x=3", "id=66   x=7"), "outside its page"},
        {"page-file-absent", fontWith("\"tiny.png\"", "\"gone.png\""), "page gone.png"},
        {"page-not-a-picture", fontWith("\"tiny.png\"", "\"not-a-picture.png\""), "does not load"},
        {"bad-number", fontWith("xadvance=3", "xadvance=three"), "char line"},
        {"no-common", fontWith("common lineHeight=4", "uncommon lineHeight=4"), "no common"},
        {"no-glyphs", "common lineHeight=4 pages=1\npage id=0 file=\"tiny.png\"\n", "no glyphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string(c.name) + ".fnt";
        dir.write("fonts/" + file, c.text);
        // Made anew for each case and before the load, so a line logged for an earlier font cannot
        // satisfy the checks below.
        CapturingLog log;
        EXPECT_EQ(Label::createWithBMFont(file, "AB"), nullptr);
        EXPECT_TRUE(log.contains(file + " refused"));
        EXPECT_TRUE(log.contains(c.reason));
    }
}

TEST_F(LabelTest, Utf8DecodesAndMalformedBytesBecomeReplacements) {
    // Sequences of one to four bytes in turn; 0xc3 0xa9, for example, gives (3 << 6) | 0x29 =
    // 0xe9.
    EXPECT_EQ(decodeUtf8("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
              (std::vector<std::uint32_t>{'A', 0xe9, 0x20ac, 0x1f600}));
    EXPECT_EQ(decodeUtf8("\xc3"), (std::vector<std::uint32_t>{0xfffd}));
    // The literal is split because "A" is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    EXPECT_EQ(decodeUtf8("\x80"
                         "A"),
              (std::vector<std::uint32_t>{0xfffd, 'A'}));
    // 0xe2 calls for a continuation byte and 0x28 is none, so decoding resumes at 0x28 and keeps
    // the "(". The stray 0xa1 then becomes a replacement of its own.
    EXPECT_EQ(decodeUtf8("\xe2\x28\xa1"), (std::vector<std::uint32_t>{0xfffd, '(', 0xfffd}));
}

// What a label needs decoded before it is first drawn is its font's page, once however many
// glyphs sit on it; a label with no glyph on show needs nothing, and a drawn one nothing more.
TEST_F(LabelTest, ALabelsPendingPictureIsItsFontPageUntilDrawn) {
    Node* root = Node::create();
    Label* label = Label::createWithBMFont("tiny.fnt", "ABAB\nBA");
    Label* blank = Label::createWithBMFont("tiny.fnt", " ");
    root->addChild(label);
    root->addChild(blank);
    const Texture* page = label->getFont()->getPage(0);
    // Creating the labels must leave the page undecoded, or the checks below would prove nothing.
    ASSERT_TRUE(page->isPending());
    EXPECT_EQ(root->pendingPictures(), std::vector<const Texture*>{page});
    EXPECT_TRUE(blank->pendingPictures().empty());
    draw(root, 16, 8);
    EXPECT_TRUE(root->pendingPictures().empty());
}
