// The draw list's storage and the software backend that replays it into a frame buffer
// through the rasteriser, command by command.
#include "engine/DrawList.h"

#include "engine/BandedFrame.h"

namespace engine {

// Stores drawing as a flat list of commands, with the vertices and indices of triangle commands
// appended to two shared arrays and found again by offset and count. Two drawList overloads replay
// the commands in order: one draws at once into a frame buffer, the other adds the work to a
// banded frame. Clip commands draw nothing but set the clip for those after them, so the order of
// commands carries meaning.
void DrawList::addTriangles(DrawCommand command, std::span<const raster::TexturedVertex> vertices,
                            std::span<const std::uint16_t> indices) {
    command.kind = DrawKind::Triangles;
    // The offsets are read before the appends, while the sizes still mark where the new data will
    // start: after 100 vertices and 150 indices, a command with 4 and 6 gets offsets 100 and 150.
    // Indices are copied unchanged and count from the command's own first vertex.
    command.firstVertex = vertices_.size();
    command.vertexCount = vertices.size();
    command.firstIndex = indices_.size();
    command.indexCount = indices.size();
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    commands_.push_back(std::move(command));
}

void DrawList::clear() {
    // All three are emptied together, since a command's offsets mean nothing without the arrays.
    commands_.clear();
    vertices_.clear();
    indices_.clear();
}

// The span points into the shared array, so a later addTriangles or clear can invalidate it.
std::span<const raster::TexturedVertex> DrawList::verticesOf(const DrawCommand& command) const {
    return std::span(vertices_).subspan(command.firstVertex, command.vertexCount);
}

std::span<const std::uint16_t> DrawList::indicesOf(const DrawCommand& command) const {
    return std::span(indices_).subspan(command.firstIndex, command.indexCount);
}

// The texture is used without a test, so every kind except SolidQuad and Clip needs one set.
void drawCommand(FrameBuffer& target, const DrawList& list, const DrawCommand& command) {
    switch (command.kind) {
        case DrawKind::TexturedQuad:
            raster::drawTexturedQuad(target, *command.texture, command.region, command.rotated,
                                     command.quadSize, command.toBuffer, command.options);
            break;
        case DrawKind::NineSlice:
            raster::drawNineSlice(target, *command.texture, command.region, command.rotated,
                                  command.capInsets, command.quadSize, command.toBuffer,
                                  command.options);
            break;
        case DrawKind::SolidQuad:
            raster::drawSolidQuad(target, command.quadSize, command.toBuffer, command.color,
                                  command.opacity);
            break;
        case DrawKind::Triangles:
            raster::drawTexturedTriangles(target, *command.texture, list.verticesOf(command),
                                          list.indicesOf(command), command.triangleOptions);
            break;
        case DrawKind::Clip:
            target.setScissor(command.clip);
            break;
    }
}

void drawList(FrameBuffer& target, const DrawList& list) {
    // Clip commands change the target's scissor, so the caller's area is noted first and put back
    // at the end; an area equal to the full buffer is put back as no scissor.
    const PixelRect drawable = target.getDrawableRect();
    const bool scissored = drawable != PixelRect{0, 0, target.getWidth(), target.getHeight()};
    for (const DrawCommand& command : list.getCommands()) {
        drawCommand(target, list, command);
    }
    target.setScissor(scissored ? std::optional<PixelRect>(drawable) : std::nullopt);
}

void drawList(raster::BandedFrame& frame, const DrawList& list, const PixelRect& bounds) {
    PixelRect clip = bounds;
    for (const DrawCommand& command : list.getCommands()) {
        switch (command.kind) {
            case DrawKind::TexturedQuad:
                frame.addTexturedQuad(*command.texture, command.region, command.rotated,
                                      command.quadSize, command.toBuffer, command.options, clip);
                break;
            case DrawKind::NineSlice:
                frame.addNineSlice(*command.texture, command.region, command.rotated,
                                   command.capInsets, command.quadSize, command.toBuffer,
                                   command.options, clip);
                break;
            case DrawKind::SolidQuad:
                frame.addSolidQuad(command.quadSize, command.toBuffer, command.color,
                                   command.opacity, clip);
                break;
            case DrawKind::Triangles:
                frame.addTexturedTriangles(*command.texture, list.verticesOf(command),
                                           list.indicesOf(command), command.triangleOptions, clip);
                break;
            case DrawKind::Clip:
                // A clip replaces the previous one instead of nesting in it, and a command without
                // a rectangle returns to bounds.
                clip = command.clip.value_or(bounds);
                break;
        }
    }
}

}  // namespace engine
