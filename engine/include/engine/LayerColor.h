// The colour layer: a layer drawn as a rectangle filled with one colour. The colour is
// the node's colour and its alpha the node's opacity, so tints and fades act on it like
// on any node (displayed colour and opacity).
#pragma once

#include "engine/Export.h"

#include <memory>

#include "engine/Geometry.h"
#include "engine/Layer.h"

namespace engine {

class PLAYDOCK_API LayerColor : public Layer {
public:
    // A transparent black layer of the visible size.
    static std::shared_ptr<LayerColor> create();
    // A layer of a colour, the visible size or the given size.
    static std::shared_ptr<LayerColor> create(const Color4B& color);
    static std::shared_ptr<LayerColor> create(const Color4B& color, float width, float height);

    // Sets colour and opacity from one RGBA colour.
    void setColor4B(const Color4B& color);

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;
};

}  // namespace engine
