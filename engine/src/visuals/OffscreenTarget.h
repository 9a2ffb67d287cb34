// The picture of a render texture as both backends keep it. Its base is a frame buffer in
// memory (what the software renderer draws into) with a bottom-up texture copy that
// sprites sample. While frames go through a GPU backend, drawing into a render texture is
// not done in memory: each begin()/end() or clear() becomes a pass (an optional clear and
// a draw list in the target's pixels) numbered in the order of every pass of the process.
// The GPU backend carries out the passes it has not drawn yet at its next frame, into its
// own copy of the target, and after a lost context builds that copy again from the base
// and the kept passes; so a picture drawn once survives the loss. Saves wait for the GPU
// as well and read its copy back once the passes before them are drawn. Everything here
// belongs to the engine's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/FrameBuffer.h"
#include "engine/Texture2D.h"

namespace engine::detail {

// One drawing into a target: a clear to a straight-alpha colour, then the commands.
struct OffscreenPass {
    std::uint64_t sequence = 0;
    std::optional<Color4B> clear;
    DrawList list;
};

// A picture file to write once the passes numbered before it are drawn.
struct OffscreenSave {
    std::uint64_t sequence = 0;
    std::string path;
    bool withAlpha = true;
    // Told whether the file was written; holds what must live until then.
    std::function<void(bool written)> done;
};

// A target lives as long as its texture: a sprite made from a render texture's frame
// keeps showing its picture, on the GPU too, after the render texture is gone.
class OffscreenTarget {
public:
    // A target of width x height pixels, cleared to transparent black.
    OffscreenTarget(int width, int height);
    // Makes the texture that mirrors the base; the caller holds it (the target does not).
    std::shared_ptr<Texture2D> makeTexture();

    int getWidth() const { return base_.getWidth(); }
    int getHeight() const { return base_.getHeight(); }
    // The base pixels (bottom-left origin).
    FrameBuffer& getBase() { return base_; }
    const FrameBuffer& getBase() const { return base_; }
    // The texture that mirrors the base bottom-up (null once it is gone), and its id.
    std::shared_ptr<Texture2D> getTexture() const { return texture_.lock(); }
    std::uint64_t getTextureId() const { return textureId_; }
    // Goes up whenever the base replaces the picture: a GPU copy starts again from it.
    std::uint64_t getBaseVersion() const { return baseVersion_; }
    // Copies the base into the texture and counts a new base.
    void baseChanged();

    // The passes drawn on top of the base, oldest first, and the saves waiting for them.
    const std::deque<OffscreenPass>& getPasses() const { return passes_; }
    std::vector<OffscreenSave>& getSaves() { return saves_; }
    // Appends a finished pass, numbering it. A pass that clears makes the passes before it
    // that the GPU already drew unnecessary, and they go.
    void addPass(OffscreenPass pass);
    // Appends a save after every pass so far.
    void addSave(OffscreenSave save);
    // The base becomes the picture the GPU read back after its pass `drawnUpTo`: passes up
    // to it go, the texture is refreshed, and the GPU copy stays valid.
    void replaceBase(const FrameBuffer& picture, std::uint64_t drawnUpTo);
    // The commands the kept passes hold.
    std::size_t getKeptCommands() const;
    // Draws a pass into the base with the software renderer (a new base).
    void drawPassIntoBase(const OffscreenPass& pass);
    // Forgets the kept passes, once the base holds them.
    void forgetPasses() { passes_.clear(); }

    // What the GPU copy holds, for the backend: the base version it was made from (0: no
    // copy) and the last pass drawn into it.
    std::uint64_t gpuBaseVersion = 0;
    std::uint64_t gpuDrawnUpTo = 0;

    // The picture of base and passes as the software renderer draws it, without changing
    // the target.
    FrameBuffer pictureInSoftware() const;

private:
    FrameBuffer base_;
    // The base's rows bottom-up, as the texture takes them (kept: a software render texture
    // redrawn at every frame refreshes its texture at every frame).
    FrameBuffer flipped_;
    std::weak_ptr<Texture2D> texture_;
    std::uint64_t textureId_ = 0;
    std::uint64_t baseVersion_ = 1;
    std::deque<OffscreenPass> passes_;
    std::vector<OffscreenSave> saves_;
};

// Whether drawing into render textures goes to the GPU backend (set with the Director's
// drawing backend).
bool renderTexturesOnGpu();
void setRenderTexturesOnGpu(bool onGpu);

// A number above every pass and save numbered before.
std::uint64_t nextOffscreenSequence();

// Makes a target known to the backends, which keep it until its texture is gone.
void registerOffscreenTarget(const std::shared_ptr<OffscreenTarget>& target);
// The targets whose textures are alive now, in the order they were made.
std::vector<std::shared_ptr<OffscreenTarget>> liveOffscreenTargets();

// A pass or a save of one target; steps of all targets go in the order they were made.
struct OffscreenStep {
    std::uint64_t sequence = 0;
    OffscreenTarget* target = nullptr;
    const OffscreenPass* pass = nullptr;
    OffscreenSave* save = nullptr;
};
// The passes of the targets numbered after what drawnUpTo gives for each, and all their
// saves, in order; the steps point into the targets, which must not change meanwhile.
std::vector<OffscreenStep> orderedSteps(
    const std::vector<std::shared_ptr<OffscreenTarget>>& targets,
    const std::function<std::uint64_t(const OffscreenTarget&)>& drawnUpTo);

// The saves carried out, each with whether its file was written; report() tells each save
// (outside the loop that carried them out, as a save's callback may do anything).
class SaveReports {
public:
    void add(OffscreenSave& save, bool written) {
        done_.emplace_back(std::move(save.done), written);
    }
    void report();

private:
    std::vector<std::pair<std::function<void(bool)>, bool>> done_;
};

// Draws every kept pass of every target into its base with the software renderer, in
// their order, and writes the waiting saves from the bases as they are at their turn. The
// GPU copies start again from the new bases.
void settleInSoftware();
// Forgets every waiting save unwritten, and what it held alive (the engine stops).
void dropOffscreenSaves();

// Writes a picture as a PNG file: with alpha, or blended over opaque black. False when it
// cannot be written.
bool writePicture(const FrameBuffer& picture, const std::string& path, bool withAlpha);

}  // namespace engine::detail
