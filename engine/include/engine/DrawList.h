// The draw list: what one pass over a node tree asks to draw, in drawing order, with every
// position already in buffer pixels (bottom-left origin, y up). The scene records it once
// a frame; the software renderer replays it into a frame buffer (the reference) and the
// OpenGL ES renderer batches it into draw calls. Commands keep their textures alive until
// the list is cleared, so a list stays drawable after the tree that made it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"
#include "engine/Raster.h"
#include "engine/Texture2D.h"

namespace engine {

namespace raster {
class BandedFrame;
}

// What a draw command does.
enum class DrawKind {
    TexturedQuad,  // a texture region over a quad (raster::drawTexturedQuad)
    NineSlice,     // a texture region as a nine-slice quad (raster::drawNineSlice)
    SolidQuad,     // a quad filled with a colour (raster::drawSolidQuad)
    Triangles,     // textured triangles (raster::drawTexturedTriangles)
    Clip,          // sets the scissor of every later command
};

// One recorded drawing step. Which fields count depends on the kind.
struct DrawCommand {
    DrawKind kind = DrawKind::SolidQuad;
    // Quads, nine slices and triangles: the texture drawn from.
    std::shared_ptr<const Texture2D> texture;
    // Quads and nine slices: the region (top-left origin texels), its storage, the cap
    // insets (nine slices), the quad's size and its map to buffer pixels.
    Rect region;
    bool rotated = false;
    Rect capInsets;
    Size quadSize;
    AffineTransform toBuffer = AffineTransform::identity();
    raster::DrawOptions options;
    // Solid quads: the straight-alpha colour and the opacity that scales it.
    Color4B color;
    std::uint8_t opacity = 255;
    // Triangles: the range of the list's vertices and indices they use (positions in
    // buffer pixels) and their colour, sampling and blend.
    std::size_t firstVertex = 0;
    std::size_t vertexCount = 0;
    std::size_t firstIndex = 0;
    std::size_t indexCount = 0;
    raster::TriangleOptions triangleOptions;
    // Clip: the scissor from here on; nullopt lifts it.
    std::optional<PixelRect> clip;
};

class DrawList {
public:
    // Appends a command (the vertices and indices of triangles go in with addTriangles).
    void add(DrawCommand command) { commands_.push_back(std::move(command)); }
    // Appends a triangles command whose vertices and indices are copied into the list.
    void addTriangles(DrawCommand command, std::span<const raster::TexturedVertex> vertices,
                      std::span<const std::uint16_t> indices);
    // Forgets every command (and the textures they held), keeping the storage.
    void clear();

    const std::vector<DrawCommand>& getCommands() const { return commands_; }
    bool isEmpty() const { return commands_.empty(); }
    // The vertices and indices of a triangles command.
    std::span<const raster::TexturedVertex> verticesOf(const DrawCommand& command) const;
    std::span<const std::uint16_t> indicesOf(const DrawCommand& command) const;

private:
    std::vector<DrawCommand> commands_;
    std::vector<raster::TexturedVertex> vertices_;
    std::vector<std::uint16_t> indices_;
};

// The software renderer's backend: draws one command of a list into a frame buffer.
void drawCommand(FrameBuffer& target, const DrawList& list, const DrawCommand& command);
// Draws every command of a list into a frame buffer, then restores the buffer's scissor.
void drawList(FrameBuffer& target, const DrawList& list);
// Records every command of a list into a band-parallel frame whose buffer covers `bounds`,
// each with the clip it was made under; the list must outlive the frame's draw().
void drawList(raster::BandedFrame& frame, const DrawList& list, const PixelRect& bounds);

}  // namespace engine
