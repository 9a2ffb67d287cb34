// Starting a three-minute 44.1 kHz stereo OGG/Vorbis song with the engine's audio engine,
// next to its floor, opening the file and reading its header with libsndfile (what any
// player must do before the first sample), and to decoding the whole song, what a player
// that decodes on the calling thread pays before the sound starts.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"

namespace {

using engine::AudioEngine;

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

// Writes the song once (a chord that changes every second) and returns its path.
const std::string& songPath() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / "playdock-audio-bench-song.ogg").string();
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<float> second(2 * kRate);
        for (int s = 0; s < kSeconds; ++s) {
            for (int i = 0; i < kRate; ++i) {
                const double t = static_cast<double>(s * kRate + i) / kRate;
                const double pitch = 220.0 * (1 + s % 5);
                second[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * pitch * t));
                second[2 * i + 1] = static_cast<float>(0.3 * std::sin(3 * M_PI * pitch * t));
            }
            sf_writef_float(handle, second.data(), kRate);
        }
        sf_close(handle);
        return file;
    }();
    return path;
}

// The floor: open the song and read its header.
void BM_OpenHeader(benchmark::State& state) {
    const std::string& path = songPath();
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
        benchmark::DoNotOptimize(info.frames);
        sf_close(handle);
    }
}
BENCHMARK(BM_OpenHeader)->Unit(benchmark::kMillisecond);

// Reference: decode the whole song into memory.
void BM_DecodeWholeSong(benchmark::State& state) {
    const std::string& path = songPath();
    std::vector<float> block(2 * 4096);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<short> pcm;
        sf_count_t got = 0;
        while ((got = sf_readf_float(handle, block.data(), 4096)) > 0) {
            for (sf_count_t i = 0; i < 2 * got; ++i) {
                pcm.push_back(static_cast<short>(block[static_cast<std::size_t>(i)] * 32767));
            }
        }
        benchmark::DoNotOptimize(pcm.data());
        sf_close(handle);
    }
}
BENCHMARK(BM_DecodeWholeSong)->Unit(benchmark::kMillisecond);

// The subject: play2d of the song (output off, as on a device before the first mix), then
// stop and empty the cache so that every iteration starts cold.
void BM_Play2dLongSong(benchmark::State& state) {
    const std::string& path = songPath();
    AudioEngine::setOutputEnabled(false);
    for (auto _ : state) {
        const int id = AudioEngine::play2d(path);
        benchmark::DoNotOptimize(id);
        AudioEngine::uncacheAll();
    }
}
BENCHMARK(BM_Play2dLongSong)->Unit(benchmark::kMillisecond);

}  // namespace
