// The OpenGL ES 2.0 backend: turns draw commands into batched triangles in buffer pixels,
// with the software rasteriser's sampling (texels clamped to a region's edge texel
// centres), premultiplied colours and blend equations.
#include "engine/GlesRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "GlesFunctions.h"
#include "base/EngineLog.h"
#include "visuals/OffscreenTarget.h"

namespace engine {

namespace {

// One corner as the shaders take it: its position in buffer pixels, the texel it shows
// (top-left origin), the rectangle sampling stays in, and premultiplied colour factors.
struct Vertex {
    float x, y;
    float u, v;
    float minU, minV, maxU, maxV;
    float r, g, b, a;
};

// The attribute slots of the vertex fields.
enum Attribute : GLuint { kPosition, kTexel, kBounds, kColor };

enum class Shader { Textured, Solid };

// The state one draw call shares.
struct BatchKey {
    Shader shader = Shader::Solid;
    const Texture2D* texture = nullptr;
    Sampling sampling = Sampling::Bilinear;
    raster::Blend blend = raster::Blend::Normal;
    bool operator==(const BatchKey&) const = default;
};

constexpr char kVertexShader[] = R"(
attribute vec2 a_position;
attribute vec2 a_texel;
attribute vec4 a_bounds;
attribute vec4 a_color;
uniform vec2 u_toClip;
varying vec2 v_texel;
varying vec4 v_bounds;
varying vec4 v_color;
void main() {
    v_texel = a_texel;
    v_bounds = a_bounds;
    v_color = a_color;
    gl_Position = vec4(a_position * u_toClip - 1.0, 0.0, 1.0);
}
)";

constexpr char kTexturedFragmentShader[] = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform vec2 u_texelSize;
varying vec2 v_texel;
varying vec4 v_bounds;
varying vec4 v_color;
void main() {
    vec2 texel = clamp(v_texel, v_bounds.xy, v_bounds.zw);
    gl_FragColor = texture2D(u_texture, texel * u_texelSize) * v_color;
}
)";

constexpr char kSolidFragmentShader[] = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// The most vertices one draw call can index with 16-bit indices.
constexpr std::size_t kMaxBatchVertices = 65536;

// A render texture keeps at most this many passes (or commands in them) for drawing its
// picture again after a lost context; beyond, the frame reads its picture back as its new
// base and forgets them.
constexpr std::size_t kReplayPasses = 16;
constexpr std::size_t kReplayCommands = 4096;

// A linked program and the places of its uniforms.
struct Program {
    GLuint name = 0;
    GLint toClip = -1;
    GLint texelSize = -1;
    GLint texture = -1;
};

// A texture's GL copy: its name, the version of the pixels it holds and its filter.
struct TextureCopy {
    GLuint name = 0;
    std::uint64_t version = 0;
    Sampling sampling = Sampling::Bilinear;
};

// A render texture's GL copy: its colour texture, the framebuffer object drawing into it,
// and the texture's filter.
struct TargetCopy {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    Sampling sampling = Sampling::Bilinear;
};

// The premultiplied colour factors of a straight-alpha colour times an opacity.
std::array<float, 4> premultiplied(Color4B color, std::uint8_t opacity) {
    const float alpha = color.a / 255.0f * (opacity / 255.0f);
    return {color.r / 255.0f * alpha, color.g / 255.0f * alpha, color.b / 255.0f * alpha, alpha};
}

// The sampling bounds of a texel rectangle: the centres of its edge texels (its middle when
// it is less than a texel wide); nullopt when it holds no texel.
std::optional<std::array<float, 4>> samplingBounds(double left, double top, double right,
                                                   double bottom) {
    if (!(right > left && bottom > top)) {
        return std::nullopt;
    }
    const auto inset = [](double low, double high) {
        if (high - low < 1) {
            const auto middle = static_cast<float>((low + high) / 2);
            return std::array<float, 2>{middle, middle};
        }
        return std::array<float, 2>{static_cast<float>(low + 0.5), static_cast<float>(high - 0.5)};
    };
    const auto [minU, maxU] = inset(left, right);
    const auto [minV, maxV] = inset(top, bottom);
    return std::array<float, 4>{minU, minV, maxU, maxV};
}

// The GL blend factors of a blend mode over premultiplied colours.
std::array<GLenum, 2> blendFactors(raster::Blend blend) {
    switch (blend) {
        case raster::Blend::Additive:
            return {GL_ONE, GL_ONE};
        case raster::Blend::Multiply:
            return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
        case raster::Blend::Screen:
            return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
        case raster::Blend::Normal:
            break;
    }
    return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
}

}  // namespace

struct GlesRenderer::State {
    const gles::Functions* gl = nullptr;
    Program textured;
    Program solid;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // The widest and highest texture the context takes.
    GLint maxTextureSize = 0;
    // The programs failed to build in this context: it draws nothing until it is lost.
    bool failed = false;
    std::unordered_map<std::uint64_t, TextureCopy> textures;
    // Render textures' copies, by the id of their textures, and the ids of those alive in
    // this frame.
    std::unordered_map<std::uint64_t, TargetCopy> targets;
    std::unordered_set<std::uint64_t> targetIds;
    // Render textures the context cannot draw into: drawn in software, shown as textures.
    std::unordered_set<std::uint64_t> failedTargets;
    // While a pass draws a render texture's own texture into it: that texture's id and a
    // copy of its picture from before the pass, which is what gets sampled.
    std::uint64_t feedbackId = 0;
    GLuint feedbackTexture = 0;
    // The framebuffer the host had bound when the frame began, and the frame's viewport.
    GLint hostFramebuffer = 0;
    std::optional<PixelRect> drawnViewport;
    // Ids of textures with a GL copy, and those of them destroyed since the last frame;
    // guarded, as a texture may be destroyed on any thread.
    std::mutex releaseMutex;
    std::unordered_set<std::uint64_t> copied;
    std::vector<std::uint64_t> released;
    // Textures too large for the context, warned about once.
    std::unordered_set<std::uint64_t> oversized;
    // The batch being gathered.
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    BatchKey key;
    // The frame being drawn: buffer size and viewport.
    int width = 0;
    int height = 0;
    PixelRect viewport;
    GlesFrameStats stats;

    bool prepare();
    bool buildProgram(Program& program, const char* fragmentSource);
    GLuint compile(GLenum type, const char* source);
    void deleteReleased();
    void drawOffscreen();
    void drawInSoftware(detail::OffscreenTarget& target, detail::SaveReports& reports);
    bool ensureTarget(detail::OffscreenTarget& target);
    void upload(const Texture2D& texture);
    bool attach(const TargetCopy& copy, const Texture2D& texture);
    void drawPass(detail::OffscreenTarget& target, const detail::OffscreenPass& pass);
    void copyForFeedback(const detail::OffscreenTarget& target, const detail::OffscreenPass& pass);
    std::optional<FrameBuffer> readTarget(const detail::OffscreenTarget& target);
    std::optional<FrameBuffer> readPixels(const PixelRect& area);
    void keepReplayShort(detail::OffscreenTarget& target);
    void begin(Color4B clearColor);
    void drawCommands(const DrawList& list, int listWidth, int listHeight, const PixelRect& area);
    void add(const DrawList& list, const DrawCommand& command);
    void addQuad(const Texture2D& texture, const Rect& region, bool rotated, const Size& quadSize,
                 const AffineTransform& toBuffer, const raster::DrawOptions& options);
    void addSolid(const Size& quadSize, const AffineTransform& toBuffer,
                  std::array<float, 4> color);
    void addTriangles(const DrawList& list, const DrawCommand& command);
    void useKey(const BatchKey& next, std::size_t vertexCount);
    bool fits(const Texture2D& texture);
    void setClip(const std::optional<PixelRect>& clip);
    void flush();
    void bindTexture(const Texture2D& texture, Sampling sampling);
    bool bindTarget(std::uint64_t id, Sampling sampling);
    void setFilter(Sampling sampling);
};

GlesRenderer& GlesRenderer::getInstance() {
    // Never destroyed: textures may still be released while the process exits.
    static GlesRenderer* renderer = new GlesRenderer();
    return *renderer;
}

GlesRenderer::GlesRenderer() : state_(new State()) {
    Texture2D::setReleaseListener(&GlesRenderer::textureReleased);
}

void GlesRenderer::textureReleased(std::uint64_t id) {
    State& state = *getInstance().state_;
    const std::lock_guard lock(state.releaseMutex);
    if (state.copied.erase(id) > 0) {
        state.released.push_back(id);
    }
}

std::size_t GlesRenderer::getTextureCount() const {
    return state_->textures.size() + state_->targets.size();
}

void GlesRenderer::contextLost() {
    State& state = *state_;
    state.textured = {};
    state.solid = {};
    state.vertexBuffer = 0;
    state.indexBuffer = 0;
    state.textures.clear();
    state.targets.clear();
    state.targetIds.clear();
    state.failedTargets.clear();
    state.feedbackTexture = 0;
    state.drawnViewport.reset();
    state.oversized.clear();
    state.failed = false;
    for (const std::shared_ptr<detail::OffscreenTarget>& target : detail::liveOffscreenTargets()) {
        target->gpuBaseVersion = 0;
        target->gpuDrawnUpTo = 0;
    }
    const std::lock_guard lock(state.releaseMutex);
    state.copied.clear();
    state.released.clear();
}

bool GlesRenderer::draw(const DrawList& list, int width, int height, Color4B clearColor,
                        const PixelRect& viewport) {
    State& state = *state_;
    state.stats = {};
    if (width <= 0 || height <= 0 || viewport.width <= 0 || viewport.height <= 0) {
        return false;
    }
    if (!state.prepare()) {
        return false;
    }
    state.deleteReleased();
    state.gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &state.hostFramebuffer);
    state.drawOffscreen();
    state.gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(state.hostFramebuffer));
    state.viewport = viewport;
    state.begin(clearColor);
    state.drawCommands(list, width, height, viewport);
    state.drawnViewport = viewport;
    stats_ = state.stats;
    return true;
}

bool GlesRenderer::readFrame(FrameBuffer& frame) {
    State& state = *state_;
    if (state.gl == nullptr || !state.drawnViewport) {
        return false;
    }
    state.gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(state.hostFramebuffer));
    std::optional<FrameBuffer> pixels = state.readPixels(*state.drawnViewport);
    if (!pixels) {
        return false;
    }
    frame = std::move(*pixels);
    return true;
}

bool GlesRenderer::State::prepare() {
    if (gl == nullptr) {
        gl = gles::functions();
        if (gl == nullptr) {
            return false;
        }
    }
    if (failed) {
        return false;
    }
    if ((textured.name == 0 && !buildProgram(textured, kTexturedFragmentShader)) ||
        (solid.name == 0 && !buildProgram(solid, kSolidFragmentShader))) {
        failed = true;
        return false;
    }
    if (vertexBuffer == 0) {
        gl->glGenBuffers(1, &vertexBuffer);
        gl->glGenBuffers(1, &indexBuffer);
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    }
    return vertexBuffer != 0 && indexBuffer != 0;
}

GLuint GlesRenderer::State::compile(GLenum type, const char* source) {
    const GLuint shader = gl->glCreateShader(type);
    gl->glShaderSource(shader, 1, &source, nullptr);
    gl->glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::array<char, 512> log{};
        gl->glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
        detail::warn(std::string("OpenGL ES: a shader does not compile: ") + log.data());
        gl->glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool GlesRenderer::State::buildProgram(Program& program, const char* fragmentSource) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertex == 0 || fragment == 0) {
        gl->glDeleteShader(vertex);
        gl->glDeleteShader(fragment);
        return false;
    }
    const GLuint name = gl->glCreateProgram();
    gl->glAttachShader(name, vertex);
    gl->glAttachShader(name, fragment);
    gl->glBindAttribLocation(name, kPosition, "a_position");
    gl->glBindAttribLocation(name, kTexel, "a_texel");
    gl->glBindAttribLocation(name, kBounds, "a_bounds");
    gl->glBindAttribLocation(name, kColor, "a_color");
    gl->glLinkProgram(name);
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl->glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::array<char, 512> log{};
        gl->glGetProgramInfoLog(name, log.size(), nullptr, log.data());
        detail::warn(std::string("OpenGL ES: a program does not link: ") + log.data());
        gl->glDeleteProgram(name);
        return false;
    }
    program.name = name;
    program.toClip = gl->glGetUniformLocation(name, "u_toClip");
    program.texelSize = gl->glGetUniformLocation(name, "u_texelSize");
    program.texture = gl->glGetUniformLocation(name, "u_texture");
    return true;
}

void GlesRenderer::State::deleteReleased() {
    std::vector<std::uint64_t> ids;
    {
        const std::lock_guard lock(releaseMutex);
        ids.swap(released);
    }
    for (const std::uint64_t id : ids) {
        const auto found = textures.find(id);
        if (found != textures.end()) {
            gl->glDeleteTextures(1, &found->second.name);
            textures.erase(found);
        }
        failedTargets.erase(id);
        const auto target = targets.find(id);
        if (target != targets.end()) {
            gl->glDeleteFramebuffers(1, &target->second.framebuffer);
            gl->glDeleteTextures(1, &target->second.texture);
            targets.erase(target);
        }
    }
}

// Draws the passes of render textures that the GPU has not drawn yet, and their saves, in
// the order they were made; then keeps each render texture's replay short.
void GlesRenderer::State::drawOffscreen() {
    const std::vector<std::shared_ptr<detail::OffscreenTarget>> live =
        detail::liveOffscreenTargets();
    targetIds.clear();
    detail::SaveReports reports;
    std::vector<std::shared_ptr<detail::OffscreenTarget>> drawable;
    for (const std::shared_ptr<detail::OffscreenTarget>& target : live) {
        targetIds.insert(target->getTextureId());
        if (ensureTarget(*target)) {
            drawable.push_back(target);
        } else {
            drawInSoftware(*target, reports);
        }
    }
    for (const detail::OffscreenStep& step : detail::orderedSteps(
             drawable, [](const detail::OffscreenTarget& target) { return target.gpuDrawnUpTo; })) {
        if (step.pass != nullptr) {
            drawPass(*step.target, *step.pass);
            step.target->gpuDrawnUpTo = step.pass->sequence;
        } else {
            const std::optional<FrameBuffer> picture = readTarget(*step.target);
            reports.add(*step.save, picture && detail::writePicture(*picture, step.save->path,
                                                                    step.save->withAlpha));
        }
    }
    for (const std::shared_ptr<detail::OffscreenTarget>& target : drawable) {
        target->getSaves().clear();
        keepReplayShort(*target);
    }
    reports.report();
}

// Draws what waits for a render texture that the GPU cannot draw into in software (in its
// own order) and writes its saves from that picture.
void GlesRenderer::State::drawInSoftware(detail::OffscreenTarget& target,
                                         detail::SaveReports& reports) {
    for (const detail::OffscreenPass& pass : target.getPasses()) {
        target.drawPassIntoBase(pass);
    }
    target.forgetPasses();
    for (detail::OffscreenSave& save : target.getSaves()) {
        reports.add(save, detail::writePicture(target.getBase(), save.path, save.withAlpha));
    }
    target.getSaves().clear();
}

// Makes the GL copy of a render texture, from its base, when it has none or its base
// changed; false when the context cannot hold it or draw into it.
bool GlesRenderer::State::ensureTarget(detail::OffscreenTarget& target) {
    const std::shared_ptr<const Texture2D> texture = target.getTexture();
    if (!texture || !fits(*texture) || failedTargets.contains(texture->getId())) {
        return false;
    }
    auto [found, created] = targets.try_emplace(texture->getId());
    TargetCopy& copy = found->second;
    if (created) {
        gl->glGenTextures(1, &copy.texture);
        gl->glGenFramebuffers(1, &copy.framebuffer);
        const std::lock_guard lock(releaseMutex);
        copied.insert(texture->getId());
    }
    if (!created && target.gpuBaseVersion == target.getBaseVersion()) {
        return true;
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, copy.texture);
    upload(*texture);
    copy.sampling = texture->getSampling();
    setFilter(copy.sampling);
    if (!attach(copy, *texture)) {
        gl->glDeleteFramebuffers(1, &copy.framebuffer);
        gl->glDeleteTextures(1, &copy.texture);
        targets.erase(found);
        failedTargets.insert(texture->getId());
        return false;
    }
    target.gpuBaseVersion = target.getBaseVersion();
    target.gpuDrawnUpTo = 0;
    return true;
}

// Replaces the bound texture's pixels with a texture's.
void GlesRenderer::State::upload(const Texture2D& texture) {
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.getPixelsWide(), texture.getPixelsHigh(), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, texture.getPixels().data());
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ++stats.textureUploads;
}

// Attaches a render texture's colour texture to its framebuffer object; false, with a
// warning, when the context cannot draw into it.
bool GlesRenderer::State::attach(const TargetCopy& copy, const Texture2D& texture) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture,
                               0);
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    detail::warn("OpenGL ES: cannot draw into a render texture of " +
                 std::to_string(texture.getPixelsWide()) + " x " +
                 std::to_string(texture.getPixelsHigh()) + "; it is drawn in software");
    return false;
}

// Draws one pass into a render texture's framebuffer object.
void GlesRenderer::State::drawPass(detail::OffscreenTarget& target,
                                   const detail::OffscreenPass& pass) {
    const TargetCopy& copy = targets.at(target.getTextureId());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
    copyForFeedback(target, pass);
    const PixelRect area{0, 0, target.getWidth(), target.getHeight()};
    gl->glViewport(0, 0, area.width, area.height);
    gl->glDisable(GL_SCISSOR_TEST);
    if (pass.clear) {
        const std::array<float, 4> clear = premultiplied(*pass.clear, 255);
        gl->glClearColor(clear[0], clear[1], clear[2], clear[3]);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    gl->glEnable(GL_BLEND);
    viewport = area;
    drawCommands(pass.list, area.width, area.height, area);
    feedbackId = 0;
    ++stats.renderTexturePasses;
}

// When a pass draws its render texture's own texture, copies the picture it starts from
// (that is what the software renderer samples), so nothing reads what it writes.
void GlesRenderer::State::copyForFeedback(const detail::OffscreenTarget& target,
                                          const detail::OffscreenPass& pass) {
    const std::uint64_t id = target.getTextureId();
    const auto& commands = pass.list.getCommands();
    if (std::none_of(commands.begin(), commands.end(), [id](const DrawCommand& command) {
            return command.texture && command.texture->getId() == id;
        })) {
        return;
    }
    if (feedbackTexture == 0) {
        gl->glGenTextures(1, &feedbackTexture);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, feedbackTexture);
    gl->glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, target.getWidth(), target.getHeight(), 0);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    feedbackId = id;
}

// A render texture's picture read back from its framebuffer object.
std::optional<FrameBuffer> GlesRenderer::State::readTarget(const detail::OffscreenTarget& target) {
    const auto found = targets.find(target.getTextureId());
    if (found == targets.end() || target.gpuBaseVersion != target.getBaseVersion()) {
        return std::nullopt;
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, found->second.framebuffer);
    return readPixels({0, 0, target.getWidth(), target.getHeight()});
}

// The pixels of an area of the bound framebuffer (bottom-left origin), premultiplied.
std::optional<FrameBuffer> GlesRenderer::State::readPixels(const PixelRect& area) {
    FrameBuffer pixels(area.width, area.height);
    if (pixels.isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(pixels.getPixels().size() * 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     bytes.data());
    const std::uint8_t* byte = bytes.data();
    for (int y = 0; y < area.height; ++y) {
        std::uint32_t* row = pixels.rowAt(y);
        for (int x = 0; x < area.width; ++x, byte += 4) {
            row[x] = packPixel(byte[0], byte[1], byte[2], byte[3]);
        }
    }
    return pixels;
}

// Reads a render texture's picture back as its new base when it keeps too much to replay.
void GlesRenderer::State::keepReplayShort(detail::OffscreenTarget& target) {
    if (target.getPasses().size() <= kReplayPasses && target.getKeptCommands() <= kReplayCommands) {
        return;
    }
    if (const std::optional<FrameBuffer> picture = readTarget(target)) {
        target.replaceBase(*picture, target.gpuDrawnUpTo);
    }
}

void GlesRenderer::State::begin(Color4B clearColor) {
    gl->glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    gl->glDisable(GL_SCISSOR_TEST);
    const std::array<float, 4> clear = premultiplied(clearColor, 255);
    gl->glClearColor(clear[0], clear[1], clear[2], clear[3]);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glEnable(GL_BLEND);
}

// Draws a list whose buffer of listWidth x listHeight pixels fills the area of the bound
// framebuffer, which the viewport already covers.
void GlesRenderer::State::drawCommands(const DrawList& list, int listWidth, int listHeight,
                                       const PixelRect& area) {
    width = listWidth;
    height = listHeight;
    viewport = area;
    vertices.clear();
    indices.clear();
    key = {};
    for (const DrawCommand& command : list.getCommands()) {
        add(list, command);
    }
    flush();
    gl->glDisable(GL_SCISSOR_TEST);
}

void GlesRenderer::State::add(const DrawList& list, const DrawCommand& command) {
    switch (command.kind) {
        case DrawKind::TexturedQuad:
            addQuad(*command.texture, command.region, command.rotated, command.quadSize,
                    command.toBuffer, command.options);
            break;
        case DrawKind::NineSlice:
            for (const raster::NineSlicePart& part : raster::nineSliceParts(
                     command.region, command.rotated, command.capInsets, command.quadSize)) {
                addQuad(
                    *command.texture, part.region, command.rotated, part.size,
                    command.toBuffer * AffineTransform::translation(part.offset.x, part.offset.y),
                    command.options);
            }
            break;
        case DrawKind::SolidQuad:
            addSolid(command.quadSize, command.toBuffer,
                     premultiplied(command.color, command.opacity));
            break;
        case DrawKind::Triangles:
            addTriangles(list, command);
            break;
        case DrawKind::Clip:
            flush();
            setClip(command.clip);
            break;
    }
}

void GlesRenderer::State::addQuad(const Texture2D& texture, const Rect& region, bool rotated,
                                  const Size& quadSize, const AffineTransform& toBuffer,
                                  const raster::DrawOptions& options) {
    const float width = quadSize.width;
    const float height = quadSize.height;
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        return;
    }
    const double storedWidth = rotated ? region.size.height : region.size.width;
    const double storedHeight = rotated ? region.size.width : region.size.height;
    const auto bounds = samplingBounds(
        std::max(0.0, double{region.origin.x}), std::max(0.0, double{region.origin.y}),
        std::min<double>(texture.getPixelsWide(), region.origin.x + storedWidth),
        std::min<double>(texture.getPixelsHigh(), region.origin.y + storedHeight));
    if (!bounds || !fits(texture)) {
        return;
    }
    useKey({Shader::Textured, &texture, options.sampling.value_or(texture.getSampling()),
            raster::Blend::Normal},
           4);
    const Color4B tint(options.tint.r, options.tint.g, options.tint.b, 255);
    const std::array<float, 4> color = premultiplied(tint, options.opacity);
    const auto base = static_cast<std::uint16_t>(vertices.size());
    const std::array<Vec2, 4> corners = {Vec2(0, 0), Vec2(width, 0), Vec2(width, height),
                                         Vec2(0, height)};
    for (const Vec2& corner : corners) {
        const Vec2 position = toBuffer.apply(corner);
        const float u = rotated ? region.origin.x + corner.y * (region.size.height / height)
                                : region.origin.x + corner.x * (region.size.width / width);
        const float v = rotated ? region.origin.y + corner.x * (region.size.width / width)
                                : region.origin.y + region.size.height -
                                      corner.y * (region.size.height / height);
        vertices.push_back({position.x, position.y, u, v, (*bounds)[0], (*bounds)[1], (*bounds)[2],
                            (*bounds)[3], color[0], color[1], color[2], color[3]});
    }
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        indices.push_back(static_cast<std::uint16_t>(base + corner));
    }
}

void GlesRenderer::State::addSolid(const Size& quadSize, const AffineTransform& toBuffer,
                                   std::array<float, 4> color) {
    const float width = quadSize.width;
    const float height = quadSize.height;
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        return;
    }
    useKey({Shader::Solid, nullptr, Sampling::Bilinear, raster::Blend::Normal}, 4);
    const auto base = static_cast<std::uint16_t>(vertices.size());
    for (const Vec2& corner : {Vec2(0, 0), Vec2(width, 0), Vec2(width, height), Vec2(0, height)}) {
        const Vec2 position = toBuffer.apply(corner);
        vertices.push_back(
            {position.x, position.y, 0, 0, 0, 0, 0, 0, color[0], color[1], color[2], color[3]});
    }
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        indices.push_back(static_cast<std::uint16_t>(base + corner));
    }
}

void GlesRenderer::State::addTriangles(const DrawList& list, const DrawCommand& command) {
    const Texture2D& texture = *command.texture;
    const raster::TriangleOptions& options = command.triangleOptions;
    const Rect allowed =
        options.texels.size.width > 0 && options.texels.size.height > 0
            ? options.texels
            : Rect(0, 0, texture.getContentSize().width, texture.getContentSize().height);
    const auto bounds = samplingBounds(
        std::max(0.0, double{allowed.getMinX()}), std::max(0.0, double{allowed.getMinY()}),
        std::min<double>(texture.getPixelsWide(), allowed.getMaxX()),
        std::min<double>(texture.getPixelsHigh(), allowed.getMaxY()));
    const std::span<const raster::TexturedVertex> source = list.verticesOf(command);
    const std::span<const std::uint16_t> corners = list.indicesOf(command);
    if (!bounds || source.empty() || source.size() > kMaxBatchVertices || !fits(texture)) {
        return;
    }
    useKey({Shader::Textured, &texture, options.sampling, options.blend}, source.size());
    const std::array<float, 4> color = premultiplied(options.color, 255);
    const std::size_t base = vertices.size();
    for (const raster::TexturedVertex& corner : source) {
        vertices.push_back({corner.x, corner.y, corner.u, corner.v, (*bounds)[0], (*bounds)[1],
                            (*bounds)[2], (*bounds)[3], color[0], color[1], color[2], color[3]});
    }
    for (std::size_t i = 0; i + 3 <= corners.size(); i += 3) {
        if (corners[i] >= source.size() || corners[i + 1] >= source.size() ||
            corners[i + 2] >= source.size()) {
            continue;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            indices.push_back(static_cast<std::uint16_t>(base + corners[i + k]));
        }
    }
}

// Whether the context takes a texture of this size; a texture it does not take is left out
// of the frame, with a warning the first time.
bool GlesRenderer::State::fits(const Texture2D& texture) {
    if (texture.getPixelsWide() <= maxTextureSize && texture.getPixelsHigh() <= maxTextureSize) {
        return true;
    }
    if (oversized.insert(texture.getId()).second) {
        detail::warn("OpenGL ES: a texture of " + std::to_string(texture.getPixelsWide()) + " x " +
                     std::to_string(texture.getPixelsHigh()) + " exceeds the context's " +
                     std::to_string(maxTextureSize) + " pixels and is not drawn");
    }
    return false;
}

void GlesRenderer::State::useKey(const BatchKey& next, std::size_t vertexCount) {
    if (!(next == key) || vertices.size() + vertexCount > kMaxBatchVertices) {
        flush();
    }
    key = next;
}

void GlesRenderer::State::setClip(const std::optional<PixelRect>& clip) {
    if (!clip) {
        gl->glDisable(GL_SCISSOR_TEST);
        return;
    }
    const double scaleX = static_cast<double>(viewport.width) / width;
    const double scaleY = static_cast<double>(viewport.height) / height;
    const auto left = std::lround(clip->x * scaleX);
    const auto bottom = std::lround(clip->y * scaleY);
    const auto right = std::lround((clip->x + clip->width) * scaleX);
    const auto top = std::lround((clip->y + clip->height) * scaleY);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(viewport.x + static_cast<GLint>(left), viewport.y + static_cast<GLint>(bottom),
                  static_cast<GLsizei>(right - left), static_cast<GLsizei>(top - bottom));
}

void GlesRenderer::State::bindTexture(const Texture2D& texture, Sampling sampling) {
    gl->glActiveTexture(GL_TEXTURE0);
    if (bindTarget(texture.getId(), sampling)) {
        return;
    }
    auto [found, created] = textures.try_emplace(texture.getId());
    TextureCopy& copy = found->second;
    if (created) {
        gl->glGenTextures(1, &copy.name);
        const std::lock_guard lock(releaseMutex);
        copied.insert(texture.getId());
    }
    gl->glBindTexture(GL_TEXTURE_2D, copy.name);
    if (created || copy.version != texture.getVersion()) {
        upload(texture);
        copy.version = texture.getVersion();
    }
    if (created || copy.sampling != sampling) {
        setFilter(sampling);
        copy.sampling = sampling;
    }
}

// Binds a render texture's colour texture (or, while a pass draws it into itself, the copy
// of its picture) when the id is a live render texture's; false otherwise.
bool GlesRenderer::State::bindTarget(std::uint64_t id, Sampling sampling) {
    if (id == feedbackId && feedbackTexture != 0) {
        gl->glBindTexture(GL_TEXTURE_2D, feedbackTexture);
        setFilter(sampling);
        return true;
    }
    const auto found = targets.find(id);
    if (found == targets.end() || targetIds.count(id) == 0) {
        return false;
    }
    gl->glBindTexture(GL_TEXTURE_2D, found->second.texture);
    if (found->second.sampling != sampling) {
        setFilter(sampling);
        found->second.sampling = sampling;
    }
    return true;
}

// Sets the bound texture's filter for a sampling.
void GlesRenderer::State::setFilter(Sampling sampling) {
    const GLint filter = sampling == Sampling::Nearest ? GL_NEAREST : GL_LINEAR;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GlesRenderer::State::flush() {
    if (indices.empty()) {
        vertices.clear();
        return;
    }
    const Program& program = key.shader == Shader::Textured ? textured : solid;
    gl->glUseProgram(program.name);
    gl->glUniform2f(program.toClip, 2.0f / width, 2.0f / height);
    if (key.shader == Shader::Textured) {
        bindTexture(*key.texture, key.sampling);
        gl->glUniform1i(program.texture, 0);
        gl->glUniform2f(program.texelSize, 1.0f / key.texture->getPixelsWide(),
                        1.0f / key.texture->getPixelsHigh());
    }
    const std::array<GLenum, 2> factors = blendFactors(key.blend);
    gl->glBlendFunc(factors[0], factors[1]);
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_STREAM_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                     indices.data(), GL_STREAM_DRAW);
    const auto attribute = [&](GLuint slot, GLint size, std::size_t offset) {
        gl->glEnableVertexAttribArray(slot);
        gl->glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offset));
    };
    attribute(kPosition, 2, offsetof(Vertex, x));
    attribute(kTexel, 2, offsetof(Vertex, u));
    attribute(kBounds, 4, offsetof(Vertex, minU));
    attribute(kColor, 4, offsetof(Vertex, r));
    gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT,
                       nullptr);
    ++stats.drawCalls;
    vertices.clear();
    indices.clear();
}

}  // namespace engine
