/*
 * Reads a property-list value as the kind the caller asks for. The scalar readers switch on
 * getType, which is the variant's index, so the order of Type must match the order of the
 * variant's alternatives or std::get would throw. Kinds without a conversion give false, 0 or an
 * empty result.
 */
#include "engine/base/Value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {
// Shared empties that the const accessors can return by reference when the value holds another
// kind.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;

// Reads a leading integer as strtol does, saturated to int.
int parseInt(const std::string& s) {
    errno = 0;
    // Text after the number is ignored: "12abc" gives 12 and "abc" gives 0. The clamps below
    // matter where long is wider than int.
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Converting NaN or an out-of-range float to int is undefined in C++, so those cases are settled
// before the cast, which drops the fraction: -2.7 gives -2.
int floatToInt(float f) {
    if (std::isnan(f))
        return 0;
    // As a float this constant rounds to 2147483648; the next float below it, 2147483520, fits an
    // int.
    if (f >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}
}  // namespace

bool Value::asBool() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(mData);
        case Type::Int:
            return std::get<int>(mData) != 0;
        case Type::Float:
            return std::get<float>(mData) != 0.0f;
        case Type::String: {
            const auto& s = std::get<std::string>(mData);
            // The match is exact, so "False" and "0.0" count as true.
            return !(s.empty() || s == "0" || s == "false");
        }
        default:
            return false;
    }
}

int Value::asInt() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(mData) ? 1 : 0;
        case Type::Int:
            return std::get<int>(mData);
        case Type::Float:
            return floatToInt(std::get<float>(mData));
        case Type::String:
            return parseInt(std::get<std::string>(mData));
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(mData) ? 1.0f : 0.0f;
        case Type::Int:
            return static_cast<float>(std::get<int>(mData));
        case Type::Float:
            return std::get<float>(mData);
        case Type::String:
            return std::strtof(std::get<std::string>(mData).c_str(), nullptr);
        default:
            return 0.0f;
    }
}

std::string Value::asString() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(mData) ? "true" : "false";
        case Type::Int:
            return std::to_string(std::get<int>(mData));
        case Type::Float: {
            char buffer[32];
            // %g keeps six significant digits, so 1234567 becomes "1.23457e+06" and text does not
            // always read back to the same float.
            std::snprintf(buffer, sizeof buffer, "%g", std::get<float>(mData));
            return buffer;
        }
        case Type::String:
            return std::get<std::string>(mData);
        default:
            return {};
    }
}

const ValueVector& Value::asValueVector() const {
    auto* v = std::get_if<ValueVector>(&mData);
    return v ? *v : kEmptyVector;
}

const ValueMap& Value::asValueMap() const {
    auto* m = std::get_if<ValueMap>(&mData);
    return m ? *m : kEmptyMap;
}

// Overload choice follows constness: calling this on a non-const string value, even just to look,
// replaces the string with an empty vector. asValueMap does the same with a map.
ValueVector& Value::asValueVector() {
    if (!isVector())
        mData = ValueVector{};
    return std::get<ValueVector>(mData);
}

ValueMap& Value::asValueMap() {
    if (!isMap())
        mData = ValueMap{};
    return std::get<ValueMap>(mData);
}

}  // namespace engine
