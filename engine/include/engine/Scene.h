// The scene: the root node that the director runs. Its content size is the visible size
// at creation; it sits at the origin, so scene coordinates are its own node coordinates,
// and it scales and turns around its centre.
#pragma once

#include "engine/Export.h"

#include <memory>

#include "engine/Node.h"

namespace engine {

class PLAYDOCK_API Scene : public Node {
public:
    // A new empty scene of the director's visible size.
    static std::shared_ptr<Scene> create();

    bool init() override;
};

}  // namespace engine
