/*
 * Compares two digest strings character by character, ignoring case, and stops at the first
 * difference.
 */
#include "web/src/WebDigest.h"

#include <cctype>

namespace WebDigest {

bool matches(const std::string& actual, const std::string& offered) {
    // An empty digest matches nothing, not even another empty one; equal sizes keep offered[i] in
    // range.
    if (actual.empty() || actual.size() != offered.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(offered[i])))
            return false;
    }
    return true;
}

}  // namespace WebDigest
