#pragma once
// The check a pack's catalogue must pass before the pack is installed: a property list the
// loader reads, at least one level, and in every level at least one puzzle the game can show (an
// answer of one to twenty letters and a picture that is found).
#include <functional>
#include <string>

#include "engine/base/Value.h"

namespace PackCatalogue {

// Tells whether a picture file ("name.png") is found where the installed pack will find it.
using PictureLookup = std::function<bool(const std::string& file)>;

// Why the catalogue cannot be installed ("level 2 is empty"), or "" when it can.
std::string problemWith(const engine::ValueVector& levels, const PictureLookup& pictureExists);
// The same check for one level (0-based), so that it can be spread over steps.
std::string problemWithLevel(const engine::ValueVector& levels, std::size_t level,
                             const PictureLookup& pictureExists);
// The check of `count` puzzles of a level from puzzle `first` (0-based; from 0 the level's own
// form is checked too), so that a long level can be spread over steps as well. Sets `done` when
// the level's last puzzle was checked.
std::string problemWithPuzzles(const engine::ValueVector& levels, std::size_t level,
                               std::size_t first, std::size_t count,
                               const PictureLookup& pictureExists, bool& done);

}  // namespace PackCatalogue
