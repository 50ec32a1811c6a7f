/*
 * Writes the XML while splitting the description twice, first into levels and then into puzzles.
 */
#include "host/automation/CompactCatalogue.h"

#include <sstream>

std::string compactCatalogueXml(const std::string& description) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    std::istringstream levels(description);
    std::string level;
    // An empty description gives no levels, "A||B" gives an empty one in the middle, and a
    // trailing '|' adds none.
    while (std::getline(levels, level, '|')) {
        out << "<array>";
        std::istringstream puzzles(level);
        std::string puzzle;
        while (std::getline(puzzles, puzzle, ',')) {
            // "CAT:cat.png" splits into CAT and cat.png. Without a colon the whole text is the
            // answer and the picture name is empty.
            auto colon = puzzle.find(':');
            out << "<dict><key>answer</key><string>" << puzzle.substr(0, colon)
                << "</string><key>questionimages</key><array><string>"
                << (colon == std::string::npos ? "" : puzzle.substr(colon + 1))
                << "</string></array></dict>";
        }
        out << "</array>";
    }
    out << "</array></plist>\n";
    return out.str();
}
