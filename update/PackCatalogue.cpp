/*
 * Walks a parsed catalogue, a list of levels each holding a list of puzzle dictionaries, and
 * returns the first problem as text, with an empty string for none. The catalogue check runs the
 * level check, which runs the slice check without a limit, so checking at once or in slices
 * applies the same puzzle rules. No position is kept between calls; a caller working in slices
 * tracks its own.
 */
#include "update/PackCatalogue.h"

#include <algorithm>
#include <cstdint>

#include "puzzle/PuzzleRules.h"

namespace PackCatalogue {

namespace {

// The picture is the first of base name + ".png", ".jpg", ".webp" that is found.
bool pictureFound(const std::string& base, const PictureLookup& pictureExists) {
    for (const char* extension : {".png", ".jpg", ".webp"}) {
        if (pictureExists(base + extension))
            return true;
    }
    return false;
}

// Returns the end of a sentence; the caller puts the level and puzzle number in front, as in
// "level 2, puzzle 3 has no answer".
std::string problemWithPuzzle(const engine::Value& puzzle, const PictureLookup& pictureExists) {
    if (puzzle.getType() != engine::Value::Type::Map)
        return "is not a dictionary";
    const engine::ValueMap& fields = puzzle.asValueMap();
    auto answer = fields.find("answer");
    if (answer == fields.end() || answer->second.getType() != engine::Value::Type::String)
        return "has no answer";
    // Letters are UTF-8 characters, as the pool and the boxes count them.
    std::size_t letters =
        PuzzleRules::letterList(PuzzleRules::lettersOf(answer->second.asString())).size();
    if (letters == 0 || letters > static_cast<std::size_t>(PuzzleRules::kPoolSize))
        return "has an answer of " + std::to_string(letters) + " letters";
    auto images = fields.find("questionimages");
    if (images == fields.end() || images->second.getType() != engine::Value::Type::Vector ||
        images->second.asValueVector().empty())
        return "names no picture";
    // Only the first picture is checked; later entries may be missing or of another type.
    const engine::Value& first = images->second.asValueVector().front();
    if (first.getType() != engine::Value::Type::String || first.asString().empty())
        return "names no picture";
    if (!pictureFound(first.asString(), pictureExists))
        return "names the picture " + first.asString() + ", which is not found";
    return "";
}

}  // namespace

std::string problemWithPuzzles(const engine::ValueVector& levels, std::size_t l, std::size_t first,
                               std::size_t count, const PictureLookup& pictureExists, bool& done) {
    // Set early so that every return with a problem also ends the level; only a good slice that
    // stops short clears it.
    done = true;
    const std::string where = "level " + std::to_string(l + 1);
    if (levels[l].getType() != engine::Value::Type::Vector)
        return where + " is not a list of puzzles";
    const engine::ValueVector& puzzles = levels[l].asValueVector();
    if (puzzles.empty())
        return where + " is empty";
    // Capping the count first keeps the sum from wrapping when it is SIZE_MAX. With 10 puzzles,
    // first 8 and count 4, the end is 10, not 12.
    const std::size_t end = std::min(puzzles.size(), first + std::min(count, puzzles.size()));
    for (std::size_t p = first; p < end; ++p) {
        std::string problem = problemWithPuzzle(puzzles[p], pictureExists);
        if (!problem.empty())
            return where + ", puzzle " + std::to_string(p + 1) + " " + problem;
    }
    done = end == puzzles.size();
    return "";
}

std::string problemWithLevel(const engine::ValueVector& levels, std::size_t l,
                             const PictureLookup& pictureExists) {
    bool done = false;
    return problemWithPuzzles(levels, l, 0, SIZE_MAX, pictureExists, done);
}

std::string problemWith(const engine::ValueVector& levels, const PictureLookup& pictureExists) {
    // The level checks index the list unchecked, so only this test reports a catalogue without
    // levels.
    if (levels.empty())
        return "it holds no level";
    for (std::size_t l = 0; l < levels.size(); ++l) {
        std::string problem = problemWithLevel(levels, l, pictureExists);
        if (!problem.empty())
            return problem;
    }
    return "";
}

}  // namespace PackCatalogue
