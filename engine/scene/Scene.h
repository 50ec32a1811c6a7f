#pragma once
// The root of what the director shows: a node as large as the design area whose origin, not its
// anchor, sits at its position.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    const char* getTypeName() const override { return "Scene"; }
};

}  // namespace engine
