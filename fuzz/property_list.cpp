// Property-list text (catalogues, particle lists) of any shape must give a Value or a null Value.
#include <cstdint>
#include <vector>

#include "engine/io/PropertyList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    engine::Value value = engine::parsePropertyList(buffer.data(), size, "fuzz");
    (void)value;
    return 0;
}
