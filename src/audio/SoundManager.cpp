// The sound facade. It keeps no state: the player is read from the settings at each call,
// and an audio id carries which player issued it.
#include "audio/SoundManager.h"

#include <optional>
#include <utility>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/config.h"

namespace playdock {

namespace {

using AudioEngine = engine::AudioEngine;
using AudioId = SoundManager::AudioId;

// True while the host's player serves playback.
bool useHostPlayer() {
    // Read afresh at each call, so a changed setting takes effect with the next call. Ids issued
    // before the change then belong to the other player, and forId refuses them.
    return config().CC_USE_NATIVE_PLAY_AUDIO;
}

// Prints that a call got an id of the other player and so does nothing.
void reportForeignId(const char* function, const char* issuer) {
    ccprint("SoundManager.%s: the audio id belongs to the %s, nothing done", function, issuer);
}

// The engine's id of a sound, or nullopt (reported) when the host's player issued it.
std::optional<int> engineIdOf(const AudioId& audioId, const char* function) {
    if (audioId.isHost()) {
        reportForeignId(function, "host's player");
        return std::nullopt;
    }
    return audioId.getEngineId();
}

// The host's id of a sound (possibly none), or nullptr (reported) when the engine issued it.
const NativeAudioPlayer::AudioId* hostIdOf(const AudioId& audioId, const char* function) {
    // The pointer separates two cases: nullptr means the engine issued the id, while a pointer to
    // an empty optional means the host played but gave no answer. It points into audioId, so it
    // must not outlive it.
    if (!audioId.isHost()) {
        reportForeignId(function, "engine's audio engine");
        return nullptr;
    }
    return &audioId.getHostId();
}

// The engine's finish notification turned into the facade's callback.
AudioEngine::FinishCallback engineFinishCallback(SoundManager::FinishCallback callback) {
    // An empty callback stays empty instead of being wrapped, because the wrapper would throw
    // std::bad_function_call when it ran.
    if (!callback) {
        return {};
    }
    return [callback = std::move(callback)](int engineId, const std::string& filePath) {
        // This local holds the path for the call only; a callback that needs it later must copy
        // it.
        const Value path = filePath;
        callback(AudioId::fromEngine(engineId), &path);
    };
}

// The host's completion turned into the facade's callback.
NativeAudioPlayer::CompletionCallback hostCompletionCallback(
    SoundManager::FinishCallback callback) {
    // Staying empty lets NativeAudioPlayer::complete see that there is nobody to call; it still
    // removes its listener.
    if (!callback) {
        return {};
    }
    return [callback = std::move(callback)](const Value* hostId, const Value* path) {
        // A payload without an id still gives an id marked as the host's, just with no value
        // inside. The path may be nullptr here, unlike on the engine's route.
        callback(AudioId::fromHost(hostId ? NativeAudioPlayer::AudioId(*hostId) : std::nullopt),
                 path);
    };
}

// Runs an id operation on the player chosen now, if that player issued the id.
template <typename HostCall, typename EngineCall>
void forId(const AudioId& audioId, const char* function, HostCall hostCall, EngineCall engineCall) {
    // Both the setting and the id must name the same player. With the host's player selected, an
    // id from fromEngine(5) makes hostIdOf print a line and return nullptr, so neither call runs.
    if (useHostPlayer()) {
        if (const NativeAudioPlayer::AudioId* hostId = hostIdOf(audioId, function)) {
            // The temporary shared_ptr keeps the player alive until hostCall returns. An id
            // without a value is passed on too, and its request then goes out without an "id"
            // field.
            hostCall(*NativeAudioPlayer::getInstance(), *hostId);
        }
    } else if (const std::optional<int> engineId = engineIdOf(audioId, function)) {
        engineCall(*engineId);
    }
}

}  // namespace

AudioId AudioId::fromEngine(int engineId) {
    AudioId audioId;
    audioId.engineId_ = engineId;
    return audioId;
}

AudioId AudioId::fromHost(NativeAudioPlayer::AudioId hostId) {
    AudioId audioId;
    // Marked even when hostId is empty, so a play the host did not answer is still routed to the
    // host's player.
    audioId.host_ = true;
    audioId.hostId_ = std::move(hostId);
    return audioId;
}

AudioId SoundManager::play2d(const std::string& file, bool loop, float volume) {
    if (useHostPlayer()) {
        // The volume is not passed on, as the host's request has no field for it.
        return AudioId::fromHost(NativeAudioPlayer::getInstance()->playAudio(file, loop));
    }
    // Comes before the play so that the session request is sent ahead of the sound; the host's
    // route skips it.
    closeMute();
    return AudioId::fromEngine(AudioEngine::play2d(file, loop, volume));
}

AudioId SoundManager::playWithCallback(const std::string& file, FinishCallback callback) {
    if (useHostPlayer()) {
        return AudioId::fromHost(NativeAudioPlayer::getInstance()->playWithCallback(
            file, hostCompletionCallback(std::move(callback))));
    }
    closeMute();
    const int engineId = AudioEngine::play2d(file, false, 1.0f);
    // When the play fails, the callback is dropped without being called, and the returned id wraps
    // INVALID_AUDIO_ID.
    if (engineId != AudioEngine::INVALID_AUDIO_ID) {
        AudioEngine::setFinishCallback(engineId, engineFinishCallback(std::move(callback)));
    }
    return AudioId::fromEngine(engineId);
}

void SoundManager::pause(const AudioId& audioId) {
    forId(
        audioId, "pause", [](NativeAudioPlayer& player, const auto& id) { player.pause(id); },
        [](int id) { AudioEngine::pause(id); });
}

void SoundManager::resume(const AudioId& audioId) {
    forId(
        audioId, "resume", [](NativeAudioPlayer& player, const auto& id) { player.resume(id); },
        [](int id) { AudioEngine::resume(id); });
}

void SoundManager::stop(const AudioId& audioId) {
    // On the host's route this also drops the completion listener recorded for the id, so its
    // finish callback no longer comes.
    forId(
        audioId, "stop", [](NativeAudioPlayer& player, const auto& id) { player.stop(id); },
        [](int id) { AudioEngine::stop(id); });
}

void SoundManager::pauseAll() {
    // Reaches only the player selected now, not sounds started on the other one before the setting
    // changed.
    if (useHostPlayer()) {
        NativeAudioPlayer::getInstance()->pauseAll();
    } else {
        AudioEngine::pauseAll();
    }
}

void SoundManager::resumeAll() {
    if (useHostPlayer()) {
        NativeAudioPlayer::getInstance()->resumeAll();
    } else {
        AudioEngine::resumeAll();
    }
}

void SoundManager::stopAll() {
    if (useHostPlayer()) {
        // Also drops every completion listener, so pending finish callbacks are not called.
        NativeAudioPlayer::getInstance()->stopAll();
    } else {
        AudioEngine::stopAll();
    }
}

void SoundManager::preload(const std::string& file) {
    if (useHostPlayer() || config().BREAKPOINT_DEBUG) {
        return;
    }
    AudioEngine::preload(file);
}

void SoundManager::setFinishCallback(const AudioId& audioId, FinishCallback callback) {
    // The id alone decides here, not the setting: an engine id works even while the host's player
    // is selected, and a host id is only reported.
    if (const std::optional<int> engineId = engineIdOf(audioId, "setFinishCallback")) {
        AudioEngine::setFinishCallback(*engineId, engineFinishCallback(std::move(callback)));
    }
}

void SoundManager::uncache(const std::string& file) {
    AudioEngine::uncache(file);
}

void SoundManager::uncacheAll() {
    AudioEngine::uncacheAll();
}

float SoundManager::getVolume(const AudioId& audioId) {
    const std::optional<int> engineId = engineIdOf(audioId, "getVolume");
    // A host id gives 0, the same result as a silent engine sound.
    return engineId ? AudioEngine::getVolume(*engineId) : 0.0f;
}

void SoundManager::setVolume(const AudioId& audioId, float volume) {
    if (const std::optional<int> engineId = engineIdOf(audioId, "setVolume")) {
        AudioEngine::setVolume(*engineId, volume);
    }
}

bool SoundManager::isLoop(const AudioId& audioId) {
    const std::optional<int> engineId = engineIdOf(audioId, "isLoop");
    return engineId && AudioEngine::isLoop(*engineId);
}

void SoundManager::setLoop(const AudioId& audioId, bool loop) {
    if (const std::optional<int> engineId = engineIdOf(audioId, "setLoop")) {
        AudioEngine::setLoop(*engineId, loop);
    }
}

float SoundManager::getDuration(const AudioId& audioId) {
    const std::optional<int> engineId = engineIdOf(audioId, "getDuration");
    // A host id gives TIME_UNKNOWN; the host's player looks durations up by file, not by id.
    return engineId ? AudioEngine::getDuration(*engineId) : AudioEngine::TIME_UNKNOWN;
}

void SoundManager::closeMute() {
    // Only the category command depends on the platform; the sensor record below is sent on all of
    // them.
    if (bridge::platformTraits().audioSessionCategory) {
        executeCommand("session_category", writeJson(Value{{"category", "playback"}}));
    }
    newSensorLog("monitor_cocos_closeMute");
}

void SoundManager::installEngineFailureLog() {
    // The handler captures nothing, so it depends on no object's lifetime.
    AudioEngine::setErrorHandler(
        [](const std::string& message) { cclogWarn("AudioEngine: " + message); });
}

}  // namespace playdock
