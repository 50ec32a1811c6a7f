/*
 * Decodes, encodes and repairs UTF-8. The loops over text rely on decodeAt, which returns a code
 * point and the bytes it used, at least one, so they move forward on malformed input too.
 * validUtf8 joins the pieces that utf8Characters cuts.
 */
#include "engine/base/Utf8.h"

namespace engine {

namespace {
constexpr std::uint32_t kReplacement = 0xfffd;

bool isCharacter(std::uint32_t code) {
    return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

// The code point starting at `i` and the number of bytes it takes; one byte of U+FFFD when the
// sequence there is malformed.
std::uint32_t decodeAt(const std::string& text, std::size_t i, std::size_t& length) {
    // Unsigned, since a negative char would break the comparisons and masks below.
    const auto c = static_cast<unsigned char>(text[i]);
    length = 1;
    std::size_t extra = 0;
    std::uint32_t code = c;
    if (c < 0x80)
        return code;
    if ((c & 0xe0) == 0xc0) {
        extra = 1, code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2, code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3, code = c & 0x07;
    } else {
        return kReplacement;  // a stray continuation or an invalid lead byte
    }
    // The last continuation byte must lie inside the text. A lone E2 82 at the end fails here with
    // length 1, so 82 is read next as a stray byte and gives a second U+FFFD.
    if (i + extra >= text.size())
        return kReplacement;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3f);
    }
    // The shortest form only: each length has its own smallest value.
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 would give 0, below the two-byte minimum of 0x80, and ED A0 80 the surrogate 0xD800;
    // both are refused.
    if (code < kSmallest[extra] || !isCharacter(code))
        return kReplacement;
    // Set only on success, so the failures above consume one byte.
    length = extra + 1;
    return code;
}
}  // namespace

std::vector<std::uint32_t> decodeUtf8(const std::string& text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0, length = 0; i < text.size(); i += length)
        out.push_back(decodeAt(text, i, length));
    return out;
}

std::string encodeUtf8(std::uint32_t code) {
    if (!isCharacter(code))
        code = kReplacement;
    // The lead byte takes the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
    std::string out;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
    return out;
}

std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    out.reserve(text.size());
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const std::uint32_t code = decodeAt(text, i, length);
        // One byte with a code of 0x80 or more can only be a malformed one, so U+FFFD is encoded
        // in its place. A real U+FFFD in the text has length 3 and is copied.
        out.push_back(length > 1 || code < 0x80 ? text.substr(i, length) : encodeUtf8(code));
    }
    return out;
}

std::string validUtf8(const std::string& text) {
    std::string out;
    // A first estimate only: a bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (const std::string& character : utf8Characters(text))
        out += character;
    return out;
}

}  // namespace engine
