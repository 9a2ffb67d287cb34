// The layer: a full-screen node that groups content and carries listeners bound to it
// (touch or keyboard listeners with scene-graph priority). Its content size is the
// visible size at creation; like a scene it sits at its parent's origin and scales and
// turns around its centre.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class Layer : public Node {
public:
    // A new empty layer of the director's visible size.
    static std::shared_ptr<Layer> create();

    bool init() override;
};

}  // namespace engine
