// The audio engine's state and operations. The engine thread owns ids, the cache and
// callbacks; the playing sounds are shared with the device thread under one mutex, which is
// never held while user callbacks run or while the device is opened or closed.
// Each sound has two positions: the clock position, moved by update(dt), which decides when
// a sound finishes; and the output cursor, moved by the device as it mixes. update() pulls
// the cursor back to the clock when the two drift apart by more than kResyncSeconds, so the
// speaker follows the engine's clock without clicking at every frame.
#include "engine/AudioEngine.h"
#include "engine/MediaPaths.h"

#include <fmt/core.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
using audio::Voice;

constexpr double kResyncSeconds = 0.15;
constexpr int kDefaultMaxInstances = 32;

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

// Everything the audio engine keeps. The output is the last member, so it is closed (and
// the device thread gone) before the rest is destroyed at exit.
struct State {
    std::mutex mutex;
    std::map<int, Instance> instances;
    std::unordered_map<std::string, std::shared_ptr<const PcmData>> cache;
    AudioEngine::PathResolver resolver;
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

// Writes one line about a problem to the error stream.
void logProblem(const std::string& message) {
    fmt::print(stderr, "AudioEngine: {}\n", message);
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

// The full path of a file name through the resolver; empty when it does not resolve.
std::string resolvePath(const State& s, const std::string& filePath) {
    if (filePath.empty()) {
        return {};
    }
    return s.resolver ? s.resolver(filePath) : resolveMediaPath(filePath);
}

// The decoded sound of a file (named filePath, found at fullPath), from the cache or freshly
// decoded into it; nullptr (logged) when it cannot be used.
std::shared_ptr<const PcmData> loadSound(State& s, const std::string& filePath,
                                         const std::string& fullPath) {
    if (fullPath.empty()) {
        logProblem(fmt::format("cannot find '{}'", filePath));
        return nullptr;
    }
    if (const auto cached = s.cache.find(fullPath); cached != s.cache.end()) {
        return cached->second;
    }
    std::string error;
    auto pcm = audio::decodeSoundFile(fullPath, error);
    if (!pcm) {
        logProblem(fmt::format("cannot decode '{}': {}", fullPath, error));
        return nullptr;
    }
    s.cache.emplace(fullPath, pcm);
    return pcm;
}

// True when the environment turns the speaker output off.
bool environmentTurnsOutputOff() {
    const char* value = std::getenv("PLAYDOCK_AUDIO");
    return value != nullptr && std::string_view(value) == "off";
}

// Opens the device when output is allowed and no earlier attempt failed.
void ensureOutput(State& s) {
    if (!s.outputEnabled || s.outputFailed || s.output.isOpen() || environmentTurnsOutputOff()) {
        return;
    }
    auto render = [](float* out, int frames, int rate) {
        AudioEngine::mixOutput(out, frames, rate);
    };
    s.outputFailed = !s.output.open(render);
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
    const double duration = instance.voice.pcm->duration();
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
    const PcmData& pcm = *instance.voice.pcm;
    const double duration = pcm.duration();
    const double cursorTime = std::min(instance.voice.cursor / pcm.sampleRate, duration);
    double drift = std::abs(cursorTime - instance.position);
    if (instance.voice.loop) {
        drift = std::min(drift, duration - drift);
    }
    if (drift > kResyncSeconds) {
        instance.voice.cursor = instance.position * pcm.sampleRate;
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
        logProblem(
            fmt::format("cannot play '{}': {} sounds already play", filePath, s.maxInstances));
        return INVALID_AUDIO_ID;
    }
    const std::string fullPath = resolvePath(s, filePath);
    auto pcm = loadSound(s, filePath, fullPath);
    if (!pcm) {
        return INVALID_AUDIO_ID;
    }
    Instance instance;
    instance.filePath = filePath;
    instance.fullPath = fullPath;
    instance.voice.pcm = std::move(pcm);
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
    const bool ok = loadSound(s, filePath, resolvePath(s, filePath)) != nullptr;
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
    s.cache.erase(fullPath);
    std::lock_guard lock(s.mutex);
    eraseInstancesOf(s, fullPath);
}

void AudioEngine::uncacheAll() {
    stopAll();
    state().cache.clear();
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
    }
}

float AudioEngine::getDuration(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr ? static_cast<float>(instance->voice.pcm->duration()) : TIME_UNKNOWN;
}

float AudioEngine::getCurrentTime(int audioId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Instance* instance = findInstance(s, audioId);
    return instance != nullptr ? static_cast<float>(instance->position) : TIME_UNKNOWN;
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
    {
        std::lock_guard lock(s.mutex);
        for (auto entry = s.instances.begin(); entry != s.instances.end();) {
            Instance& instance = entry->second;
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
    std::lock_guard lock(s.mutex);
    for (auto& [id, instance] : s.instances) {
        audio::mixVoice(instance.voice, out, frames, sampleRate);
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

void AudioEngine::end() {
    State& s = state();
    uncacheAll();
    s.output.close();
    s.outputFailed = false;
}

}  // namespace engine
