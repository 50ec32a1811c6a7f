#pragma once
// UTF-8 text: its code points, one string per character, and a copy that is valid UTF-8
// whatever bytes the text holds. A malformed sequence (a stray or missing continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF) reads as U+FFFD and consumes one byte.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

std::vector<std::uint32_t> decodeUtf8(const std::string& text);
// The UTF-8 bytes of one code point; U+FFFD for a value that is not a character.
std::string encodeUtf8(std::uint32_t code);
// One string per character, in order; each is valid UTF-8.
std::vector<std::string> utf8Characters(const std::string& text);
// The text with every malformed sequence replaced by U+FFFD.
std::string validUtf8(const std::string& text);

}  // namespace engine
