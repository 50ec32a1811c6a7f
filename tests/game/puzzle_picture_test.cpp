// The puzzle picture: the lookup order, its geometry and growth, the swap on Continue, the box
// and letter pop-ins, the firework; and the help capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "shell/Protocol.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
// The target name is free, so one asset can stand in the writable folder under whatever picture
// name a test's catalogue uses. A file already there is overwritten; without that option copy_file
// throws when the target exists.
void copyPicture(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(std::string(QUIZ_ASSETS_DIR) + "/graphics/images/" + from, to,
                               std::filesystem::copy_options::overwrite_existing);
}

// Reads the whole file as raw bytes and decodes it with the engine's own decoder. The stream
// iterators skip no whitespace, which binary data needs. A file that cannot be opened gives an
// empty byte vector, so callers check the returned pointer before reading pixels.
RefPtr<Texture> readPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return RefPtr<Texture>(decodeImage(bytes, path));
}
}  // namespace

TEST(PuzzlePicture, LookupTriesPngThenJpgThenWebp) {
    // Each name covers one outcome: pic_both exists as PNG and JPG, pic_webp only as WebP, and
    // pic_none has no file.
    PuzzleFixture fixture({.catalogue = "CAT:pic_both,OWL:pic_webp,DOG:pic_none"});
    // The writable path is one of the search paths, as an installed pack's folder is.
    copyPicture("pz_cat.png", fixture.data().path() + "pic_both.png");
    copyPicture("pz_cow.jpg", fixture.data().path() + "pic_both.jpg");
    copyPicture("pz_owl.webp", fixture.data().path() + "pic_webp.webp");
    // Both files exist under this name, so the answer shows that PNG is preferred to JPG and not
    // merely that a file was found.
    EXPECT_EQ(Game::puzzleImageFile("pic_both"), "pic_both.png");
    EXPECT_EQ(Game::puzzleImageFile("pic_webp"), "pic_webp.webp");
    // A name without a file and an empty name both give an empty string, which callers can test
    // before they load anything.
    EXPECT_EQ(Game::puzzleImageFile("pic_none"), "");
    EXPECT_EQ(Game::puzzleImageFile(""), "");

    // The second puzzle is OWL, whose picture exists only as WebP, so the sprite on the screen has
    // to come through the same lookup.
    Game* game = fixture.open(1, 2);
    auto* picture = dynamic_cast<Sprite*>(
        screenView(game).pictureFrame()->getChildByTag(protocol::kPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getFileName(), "pic_webp.webp");
    // Square, as high as the frame, grown to full size.
    const Rect frame = screenView(game).pictureFrame()->getBoundingBox();
    EXPECT_EQ(picture->getContentSize(), Size(frame.size.height, frame.size.height));
    // The factor is 1/600, so the anchor depends on the frame's height: a frame 300 high gives 0.5
    // and centres the picture, one 360 high gives 0.4 and shifts it up and to the right by a tenth
    // of its size. The position is the frame's middle in either case.
    const float d = 1 - frame.size.height * 0.0016666667f;
    EXPECT_TRUE(picture->getAnchorPoint().equals({d, d}));
    EXPECT_TRUE(picture->getPosition().equals({frame.size.width / 2, frame.size.height / 2}));
    EXPECT_FLOAT_EQ(picture->getScale(), 1.0f);
}

TEST(PuzzlePicture, ContinueSwapsThePictureAndPopsInBoxesThenLetters) {
    PuzzleFixture fixture({.catalogue = "CAT:pz_cat,OWL:pz_owl"});
    // As on the page, where pictures decode between frames.
    TextureCache::getInstance()->setDecodesBetweenFrames(true);
    Game* game = fixture.open(1, 1);
    Node* oldPicture = screenView(game).pictureFrame()->getChildByTag(protocol::kPictureTag);
    ASSERT_NE(oldPicture, nullptr);
    ASSERT_TRUE(fixture.type("CAT"));
    // The firework bursts where the win is celebrated, with the stars.
    ASSERT_NE(screenView(game).firework().get(), nullptr);
    const Vec2 center = VisibleRect::center();
    EXPECT_TRUE(screenView(game).firework()->getPosition().equals({center.x, center.y - 340}));
    EXPECT_FLOAT_EQ(screenView(game).firework()->getDuration(), 0.5f);
    EXPECT_TRUE(screenView(game).firework()->isActive());
    fixture.session().advance(1.0f);
    // While the win shows, the next puzzle's picture waits to be decoded between frames.
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("pz_owl.webp"), nullptr);
    EXPECT_TRUE(TextureCache::getInstance()->hasPicturesToDecodeSoon());
    fixture.tapContinue();
    fixture.session().advance(0.5f);  // the overlay buttons leave

    // Right after the change both pictures are in the frame: the old one shrinking.
    Director* director = Director::getInstance();
    // Stepping one frame at a time stops on the very frame the answer changes, while the old
    // picture is still in the frame. A fixed advance could run past that moment. The limit of 60
    // frames turns a change that never comes into a failed assertion instead of an endless loop.
    int frames = 0;
    while (screenView(game).answer() != "OWL" && frames++ < 60)
        fixture.session().frame();
    ASSERT_EQ(screenView(game).answer(), "OWL");
    EXPECT_EQ(screenView(game).pictureFrame()->getChildrenCount(), 2u);
    EXPECT_TRUE(screenView(game).isBusy());
    fixture.session().advance(0.3f);
    EXPECT_EQ(screenView(game).pictureFrame()->getChildrenCount(), 1u);
    // With a single child left in the frame, the tag can only find the new picture.
    auto* picture = dynamic_cast<Sprite*>(
        screenView(game).pictureFrame()->getChildByTag(protocol::kPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getFileName(), "pz_owl.webp");

    // Boxes first, then letters, one after another; taps wait until the last letter starts.
    int lettersShownWhileBoxesHidden = 0;
    // The order is sampled on each frame until taps are allowed again, so a letter that starts too
    // early is caught even if things look right at the end. The limit of 120 frames keeps a screen
    // that stays busy from hanging the test; the isBusy check after the loop then fails.
    for (int frame = 0; frame < 120 && screenView(game).isBusy(); ++frame) {
        bool anyBoxHidden = false;
        for (const SolutionBtn& record : screenView(game).solutionBtns()) {
            // A box counts as hidden until it has grown to half size. Records of gaps have no
            // button, hence the null check.
            if (record.boxButton && record.boxButton->getScale() < 0.5f)
                anyBoxHidden = true;
        }
        for (const QuestionBtn& q : screenView(game).questionBtns()) {
            const std::string title = q.button->getTitleForState(Control::State::NORMAL);
            // A letter counts as started only when its button carries the new pool's letter and is
            // swollen above 1.2. The title alone is not enough, since a new letter can equal the
            // old one in that place. The letter's index is the tag less 11: tag 11 reads pool
            // letter 0, tag 14 reads letter 3.
            if (anyBoxHidden &&
                title ==
                    std::string(1, screenView(game).letterPoolText()[q.button->getTag() - 11]) &&
                q.button->getScale() > 1.2f) {
                ++lettersShownWhileBoxesHidden;
            }
        }
        fixture.session().frame();
    }
    EXPECT_FALSE(screenView(game).isBusy());
    EXPECT_EQ(lettersShownWhileBoxesHidden, 0);
    // Taps open when the last letter starts its pop-in, not when it ends, so it needs a moment
    // more to settle at full size.
    fixture.session().advance(0.2f);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(
            screenView(game).questionBtns()[i].button->getTitleForState(Control::State::NORMAL),
            std::string(1, screenView(game).letterPoolText()[i]));
        EXPECT_NEAR(screenView(game).questionBtns()[i].button->getScale(), 1.0f, 0.01f);
    }
    (void)director;
    // Winning with the new word shows that the boxes and the pool now judge by the new answer, not
    // only that they look right.
    ASSERT_TRUE(fixture.type("OWL"));
    EXPECT_TRUE(screenView(game).isWinShown());
}

TEST(PuzzlePicture, TheSwappedOutPictureLeavesTheTextureCacheUnlessStillShown) {
    struct Case {
        const char* catalogue;
        const char* nextPicture;
        bool firstKept;
    };
    // The second case gives two different answers the same picture. The key that the first puzzle
    // leaves behind is then the one the next puzzle shows, so it has to stay in the cache.
    for (const Case& c : {Case{"CAT:pz_cat,OWL:pz_owl", "pz_owl.webp", false},
                          Case{"CAT:pz_cat,KIT:pz_cat", "pz_cat.png", true}}) {
        SCOPED_TRACE(c.catalogue);
        PuzzleFixture fixture({.catalogue = c.catalogue});
        Game* game = fixture.open(1, 1);
        auto* first = dynamic_cast<Sprite*>(
            screenView(game).pictureFrame()->getChildByTag(protocol::kPictureTag));
        ASSERT_NE(first, nullptr);
        // The key is copied before the swap because the old sprite, and with it the way to ask for
        // its texture's name, is gone afterwards.
        const std::string firstKey = first->getTexture()->getName();
        TextureCache* cache = TextureCache::getInstance();
        // The texture must be in the cache at this point, or its absence after the swap would
        // prove nothing.
        ASSERT_NE(cache->getTextureForKey(firstKey), nullptr);
        ASSERT_TRUE(fixture.type("CAT"));
        fixture.session().advance(1.0f);
        fixture.tapContinue();
        fixture.session().advance(2.0f);
        ASSERT_EQ(screenView(game).pictureFrame()->getChildrenCount(), 1u);
        auto* shown = dynamic_cast<Sprite*>(
            screenView(game).pictureFrame()->getChildByTag(protocol::kPictureTag));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getFileName(), c.nextPicture);
        // The cache must hold the very texture object on the screen, not a second copy under the
        // same key.
        EXPECT_EQ(cache->getTextureForKey(shown->getTexture()->getName()), shown->getTexture());
        EXPECT_EQ(cache->getTextureForKey(firstKey) != nullptr, c.firstKept);
    }
}

TEST(PuzzlePicture, HelpCapturesBackgroundPicturePoolAndBoxesOnly) {
    PuzzleFixture fixture({.catalogue = "CAT:pz_cat,DOG:pz_dog", .render = true});
    Game* game = fixture.open(1, 1);
    ASSERT_TRUE(fixture.tapLetter('C'));
    const std::string path = FileService::getInstance().getWritablePath() + "quizgame.png";

    // Refused while a letter flies.
    fixture.tapNode(fixture.poolLetter('A'));
    fixture.tapNode(screenView(game).helpBtn());
    EXPECT_FALSE(std::filesystem::exists(path));
    fixture.session().advance(0.5f);

    fixture.tapNode(screenView(game).helpBtn());
    // The picture is taken as a frame is drawn, so the file is looked for only after one has run.
    fixture.session().frame();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(screenView(game).isCapturing());
    EXPECT_TRUE(screenView(game).winButtons()->isVisible());
    EXPECT_TRUE(fixture.session().log().contains("Help picture ready: " + path));

    RefPtr<Texture> shot = readPicture(path);
    RefPtr<Texture> background =
        readPicture(std::string(QUIZ_ASSETS_DIR) + "/graphics/assets/game_bg.jpg");
    ASSERT_TRUE(shot && background);
    ASSERT_EQ(shot->getPixelsWide(), 768);
    ASSERT_EQ(shot->getPixelsHigh(), 1024);
    // Positions count upward from the bottom while pixel rows count down from the top, so y is
    // flipped: a point at height 900 is read from row 124. Using positions directly as pixels
    // relies on the 768 by 1024 size asserted above.
    auto pixelAt = [](const Texture& t, Vec2 design) {
        return t.pixelAt(static_cast<int>(design.x), 1024 - static_cast<int>(design.y));
    };
    // The top bar and the hint buttons are not in the picture: the background shows there.
    const Vec2 topBar = screenView(game).indexLabel()->getParent()->getPosition();
    EXPECT_EQ(pixelAt(*shot, topBar), pixelAt(*background, topBar));
    const Vec2 help = screenView(game).helpBtn()->getPosition();
    EXPECT_EQ(pixelAt(*shot, help), pixelAt(*background, help));
    // The pool, the filled box and the picture are.
    for (Node* shown : {static_cast<Node*>(screenView(game).questionBtns()[0].button),
                        static_cast<Node*>(fixture.box(0))}) {
        Rect box = SceneDump::worldBounds(shown);
        Vec2 inside(box.getMidX(), box.getMinY() + 4);
        EXPECT_NE(pixelAt(*shot, inside), pixelAt(*background, inside));
    }
    // Some of the picture's pixels may happen to match the background, so no single point is
    // decisive. Points 40 apart along the frame's middle line are counted instead: a frame from x
    // 0 to 768 gives 19 samples, of which at least 11 must differ.
    int pictureDiffers = 0;
    Rect frame = SceneDump::worldBounds(screenView(game).pictureFrame());
    for (float x = frame.getMinX() + 10; x < frame.getMaxX(); x += 40) {
        Vec2 p(x, frame.getMidY());
        if (pixelAt(*shot, p) != pixelAt(*background, p))
            ++pictureDiffers;
    }
    EXPECT_GT(pictureDiffers, 10);

    // A second capture, once the help dialog has closed, overwrites the same file and hands on
    // the same path.
    fixture.session().pressBack();
    fixture.session().advance(0.6f);
    fixture.tapNode(screenView(game).helpBtn());
    fixture.session().frame();
    // The log covers the whole session, so the first capture's line is counted as well: one from
    // each capture makes two.
    int ready = 0;
    for (const auto& line : fixture.session().log().lines()) {
        if (line == "Help picture ready: " + path)
            ++ready;
    }
    EXPECT_EQ(ready, 2);
}

TEST(PuzzlePicture, CaptureRefusesOtherNamesAndTheWinOverlayBlocksHelp) {
    PuzzleFixture fixture({.catalogue = "CAT:pz_cat,DOG:pz_dog", .render = true});
    Game* game = fixture.open(1, 1);
    bool called = false;
    // The last name contains .png but does not end in it, so only the real ending may decide.
    for (const char* name : {"shot.bmp", "shot", "shot.png.txt"}) {
        game->saveScreenshot(name, [&](const std::string&) { called = true; });
        // Time passes before the checks so that a callback delivered late would be noticed too.
        fixture.session().advance(0.1f);
        EXPECT_FALSE(screenView(game).isCapturing()) << name;
    }
    EXPECT_FALSE(called);
    std::string delivered;
    game->saveScreenshot("shot.jpg", [&](const std::string& path) { delivered = path; });
    EXPECT_TRUE(screenView(game).isCapturing());
    fixture.session().frame();
    EXPECT_EQ(delivered, FileService::getInstance().getWritablePath() + "shot.jpg");
    EXPECT_TRUE(std::filesystem::exists(delivered));
    // Closing the help dialog ends the capture.
    game->onCloseHelp();
    EXPECT_FALSE(screenView(game).isCapturing());

    // Typing works only because the capture has ended; letters ignore taps while one is under way.
    ASSERT_TRUE(fixture.type("CAT"));
    fixture.session().advance(1.0f);
    // Help is opened by a direct call, so the refusal has to come from the method itself and not
    // from the overlay covering the button.
    game->onOpenHelp();
    EXPECT_TRUE(screenView(game).winButtons()->isVisible());
    EXPECT_FALSE(screenView(game).isCapturing());
}
