// The engine's audio engine: plays decoded sound files (WAV, OGG/Vorbis, MP3, and whatever
// else libsndfile reads) by audio id, with a cache of decoded sounds per full path.
// Two things to know: playback time moves only through update(dt), which the engine's
// per-frame callback drives (paused sounds stay put, finished sounds run their finish
// callback there); and the speaker output is optional: with SDL2 and an audio device the
// playing sounds are mixed into it, otherwise everything runs silently with the same
// timing and callbacks. All calls belong to the engine thread.
#pragma once

#include <functional>
#include <string>

namespace engine {

class AudioEngine {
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

    // Called once when a non-looping sound reaches its end, with its id and the file path
    // given to play2d. Stopped sounds never call it.
    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;
    // Turns a file name into the full path to open; an empty result means "not found".
    using PathResolver = std::function<std::string(const std::string& filename)>;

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

    // Decodes a file into the cache so that its first playback starts at once.
    static void preload(const std::string& filePath);
    // The same, then calls back (before returning) with whether the file is usable.
    static void preload(const std::string& filePath, const std::function<void(bool ok)>& callback);
    // Drops one file from the cache and stops the sounds that play it.
    static void uncache(const std::string& filePath);
    // Drops the whole cache and stops every sound.
    static void uncacheAll();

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
    static void update(float dt);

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

    // Stops every sound, empties the cache and closes the device. Settings (output,
    // resolver, instance limit) are kept; ids are never reused, even after end().
    static void end();
};

}  // namespace engine
