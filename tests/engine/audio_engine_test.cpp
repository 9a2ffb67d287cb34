// Tests of the audio engine: decoding of the shipped tones and of bad files, the clock that
// update(dt) drives (pause, finish, loop, callbacks that play or stop), the cache and its
// budget, streamed long sounds, ids, volumes, failures reported to the error handler, and
// the mix the output device receives. Output is off except in the one test that opens
// SDL's dummy device.
#include "engine/AudioEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "media_test_util.h"

namespace {

using engine::AudioEngine;
using State = AudioEngine::AudioState;

constexpr int kRate = 8000;
// 12 s at kRate: longer than the streaming threshold.
constexpr int kLongFrames = 12 * kRate;

const std::string kSounds = std::string(PLAYDOCK_RESOURCE_DIR) + "/sounds/";

// Appends a little-endian integer of the given width to bytes.
void putLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Writes a 16-bit PCM WAV file. declaredDataBytes, when given, replaces the true size of the
// data chunk in the header (to make a header that lies).
void writeWav(const std::string& path, int channels, const std::vector<std::int16_t>& samples,
              std::uint32_t declaredDataBytes = 0) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const std::uint32_t headerData = declaredDataBytes != 0 ? declaredDataBytes : dataBytes;
    std::string bytes = "RIFF";
    putLittleEndian(bytes, 36 + headerData, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, channels, 2);
    putLittleEndian(bytes, kRate, 4);
    putLittleEndian(bytes, kRate * channels * 2, 4);
    putLittleEndian(bytes, channels * 2, 2);
    putLittleEndian(bytes, 16, 2);
    bytes += "data";
    putLittleEndian(bytes, headerData, 4);
    for (std::int16_t sample : samples) {
        putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes raw bytes to a file.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A mono sound of the given number of frames, every sample the same value.
std::vector<std::int16_t> constant(int frames, std::int16_t value) {
    return std::vector<std::int16_t>(frames, value);
}

// A mono sound whose sample i is i (so a mixed value tells where the cursor was).
std::vector<std::int16_t> ramp(int frames) {
    std::vector<std::int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) {
        samples[i] = static_cast<std::int16_t>(i);
    }
    return samples;
}

// A mono sound whose sample i is i % 20000 (long enough to stream).
std::vector<std::int16_t> longRamp(int frames) {
    std::vector<std::int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) {
        samples[i] = static_cast<std::int16_t>(i % 20000);
    }
    return samples;
}

// The ramp sample value a mixed float stands for.
int rampFrame(float mixed) {
    return static_cast<int>(std::lround(mixed * 32768.0f));
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngine::setOutputEnabled(false);
        AudioEngine::setPathResolver(nullptr);
        AudioEngine::setMaxAudioInstance(32);
        AudioEngine::setCacheLimit(AudioEngine::kDefaultCacheLimit);
        AudioEngine::setErrorHandler(nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("audio_engine_test_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        AudioEngine::end();
        std::filesystem::remove_all(dir_);
    }

    // A path inside the test's own temporary folder.
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Mixes frames at kRate and returns the interleaved stereo values.
    static std::vector<float> mix(int frames) {
        std::vector<float> out(2 * static_cast<std::size_t>(frames), 123.0f);
        AudioEngine::mixOutput(out.data(), frames, kRate);
        return out;
    }

    std::filesystem::path dir_;
};

// The shipped tones decode in every format, MP3 included, with their true length.
TEST_F(AudioEngineTest, ShippedTonesPlayWithTheirTrueDuration) {
    for (const char* name : {"tone.wav", "tone.ogg", "tone.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = kSounds + name;
        bool preloaded = false;
        AudioEngine::preload(path, [&](bool ok) { preloaded = ok; });
        EXPECT_TRUE(preloaded);
        const int id = AudioEngine::play2d(path);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
        EXPECT_NEAR(AudioEngine::getDuration(id), 0.5f, 1e-4f);
        EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
        EXPECT_FALSE(AudioEngine::isLoop(id));
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    }
}

// Files that are missing, empty, not sounds, or not files at all fail cleanly.
TEST_F(AudioEngineTest, BadFilesFailWithoutPlaying) {
    writeBytes(file("empty.wav"), "");
    writeBytes(file("garbage.wav"), std::string(3000, '\x5a') + "\x01\xff\x00 noise");
    writeBytes(file("garbage.ogg"), "OggS but not really an ogg stream at all");
    writeBytes(file("garbage.mp3"), std::string("\xff\xfb\x90\x00", 4) + std::string(2000, '\x11'));
    writeBytes(file("text.mp3"), "hello\n");
    writeBytes(file("header-only.wav"), std::string("RIFF\x24\x00\x00\x00WAVE", 12));
    writeWav(file("no-frames.wav"), 1, {});
    std::filesystem::create_directories(file("folder.wav"));
    ASSERT_EQ(::mkfifo(file("pipe.wav").c_str(), 0600), 0);

    const std::vector<std::string> paths = {
        "",
        file("missing.wav"),
        file("empty.wav"),
        file("garbage.wav"),
        file("garbage.ogg"),
        file("garbage.mp3"),
        file("text.mp3"),
        file("header-only.wav"),
        file("no-frames.wav"),
        file("folder.wav"),
        file("pipe.wav"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        bool called = false;
        bool ok = true;
        AudioEngine::preload(path, [&](bool result) {
            called = true;
            ok = result;
        });
        EXPECT_TRUE(called);
        EXPECT_FALSE(ok);
        EXPECT_EQ(AudioEngine::play2d(path), AudioEngine::INVALID_AUDIO_ID);
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// OGG files whose last page states more frames than they hold (the 800-frame tone of the
// fuzz seeds with its stated end changed, by scripts/fuzz-seeds): one claiming more than its
// bytes could hold at all is refused; one that is merely long enough to stream plays, and
// ends, with its length, where its data ends.
TEST_F(AudioEngineTest, HeadersStatingFramesThatAreNotThereDoNotCount) {
    const std::string folder = std::string(PLAYDOCK_TEST_DATA_DIR) + "/audio/";
    std::vector<std::string> problems;
    AudioEngine::setErrorHandler(
        [&problems](const std::string& message) { problems.push_back(message); });
    bool ok = true;
    AudioEngine::preload(folder + "frames_int64_max.ogg", [&ok](bool result) { ok = result; });
    EXPECT_FALSE(ok);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("more than the data holds"), std::string::npos) << problems[0];

    const int id = AudioEngine::play2d(folder + "frames_beyond_data.ogg");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_GT(AudioEngine::getDuration(id), 1000.0f) << "the header's length until the end shows";
    int finished = 0;
    AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { ++finished; });
    for (int step = 0; step < 20 && finished == 0; ++step) {
        mix(kRate / 10);
        AudioEngine::update(0.1f);
    }
    EXPECT_EQ(finished, 1) << "it ends within two seconds, where its data ends";
    AudioEngine::setErrorHandler(nullptr);
}

// The length comes from the frames actually decoded, not from what the header claims, and
// stereo files keep their length.
TEST_F(AudioEngineTest, DurationCountsDecodedFrames) {
    writeWav(file("lying.wav"), 1, constant(1000, 100), 1'000'000'000);
    writeWav(file("stereo.wav"), 2, constant(2 * 2000, 100));
    const int lying = AudioEngine::play2d(file("lying.wav"));
    const int stereo = AudioEngine::play2d(file("stereo.wav"));
    EXPECT_NEAR(AudioEngine::getDuration(lying), 1000.0f / kRate, 1e-6f);
    EXPECT_NEAR(AudioEngine::getDuration(stereo), 2000.0f / kRate, 1e-6f);
}

// Time moves only through update(dt); a paused sound stays where it is.
TEST_F(AudioEngineTest, UpdateMovesOnlyUnpausedSounds) {
    const int moving = AudioEngine::play2d(kSounds + "tone.wav");
    const int paused = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::update(0.1f);
    AudioEngine::pause(paused);
    AudioEngine::update(0.2f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(moving), 0.3f, 1e-6f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(paused), 0.1f, 1e-6f);
    EXPECT_EQ(AudioEngine::getState(paused), State::PAUSED);

    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
        AudioEngine::update(dt);
    }
    EXPECT_NEAR(AudioEngine::getCurrentTime(moving), 0.3f, 1e-6f);

    AudioEngine::resume(paused);
    AudioEngine::update(0.1f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(paused), 0.2f, 1e-6f);
    EXPECT_EQ(AudioEngine::getState(paused), State::PLAYING);

    AudioEngine::pauseAll();
    AudioEngine::update(0.1f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(moving), 0.4f, 1e-6f);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(moving), State::PLAYING);
}

// A non-looping sound finishes at its end: its callback runs once with the id and the path
// as given, and the id is gone afterwards.
TEST_F(AudioEngineTest, SoundFinishesOnceAtItsEnd) {
    const std::string path = kSounds + "tone.ogg";
    const int id = AudioEngine::play2d(path);
    std::vector<std::pair<int, std::string>> calls;
    AudioEngine::setFinishCallback(id, [&](int audioId, const std::string& filePath) {
        calls.emplace_back(audioId, filePath);
    });

    AudioEngine::update(0.25f);
    AudioEngine::update(0.24f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);

    AudioEngine::update(0.02f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, id);
    EXPECT_EQ(calls[0].second, path);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);

    AudioEngine::update(1.0f);
    AudioEngine::stop(id);
    EXPECT_EQ(calls.size(), 1u);
}

// A looping sound wraps around and never finishes, until its loop flag is cleared.
TEST_F(AudioEngineTest, LoopingSoundWrapsUntilLoopIsCleared) {
    const int id = AudioEngine::play2d(kSounds + "tone.wav", true);
    int finished = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finished; });
    EXPECT_TRUE(AudioEngine::isLoop(id));
    for (int i = 0; i < 12; ++i) {
        AudioEngine::update(0.1f);
    }
    AudioEngine::update(10.0f);
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.2f, 1e-4f);

    AudioEngine::setLoop(id, false);
    AudioEngine::update(0.29f);
    EXPECT_EQ(finished, 0);
    AudioEngine::update(0.02f);
    EXPECT_EQ(finished, 1);
}

// Stopping never calls the finish callback, and stopping twice is harmless.
TEST_F(AudioEngineTest, StopSkipsTheFinishCallback) {
    int finished = 0;
    const int single = AudioEngine::play2d(kSounds + "tone.wav");
    const int first = AudioEngine::play2d(kSounds + "tone.wav");
    const int second = AudioEngine::play2d(kSounds + "tone.wav");
    for (int id : {single, first, second}) {
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finished; });
    }
    AudioEngine::stop(single);
    AudioEngine::stop(single);
    EXPECT_EQ(AudioEngine::getState(single), State::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
    AudioEngine::stopAll();
    AudioEngine::update(1.0f);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// Finish callbacks may play, stop and stop everything; sounds that finished in the same
// step still get their own callback, and a sound started from a callback starts at zero.
TEST_F(AudioEngineTest, FinishCallbacksMayPlayAndStopSounds) {
    const std::string path = kSounds + "tone.wav";
    const int first = AudioEngine::play2d(path);
    const int second = AudioEngine::play2d(path);
    const int looping = AudioEngine::play2d(path, true);
    std::vector<int> finished;
    int started = AudioEngine::INVALID_AUDIO_ID;
    AudioEngine::setFinishCallback(first, [&](int id, const std::string& filePath) {
        finished.push_back(id);
        AudioEngine::stop(second);
        AudioEngine::stopAll();
        started = AudioEngine::play2d(filePath);
        AudioEngine::stop(id);
    });
    AudioEngine::setFinishCallback(second, [&](int id, const std::string&) {
        finished.push_back(id);
        AudioEngine::stopAll();
    });

    AudioEngine::update(0.6f);
    EXPECT_EQ(finished, (std::vector<int>{first, second}));
    EXPECT_EQ(AudioEngine::getState(looping), State::ERROR);
    ASSERT_NE(started, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(started), State::ERROR);

    const int next = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(
        next, [&](int, const std::string& filePath) { started = AudioEngine::play2d(filePath); });
    AudioEngine::update(0.6f);
    EXPECT_EQ(AudioEngine::getState(started), State::PLAYING);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(started), 0.0f);
}

// A replaced finish callback is the one that runs; an empty one runs nothing.
TEST_F(AudioEngineTest, FinishCallbackCanBeReplacedOrRemoved) {
    int firstCalls = 0;
    int secondCalls = 0;
    const int replaced = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::setFinishCallback(replaced, [&](int, const std::string&) { ++firstCalls; });
    AudioEngine::setFinishCallback(replaced, [&](int, const std::string&) { ++secondCalls; });
    const int removed = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::setFinishCallback(removed, [&](int, const std::string&) { ++firstCalls; });
    AudioEngine::setFinishCallback(removed, nullptr);
    AudioEngine::update(1.0f);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
}

// Every operation on an id that does not exist is a harmless no-op with a neutral answer.
TEST_F(AudioEngineTest, UnknownIdsAreHarmless) {
    const int finishedId = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::update(1.0f);
    for (int id : {AudioEngine::INVALID_AUDIO_ID, 987654, finishedId}) {
        SCOPED_TRACE(id);
        AudioEngine::pause(id);
        AudioEngine::resume(id);
        AudioEngine::setVolume(id, 0.5f);
        AudioEngine::setLoop(id, true);
        AudioEngine::setFinishCallback(id, [](int, const std::string&) { FAIL(); });
        AudioEngine::stop(id);
        EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
        EXPECT_FALSE(AudioEngine::isLoop(id));
        EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
        EXPECT_EQ(AudioEngine::getCurrentTime(id), AudioEngine::TIME_UNKNOWN);
    }
    AudioEngine::update(1.0f);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// Volumes outside 0..1 are clamped; a NaN plays at full volume and leaves a set volume alone.
TEST_F(AudioEngineTest, VolumesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given;
        float played;
        float afterSet;
    } cases[] = {
        {0.3f, 0.3f, 0.3f}, {-0.5f, 0.0f, 0.0f}, {1.7f, 1.0f, 1.0f},
        {nan, 1.0f, 0.6f},  {inf, 1.0f, 1.0f},   {-inf, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const int id = AudioEngine::play2d(kSounds + "tone.wav", false, c.given);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.played);
        AudioEngine::setVolume(id, 0.6f);
        AudioEngine::setVolume(id, c.given);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.afterSet);
    }
}

// The cache keeps a decoded file until it is uncached: a changed file is only seen after
// uncache, and uncaching stops the sounds that play the file, without callbacks.
TEST_F(AudioEngineTest, CacheHoldsDecodedFilesUntilUncached) {
    const std::string path = file("changing.wav");
    const std::string other = file("other.wav");
    writeWav(path, 1, constant(800, 100));
    writeWav(other, 1, constant(800, 100));
    AudioEngine::preload(path);
    writeWav(path, 1, constant(1600, 100));

    const int cached = AudioEngine::play2d(path);
    const int untouched = AudioEngine::play2d(other);
    EXPECT_NEAR(AudioEngine::getDuration(cached), 0.1f, 1e-6f);
    int finished = 0;
    AudioEngine::setFinishCallback(cached, [&](int, const std::string&) { ++finished; });

    AudioEngine::uncache(path);
    EXPECT_EQ(AudioEngine::getState(cached), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(untouched), State::PLAYING);
    const int fresh = AudioEngine::play2d(path);
    EXPECT_NEAR(AudioEngine::getDuration(fresh), 0.2f, 1e-6f);

    writeWav(path, 1, constant(2400, 100));
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_NEAR(AudioEngine::getDuration(AudioEngine::play2d(path)), 0.3f, 1e-6f);
    AudioEngine::update(1.0f);
    EXPECT_EQ(finished, 0);
}

// A file that disappears after preloading still plays from the cache.
TEST_F(AudioEngineTest, PreloadedFilePlaysAfterTheFileIsGone) {
    const std::string path = file("gone.wav");
    writeWav(path, 1, constant(800, 100));
    AudioEngine::preload(path);
    std::filesystem::remove(path);
    EXPECT_NE(AudioEngine::play2d(path), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::uncache(path);
    EXPECT_EQ(AudioEngine::play2d(path), AudioEngine::INVALID_AUDIO_ID);
}

// Names go through the path resolver; callbacks see the name as given; an empty resolution
// means not found; uncache resolves the same way.
TEST_F(AudioEngineTest, NamesAreResolvedThroughTheResolver) {
    std::vector<std::string> asked;
    AudioEngine::setPathResolver([&](const std::string& name) -> std::string {
        asked.push_back(name);
        return name == "sounds/tone.wav" ? kSounds + "tone.wav" : "";
    });
    const int id = AudioEngine::play2d("sounds/tone.wav");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(kSounds + "tone.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(asked, (std::vector<std::string>{"sounds/tone.wav", kSounds + "tone.wav"}));

    std::string finishedPath;
    AudioEngine::setFinishCallback(id, [&](int, const std::string& path) { finishedPath = path; });
    AudioEngine::update(1.0f);
    EXPECT_EQ(finishedPath, "sounds/tone.wav");

    const int again = AudioEngine::play2d("sounds/tone.wav");
    AudioEngine::uncache("sounds/tone.wav");
    EXPECT_EQ(AudioEngine::getState(again), State::ERROR);
}

// No more sounds than the limit play at once; the limit must be positive.
TEST_F(AudioEngineTest, InstanceLimitCapsConcurrentSounds) {
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(-3));
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 32);
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    const int first = AudioEngine::play2d(kSounds + "tone.wav", true);
    EXPECT_NE(AudioEngine::play2d(kSounds + "tone.wav", true), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(kSounds + "tone.wav"), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stop(first);
    EXPECT_NE(AudioEngine::play2d(kSounds + "tone.wav"), AudioEngine::INVALID_AUDIO_ID);
}

// Ids are distinct and never handed out again, not even after end().
TEST_F(AudioEngineTest, IdsAreNeverReused) {
    const int first = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::stop(first);
    const int second = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::end();
    const int third = AudioEngine::play2d(kSounds + "tone.wav");
    EXPECT_GE(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

// The mix carries each sound at its volume, keeps stereo channels apart, skips paused
// sounds, stops at the end of a non-looping sound, wraps a looping one, and clamps.
TEST_F(AudioEngineTest, MixCarriesPlayingSoundsAtTheirVolume) {
    writeWav(file("half.wav"), 1, constant(100, 16384));
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 100; ++i) {
        stereo.push_back(16384);
        stereo.push_back(-8192);
    }
    writeWav(file("stereo.wav"), 2, stereo);

    EXPECT_EQ(mix(4), std::vector<float>(8, 0.0f));

    const int half = AudioEngine::play2d(file("half.wav"), false, 0.5f);
    std::vector<float> out = mix(150);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
    AudioEngine::stop(half);

    const int left = AudioEngine::play2d(file("stereo.wav"), true);
    out = mix(250);
    EXPECT_FLOAT_EQ(out[2 * 249], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 249 + 1], -0.25f);
    AudioEngine::pause(left);
    EXPECT_EQ(mix(4), std::vector<float>(8, 0.0f));

    AudioEngine::stop(left);
    AudioEngine::play2d(file("half.wav"), true);
    AudioEngine::play2d(file("half.wav"), true);
    AudioEngine::play2d(file("half.wav"), true);
    out = mix(4);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

// A sound at another rate than the output is resampled between its frames.
TEST_F(AudioEngineTest, MixResamplesToTheOutputRate) {
    writeWav(file("ramp.wav"), 1, ramp(100));
    AudioEngine::play2d(file("ramp.wav"));
    std::vector<float> out(2 * 6);
    AudioEngine::mixOutput(out.data(), 6, 2 * kRate);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(out[2 * i] * 32768.0f, i * 0.5f, 1e-3f) << i;
    }
    AudioEngine::mixOutput(nullptr, 6, kRate);
    AudioEngine::mixOutput(out.data(), 6, 0);
}

// The output follows the clock: after update(dt) without output the mix starts at the clock
// position, but a small lead of the output over the clock is kept, so it does not click.
TEST_F(AudioEngineTest, OutputFollowsTheClock) {
    writeWav(file("ramp.wav"), 1, ramp(8000));
    AudioEngine::play2d(file("ramp.wav"));
    AudioEngine::update(0.5f);
    EXPECT_EQ(rampFrame(mix(1)[0]), 4000);

    mix(399);
    AudioEngine::update(0.02f);
    EXPECT_EQ(rampFrame(mix(1)[0]), 4400);

    AudioEngine::stopAll();
    const int paused = AudioEngine::play2d(file("ramp.wav"));
    AudioEngine::update(0.3f);
    AudioEngine::pause(paused);
    mix(800);
    AudioEngine::resume(paused);
    EXPECT_EQ(rampFrame(mix(1)[0]), 2400);
}

// A long sound is not decoded by play2d: starting three minutes of it takes no more memory
// than a small buffer, and its length comes from the header.
TEST_F(AudioEngineTest, LongSoundsStartWithoutBeingDecodedWhole) {
    writeWav(file("long.wav"), 1, longRamp(180 * kRate));  // 2.7 MiB decoded
    AudioEngine::preload(kSounds + "tone.wav");            // the decoder is loaded
    int id = AudioEngine::INVALID_AUDIO_ID;
    const long growth =
        media_test::peakGrowthKiB([&] { id = AudioEngine::play2d(file("long.wav")); });
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_LT(growth, 1024) << "KiB above the level before play2d";
    EXPECT_NEAR(AudioEngine::getDuration(id), 180.0f, 1e-3f);
}

// A streamed sound mixes its own frames across many output blocks, and its output follows
// the clock and setCurrentTime as a decoded one does.
TEST_F(AudioEngineTest, StreamedSoundsMixTheirFramesAndFollowTheClock) {
    writeWav(file("long.wav"), 1, longRamp(kLongFrames));
    const int id = AudioEngine::play2d(file("long.wav"));
    const std::vector<float> out = mix(5000);
    for (int frame : {0, 1, 1023, 1024, 2500, 4999}) {
        EXPECT_EQ(rampFrame(out[2 * frame]), frame) << frame;
        EXPECT_EQ(out[2 * frame + 1], out[2 * frame]) << frame;
    }

    AudioEngine::update(6.0);
    EXPECT_EQ(rampFrame(mix(1)[0]), (6 * kRate) % 20000);

    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 2.0f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 2.0f);
    EXPECT_EQ(rampFrame(mix(1)[0]), (2 * kRate) % 20000);
    for (float outside : {12.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(AudioEngine::setCurrentTime(id, outside)) << outside;
    }
    EXPECT_FALSE(AudioEngine::setCurrentTime(987654, 1.0f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 2.0f);
}

// A looping stream continues with its first frame after its last, in the mix and on the
// clock; once the loop is cleared it ends on the clock, with output or without.
TEST_F(AudioEngineTest, StreamsLoopAndFinishOnTheClock) {
    writeWav(file("long.wav"), 1, longRamp(kLongFrames));
    const int id = AudioEngine::play2d(file("long.wav"), true);
    int finished = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finished; });
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 11.875f));  // frame 95000
    std::vector<float> out = mix(1500);
    EXPECT_EQ(rampFrame(out[0]), 95000 % 20000);
    EXPECT_EQ(rampFrame(out[2 * 999]), 95999 % 20000);
    EXPECT_EQ(rampFrame(out[2 * 1000]), 0);
    EXPECT_EQ(rampFrame(out[2 * 1499]), 499);

    AudioEngine::update(0.25);
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.125f, 1e-4f);
    EXPECT_EQ(rampFrame(mix(1)[0]), 500);

    AudioEngine::setLoop(id, false);
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 11.875f));
    out = mix(1500);
    EXPECT_EQ(rampFrame(out[2 * 999]), 95999 % 20000);
    EXPECT_EQ(out[2 * 1100], 0.0f);
    AudioEngine::update(0.12);
    EXPECT_EQ(finished, 0);
    AudioEngine::update(0.01);
    EXPECT_EQ(finished, 1);

    const int silent = AudioEngine::play2d(file("long.wav"));
    AudioEngine::setFinishCallback(silent, [&](int, const std::string&) { ++finished; });
    AudioEngine::update(11.99);
    EXPECT_EQ(finished, 1);
    AudioEngine::update(0.02);
    EXPECT_EQ(finished, 2);
}

// Decoded short sounds stay within the cache's byte budget, least recently used out first;
// a sound larger than the whole budget plays without being kept.
TEST_F(AudioEngineTest, CacheDropsTheLeastRecentlyUsedBeyondItsBudget) {
    constexpr std::size_t kSoundBytes = 2 * kRate;  // one second of mono 16-bit
    AudioEngine::setCacheLimit(3 * kSoundBytes);
    EXPECT_EQ(AudioEngine::getCacheLimit(), 3 * kSoundBytes);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        writeWav(file(name), 1, constant(kRate, 100));
    }
    writeWav(file("big.wav"), 1, constant(4 * kRate, 100));
    AudioEngine::preload(file("a.wav"));
    AudioEngine::preload(file("b.wav"));
    AudioEngine::preload(file("c.wav"));
    AudioEngine::play2d(file("a.wav"));
    AudioEngine::preload(file("d.wav"));
    EXPECT_NE(AudioEngine::play2d(file("big.wav")), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stopAll();
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "big.wav"}) {
        std::filesystem::remove(file(name));
    }

    const auto plays = [&](const char* name) {
        return AudioEngine::play2d(file(name)) != AudioEngine::INVALID_AUDIO_ID;
    };
    EXPECT_TRUE(plays("a.wav"));
    EXPECT_FALSE(plays("b.wav"));
    EXPECT_TRUE(plays("c.wav"));
    EXPECT_TRUE(plays("d.wav"));
    EXPECT_FALSE(plays("big.wav"));

    AudioEngine::setCacheLimit(kSoundBytes);
    EXPECT_FALSE(plays("a.wav"));
    EXPECT_FALSE(plays("c.wav"));
    EXPECT_TRUE(plays("d.wav"));
}

// Each failure goes to the error handler as well as to the error stream.
TEST_F(AudioEngineTest, FailuresReachTheErrorHandler) {
    std::vector<std::string> messages;
    AudioEngine::setErrorHandler([&](const std::string& message) { messages.push_back(message); });
    writeBytes(file("garbage.ogg"), "OggS but not really an ogg stream at all");
    AudioEngine::setMaxAudioInstance(1);
    AudioEngine::setPathResolver(
        [](const std::string& name) { return name == "missing.wav" ? std::string() : name; });

    AudioEngine::play2d("missing.wav");
    AudioEngine::preload(file("garbage.ogg"));
    AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::play2d(kSounds + "tone.wav");
    EXPECT_THAT(messages,
                ::testing::ElementsAre(
                    "cannot find 'missing.wav'",
                    ::testing::StartsWith("cannot decode '" + file("garbage.ogg") + "': "),
                    "cannot play '" + kSounds + "tone.wav': 1 sounds already play"));

    AudioEngine::setErrorHandler(nullptr);
    AudioEngine::play2d("missing.wav");
    EXPECT_EQ(messages.size(), 3u);
}

// With SDL's dummy device the output opens and mixes on its own thread while the clock,
// the callbacks and end() behave as without it; PLAYDOCK_AUDIO=off keeps it closed.
TEST_F(AudioEngineTest, DeviceOutputKeepsTheSameTiming) {
    ::setenv("PLAYDOCK_AUDIO", "off", 1);
    AudioEngine::setOutputEnabled(true);
    AudioEngine::play2d(kSounds + "tone.wav");
    EXPECT_FALSE(AudioEngine::isOutputActive());
    AudioEngine::end();

    ::unsetenv("PLAYDOCK_AUDIO");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int looping = AudioEngine::play2d(kSounds + "tone.ogg", true, 0.2f);
    const int once = AudioEngine::play2d(kSounds + "tone.wav");
    if (!AudioEngine::isOutputActive()) {
        GTEST_SKIP() << "this build has no SDL2 audio output";
    }
    int finished = 0;
    AudioEngine::setFinishCallback(once, [&](int, const std::string&) { ++finished; });
    for (int step = 0; step < 20; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AudioEngine::update(0.05f);
        AudioEngine::setVolume(looping, step / 20.0f);
        AudioEngine::play2d(kSounds + "tone.mp3");
    }
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(AudioEngine::getCurrentTime(looping), 0.0f, 1e-4f);
    AudioEngine::setOutputEnabled(false);
    EXPECT_FALSE(AudioEngine::isOutputActive());
    AudioEngine::setOutputEnabled(true);
    EXPECT_TRUE(AudioEngine::isOutputActive());
    AudioEngine::end();
    EXPECT_FALSE(AudioEngine::isOutputActive());
}

// An output that cannot open (no such driver, or no SDL2) is a problem of its own, told to
// the error handler once, not a line on stderr only; sounds go on without it.
TEST_F(AudioEngineTest, AnOutputThatCannotOpenIsReportedOnce) {
    ::setenv("SDL_AUDIODRIVER", "playdock-no-such-driver", 1);
    std::vector<std::string> messages;
    AudioEngine::setErrorHandler(
        [&messages](const std::string& message) { messages.push_back(message); });
    AudioEngine::setOutputEnabled(true);
    const int first = AudioEngine::play2d(kSounds + "tone.wav");
    AudioEngine::play2d(kSounds + "tone.ogg");
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_FALSE(AudioEngine::isOutputActive());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], ::testing::StartsWith("no audio "));
    AudioEngine::setErrorHandler(nullptr);
}

}  // namespace

// The bytes of a file.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sound held in memory plays exactly the frames of the same file, decoded whole or
// streamed, before and after a seek.
TEST_F(AudioEngineTest, SoundsInMemoryPlayTheFramesOfTheirFile) {
    writeWav(file("long.wav"), 1, longRamp(kLongFrames));
    for (const std::string& path :
         {kSounds + "tone.wav", kSounds + "tone.ogg", kSounds + "tone.mp3", file("long.wav")}) {
        AudioEngine::addSoundData("memory", readBytes(path));
        std::vector<std::vector<float>> mixes;
        std::vector<float> durations;
        for (const std::string& played : {path, std::string("memory")}) {
            const int id = AudioEngine::play2d(played);
            ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID) << played;
            durations.push_back(AudioEngine::getDuration(id));
            mixes.push_back(mix(5000));
            ASSERT_TRUE(AudioEngine::setCurrentTime(id, durations.back() / 2));
            mixes.push_back(mix(1000));
            AudioEngine::stop(id);
        }
        EXPECT_EQ(durations[0], durations[1]) << path;
        EXPECT_EQ(mixes[0], mixes[2]) << path;
        EXPECT_EQ(mixes[1], mixes[3]) << path;
        EXPECT_NE(mixes[0], std::vector<float>(mixes[0].size(), 0.0f)) << path;
        AudioEngine::removeSoundData("memory");
    }
}

// Replacing or removing a sound held in memory drops its decoding and stops its sounds;
// bytes that are no sound are refused like such a file, with the name in the message.
TEST_F(AudioEngineTest, SoundsInMemoryCanBeReplacedAndRemoved) {
    std::vector<std::string> errors;
    AudioEngine::setErrorHandler(
        [&errors](const std::string& message) { errors.push_back(message); });
    writeWav(file("short.wav"), 1, constant(800, 100));
    writeWav(file("longer.wav"), 1, constant(1600, 100));

    AudioEngine::addSoundData("effect", readBytes(file("short.wav")));
    const int first = AudioEngine::play2d("effect");
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(first), 0.1f);
    AudioEngine::addSoundData("effect", readBytes(file("longer.wav")));
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::AudioState::ERROR);
    const int second = AudioEngine::play2d("effect");
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(second), 0.2f);

    AudioEngine::removeSoundData("effect");
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::AudioState::ERROR);
    EXPECT_EQ(AudioEngine::play2d("effect"), AudioEngine::INVALID_AUDIO_ID);

    for (const std::string& bytes : {std::string(), std::string("RIFF\x24\x00\x00\x00WAVE", 12),
                                     std::string("OggS but not really an ogg stream")}) {
        AudioEngine::addSoundData("bad.wav", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        errors.clear();
        EXPECT_EQ(AudioEngine::play2d("bad.wav"), AudioEngine::INVALID_AUDIO_ID) << bytes.size();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], ::testing::HasSubstr("'bad.wav'"));
        AudioEngine::removeSoundData("bad.wav");
    }
    AudioEngine::addSoundData("", readBytes(file("short.wav")));
    EXPECT_EQ(AudioEngine::play2d(""), AudioEngine::INVALID_AUDIO_ID);
}
