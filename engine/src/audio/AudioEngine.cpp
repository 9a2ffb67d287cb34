// The audio engine's state and operations. The engine thread owns ids, the cache and
// callbacks; the playing sounds are shared with the device thread under one mutex, which is
// never held while user callbacks run, while the device is opened or closed, or while
// streams decode (the output collects them under the mutex and fills them outside it).
// Each sound has two positions: the clock position, moved by update(dt), which decides when
// a sound finishes; and the output cursor, moved by the device as it mixes. update() pulls
// the cursor back to the clock when the two drift apart by more than kResyncSeconds, so the
// speaker follows the engine's clock without clicking at every frame.
#include "engine/AudioEngine.h"
#include "engine/MediaPaths.h"
#include "engine/TextExcerpt.h"

#include <fmt/core.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "audio/AudioDecoder.h"
#include "audio/AudioMixer.h"
#include "audio/AudioOutput.h"

namespace engine {

namespace {

using audio::PcmData;
using audio::SoundFile;
using audio::SoundStream;
using audio::Voice;

constexpr double kResyncSeconds = 0.15;
constexpr int kDefaultMaxInstances = 32;
// Output frames mixed per pass; streams are topped up before each pass.
constexpr int kMixChunkFrames = 1024;
// A sound decoded whole may run this many times past the streaming threshold before its
// decoding gives up (its header said it was short).
constexpr double kDecodeSlack = 2.0;

// One playing or paused sound.
struct Instance {
    std::string filePath;
    std::string fullPath;
    Voice voice;
    double position = 0.0;
    AudioEngine::FinishCallback onFinish;
};

// A sound that reached its end during update(), waiting for its callback.
struct Finished {
    int audioId;
    std::string filePath;
    AudioEngine::FinishCallback callback;
};

// A decoded sound kept in the cache, with its place in the recency order.
struct CacheEntry {
    std::shared_ptr<const PcmData> pcm;
    std::list<std::string>::iterator recency;
};

// The decoded sounds of the engine thread, most recently used first, within a byte budget.
struct SoundCache {
    std::unordered_map<std::string, CacheEntry> entries;
    std::list<std::string> recency;
    std::size_t bytes = 0;
    std::size_t limit = AudioEngine::kDefaultCacheLimit;
};

// What play2d starts from: a decoded sound or a fresh stream.
struct Source {
    std::shared_ptr<const PcmData> pcm;
    std::shared_ptr<SoundStream> stream;

    explicit operator bool() const { return pcm || stream; }
};

// Everything the audio engine keeps. The output is the last member, so it is closed (and
// the device thread gone) before the rest is destroyed at exit.
struct State {
    std::mutex mutex;
    std::map<int, Instance> instances;
    SoundCache cache;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> soundData;
    AudioEngine::PathResolver resolver;
    AudioEngine::ErrorHandler errorHandler;
    int nextId = 0;
    int maxInstances = kDefaultMaxInstances;
    bool outputEnabled = true;
    bool outputFailed = false;
    audio::AudioOutput output;
};

// The process-wide state.
State& state() {
    static State instance;
    return instance;
}

// Writes one line about a problem to the error stream and hands it to the error handler;
// the caller holds no lock.
void logProblem(const std::string& message) {
    fmt::print(stderr, "AudioEngine: {}\n", message);
    if (const AudioEngine::ErrorHandler handler = state().errorHandler) {
        handler(message);
    }
}

// The instance with the id, or nullptr; the caller holds the mutex.
Instance* findInstance(State& s, int audioId) {
    const auto found = s.instances.find(audioId);
    return found == s.instances.end() ? nullptr : &found->second;
}

// A volume clamped to 0..1; NaN becomes the fallback.
float clampVolume(float volume, float fallback) {
    return std::isnan(volume) ? fallback : std::clamp(volume, 0.0f, 1.0f);
}

// The full path of a file name through the resolver; empty when it does not resolve. The
// name of a sound held in memory is its own full path.
std::string resolvePath(const State& s, const std::string& filePath) {
    if (filePath.empty()) {
        return {};
    }
    if (s.soundData.contains(filePath)) {
        return filePath;
    }
    return s.resolver ? s.resolver(filePath) : resolveMediaPath(filePath);
}

// Drops least recently used sounds until the cache fits its budget.
void trimCache(SoundCache& cache) {
    while (cache.bytes > cache.limit && !cache.recency.empty()) {
        const auto oldest = cache.entries.find(cache.recency.back());
        cache.bytes -= oldest->second.pcm->byteSize();
        cache.entries.erase(oldest);
        cache.recency.pop_back();
    }
}

// The cached sound of a full path, now the most recently used; nullptr when not cached.
std::shared_ptr<const PcmData> findCached(SoundCache& cache, const std::string& fullPath) {
    const auto found = cache.entries.find(fullPath);
    if (found == cache.entries.end()) {
        return nullptr;
    }
    cache.recency.splice(cache.recency.begin(), cache.recency, found->second.recency);
    return found->second.pcm;
}

// Keeps a decoded sound as the most recently used, unless it alone exceeds the budget.
void remember(SoundCache& cache, const std::string& fullPath, std::shared_ptr<const PcmData> pcm) {
    if (pcm->byteSize() > cache.limit) {
        return;
    }
    cache.recency.push_front(fullPath);
    cache.bytes += pcm->byteSize();
    cache.entries.emplace(fullPath, CacheEntry{std::move(pcm), cache.recency.begin()});
    trimCache(cache);
}

// Removes one path from the cache, if it is there.
void forget(SoundCache& cache, const std::string& fullPath) {
    const auto found = cache.entries.find(fullPath);
    if (found != cache.entries.end()) {
        cache.bytes -= found->second.pcm->byteSize();
        cache.recency.erase(found->second.recency);
        cache.entries.erase(found);
    }
}

// Opens a file for playback: a cached sound, a short one decoded into the cache now, or a
// stream over a long one. Empty (logged) when the file cannot be used.
Source openSource(State& s, const std::string& filePath, const std::string& fullPath) {
    if (fullPath.empty()) {
        logProblem(fmt::format("cannot find '{}'", nameExcerpt(filePath)));
        return {};
    }
    if (auto cached = findCached(s.cache, fullPath)) {
        return {std::move(cached), nullptr};
    }
    std::string error;
    const auto data = s.soundData.find(fullPath);
    std::unique_ptr<SoundFile> file = data == s.soundData.end()
                                          ? SoundFile::open(fullPath, error)
                                          : SoundFile::openMemory(data->second, error);
    if (file && file->duration() > AudioEngine::kStreamAboveSeconds) {
        return {nullptr, std::make_shared<SoundStream>(std::move(file))};
    }
    std::shared_ptr<const PcmData> pcm;
    if (file) {
        const auto maxFrames = static_cast<std::int64_t>(
            kDecodeSlack * AudioEngine::kStreamAboveSeconds * file->sampleRate());
        pcm = audio::decodeAll(*file, maxFrames, error);
    }
    if (!pcm) {
        logProblem(fmt::format("cannot decode '{}': {}", nameExcerpt(fullPath), error));
        return {};
    }
    remember(s.cache, fullPath, pcm);
    return {std::move(pcm), nullptr};
}

// True when the environment turns the speaker output off.
bool environmentTurnsOutputOff() {
    const char* value = std::getenv("PLAYDOCK_AUDIO");
    return value != nullptr && std::string_view(value) == "off";
}

// Opens the device when output is allowed and no earlier attempt failed; a failure is a
// problem of its own, reported once until output is enabled again.
void ensureOutput(State& s) {
    if (!s.outputEnabled || s.outputFailed || s.output.isOpen() || environmentTurnsOutputOff()) {
        return;
    }
    auto render = [](float* out, int frames, int rate) {
        AudioEngine::mixOutput(out, frames, rate);
    };
    std::string error;
    s.outputFailed = !s.output.open(render, error);
    if (s.outputFailed) {
        logProblem(error);
    }
}

// A fresh id that no live sound uses; the caller holds the mutex.
int takeId(State& s) {
    int id = 0;
    do {
        id = s.nextId;
        s.nextId = s.nextId == INT_MAX ? 0 : s.nextId + 1;
    } while (s.instances.contains(id));
    return id;
}

// Moves the clock position of an unpaused sound by dt; true when it has finished.
bool advance(Instance& instance, double dt) {
    const double duration = instance.voice.duration();
    instance.position += dt;
    if (instance.position < duration) {
        return false;
    }
    if (!instance.voice.loop) {
        return true;
    }
    instance.position = std::fmod(instance.position, duration);
    return false;
}

// Pulls the output cursor to the clock position when they have drifted apart.
void resync(Instance& instance) {
    Voice& voice = instance.voice;
    const double duration = voice.duration();
    const double cursorTime = std::min(voice.outputFrame() / voice.sampleRate(), duration);
    double drift = std::abs(cursorTime - instance.position);
    if (voice.loop) {
        drift = std::min(drift, duration - drift);
    }
    if (drift > kResyncSeconds) {
        voice.seekOutput(instance.position * voice.sampleRate());
    }
}

// The first decoding error of a streamed sound as a log line, once; "" when there is none.
std::string takeStreamError(const Instance& instance) {
    if (!instance.voice.stream) {
        return {};
    }
    const std::string error = instance.voice.stream->takeError();
    return error.empty()
               ? error
               : fmt::format("cannot decode '{}': {}", nameExcerpt(instance.fullPath), error);
}

// Decodes ahead in every unpaused stream, outside the engine's lock.
void fillStreams(State& s) {
    std::vector<std::shared_ptr<SoundStream>> streams;
    {
        std::lock_guard lock(s.mutex);
        for (const auto& [id, instance] : s.instances) {
            if (instance.voice.stream && !instance.voice.paused) {
                streams.push_back(instance.voice.stream);
            }
        }
    }
    for (const auto& stream : streams) {
        stream->fillAhead(SoundStream::kRingFrames);
    }
}

// Removes every instance that plays the given full path; the caller holds the mutex.
void eraseInstancesOf(State& s, const std::string& fullPath) {
    std::erase_if(s.instances,
                  [&](const auto& entry) { return entry.second.fullPath == fullPath; });
}

}  // namespace

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume) {
    State& s = state();
    if (getPlayingAudioCount() >= s.maxInstances) {
        logProblem(fmt::format("cannot play '{}': {} sounds already play", nameExcerpt(filePath),
                               s.maxInstances));
        return INVALID_AUDIO_ID;
    }
    const std::string fullPath = resolvePath(s, filePath);
    Source source = openSource(s, filePath, fullPath);
    if (!source) {
        return INVALID_AUDIO_ID;
    }
    Instance instance;
    instance.filePath = filePath;
    instance.fullPath = fullPath;
    instance.voice.pcm = std::move(source.pcm);
    instance.voice.stream = std::move(source.stream);
    if (instance.voice.stream) {
        instance.voice.stream->setLoop(loop);
    }
    instance.voice.loop = loop;
    instance.voice.volume = clampVolume(volume, 1.0f);
    ensureOutput(s);
    std::lock_guard lock(s.mutex);
    const int id = takeId(s);
    s.instances.emplace(id, std::move(instance));
    return id;
}

void AudioEngine::pause(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Instance* instance = findInstance(s, audioId)) {
        instance->voice.paused = true;
    }
}

void AudioEngine::resume(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Instance* instance = findInstance(s, audioId)) {
        instance->voice.paused = false;
    }
}

void AudioEngine::stop(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.instances.erase(audioId);
}

void AudioEngine::pauseAll() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, instance] : s.instances) {
        instance.voice.paused = true;
    }
}

void AudioEngine::resumeAll() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, instance] : s.instances) {
        instance.voice.paused = false;
    }
}

void AudioEngine::stopAll() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.instances.clear();
}

void AudioEngine::preload(const std::string& filePath) {
    preload(filePath, nullptr);
}

void AudioEngine::preload(const std::string& filePath,
                          const std::function<void(bool ok)>& callback) {
    State& s = state();
    const bool ok = static_cast<bool>(openSource(s, filePath, resolvePath(s, filePath)));
    if (callback) {
        callback(ok);
    }
}

void AudioEngine::uncache(const std::string& filePath) {
    State& s = state();
    const std::string fullPath = resolvePath(s, filePath);
    if (fullPath.empty()) {
        return;
    }
    forget(s.cache, fullPath);
    std::lock_guard lock(s.mutex);
    eraseInstancesOf(s, fullPath);
}

void AudioEngine::uncacheAll() {
    stopAll();
    SoundCache& cache = state().cache;
    cache.entries.clear();
    cache.recency.clear();
    cache.bytes = 0;
}

void AudioEngine::addSoundData(const std::string& name, std::vector<std::uint8_t> bytes) {
    if (name.empty()) {
        logProblem("a sound held in memory needs a name");
        return;
    }
    removeSoundData(name);
    state().soundData.emplace(name,
                              std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

void AudioEngine::removeSoundData(const std::string& name) {
    State& s = state();
    if (s.soundData.contains(name)) {
        uncache(name);
        s.soundData.erase(name);
    }
}

void AudioEngine::setCacheLimit(std::size_t bytes) {
    SoundCache& cache = state().cache;
    cache.limit = bytes;
    trimCache(cache);
}

std::size_t AudioEngine::getCacheLimit() {
    return state().cache.limit;
}

float AudioEngine::getVolume(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr ? instance->voice.volume : 0.0f;
}

void AudioEngine::setVolume(int audioId, float volume) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Instance* instance = findInstance(s, audioId)) {
        instance->voice.volume = clampVolume(volume, instance->voice.volume);
    }
}

bool AudioEngine::isLoop(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr && instance->voice.loop;
}

void AudioEngine::setLoop(int audioId, bool loop) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Instance* instance = findInstance(s, audioId)) {
        instance->voice.loop = loop;
        if (instance->voice.stream) {
            instance->voice.stream->setLoop(loop);
        }
    }
}

float AudioEngine::getDuration(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr ? static_cast<float>(instance->voice.duration()) : TIME_UNKNOWN;
}

float AudioEngine::getCurrentTime(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr ? static_cast<float>(instance->position) : TIME_UNKNOWN;
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Instance* instance = findInstance(s, audioId);
    if (instance == nullptr || !(seconds >= 0.0f) || seconds >= instance->voice.duration()) {
        return false;
    }
    instance->position = seconds;
    instance->voice.seekOutput(instance->position * instance->voice.sampleRate());
    return true;
}

AudioEngine::AudioState AudioEngine::getState(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    if (instance == nullptr) {
        return AudioState::ERROR;
    }
    return instance->voice.paused ? AudioState::PAUSED : AudioState::PLAYING;
}

void AudioEngine::setFinishCallback(int audioId, const FinishCallback& callback) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Instance* instance = findInstance(s, audioId)) {
        instance->onFinish = callback;
    }
}

int AudioEngine::getMaxAudioInstance() {
    return state().maxInstances;
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances <= 0) {
        return false;
    }
    state().maxInstances = maxInstances;
    return true;
}

int AudioEngine::getPlayingAudioCount() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.instances.size());
}

void AudioEngine::update(double dt) {
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        return;
    }
    State& s = state();
    std::vector<Finished> finished;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(s.mutex);
        for (auto entry = s.instances.begin(); entry != s.instances.end();) {
            Instance& instance = entry->second;
            if (std::string problem = takeStreamError(instance); !problem.empty()) {
                problems.push_back(std::move(problem));
            }
            if (instance.voice.paused) {
                ++entry;
            } else if (advance(instance, dt)) {
                finished.push_back({entry->first, instance.filePath, std::move(instance.onFinish)});
                entry = s.instances.erase(entry);
            } else {
                resync(instance);
                ++entry;
            }
        }
    }
    for (const std::string& problem : problems) {
        logProblem(problem);
    }
    for (const Finished& sound : finished) {
        if (sound.callback) {
            sound.callback(sound.audioId, sound.filePath);
        }
    }
}

void AudioEngine::mixOutput(float* out, int frames, int sampleRate) {
    if (out == nullptr || frames <= 0) {
        return;
    }
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    State& s = state();
    for (int done = 0; done < frames; done += kMixChunkFrames) {
        const int chunk = std::min(kMixChunkFrames, frames - done);
        fillStreams(s);
        std::lock_guard lock(s.mutex);
        for (auto& [id, instance] : s.instances) {
            audio::mixVoice(instance.voice, out + 2 * static_cast<std::size_t>(done), chunk,
                            sampleRate);
        }
    }
    audio::clampMix(out, frames);
}

void AudioEngine::setOutputEnabled(bool enabled) {
    State& s = state();
    s.outputEnabled = enabled;
    s.outputFailed = false;
    if (!enabled) {
        s.output.close();
    } else if (getPlayingAudioCount() > 0) {
        ensureOutput(s);
    }
}

bool AudioEngine::isOutputActive() {
    return state().output.isOpen();
}

void AudioEngine::setPathResolver(PathResolver resolver) {
    state().resolver = std::move(resolver);
}

void AudioEngine::setErrorHandler(ErrorHandler handler) {
    state().errorHandler = std::move(handler);
}

void AudioEngine::end() {
    State& s = state();
    uncacheAll();
    s.output.close();
    s.outputFailed = false;
}

}  // namespace engine
