#pragma once
// A screen's container: a node the size of the visible area whose origin, not its anchor, sits at
// its position. Screens and dialogs derive from it.
#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }
};

}  // namespace engine
