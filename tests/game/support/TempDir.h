#pragma once
// The game tests' temporary folder (the one all test programs share) and the catalogue fixture
// written into it.
#include <string>

#include "common/TempDir.h"

using testing_support::TempDir;

// A catalogue property list from a compact description: levels separated by '|', puzzles by ',',
// each puzzle "ANSWER:picture".
std::string catalogueXml(const std::string& description);
