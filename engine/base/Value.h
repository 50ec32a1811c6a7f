#pragma once
// The generic value of property lists: null, bool, int, float, string, vector or map.
// Conversions between scalar kinds follow property-list habits: a string "12" reads as 12, a
// bool as 0/1; a wrong kind reads as the zero value, never a crash.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { Null, Bool, Int, Float, String, Vector, Map };

    Value() = default;
    Value(bool v) : mData(v) {}
    Value(int v) : mData(v) {}
    Value(float v) : mData(v) {}
    Value(double v) : mData(static_cast<float>(v)) {}
    Value(const char* v) : mData(std::string(v)) {}
    Value(std::string v) : mData(std::move(v)) {}
    Value(ValueVector v) : mData(std::move(v)) {}
    Value(ValueMap v) : mData(std::move(v)) {}

    Type getType() const { return static_cast<Type>(mData.index()); }
    bool isNull() const { return getType() == Type::Null; }
    bool isVector() const { return getType() == Type::Vector; }
    bool isMap() const { return getType() == Type::Map; }
    bool isString() const { return getType() == Type::String; }

    bool asBool() const;
    int asInt() const;
    float asFloat() const;
    std::string asString() const;
    // The vector or map itself; an empty one for any other kind. The non-const forms turn a value
    // of another kind into an empty vector or map first, for building lists in place.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, int, float, std::string, ValueVector, ValueMap> mData;
};

}  // namespace engine
