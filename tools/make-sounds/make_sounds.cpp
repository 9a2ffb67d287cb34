// make-sounds: writes the tones shipped in res/sounds/ (tone.wav, tone.ogg, tone.mp3): half a
// second of a 440 Hz sine at half amplitude, mono, 22050 Hz, with short fades so that it
// starts and ends without a click. Usage: make-sounds <output folder>; the shipped files come
// from build/default/tools/make-sounds/make-sounds res/sounds.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;
constexpr double kSeconds = 0.5;
constexpr double kFrequency = 440.0;
constexpr double kAmplitude = 0.5;
constexpr double kFadeSeconds = 0.01;

// The samples of the tone, faded in and out.
std::vector<float> makeTone() {
    const int frames = static_cast<int>(kSampleRate * kSeconds);
    const int fadeFrames = static_cast<int>(kSampleRate * kFadeSeconds);
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i) {
        const double edge = std::min(i, frames - 1 - i);
        const double fade = std::min(1.0, edge / fadeFrames);
        const double phase = 2.0 * std::numbers::pi * kFrequency * i / kSampleRate;
        samples[i] = static_cast<float>(kAmplitude * fade * std::sin(phase));
    }
    return samples;
}

// Writes the samples to one file in the given format; false (with a message) on failure.
bool writeSound(const std::string& path, int format, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "make-sounds: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const auto frames = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    if (!ok) {
        std::fprintf(stderr, "make-sounds: %s: %s\n", path.c_str(), sf_strerror(file));
    }
    sf_close(file);
    return ok;
}

}  // namespace

// Writes every shipped tone into the folder named on the command line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sounds <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<float> tone = makeTone();
    bool ok = writeSound(folder + "/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone);
    ok = writeSound(folder + "/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone) && ok;
    ok = writeSound(folder + "/tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, tone) && ok;
    return ok ? 0 : 1;
}
