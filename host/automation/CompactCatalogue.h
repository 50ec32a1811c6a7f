#pragma once
// A catalogue property list written from a compact description, for tests and the tap storm:
// levels separated by '|', puzzles by ',', each puzzle "ANSWER:picture".
#include <string>

std::string compactCatalogueXml(const std::string& description);
