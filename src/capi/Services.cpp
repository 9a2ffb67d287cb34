// The services a host without its own may borrow (the desktop runner plays the host): the
// typed-message inspector, the scene-description preview, the calendar clock and the
// engine's audio.
#include <string>

#include "base/Clock.h"
#include "capi/internal/EntryState.h"
#include "engine/AudioEngine.h"
#include "engine/TextExcerpt.h"
#include "proto/internal/MessageInspector.h"
#include "scene/internal/ScenePreview.h"
#include "util/Value.h"

namespace playdock::capi {

namespace {

// One playdock_audio_operation on the engine's audio.
void controlAudio(int audioId, int operation) {
    switch (operation) {
        case PLAYDOCK_AUDIO_PAUSE:
            engine::AudioEngine::pause(audioId);
            break;
        case PLAYDOCK_AUDIO_RESUME:
            engine::AudioEngine::resume(audioId);
            break;
        case PLAYDOCK_AUDIO_STOP:
            engine::AudioEngine::stop(audioId);
            break;
        case PLAYDOCK_AUDIO_PAUSE_ALL:
            engine::AudioEngine::pauseAll();
            break;
        case PLAYDOCK_AUDIO_RESUME_ALL:
            engine::AudioEngine::resumeAll();
            break;
        default:
            engine::AudioEngine::stopAll();
            break;
    }
}

// The text handed back by the inspector entries, valid until the next call.
std::string& inspectorAnswer() {
    static std::string answer;
    return answer;
}

}  // namespace

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

playdock_status playdock_message_describe(const char* text, const char* direction,
                                          const char* party, const char* inner, const char** json) {
    const ThreadClaim claim("playdock_message_describe");
    if (!claim) {
        return claim.refusal();
    }
    const std::optional<std::string> way = optionalArgument(direction);
    if (json == nullptr || (way && *way != "source" && *way != "target")) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_message_describe needs a place for the record and a direction of "
                    "\"source\", \"target\" or NULL");
    }
    *json = nullptr;
    const std::string message = stringArgument(text);
    playdock::InspectorChoice choice;
    if (way) {
        choice.inbound = *way == "source";
    }
    choice.party = optionalArgument(party);
    choice.inner = optionalArgument(inner);
    const playdock_status status = runStartedEntry(
        [&] {
            inspectorAnswer() = playdock::writeJson(playdock::inspectTypedMessage(message, choice));
        },
        false);
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

playdock_status playdock_message_encode(const char* type_name, const char* message_json,
                                        const char* source, const char** json) {
    const ThreadClaim claim("playdock_message_encode");
    if (!claim) {
        return claim.refusal();
    }
    if (json == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_message_encode needs a place for the parameter");
    }
    *json = nullptr;
    const std::string type = stringArgument(type_name);
    const std::string value = stringArgument(message_json);
    const std::optional<std::string> from = optionalArgument(source);
    const playdock_status status = runStartedEntry(
        [&] {
            inspectorAnswer() = playdock::writeJson(
                playdock::encodeTypedMessage(type, playdock::readJson(value), from));
        },
        false);
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

playdock_status playdock_scene_preview(const char* path, int width, int height, const char** json) {
    const ThreadClaim claim("playdock_scene_preview");
    if (!claim) {
        return claim.refusal();
    }
    if (json == nullptr || path == nullptr ||
        !(acceptedFrameSize(width, height) || (width == 0 && height == 0))) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_scene_preview needs a file, a place for the tree and a visible "
                    "size of 0 x 0 or positive and at most 16384");
    }
    *json = nullptr;
    const std::string file = path;
    const std::optional<engine::Size> visible =
        width > 0
            ? std::optional(engine::Size(static_cast<float>(width), static_cast<float>(height)))
            : std::nullopt;
    const playdock_status status = runOutsideCallback(
        "playdock_scene_preview",
        [&] {
            inspectorAnswer() =
                playdock::previewSceneDescription(file, visible)
                    .dump(-1, ' ', false, playdock::Value::error_handler_t::replace);
            state().frame = FrameCopy();
        },
        false);
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

playdock_status playdock_set_clock(playdock_clock_fn clock, void* user_data) {
    const ThreadClaim claim("playdock_set_clock");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] {
        playdock::setEpochClock(
            clock != nullptr ? playdock::EpochClock([clock, user_data] { return clock(user_data); })
                             : playdock::EpochClock());
    });
}

playdock_status playdock_set_audio_finished(playdock_audio_finished_fn finished, void* user_data) {
    const ThreadClaim claim("playdock_set_audio_finished");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] {
        state().callbacks.audioFinished = finished;
        state().callbacks.audioFinishedUserData = user_data;
    });
}

playdock_status playdock_audio_play(const char* path, int loop, int* audio_id) {
    const ThreadClaim claim("playdock_audio_play");
    if (!claim) {
        return claim.refusal();
    }
    if (path == nullptr || audio_id == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_audio_play needs a path and a place for the id");
    }
    const std::string file(path);
    int played = engine::AudioEngine::INVALID_AUDIO_ID;
    const playdock_status status = runStartedEntry([&] {
        played = engine::AudioEngine::play2d(file, loop != 0);
        if (played != engine::AudioEngine::INVALID_AUDIO_ID) {
            engine::AudioEngine::setFinishCallback(played, announceAudioEnd);
        }
    });
    if (status == PLAYDOCK_OK && played == engine::AudioEngine::INVALID_AUDIO_ID) {
        return fail(PLAYDOCK_ERROR, "cannot play the sound " + engine::nameExcerpt(file));
    }
    *audio_id = played;
    return status;
}

playdock_status playdock_audio_file_duration(const char* path, double* seconds) {
    const ThreadClaim claim("playdock_audio_file_duration");
    if (!claim) {
        return claim.refusal();
    }
    if (path == nullptr || seconds == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_audio_file_duration needs a path and a place for the length");
    }
    const std::string file(path);
    float length = engine::AudioEngine::TIME_UNKNOWN;
    const playdock_status status = runStartedEntry([&] {
        const int probe = engine::AudioEngine::play2d(file, false, 0.0f);
        length = engine::AudioEngine::getDuration(probe);
        engine::AudioEngine::stop(probe);
    });
    if (status == PLAYDOCK_OK && length < 0) {
        return fail(PLAYDOCK_ERROR, "cannot decode the sound " + engine::nameExcerpt(file));
    }
    *seconds = length;
    return status;
}

playdock_status playdock_audio_control(int audio_id, int operation) {
    const ThreadClaim claim("playdock_audio_control");
    if (!claim) {
        return claim.refusal();
    }
    if (operation < PLAYDOCK_AUDIO_PAUSE || operation > PLAYDOCK_AUDIO_STOP_ALL) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown audio operation " + std::to_string(operation));
    }
    return runStartedEntry([&] { controlAudio(audio_id, operation); });
}

playdock_status playdock_audio_set_output(int enabled) {
    const ThreadClaim claim("playdock_audio_set_output");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([&] { engine::AudioEngine::setOutputEnabled(enabled != 0); });
}

}  // extern "C"
