#pragma once
// What the automation runner reads off the running game: the JSON dump and the lookups of nodes
// by what they show.
#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class CapturingLog;
class Node;
}  // namespace engine
class ScriptedHost;

namespace SceneDump {

// The node's content rectangle in world space (design points), as an axis-aligned box.
engine::Rect worldBounds(const engine::Node* node);
// The label text or button title a node shows; false when it shows none.
bool shownText(const engine::Node* node, std::string& text);
// Whether the node can be seen: it and all its ancestors visible, none at scale 0, and its centre
// inside the visible rectangle.
bool isOnScreen(const engine::Node* node);
// The topmost (last drawn) node on screen under `root` showing exactly `text`.
engine::Node* findTopmostText(engine::Node* root, const std::string& text);

std::string toJson(const ScriptedHost& host, const engine::CapturingLog& log);

}  // namespace SceneDump
