// The one audio interface of game code: every call picks, from CC_USE_NATIVE_PLAY_AUDIO at
// that moment, either the host's player (NativeAudioPlayer) or the engine's audio engine.
// Only playback, pause, resume and stop go to the host; preloading is skipped there, and
// cache, volume, loop, duration and finish-callback calls always go to the engine. Every
// engine playback first takes the host's audio session out of mute mode (closeMute).
//
// An audio id remembers which player issued it, and it only ever reaches that player: an
// engine call with a host id (or a host call with an engine id) does nothing and prints a
// console line, so a host id can never touch an unrelated engine sound.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <string>

#include "audio/NativeAudioPlayer.h"
#include "engine/AudioEngine.h"
#include "util/Value.h"

namespace playdock {

class PLAYDOCK_API SoundManager {
public:
    // The id of a sound started through the facade: the issuing player and its own id.
    class AudioId {
    public:
        // No sound: an engine id that names nothing.
        AudioId() = default;
        // An id of the engine's audio engine.
        static AudioId fromEngine(int engineId);
        // An id of the host's player (nullopt when the host gave none).
        static AudioId fromHost(NativeAudioPlayer::AudioId hostId);

        // True when the host's player issued the id.
        bool isHost() const { return host_; }
        // The engine's id; INVALID_AUDIO_ID for a host id.
        int getEngineId() const { return engineId_; }
        // The host's id; nullopt for an engine id or when the host gave none.
        const NativeAudioPlayer::AudioId& getHostId() const { return hostId_; }

        bool operator==(const AudioId&) const = default;

    private:
        bool host_ = false;
        int engineId_ = engine::AudioEngine::INVALID_AUDIO_ID;
        NativeAudioPlayer::AudioId hostId_;
    };

    // Called once at the end of a play, with the id and the path: from the host's completion
    // payload (nullptr path when it carried none) or from the engine's finish notification.
    using FinishCallback = std::function<void(const AudioId& audioId, const Value* path)>;

    SoundManager() = delete;

    // Plays a file; the host ignores the volume, the engine plays at it.
    static AudioId play2d(const std::string& file, bool loop = false, float volume = 1.0f);
    // Plays a file once and calls back at its end.
    static AudioId playWithCallback(const std::string& file, FinishCallback callback);
    // Pauses one sound.
    static void pause(const AudioId& audioId);
    // Resumes one sound.
    static void resume(const AudioId& audioId);
    // Stops one sound; on the host this also drops its completion listener.
    static void stop(const AudioId& audioId);
    // Pauses every sound of the chosen player.
    static void pauseAll();
    // Resumes every sound of the chosen player.
    static void resumeAll();
    // Stops every sound of the chosen player; on the host this drops every completion listener.
    static void stopAll();
    // Decodes a file into the engine's cache; nothing on the host or under BREAKPOINT_DEBUG.
    static void preload(const std::string& file);

    // Replaces an engine sound's finish callback (deprecated: use playWithCallback).
    static void setFinishCallback(const AudioId& audioId, FinishCallback callback);
    // Drops a file from the engine's cache.
    static void uncache(const std::string& file);
    // Drops the engine's whole cache.
    static void uncacheAll();
    // The volume of an engine sound, 0..1; 0 for a host id.
    static float getVolume(const AudioId& audioId);
    // Sets the volume of an engine sound, 0..1.
    static void setVolume(const AudioId& audioId, float volume);
    // Whether an engine sound loops; false for a host id.
    static bool isLoop(const AudioId& audioId);
    // Makes an engine sound loop or not.
    static void setLoop(const AudioId& audioId, bool loop);
    // The length of an engine sound in seconds; TIME_UNKNOWN for a host id.
    static float getDuration(const AudioId& audioId);

    // Asks the host to take its audio session out of mute mode ("session_category", not on
    // Android) and reports it ("monitor_cocos_closeMute").
    static void closeMute();

    // Makes every failure of the engine's audio engine (a missing file, undecodable data,
    // the sound limit) a WARN remote log record too, so it is visible on a device.
    static void installEngineFailureLog();
};

}  // namespace playdock
