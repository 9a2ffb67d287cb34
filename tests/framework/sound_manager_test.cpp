// The sound facade: the player chosen at each call, the unmute request before engine
// playback, real engine playback of the shipped 0.5 s tones, the engine-only calls, the
// preloading rule, and ids that never reach the player that did not issue them.
#include "audio/SoundManager.h"

#include <gmock/gmock.h>

#include "CoreFixture.h"
#include "bridge/NativeInterFace.h"
#include "core/config.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"

namespace playdock {
namespace {

using AudioEngine = engine::AudioEngine;
using AudioId = SoundManager::AudioId;
using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

constexpr const char* kTone = "sounds/tone.wav";

class SoundManagerTest : public CoreFixture {
protected:
    SoundManagerTest() {
        // Makes the relative tone names resolve to the shipped resource files.
        engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR});
        AudioEngine::setOutputEnabled(false);
        host.setPlatform(TargetPlatform::IPhone);
    }

    ~SoundManagerTest() override {
        // The audio engine is reached through static calls, so its sounds would outlast the test,
        // and with them the recorder() callbacks that hold a pointer to this fixture.
        AudioEngine::end();
        // One test installs a resolver that refers to a local vector of its own; left in place, it
        // would be called after that vector is gone.
        AudioEngine::setPathResolver(nullptr);
    }

    // Chooses the player that the next calls take.
    static void useHostPlayer(bool on) { config().CC_USE_NATIVE_PLAY_AUDIO = on; }

    // Answers every "play" request with the next of the ids.
    void answerPlays(std::vector<Value> ids) {
        // The position is held by a shared pointer because the lambda's call operator is const,
        // and so that copies of the lambda move through one common list.
        auto next = std::make_shared<std::size_t>(0);
        host.answerCommand("media_audio", [ids, next](const Value& payload) {
            // Other operations, and plays after the last id, get a null answer and use up no id.
            if (payload.value("operation", "") != "play" || *next >= ids.size()) {
                return Value();
            }
            return ids[(*next)++];
        });
    }

    // The operations of the media requests sent so far.
    std::vector<std::string> mediaOperations() const {
        std::vector<std::string> operations;
        for (const Value& payload : host.payloadsOf("media_audio")) {
            // A request without an operation is kept as an empty string, so it still shows up in
            // an ElementsAre comparison.
            operations.push_back(payload.value("operation", ""));
        }
        return operations;
    }

    // Advances the engine's clock, and with it the audio engine, in steps.
    static void step(float seconds, int times = 1) {
        for (int i = 0; i < times; ++i) {
            engine::Director::getInstance()->mainLoop(seconds);
        }
    }

    // A callback that records the ids and paths it receives.
    SoundManager::FinishCallback recorder() {
        return [this](const AudioId& audioId, const Value* path) {
            // A null path is recorded as "absent" to keep it apart from a path that was passed but
            // is empty.
            finished.emplace_back(audioId, path ? path->get<std::string>() : "absent");
        };
    }

    std::vector<std::pair<AudioId, std::string>> finished;
};

TEST_F(SoundManagerTest, TheHostsPlayerTakesPlaybackWithoutVolumeOrUnmute) {
    answerPlays({"h1", "h2", "h3"});
    // The volume of 0.3 goes nowhere: the first request is compared as a whole object below, so an
    // additional volume field would fail the test.
    const AudioId first = SoundManager::play2d(kTone, false, 0.3f);
    EXPECT_EQ(first, AudioId::fromHost(Value("h1")));
    EXPECT_EQ(SoundManager::play2d(kTone, true), AudioId::fromHost(Value("h2")));
    const AudioId third = SoundManager::playWithCallback(kTone, recorder());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);

    const std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(kTone);
    const auto requests = host.payloadsOf("media_audio");
    ASSERT_EQ(requests.size(), 3u);
    // Both callback names are empty because play2d has no listener to register. The path is the
    // resolved one, not the short name that the caller gave.
    EXPECT_EQ(requests[0], (Value{{"operation", "play"},
                                  {"path", fullPath},
                                  {"loop", false},
                                  {"playCompletionCallback", ""},
                                  {"operationCallback", ""}}));
    EXPECT_EQ(requests[1]["loop"], true);
    EXPECT_THAT(keysOf(host.commandsExcept({"clog"})),
                ElementsAre("media_audio", "media_audio", "media_audio"));

    // The payload is a string holding JSON text, not an object, so the id and path must be decoded
    // from it on the way. The recorder then gets the host's path and not the one that was
    // requested.
    const Value payload = R"({"id":"h3","path":"/host/tone.wav"})";
    handleCommand(requests[2]["playCompletionCallback"].get<std::string>(), &payload);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, third);
    EXPECT_EQ(finished[0].second, "/host/tone.wav");

    // Drops the three plays, so the next list holds only the control calls.
    host.clear();
    SoundManager::pause(first);
    SoundManager::resume(first);
    SoundManager::stop(first);
    SoundManager::pauseAll();
    SoundManager::resumeAll();
    SoundManager::stopAll();
    EXPECT_THAT(mediaOperations(),
                ElementsAre("pause", "resume", "stop", "pauseAll", "resumeAll", "stopAll"));
    EXPECT_EQ(host.payloadsOf("media_audio")[0]["id"], "h1");
}

TEST_F(SoundManagerTest, TheHostsStopsDropTheCompletionListeners) {
    answerPlays({"h1", "h2"});
    const AudioId stopped = SoundManager::playWithCallback(kTone, recorder());
    SoundManager::playWithCallback(kTone, recorder());
    // Taken before the stops, since the callback names are needed afterwards to imitate a host
    // that reports completion late.
    const auto requests = host.payloadsOf("media_audio");
    SoundManager::stop(stopped);
    handleCommand(requests[0]["playCompletionCallback"].get<std::string>());
    EXPECT_THAT(finished, IsEmpty());
    SoundManager::stopAll();
    handleCommand(requests[1]["playCompletionCallback"].get<std::string>());
    EXPECT_THAT(finished, IsEmpty());
}

TEST_F(SoundManagerTest, EnginePlaybackFirstTakesTheSessionOutOfMute) {
    // The platforms differ in one command: Android gets no session_category request, while the
    // telemetry and the log record go out on each of them.
    const struct {
        TargetPlatform platform;
        std::vector<std::string> commands;
    } cases[] = {
        {TargetPlatform::IPhone, {"session_category", "sensor_log", "cocos_clog"}},
        {TargetPlatform::IPad, {"session_category", "sensor_log", "cocos_clog"}},
        {TargetPlatform::Desktop, {"session_category", "sensor_log", "cocos_clog"}},
        {TargetPlatform::Android, {"sensor_log", "cocos_clog"}},
    };
    useHostPlayer(false);
    std::vector<int> playingWhenUnmuted;
    // This answer runs while the play call is still in progress, so the count it stores shows
    // whether the sound had already started when the telemetry was sent.
    host.answerCommand("sensor_log", [&](const Value&) {
        playingWhenUnmuted.push_back(AudioEngine::getPlayingAudioCount());
        return Value();
    });
    for (const auto& c : cases) {
        host.setPlatform(c.platform);
        for (const bool withCallback : {false, true}) {
            // Ends the sound of the previous round, which would otherwise be counted as playing
            // during the next unmute.
            AudioEngine::stopAll();
            host.clear();
            const AudioId id = withCallback ? SoundManager::playWithCallback(kTone, recorder())
                                            : SoundManager::play2d(kTone, false, 0.3f);
            EXPECT_EQ(keysOf(host.commandsExcept({"clog"})), c.commands);
            for (const Value& session : host.payloadsOf("session_category")) {
                EXPECT_EQ(session, (Value{{"category", "playback"}}));
            }
            EXPECT_FALSE(id.isHost());
            EXPECT_EQ(AudioEngine::getState(id.getEngineId()), AudioEngine::AudioState::PLAYING);
            // playWithCallback takes no volume here, so its sound plays at full volume, whereas
            // play2d passes on its 0.3.
            EXPECT_FLOAT_EQ(SoundManager::getVolume(id), withCallback ? 1.0f : 0.3f);
            const auto telemetry = host.payloadsOf("sensor_log");
            ASSERT_EQ(telemetry.size(), 1u);
            EXPECT_EQ(telemetry[0]["url"], "d_monitor");
            EXPECT_EQ(telemetry[0]["extras"]["event_name"], "monitor_cocos_closeMute");
        }
    }
    EXPECT_THAT(playingWhenUnmuted, ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST_F(SoundManagerTest, TheEnginePlaysTheTonesForTheirLengthAndThenCallsBack) {
    useHostPlayer(false);
    for (const char* file : {"sounds/tone.wav", "sounds/tone.ogg", "sounds/tone.mp3"}) {
        finished.clear();
        const AudioId id = SoundManager::playWithCallback(file, recorder());
        ASSERT_NE(id.getEngineId(), AudioEngine::INVALID_AUDIO_ID) << file;
        EXPECT_THAT(SoundManager::getDuration(id), FloatNear(0.5f, 0.01f)) << file;
        EXPECT_FALSE(SoundManager::isLoop(id));
        // Two steps reach 0.4 s, short of the 0.5 s tone; the three that follow reach 1.0 s, so
        // the callback must come in between, and just once.
        step(0.2f, 2);
        EXPECT_THAT(finished, IsEmpty()) << file;
        step(0.2f, 3);
        ASSERT_EQ(finished.size(), 1u) << file;
        EXPECT_EQ(finished[0].first, id);
        // Engine playback hands back the name as the caller wrote it.
        EXPECT_EQ(finished[0].second, file);
    }
    // A file that cannot be found gives the default id, so callers can compare with AudioId() to
    // detect the failure.
    EXPECT_EQ(SoundManager::playWithCallback("sounds/missing.wav", recorder()), AudioId());
}

TEST_F(SoundManagerTest, EngineOnlyCallsAddressTheEngineWhileTheHostPlays) {
    useHostPlayer(false);
    // The sound starts in the engine before the setting changes, so every call on its id below
    // must follow the id and not the current setting.
    const AudioId id = SoundManager::play2d(kTone, true);
    useHostPlayer(true);
    host.clear();

    EXPECT_THAT(SoundManager::getDuration(id), FloatNear(0.5f, 0.01f));
    EXPECT_TRUE(SoundManager::isLoop(id));
    SoundManager::setVolume(id, 0.25f);
    EXPECT_FLOAT_EQ(SoundManager::getVolume(id), 0.25f);
    // A looping sound would not finish. With the loop off, the two steps of 0.3 s carry it past
    // its 0.5 s and the callback set afterwards fires.
    SoundManager::setLoop(id, false);
    EXPECT_FALSE(SoundManager::isLoop(id));
    SoundManager::setFinishCallback(id, recorder());
    step(0.3f, 2);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, id);

    // The setting applies at the moment of the play, so this sound belongs to the host and the one
    // after it to the engine, although the file is the same.
    const AudioId cached = SoundManager::play2d(kTone);
    EXPECT_TRUE(cached.isHost());
    useHostPlayer(false);
    const AudioId engineSound = SoundManager::play2d(kTone);
    useHostPlayer(true);
    SoundManager::uncache(kTone);
    // Uncaching a file also ends its engine sound, and ERROR is the state reported for an id that
    // is no longer playing. The host is not told: its only request is the earlier play.
    EXPECT_EQ(AudioEngine::getState(engineSound.getEngineId()), AudioEngine::AudioState::ERROR);
    EXPECT_THAT(mediaOperations(), ElementsAre("play"));
}

TEST_F(SoundManagerTest, AnIdReachesOnlyThePlayerThatIssuedIt) {
    useHostPlayer(false);
    const AudioId engineSound = SoundManager::play2d(kTone, true, 0.5f);
    SoundManager::setFinishCallback(engineSound, recorder());
    // Same number, other issuer. The two ids must compare unequal, or the calls below would hit
    // the engine's sound.
    const AudioId sameNumber = AudioId::fromHost(Value(engineSound.getEngineId()));
    EXPECT_NE(sameNumber, engineSound);

    host.clear();
    SoundManager::pause(sameNumber);
    SoundManager::stop(sameNumber);
    SoundManager::setVolume(sameNumber, 0.0f);
    SoundManager::setLoop(sameNumber, false);
    SoundManager::setFinishCallback(sameNumber, nullptr);
    EXPECT_EQ(SoundManager::getVolume(sameNumber), 0.0f);
    EXPECT_FALSE(SoundManager::isLoop(sameNumber));
    EXPECT_EQ(SoundManager::getDuration(sameNumber), AudioEngine::TIME_UNKNOWN);
    // One printed line for each of the eight calls above, the three getters included; the getters
    // also fall back to 0, false and TIME_UNKNOWN.
    EXPECT_EQ(host.printed().size(), 8u);

    EXPECT_EQ(AudioEngine::getState(engineSound.getEngineId()), AudioEngine::AudioState::PLAYING);
    EXPECT_FLOAT_EQ(SoundManager::getVolume(engineSound), 0.5f);
    EXPECT_TRUE(SoundManager::isLoop(engineSound));

    useHostPlayer(true);
    // Now the mismatch runs the other way: an engine id with the host chosen. Nothing may be sent,
    // and the sound must keep playing for the final check.
    SoundManager::pause(engineSound);
    SoundManager::stop(engineSound);
    EXPECT_THAT(host.payloadsOf("media_audio"), IsEmpty());

    useHostPlayer(false);
    // Letting the sound run out proves two things at once: the null callback set through the host
    // id did not remove this listener, and the stop above did not end the sound.
    SoundManager::setLoop(engineSound, false);
    step(0.3f, 2);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, engineSound);
}

TEST_F(SoundManagerTest, PreloadReachesTheEngineOnlyWithBothSettingsOff) {
    std::vector<std::string> resolved;
    // The resolver serves as the probe: a name arrives here only when the preload gets as far as
    // the engine.
    AudioEngine::setPathResolver([&](const std::string& name) {
        resolved.push_back(name);
        return engine::FileUtils::getInstance()->fullPathForFilename(name);
    });
    const struct {
        bool hostPlayer;
        bool breakpointDebug;
        bool preloads;
    } cases[] = {
        {true, false, false},
        {true, true, false},
        {false, true, false},
        {false, false, true},
    };
    for (const auto& c : cases) {
        resolved.clear();
        useHostPlayer(c.hostPlayer);
        config().BREAKPOINT_DEBUG = c.breakpointDebug;
        SoundManager::preload(kTone);
        EXPECT_EQ(resolved.size(), c.preloads ? 1u : 0u)
            << c.hostPlayer << " " << c.breakpointDebug;
    }
    // Preloading sends the host nothing in any of the four combinations, even when the host is the
    // chosen player.
    EXPECT_THAT(host.commands(), IsEmpty());
}

TEST_F(SoundManagerTest, TheAllOperationsFollowTheSettingAtEachCall) {
    useHostPlayer(false);
    const AudioId first = SoundManager::play2d(kTone, true);
    const AudioId second = SoundManager::play2d(kTone, true);
    // Starting engine sounds sends unmute commands; without this clear, the check for no commands
    // below would fail.
    host.clear();
    SoundManager::pauseAll();
    EXPECT_EQ(AudioEngine::getState(first.getEngineId()), AudioEngine::AudioState::PAUSED);
    EXPECT_EQ(AudioEngine::getState(second.getEngineId()), AudioEngine::AudioState::PAUSED);
    SoundManager::resumeAll();
    EXPECT_EQ(AudioEngine::getState(first.getEngineId()), AudioEngine::AudioState::PLAYING);
    SoundManager::pause(first);
    EXPECT_EQ(AudioEngine::getState(first.getEngineId()), AudioEngine::AudioState::PAUSED);
    SoundManager::resume(first);
    EXPECT_EQ(AudioEngine::getState(first.getEngineId()), AudioEngine::AudioState::PLAYING);
    EXPECT_THAT(host.commands(), IsEmpty());

    useHostPlayer(true);
    SoundManager::pauseAll();
    SoundManager::stopAll();
    EXPECT_THAT(mediaOperations(), ElementsAre("pauseAll", "stopAll"));
    // The host's stopAll leaves the engine's two looping sounds alone, because the "all" calls go
    // to one player, the one chosen at that moment.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);

    useHostPlayer(false);
    SoundManager::stop(first);
    EXPECT_EQ(AudioEngine::getState(first.getEngineId()), AudioEngine::AudioState::ERROR);
    SoundManager::stopAll();
    SoundManager::uncacheAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// Failures of the engine's audio engine are WARN remote log records once the framework's
// hook is in place (start-up installs it).
TEST_F(SoundManagerTest, EngineFailuresReachTheWarnRemoteLog) {
    SoundManager::installEngineFailureLog();
    useHostPlayer(false);
    AudioEngine::setMaxAudioInstance(1);
    SoundManager::play2d("sounds/missing.wav");
    // The loop keeps the single allowed slot taken, so the next play is refused for lack of room.
    // The missing file fails earlier, for a different reason, and takes no slot.
    SoundManager::play2d(kTone, true);
    SoundManager::play2d(kTone);
    // Raises the limit again, as it is set on the shared engine and not on this fixture.
    AudioEngine::setMaxAudioInstance(32);
    std::vector<std::string> warnings;
    for (const Value& record : host.payloadsOf("cocos_clog")) {
        // Engine playback also writes cocos_clog records while unmuting, so only the WARN level
        // picks out the failures.
        if (record.value("level", "") == "WARN") {
            warnings.push_back(record.value("log.param.message", ""));
        }
    }
    EXPECT_THAT(warnings, ElementsAre("AudioEngine: cannot find 'sounds/missing.wav'",
                                      "AudioEngine: cannot play '" + std::string(kTone) +
                                          "': 1 sounds already play"));
}

}  // namespace
}  // namespace playdock
