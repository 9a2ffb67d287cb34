// Band-parallel frames: the recorded draws, the bands and the worker threads. A frame is cut
// into a few bands per thread and the threads take the next undrawn band as they finish
// one, so a band crowded with sprites does not hold the others up. Each draw keeps the rows
// it may reach, so a band skips the draws that miss it without looking at their shapes.
#include "engine/BandedFrame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "PixelOps.h"
#include "RasterClip.h"

namespace engine::raster {

namespace {

// Bands per thread: enough that an uneven frame evens out.
constexpr int kBandsPerThread = 4;
// The fewest rows a band has; thinner bands cost more in per-draw set-up than they save.
constexpr int kMinBandRows = 16;

// The clip of the calling thread while it replays a draw of a band.
thread_local std::optional<PixelRect> threadClip;

// The part of a rectangle within rows [bottom, top).
PixelRect withinRows(const PixelRect& rect, int bottom, int top) {
    const int low = std::max(rect.y, bottom);
    const int high = std::min(rect.y + rect.height, top);
    return {rect.x, low, rect.width, std::max(0, high - low)};
}

}  // namespace

PixelRect drawableRectOf(const FrameBuffer& target) {
    return threadClip ? *threadClip : target.getDrawableRect();
}

ThreadClipScope::ThreadClipScope(const PixelRect& clip) : previous_(threadClip) {
    threadClip = clip;
}

ThreadClipScope::~ThreadClipScope() {
    threadClip = previous_;
}

// One recorded draw: what it is, its arguments and the rows it may reach.
struct BandedFrame::Draw {
    enum class Kind { Clear, TexturedQuad, NineSlice, SolidQuad, Triangles };
    Kind kind = Kind::Clear;
    const Texture2D* texture = nullptr;
    Rect textureRect;
    bool rotated = false;
    Rect capInsets;
    Size quadSize;
    AffineTransform toBuffer;
    DrawOptions options;
    TriangleOptions triangleOptions;
    Color4B color;
    std::uint8_t opacity = 255;
    std::size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    PixelRect clip;
    int bottom = 0, top = 0;
};

// The threads beside the caller's own: each waits for a job, runs it, and reports back.
class BandedFrame::Workers {
public:
    // Starts `count` threads.
    explicit Workers(int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] { serve(); });
        }
    }

    // Stops the threads once they are idle and joins them.
    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return static_cast<int>(threads_.size()); }

    // Runs the job on every thread and on the caller; returns when all have finished it.
    void runEverywhere(const std::function<void()>& job) {
        {
            const std::lock_guard lock(mutex_);
            job_ = &job;
            busy_ = count();
            ++generation_;
        }
        wake_.notify_all();
        job();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

private:
    // A thread's loop: every new generation runs the job once.
    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void()>* job_ = nullptr;
    std::uint64_t generation_ = 0;
    int busy_ = 0;
    bool stopping_ = false;
};

BandedFrame::BandedFrame(int threads) {
    setThreads(threads);
}

BandedFrame::~BandedFrame() = default;

void BandedFrame::setThreads(int threads) {
    threads_ = std::clamp(threads, 1, kMaxThreads);
    if (threads_ == 1) {
        workers_.reset();
    } else if (!workers_ || workers_->count() != threads_ - 1) {
        workers_.reset();
        workers_ = std::make_unique<Workers>(threads_ - 1);
    }
}

std::size_t BandedFrame::size() const {
    return draws_.size();
}

void BandedFrame::record(Draw draw, double bottom, double top) {
    const double low = draw.clip.y;
    const double high = draw.clip.y + draw.clip.height;
    // A box that is not a number reaches every row of its clip; the raster decides.
    draw.bottom =
        static_cast<int>(std::isnan(bottom) ? low : std::clamp(std::floor(bottom), low, high));
    draw.top = static_cast<int>(std::isnan(top) ? high : std::clamp(std::ceil(top), low, high));
    if (draw.bottom < draw.top) {
        draws_.push_back(draw);
    }
}

void BandedFrame::addClear(Color4B color) {
    Draw draw;
    draw.kind = Draw::Kind::Clear;
    draw.color = color;
    draw.bottom = std::numeric_limits<int>::min();
    draw.top = std::numeric_limits<int>::max();
    draws_.push_back(draw);
}

void BandedFrame::addTexturedQuad(const Texture2D& texture, const Rect& textureRect, bool rotated,
                                  const Size& quadSize, const AffineTransform& toBuffer,
                                  const DrawOptions& options, const PixelRect& clip) {
    recordTextured(false, texture, textureRect, rotated, Rect(), quadSize, toBuffer, options, clip);
}

void BandedFrame::addNineSlice(const Texture2D& texture, const Rect& textureRect, bool rotated,
                               const Rect& capInsets, const Size& quadSize,
                               const AffineTransform& toBuffer, const DrawOptions& options,
                               const PixelRect& clip) {
    recordTextured(true, texture, textureRect, rotated, capInsets, quadSize, toBuffer, options,
                   clip);
}

void BandedFrame::recordTextured(bool nineSlice, const Texture2D& texture, const Rect& textureRect,
                                 bool rotated, const Rect& capInsets, const Size& quadSize,
                                 const AffineTransform& toBuffer, const DrawOptions& options,
                                 const PixelRect& clip) {
    Draw draw;
    draw.kind = nineSlice ? Draw::Kind::NineSlice : Draw::Kind::TexturedQuad;
    draw.texture = &texture;
    draw.textureRect = textureRect;
    draw.rotated = rotated;
    draw.capInsets = capInsets;
    draw.quadSize = quadSize;
    draw.toBuffer = toBuffer;
    draw.options = options;
    draw.clip = clip;
    const Rect box = toBuffer.apply(Rect(0, 0, quadSize.width, quadSize.height));
    record(draw, box.getMinY(), box.getMaxY());
}

void BandedFrame::addSolidQuad(const Size& quadSize, const AffineTransform& toBuffer, Color4B color,
                               std::uint8_t opacity, const PixelRect& clip) {
    Draw draw;
    draw.kind = Draw::Kind::SolidQuad;
    draw.quadSize = quadSize;
    draw.toBuffer = toBuffer;
    draw.color = color;
    draw.opacity = opacity;
    draw.clip = clip;
    const Rect box = toBuffer.apply(Rect(0, 0, quadSize.width, quadSize.height));
    record(draw, box.getMinY(), box.getMaxY());
}

void BandedFrame::addTexturedTriangles(const Texture2D& texture,
                                       std::span<const TexturedVertex> vertices,
                                       std::span<const std::uint16_t> indices,
                                       const TriangleOptions& options, const PixelRect& clip) {
    if (vertices.empty() || indices.empty()) {
        return;
    }
    Draw draw;
    draw.kind = Draw::Kind::Triangles;
    draw.texture = &texture;
    draw.triangleOptions = options;
    draw.clip = clip;
    draw.firstVertex = vertices_.size();
    draw.vertexCount = vertices.size();
    draw.firstIndex = indices_.size();
    draw.indexCount = indices.size();
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const TexturedVertex& vertex : vertices) {
        lowest = std::min<double>(lowest, vertex.y);
        highest = std::max<double>(highest, vertex.y);
    }
    const std::size_t drawsBefore = draws_.size();
    record(draw, lowest, highest);
    if (draws_.size() != drawsBefore) {
        vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
        indices_.insert(indices_.end(), indices.begin(), indices.end());
    }
}

void BandedFrame::drawBand(FrameBuffer& target, int bottom, int top) const {
    const std::uint32_t width = static_cast<std::uint32_t>(target.getWidth());
    for (const Draw& draw : draws_) {
        if (draw.top <= bottom || draw.bottom >= top) {
            continue;
        }
        if (draw.kind == Draw::Kind::Clear) {
            pixel::fillPixels(target.rowAt(top - 1), std::size_t{width} * (top - bottom),
                              premultipliedPixel(draw.color));
            continue;
        }
        const ThreadClipScope scope(withinRows(draw.clip, bottom, top));
        switch (draw.kind) {
            case Draw::Kind::TexturedQuad:
                drawTexturedQuad(target, *draw.texture, draw.textureRect, draw.rotated,
                                 draw.quadSize, draw.toBuffer, draw.options);
                break;
            case Draw::Kind::NineSlice:
                drawNineSlice(target, *draw.texture, draw.textureRect, draw.rotated, draw.capInsets,
                              draw.quadSize, draw.toBuffer, draw.options);
                break;
            case Draw::Kind::SolidQuad:
                drawSolidQuad(target, draw.quadSize, draw.toBuffer, draw.color, draw.opacity);
                break;
            case Draw::Kind::Triangles:
                drawTexturedTriangles(
                    target, *draw.texture,
                    std::span(vertices_).subspan(draw.firstVertex, draw.vertexCount),
                    std::span(indices_).subspan(draw.firstIndex, draw.indexCount),
                    draw.triangleOptions);
                break;
            case Draw::Kind::Clear:
                break;
        }
    }
}

void BandedFrame::draw(FrameBuffer& target) {
    const int height = target.getHeight();
    if (!target.isEmpty() && !draws_.empty()) {
        const int wanted = workers_ ? threads_ * kBandsPerThread : 1;
        const int bands = std::max(1, std::min(wanted, height / kMinBandRows));
        std::atomic<int> next = 0;
        const std::function<void()> drawBands = [&] {
            for (int band = next++; band < bands; band = next++) {
                drawBand(target, static_cast<int>(std::int64_t{height} * band / bands),
                         static_cast<int>(std::int64_t{height} * (band + 1) / bands));
            }
        };
        if (workers_ && bands > 1) {
            workers_->runEverywhere(drawBands);
        } else {
            drawBands();
        }
    }
    draws_.clear();
    vertices_.clear();
    indices_.clear();
}

}  // namespace engine::raster
