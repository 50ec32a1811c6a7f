// Answers are UTF-8: each character is one letter for the pool, the boxes and the judging, the
// fillers stay A to Z, every hint works letter by letter, and the automation dump stays valid
// UTF-8 and valid JSON whatever a label holds.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <map>

#include "engine/base/Utf8.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "state/GameState.h"

using namespace engine;

namespace {
struct Answer {
    const char* text;
    std::vector<std::string> letters;  // in answer order
    size_t characters;                 // boxes and gap placeholders
};

// "CAFÉ", "ŁÓDŹ ĲSSEL" (two words, two rows), "ÆØÅ_Ÿ" (an underscore gap).
const Answer kAnswers[] = {
    {"CAF\xc3\x89", {"C", "A", "F", "\xc3\x89"}, 4},
    {"\xc5\x81\xc3\x93"
     "D\xc5\xb9 \xc4\xb2SSEL",
     {"\xc5\x81", "\xc3\x93", "D", "\xc5\xb9", "\xc4\xb2", "S", "S", "E", "L"},
     10},
    {"\xc3\x86\xc3\x98\xc3\x85_\xc5\xb8", {"\xc3\x86", "\xc3\x98", "\xc3\x85", "\xc5\xb8"}, 5},
};

PuzzleOptions catalogueOf(const Answer& answer) {
    return {.catalogue = std::string(answer.text) + ":pz_cat,DOG:pz_dog",
            .stored = [](SettingsStore& s) {
                s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
                s.setIntegerForKey(keys::TOTAL_COIN_COUNT, 500);
            }};
}

std::map<std::string, int> poolTitles(const Game* game) {
    std::map<std::string, int> titles;
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (q.button->isVisible())
            ++titles[q.button->getTitleForState(Control::State::NORMAL)];
    }
    return titles;
}

std::string boxes(PuzzleFixture& f) {
    std::string typed;
    for (int i = 0; i < f.probe().answerLength(); ++i) {
        if (f.probe().box(i))
            typed += f.boxText(i) + "|";
    }
    return typed;
}

std::string joined(const std::vector<std::string>& letters) {
    std::string text;
    for (const std::string& letter : letters)
        text += letter + "|";
    return text;
}

bool validJson(const std::string& text, std::string& why) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
    if (!document.HasParseError())
        return true;
    why = rapidjson::GetParseError_En(document.GetParseError());
    return false;
}
}  // namespace

TEST(PuzzleLetters, EachCharacterIsOneBoxOnePoolLetterAndOnePlaceInTheJudging) {
    for (const Answer& answer : kAnswers) {
        SCOPED_TRACE(answer.text);
        PuzzleFixture f(catalogueOf(answer));
        Game* game = f.open(1, 1);
        ASSERT_EQ(screenView(game).solutionBtns().size(), answer.characters);
        int realBoxes = 0;
        for (const SolutionBtn& s : screenView(game).solutionBtns())
            realBoxes += s.isBox() ? 1 : 0;
        EXPECT_EQ(realBoxes, static_cast<int>(answer.letters.size()));
        // Twenty real tiles: one character each, the answer's letters among them, the rest A-Z.
        std::map<std::string, int> titles = poolTitles(game);
        int tiles = 0;
        for (const auto& [title, count] : titles) {
            EXPECT_EQ(utf8Characters(title).size(), 1u) << '"' << title << '"';
            tiles += count;
        }
        EXPECT_EQ(tiles, 20);
        std::map<std::string, int> fillers = titles;
        for (const std::string& letter : answer.letters)
            ASSERT_GE(--fillers[letter], 0) << letter << " is missing from the pool";
        for (const auto& [title, count] : fillers) {
            if (count > 0) {
                EXPECT_TRUE(title.size() == 1 && title[0] >= 'A' && title[0] <= 'Z') << title;
            }
        }
        ASSERT_TRUE(f.type(PuzzleRules::lettersOf(answer.text)));
        EXPECT_EQ(boxes(f), joined(answer.letters));
        EXPECT_TRUE(screenView(game).isWinShown());
    }
}

TEST(PuzzleLetters, RevealRemoveAndSolveWorkLetterByLetter) {
    for (const Answer& answer : kAnswers) {
        SCOPED_TRACE(answer.text);
        {
            // Remove takes only fillers: the answer stays complete in the pool.
            PuzzleFixture f(catalogueOf(answer));
            Game* game = f.open(1, 1);
            for (int tap = 0; tap < 20; ++tap) {
                f.tapNode(screenView(game).removeBtn());
                f.session().advance(0.4f);
            }
            std::map<std::string, int> titles = poolTitles(game);
            for (const std::string& letter : answer.letters)
                EXPECT_GE(--titles[letter], 0) << letter;
            EXPECT_FALSE(screenView(game).removeBtn()->isEnabled()) << "nothing is left to remove";
            // Reveal places the first letter, a wrong one typed first goes home.
            ASSERT_TRUE(f.type(answer.letters.back()));
            f.tapNode(screenView(game).revealBtn());
            f.session().advance(0.8f);
            EXPECT_EQ(f.boxText(0), answer.letters.front());
        }
        {
            PuzzleFixture f(catalogueOf(answer));
            Game* game = f.open(1, 1);
            f.tapNode(screenView(game).solveBtn());
            f.session().advance(4.0f);
            EXPECT_EQ(boxes(f), joined(answer.letters));
            EXPECT_TRUE(screenView(game).isWinShown());
            EXPECT_EQ(mTotalCoinCount, 500 - 40 + 5) << "the solve, then the first win's reward";
        }
    }
}

TEST(PuzzleLetters, TheDumpStaysValidUtf8AndJsonWhateverALabelHolds) {
    PuzzleFixture f(catalogueOf(kAnswers[0]));
    Game* game = f.open(1, 1);
    std::string why;
    EXPECT_TRUE(validJson(f.session().dump(), why)) << why;
    // Bytes that are no UTF-8: a lone lead byte, a stray continuation, an overlong form, a
    // surrogate, a value past U+10FFFF, control characters.
    const char* const bad[] = {"\xc3",         "A\x80Z",           "\xc0\xaf",
                               "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x01\x1f\"\\"};
    for (const char* text : bad) {
        screenView(game).indexLabel()->setString(text);
        screenView(game).questionBtns()[0].button->setTitleForState(text, Control::State::NORMAL);
        f.store().setStringForKey(text, text);
        const std::string dump = f.session().dump();
        EXPECT_TRUE(validJson(dump, why)) << why;
    }
}
