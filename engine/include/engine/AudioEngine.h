// The engine's audio engine: plays sound files (WAV, OGG/Vorbis, MP3, and whatever else
// libsndfile reads) by audio id. Short sounds (up to kStreamAboveSeconds) are decoded whole
// into a cache per full path that keeps within a byte budget, dropping the least recently
// used first; longer ones are streamed: play2d only reads their header, and the output
// decodes a little ahead of what it plays, so a long sound costs a small buffer.
// Two things to know: playback time moves only through update(dt), which the engine's
// per-frame callback drives (paused sounds stay put, finished sounds run their finish
// callback there); and the speaker output is optional: with SDL2 (loaded at the first
// playback) and an audio device the playing sounds are mixed into it, otherwise everything
// runs silently with the same timing and callbacks, and streams decode nothing. Failures
// are written to the error stream and passed to the error handler. All calls belong to the
// engine thread.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class PLAYDOCK_API AudioEngine {
public:
    // The state of one audio id. An id that never existed, was stopped or has finished
    // is in ERROR. The names are the familiar ones and hold through an ERROR macro of the
    // build set-up.
#pragma push_macro("ERROR")
#undef ERROR
    enum class AudioState { ERROR = -1, PLAYING, PAUSED };
#pragma pop_macro("ERROR")

    // Returned by play2d when nothing could be played.
    static constexpr int INVALID_AUDIO_ID = -1;
    // Returned by time queries for an id that is not playing.
    static constexpr float TIME_UNKNOWN = -1.0f;
    // Sounds longer than this, by their header, are streamed instead of decoded whole.
    static constexpr double kStreamAboveSeconds = 10.0;
    // The default budget of the decoded-sound cache, in bytes of 16-bit PCM (about three
    // minutes of 44.1 kHz stereo): what a phone can spare for short effects.
    static constexpr std::size_t kDefaultCacheLimit = std::size_t{16} << 20;

    // Called once when a non-looping sound reaches its end, with its id and the file path
    // given to play2d. Stopped sounds never call it.
    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;
    // Turns a file name into the full path to open; an empty result means "not found".
    using PathResolver = std::function<std::string(const std::string& filename)>;
    // Receives the text of each failure (a missing file, undecodable data, the sound limit)
    // on the engine thread, with no engine lock held.
    using ErrorHandler = std::function<void(const std::string& message)>;

    // Starts a sound at the given volume (clamped to 0..1). Returns its id, or
    // INVALID_AUDIO_ID when the file is missing, cannot be decoded, is empty, or too many
    // sounds already play.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f);

    // Pauses one sound; it keeps its position until resumed.
    static void pause(int audioId);
    // Resumes one paused sound.
    static void resume(int audioId);
    // Stops one sound without calling its finish callback; its id becomes invalid.
    static void stop(int audioId);
    // Pauses every playing sound.
    static void pauseAll();
    // Resumes every paused sound.
    static void resumeAll();
    // Stops every sound without calling finish callbacks.
    static void stopAll();

    // Decodes a short file into the cache so that its first playback starts at once; for a
    // long one, checks that it opens (streams are not cached).
    static void preload(const std::string& filePath);
    // The same, then calls back (before returning) with whether the file is usable.
    static void preload(const std::string& filePath, const std::function<void(bool ok)>& callback);
    // Drops one file from the cache and stops the sounds that play it.
    static void uncache(const std::string& filePath);
    // Drops the whole cache and stops every sound.
    static void uncacheAll();
    // Makes the bytes of a sound file held in memory playable under a name: play2d, preload
    // and uncache take the name as they take a file path (without the resolver) and decode
    // the bytes exactly as a file's. Adding a name again replaces its bytes, dropping its
    // cached decoding and stopping the sounds that play it.
    static void addSoundData(const std::string& name, std::vector<std::uint8_t> bytes);
    // Forgets a sound held in memory: its cached decoding goes and its sounds stop.
    static void removeSoundData(const std::string& name);
    // The byte budget of the decoded-sound cache (default kDefaultCacheLimit). Lowering it
    // drops the least recently used sounds at once; a sound larger than the budget plays
    // without being cached. Playing sounds keep their data whatever the cache drops.
    static void setCacheLimit(std::size_t bytes);
    static std::size_t getCacheLimit();

    // The volume of a sound, 0..1; 0 for an unknown id.
    static float getVolume(int audioId);
    // Sets the volume of a sound, clamped to 0..1 (a NaN leaves it unchanged).
    static void setVolume(int audioId, float volume);
    // Whether a sound loops; false for an unknown id.
    static bool isLoop(int audioId);
    // Makes a sound loop or end at its end.
    static void setLoop(int audioId, bool loop);
    // The length of a sound in seconds; TIME_UNKNOWN for an unknown id.
    static float getDuration(int audioId);
    // The playback position of a sound in seconds; TIME_UNKNOWN for an unknown id.
    static float getCurrentTime(int audioId);
    // Moves a sound to a position in 0..duration; false (nothing changed) for an unknown id
    // or a position outside the sound.
    static bool setCurrentTime(int audioId, float seconds);
    // The state of a sound.
    static AudioState getState(int audioId);
    // Replaces the finish callback of a sound (an empty function removes it).
    static void setFinishCallback(int audioId, const FinishCallback& callback);

    // How many sounds may play at once (default 32); play2d fails beyond it.
    static int getMaxAudioInstance();
    // Sets that limit; false (and no change) when it is not positive.
    static bool setMaxAudioInstance(int maxInstances);
    // How many sounds are playing or paused.
    static int getPlayingAudioCount();

    // Advances every unpaused sound by dt seconds: looping sounds wrap, non-looping sounds
    // that reach their end finish and run their finish callbacks (after the engine's own
    // state is updated, so callbacks may play or stop sounds). dt <= 0 does nothing.
    static void update(double dt);

    // Writes the mix of every unpaused sound, as interleaved stereo floats at the given
    // sample rate, into out (frames * 2 values). The device callback uses it; call it
    // directly only while output is off.
    static void mixOutput(float* out, int frames, int sampleRate);

    // Allows or forbids the speaker output. When allowed (the default, unless the
    // environment variable PLAYDOCK_AUDIO is "off"), the device opens at the next playback;
    // forbidding it closes an open device. Timing and callbacks are the same either way.
    static void setOutputEnabled(bool enabled);
    // True while an audio device is open and being fed.
    static bool isOutputActive();

    // Sets how file names become full paths (default: the media loaders' resolver).
    static void setPathResolver(PathResolver resolver);
    // Sets the function that also receives failures (an empty function: the error stream
    // only, the default).
    static void setErrorHandler(ErrorHandler handler);

    // Stops every sound, empties the cache and closes the device. Settings (output,
    // resolver, error handler, instance limit, cache limit) are kept; ids are never reused,
    // even after end().
    static void end();
};

}  // namespace engine
