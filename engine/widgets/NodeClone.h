#pragma once
// Copies of scene nodes for the clone step of widgets: a list's row template is copied once per
// row together with everything the screen put in it.
#include "engine/scene/Node.h"

namespace engine {

// Copies what every node has: visibility, position, anchor, scale, rotation, colour, opacity,
// cascading, tag, name and z-order (not the content size, which each kind derives itself).
void copyNodeProperties(Node& to, const Node& from);

// A deep copy, handed to reference counting, of a widget (through its own clone), a label, a
// nine-slice sprite, a sprite or a plain node, with their children. Other kinds of node are
// skipped with a log line (null).
Node* cloneNode(const Node& node);

}  // namespace engine
