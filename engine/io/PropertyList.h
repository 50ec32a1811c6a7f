#pragma once
// Reading XML property lists into Values.
//
// Elements map to Value kinds: dict -> map, array -> vector, string and date -> string,
// integer -> int (saturated to 32 bits), real -> float, true/false -> bool, data -> a string
// holding the decoded bytes. Unknown elements are skipped; a dict key without a value is
// dropped; a repeated key keeps the last value.
#include <cstddef>
#include <string>

#include "engine/base/Value.h"

namespace engine {

// Deeper nesting than this makes the whole list unreadable instead of exhausting the stack.
inline constexpr int kPropertyListMaxDepth = 256;

// Parses the property list in buffer. The buffer is used in place as the parser's scratch space,
// so its contents are undefined afterwards. Gives a null Value when the text is not a property
// list; origin names the source in log lines.
Value parsePropertyList(char* buffer, std::size_t size, const std::string& origin);

// Decodes base64 text, skipping whitespace; decoding stops at the first "=" or foreign character.
std::string decodeBase64(const char* text);

}  // namespace engine
