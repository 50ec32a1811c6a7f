#pragma once
// What the game's dump says is on screen: the nodes of its tree, found by what they show or by
// their tag, with where they are in design points. Header-only so the benchmarks can use it too.
#include <rapidjson/document.h>

#include <string>

namespace xsession {

// A node of the game's dump: what it shows and where (design points).
struct ShownNode {
    std::string text, image;
    double x = 0, y = 0, w = 0, h = 0;
    bool found = false;
    int tag = -1;
    double scale = 1;
    bool samePlace(const ShownNode& o) const {
        return found && o.found && x == o.x && y == o.y && w == o.w && h == o.h && scale == o.scale;
    }
};

inline ShownNode shown(const rapidjson::Value& node) {
    ShownNode n;
    if (node.HasMember("text"))
        n.text = node["text"].GetString();
    if (node.HasMember("image"))
        n.image = node["image"].GetString();
    n.x = node["x"].GetDouble();
    n.y = node["y"].GetDouble();
    n.w = node["w"].GetDouble();
    n.h = node["h"].GetDouble();
    n.tag = node["tag"].GetInt();
    n.scale = node["scaleX"].GetDouble();
    n.found = true;
    return n;
}
// The visible node of the type with the tag.
inline ShownNode findTag(const rapidjson::Value& node, int tag, const std::string& type) {
    if (!node.IsObject() || !node["visible"].GetBool())
        return {};
    if (node["tag"].GetInt() == tag && type == node["type"].GetString())
        return shown(node);
    for (const auto& child : node["children"].GetArray()) {
        if (ShownNode inner = findTag(child, tag, type); inner.found)
            return inner;
    }
    return {};
}

// The last visible node in draw order showing `text` (or the image), searched depth first;
// with a type, only nodes of that type ("ControlButton", "Label", ...).
inline ShownNode find(const rapidjson::Value& node, const std::string& text, bool image = false,
                      const std::string& type = "") {
    ShownNode result;
    if (!node.IsObject() || !node["visible"].GetBool())
        return result;
    const char* key = image ? "image" : "text";
    bool typeMatches = type.empty() || type == node["type"].GetString();
    if (typeMatches && node.HasMember(key) && text == node[key].GetString()) {
        result = shown(node);
    }
    for (const auto& child : node["children"].GetArray()) {
        ShownNode inner = find(child, text, image, type);
        if (inner.found)
            result = inner;
    }
    return result;
}

}  // namespace xsession
