// The host's audio player: the media requests and their paths, the host's answers on each
// route, the one-off completion keys, and the completion listeners' life (delivery at most
// once, stop and stopAll, a new launch).
#include "audio/NativeAudioPlayer.h"

#include <gmock/gmock.h>

#include <ctime>
#include <regex>

#include "CoreFixture.h"
#include "base/Clock.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::HostAnswer;

// What a completion callback received: the id and the path, "absent" for a nullptr.
struct Completion {
    // Holds JSON text, so a string id keeps its quotes: the string a1 is stored as "a1" with them,
    // and the number 7 would be stored without.
    std::string id;
    std::string path;

    // ElementsAre compares the recorded completions through this operator.
    bool operator==(const Completion&) const = default;
};

// Lets GoogleTest print readable completions when an expectation fails; it is found because it
// stands in the same namespace as the type.
std::ostream& operator<<(std::ostream& out, const Completion& completion) {
    return out << "{" << completion.id << ", " << completion.path << "}";
}

// Keeps a missing argument apart from a JSON null, which would be shown as null.
std::string shown(const Value* value) {
    return value == nullptr ? "absent" : value->dump();
}

// Drives the player from both ends: tests call its methods and read the requests the host stub
// received, then play the host's part by sending completions with complete(). The usual order is
// to arm the answers, play, read lastKey() at once, and complete that key; the recorder's entries
// in completions show what was delivered.
class NativeAudioPlayerTest : public CoreFixture {
protected:
    NativeAudioPlayerTest() {
        // The search path has to be set before tone is looked up below, because the lookup depends
        // on it.
        engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR});
        host.setPlatform(TargetPlatform::IPhone);
        tone = engine::FileUtils::getInstance()->fullPathForFilename("sounds/tone.wav");
    }

    // A media request as the host receives it.
    static Value request(const std::string& operation, const std::string& path = "",
                         const Value* id = nullptr, bool loop = false,
                         const std::string& completionKey = "") {
        Value expected = {{"operation", operation},
                          {"path", path},
                          {"loop", loop},
                          {"playCompletionCallback", completionKey},
                          {"operationCallback", ""}};
        // Without an id the key is left out instead of being set to null, since an object with an
        // extra null member would not compare equal.
        if (id != nullptr) {
            expected["id"] = *id;
        }
        return expected;
    }

    // Answers every "play" with the next of the ids, and "duration" with nothing.
    void answerPlays(std::vector<Value> ids) {
        // The position is shared through a pointer because the lambda captures by value and is not
        // mutable; copies of it also go on counting together.
        auto next = std::make_shared<std::size_t>(0);
        host.answerCommand("media_audio", [ids, next](const Value& payload) {
            // Other operations use up no id, so a pause between two plays does not shift the
            // sequence. Once the ids run out, further plays get a null answer.
            if (payload.value("operation", "") != "play" || *next >= ids.size()) {
                return Value();
            }
            return ids[(*next)++];
        });
    }

    // A callback that records what it receives.
    NativeAudioPlayer::CompletionCallback recorder() {
        // Writes into the fixture, so one test can hand recorders to several plays and see all
        // deliveries in a single list, in order of arrival.
        return [this](const Value* id, const Value* path) {
            completions.push_back({shown(id), shown(path)});
        };
    }

    // The completion key of the last play with callback.
    std::string lastKey() const {
        // Reads the newest media request of any operation, so it must be called right after the
        // play, before a pause or stop sends another request.
        const auto payloads = host.payloadsOf("media_audio");
        return payloads.empty() ? "" : payloads.back().value("playCompletionCallback", "");
    }

    // The host's completion command for a key, with a parameter text.
    static void complete(const std::string& key, const std::string& parameter) {
        // The parameter travels as a JSON string holding the text, not as a parsed object, so
        // reading it is left to the receiving side.
        const Value text = parameter;
        handleCommand(key, &text);
    }

    // Set by its initializer, before the constructor body chooses a platform; tests also switch
    // platforms later on the same player. This handle shares ownership, so a test that needs the
    // player destroyed must reset it.
    std::shared_ptr<NativeAudioPlayer> player = NativeAudioPlayer::getInstance();
    std::string tone;
    std::vector<Completion> completions;
};

TEST_F(NativeAudioPlayerTest, EachOperationSendsOneMediaRequest) {
    const Value id = "a7";
    player->playAudio("sounds/tone.wav", true);
    player->playAudio("sounds/tone.wav");
    player->getDuration("sounds/tone.wav");
    player->pause(id);
    player->resume(id);
    player->stop(id);
    // A pause without an id is still sent as "pause", only without the id member; it does not turn
    // into "pauseAll".
    player->pause(std::nullopt);
    player->pauseAll();
    player->resumeAll();
    player->stopAll();
    EXPECT_THAT(host.payloadsOf("media_audio"),
                ElementsAre(request("play", tone, nullptr, true), request("play", tone),
                            request("duration", tone), request("pause", "", &id),
                            request("resume", "", &id), request("stop", "", &id), request("pause"),
                            request("pauseAll"), request("resumeAll"), request("stopAll")));
    // Guards the comparisons above, which would otherwise expect an empty path for the plays and
    // the duration.
    ASSERT_FALSE(tone.empty());
}

TEST_F(NativeAudioPlayerTest, LocalPathsAreResolvedAndOnlineOnesSentUnchanged) {
    const struct {
        std::string given;
        std::string sent;
    } cases[] = {
        {"sounds/tone.wav", tone},
        {"https://cdn.example/a.mp3", "https://cdn.example/a.mp3"},
        {"sounds/tone.wav?mirror=http://cdn.example", "sounds/tone.wav?mirror=http://cdn.example"},
        {"sounds/missing.mp3", "sounds/missing.mp3"},
    };
    for (const auto& c : cases) {
        // Leaves just this turn's request in the record, as ElementsAre with one entry demands.
        host.clear();
        player->executeAudioPlayer("play", c.given);
        EXPECT_THAT(host.payloadsOf("media_audio"), ElementsAre(request("play", c.sent)))
            << c.given;
    }
    host.clear();
    // An empty operation stops before the bridge: no id comes back and no command of any kind is
    // sent.
    EXPECT_EQ(player->executeAudioPlayer(""), std::nullopt);
    EXPECT_THAT(host.commands(), IsEmpty());
}

TEST_F(NativeAudioPlayerTest, PlaysReturnTheHostsAnswerOnEveryRoute) {
    // The answer's type is kept: the text "7" stays a string and the number 7 stays a number. A
    // null answer becomes nullopt, and so does the desktop case, although an answer is armed
    // there.
    const struct {
        TargetPlatform platform;
        Value answer;
        NativeAudioPlayer::AudioId expected;
    } cases[] = {
        {TargetPlatform::Android, "7", Value("7")},
        {TargetPlatform::IPhone, "a7", Value("a7")},
        {TargetPlatform::IPad, 7, Value(7)},
        {TargetPlatform::IPhone, nullptr, std::nullopt},
        {TargetPlatform::Desktop, "7", std::nullopt},
    };
    for (const auto& c : cases) {
        host.setPlatform(c.platform);
        answerPlays({c.answer});
        EXPECT_EQ(player->playAudio("a.mp3"), c.expected) << c.answer;
    }
}

TEST_F(NativeAudioPlayerTest, AFailedBridgeCallGivesNoIdAndNoDuration) {
    host.setPlatform(TargetPlatform::Android);
    // Each platform goes through its own host function, so the failure has to be set separately
    // for Android and for the iPhone.
    host.fail("receiveLuaMessageWithReturnValue");
    EXPECT_EQ(player->playWithCallback("a.mp3", nullptr), std::nullopt);
    host.setPlatform(TargetPlatform::IPhone);
    host.fail("executeReturnableCommand");
    EXPECT_EQ(player->playAudio("a.mp3"), std::nullopt);
    EXPECT_EQ(player->getDuration("a.mp3"), 0);
    EXPECT_THAT(host.payloadsOf("cocos_clog"), IsEmpty());
    // The one record belongs to playWithCallback(), which keeps its listener even though the call
    // failed; the plain play adds none.
    EXPECT_EQ(player->getListenerList().size(), 1u);
}

TEST_F(NativeAudioPlayerTest, DurationIsTheHostsNumberOrZero) {
    // Text is accepted as a number when only spaces surround it, so " 3 " gives 3, while "12.5s"
    // and "inf" give 0. A missing answer gives 0 silently; a warning is logged only when the host
    // did answer, but not with a usable number.
    const struct {
        TargetPlatform platform;
        std::optional<Value> answer;
        double seconds;
        bool logged;
    } cases[] = {
        {TargetPlatform::Android, Value("12.5"), 12.5, false},
        {TargetPlatform::Android, Value(" 3 "), 3, false},
        {TargetPlatform::IPhone, Value(0.25), 0.25, false},
        {TargetPlatform::IPhone, std::nullopt, 0, false},
        {TargetPlatform::Desktop, Value("12.5"), 0, false},
        {TargetPlatform::Android, Value("12.5s"), 0, true},
        {TargetPlatform::Android, Value(""), 0, true},
        {TargetPlatform::Android, Value("inf"), 0, true},
        {TargetPlatform::IPhone, Value(true), 0, true},
        {TargetPlatform::IPhone, Value{{"seconds", 2}}, 0, true},
    };
    for (const auto& c : cases) {
        host.setPlatform(c.platform);
        host.clear();
        host.answerCommand("media_audio",
                           [&c](const Value&) { return c.answer.value_or(Value()); });
        EXPECT_DOUBLE_EQ(player->getDuration("a.mp3"), c.seconds)
            << textOf(c.answer.value_or(Value()));
        const auto logs = host.payloadsOf("cocos_clog");
        // Asserted, not just expected, because the entry at index 0 is read next.
        ASSERT_EQ(logs.size(), c.logged ? 1u : 0u) << host.describe();
        if (c.logged) {
            EXPECT_EQ(logs[0]["level"], "WARN");
            // The warning carries the host's answer as it came, before any attempt to read it as a
            // number.
            EXPECT_EQ(logs[0]["log.param.answer"], *c.answer);
        }
    }
}

TEST_F(NativeAudioPlayerTest, CompletionKeysCountPlaysWithinOneSecond) {
    // The bounds come from the framework's own clock: time() reads a coarser clock that
    // may still show the previous second when the keys are stamped.
    const auto before = static_cast<std::time_t>(epochSeconds());
    // A null callback is allowed and still gets a key and a number of its own.
    player->playWithCallback("a.mp3", nullptr);
    const std::string first = lastKey();
    // A plain play in between must not use up a number; otherwise the second key would end in 3
    // instead of 2.
    player->playAudio("b.mp3");
    player->playWithCallback("a.mp3", nullptr);
    const std::string second = lastKey();
    const auto after = static_cast<std::time_t>(epochSeconds());

    const std::regex form("nativeAudioEvent_([0-9]+)_([0-9]+)");
    // The match results point into the strings they were made from, so first and second have to be
    // named variables that outlive them.
    std::smatch firstParts;
    std::smatch secondParts;
    ASSERT_TRUE(std::regex_match(first, firstParts, form)) << first;
    ASSERT_TRUE(std::regex_match(second, secondParts, form)) << second;
    EXPECT_EQ(firstParts[2], "1");
    EXPECT_EQ(secondParts[2], "2");
    // The stamps are checked against bounds, not against each other, because the second may change
    // between the two plays.
    for (const std::time_t stamp : {std::stoll(firstParts[1]), std::stoll(secondParts[1])}) {
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
    EXPECT_EQ(host.payloadsOf("media_audio")[1]["playCompletionCallback"], "");
}

TEST_F(NativeAudioPlayerTest, CompletionKeysTakeTheirDateFromTheInstalledClock) {
    // The fraction is cut off, not rounded: 1704067200.75 would otherwise give a stamp ending in
    // 201.
    setEpochClock([] { return 1704067200.75; });
    player->playWithCallback("a.mp3", nullptr);
    const std::string key = lastKey();
    // Replaces the fixed clock before the check, so the constant time does not stay installed.
    setEpochClock({});
    EXPECT_EQ(key, "nativeAudioEvent_1704067200_1");
}

TEST_F(NativeAudioPlayerTest, CompletionCallsBackOnceWithThePayloadsFields) {
    // Four plays take four ids, one for each kind of completion below: full, empty, unreadable,
    // and sent as a complete message.
    answerPlays({"a1", "a2", "a3", "a4"});
    player->playWithCallback("a.mp3", recorder());
    const std::string full = lastKey();
    player->playWithCallback("a.mp3", recorder());
    const std::string empty = lastKey();
    player->playWithCallback("a.mp3", recorder());
    const std::string broken = lastKey();
    player->playWithCallback("a.mp3", recorder());
    const std::string record = lastKey();
    ASSERT_EQ(player->getListenerList().size(), 4u);
    EXPECT_EQ(player->getListenerList()[0]._audioId, Value("a1"));

    complete(full, R"({"id":"a1","path":"/x/a.mp3"})");
    // The same completion again must add nothing, since the first delivery has used up the
    // listener.
    complete(full, R"({"id":"a1","path":"/x/a.mp3"})");
    // A parameter that is empty or cannot be parsed still counts as a completion: the callback
    // runs, with both arguments null.
    complete(empty, "");
    complete(broken, "{not json");
    // This one takes the bridge's message entry, where dataStr is an object instead of text; its
    // id arrives and the missing path is reported as absent.
    NCLMessage(R"({"keyStr":")" + record + R"(","dataStr":{"id":"a4"}})");
    EXPECT_THAT(completions,
                ElementsAre(Completion{"\"a1\"", "\"/x/a.mp3\""}, Completion{"absent", "absent"},
                            Completion{"absent", "absent"}, Completion{"\"a4\"", "absent"}));
    EXPECT_THAT(player->getListenerList(), IsEmpty());
    const auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The list and the dispatcher are separate places, so an empty list alone would not prove that
    // the event listener was removed.
    EXPECT_FALSE(dispatcher->hasCustomEventListener(full));
    EXPECT_FALSE(dispatcher->hasCustomEventListener(record));
}

TEST_F(NativeAudioPlayerTest, TheListenerIsGoneBeforeItsCallbackRuns) {
    // Captured by reference because the key is known only after the play returns; it is filled in
    // before the first completion is sent.
    std::string key;
    std::vector<std::size_t> listenersSeen;
    player->playWithCallback("a.mp3", [&](const Value*, const Value*) {
        listenersSeen.push_back(player->getListenerList().size());
        // Completes the same key from inside its own callback. If the listener were removed only
        // afterwards, this would call the callback again and record a second entry.
        complete(key, "");
    });
    key = lastKey();
    complete(key, "");
    EXPECT_THAT(listenersSeen, ElementsAre(0u));
}

TEST_F(NativeAudioPlayerTest, ACompletionSentInsideThePlayReachesNobody) {
    host.answerCommand("media_audio", [](const Value& payload) {
        // The host completes the sound while the play request is still being answered, when no
        // listener is registered for the key yet.
        complete(payload["playCompletionCallback"], "");
        return Value("a1");
    });
    player->playWithCallback("a.mp3", recorder());
    EXPECT_THAT(completions, IsEmpty());
    // The same key works once the play has returned, so the early completion was lost without
    // harming the later one.
    complete(lastKey(), "");
    EXPECT_THAT(completions, ElementsAre(Completion{"absent", "absent"}));
}

TEST_F(NativeAudioPlayerTest, StopDropsTheListenerOfItsIdAndStopAllDropsEvery) {
    answerPlays({"a1", "a2", "a3"});
    player->playWithCallback("a.mp3", recorder());
    const std::string stopped = lastKey();
    player->playWithCallback("b.mp3", recorder());
    const std::string kept = lastKey();
    player->pause(Value("a1"));
    player->resume(Value("a1"));
    player->pauseAll();
    player->resumeAll();
    // Neither a stop without an id nor one with an unknown id may drop a record, so both listeners
    // are still there after these calls.
    player->stop(std::nullopt);
    player->stop(Value("unknown"));
    ASSERT_EQ(player->getListenerList().size(), 2u);

    host.clear();
    player->stop(Value("a1"));
    // A stop sends exactly one command besides log messages, so dropping the listener costs no
    // extra traffic to the host.
    EXPECT_THAT(keysOf(host.commandsExcept({"clog"})), ElementsAre("media_audio"));
    complete(stopped, R"({"id":"a1"})");
    complete(kept, R"({"id":"a2"})");
    EXPECT_THAT(completions, ElementsAre(Completion{"\"a2\"", "absent"}));

    player->playWithCallback("c.mp3", recorder());
    const std::string last = lastKey();
    // From here the host gives no id, so the next record can be dropped by stopAll() but could not
    // be found by a stop with an id.
    host.answerCommand("media_audio", [](const Value&) { return Value(); });
    player->playWithCallback("d.mp3", recorder());
    const std::string withoutId = lastKey();
    player->stopAll();
    complete(last, "");
    complete(withoutId, "");
    // Still the single completion of the kept sound: neither play dropped by stopAll() was
    // delivered.
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_THAT(player->getListenerList(), IsEmpty());
}

// A play that the host gave no id leaves a record without one, which no id removes, not
// even a null one, so its completion still arrives.
TEST_F(NativeAudioPlayerTest, RecordsWithoutAnIdAreNeverMatchedById) {
    host.answerCommand("media_audio", [](const Value&) { return Value(); });
    player->playWithCallback("a.mp3", recorder());
    const std::string key = lastKey();
    ASSERT_EQ(player->getListenerList().size(), 1u);
    ASSERT_FALSE(player->getListenerList()[0]._audioId);
    // This is a present value that holds JSON null, which differs from passing a null pointer as
    // the value.
    const NativeAudioPlayer::FieldValue null = Value();
    EXPECT_EQ(NativeAudioPlayer::getIndxeFromList("_audioId", &null, &player->getListenerList()),
              -1);
    for (const NativeAudioPlayer::AudioId& id :
         {NativeAudioPlayer::AudioId(Value()), NativeAudioPlayer::AudioId(Value("")),
          NativeAudioPlayer::AudioId(std::nullopt)}) {
        player->removeListenerById(id);
    }
    EXPECT_EQ(player->getListenerList().size(), 1u);
    complete(key, "");
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(NativeAudioPlayerTest, ListenersAreFoundByFieldAndRemovedByHandle) {
    answerPlays({"a1", "a2"});
    player->playWithCallback("a.mp3", recorder());
    player->playWithCallback("b.mp3", recorder());
    // A reference to the player's own list, so the removals below are visible through it without
    // asking again.
    const auto& list = player->getListenerList();
    const NativeAudioPlayer::FieldValue second = list[1]._listener;
    const NativeAudioPlayer::FieldValue secondId = Value("a2");
    const NativeAudioPlayer::FieldValue firstKey = Value(list[0]._eventName);
    const NativeAudioPlayer::FieldValue unknown = Value("zz");
    // Beside the plain matches, a handle compared with an id field, an unknown field, a null value
    // and a null list all give -1 instead of failing.
    const struct {
        std::string field;
        const NativeAudioPlayer::FieldValue* value;
        const std::vector<NativeAudioPlayer::ListenerRecord>* list;
        int index;
    } cases[] = {
        {"_listener", &second, &list, 1},    {"_audioId", &secondId, &list, 1},
        {"_eventName", &firstKey, &list, 0}, {"_audioId", &unknown, &list, -1},
        {"_audioId", &second, &list, -1},    {"_other", &secondId, &list, -1},
        {"_audioId", nullptr, &list, -1},    {"_audioId", &secondId, nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeAudioPlayer::getIndxeFromList(c.field, c.value, c.list), c.index)
            << c.field;
    }

    // The handle and the key are copied first, because removing the listener erases the record
    // they come from.
    const NativeAudioPlayer::Listener listener = list[1]._listener;
    const std::string key = list[1]._eventName;
    player->removeListener(listener);
    // A null handle is accepted and matches nothing, so one record remains.
    player->removeListener(nullptr);
    ASSERT_EQ(list.size(), 1u);
    complete(key, "");
    EXPECT_THAT(completions, IsEmpty());
    player->removeAllListener();
    EXPECT_THAT(list, IsEmpty());
}

TEST_F(NativeAudioPlayerTest, SendEventDispatchesLikeTheEventManager) {
    std::vector<std::string> received;
    // Registered at the event manager but triggered through the player, which shows that both use
    // the same events. Left-out data arrives as a null pointer, shown as "nil".
    CocosManager::getInstance()->getEventManager()->registerEvent(
        "e", [&](const Value* data) { received.push_back(textOf(data)); });
    const Value data = 5;
    player->sendEvent("e", &data);
    player->sendEvent("e");
    EXPECT_THAT(received, ElementsAre("5", "nil"));
}

TEST_F(NativeAudioPlayerTest, ANewLaunchStartsAFreshPlayerWithoutTheOldListeners) {
    player->playWithCallback("a.mp3", recorder());
    const std::string oldKey = lastKey();
    EXPECT_EQ(NativeAudioPlayer::getInstance(), player);

    clearLoadedModules();
    const std::shared_ptr<NativeAudioPlayer> fresh = NativeAudioPlayer::getInstance();
    EXPECT_NE(fresh, player);
    EXPECT_EQ(fresh->getAudioIdx(), 0);
    EXPECT_THAT(fresh->getListenerList(), IsEmpty());
    // Clearing the registry left this handle owning the old player. Giving it up lets the player
    // go, and its listener must leave the dispatcher with it.
    player.reset();
    EXPECT_FALSE(
        engine::Director::getInstance()->getEventDispatcher()->hasCustomEventListener(oldKey));
    complete(oldKey, "");
    EXPECT_THAT(completions, IsEmpty());

    fresh->playWithCallback("a.mp3", nullptr);
    // The fresh player counts from the start, so its first key ends in 1 although the old player
    // had already used that number.
    EXPECT_THAT(lastKey(), ::testing::EndsWith("_1"));
}

TEST_F(NativeAudioPlayerTest, ACallbackMayEndTheLaunchThatOwnsThePlayer) {
    player->playWithCallback("a.mp3", [this](const Value*, const Value*) {
        // Runs while the player is still delivering the completion, and empties the registry that
        // holds it.
        clearLoadedModules();
        completions.push_back({"ended", ""});
    });
    const std::string key = lastKey();
    // Without the fixture's handle, clearing the registry inside the callback takes away an owner
    // the player depends on, so delivery has to survive losing it.
    player.reset();
    complete(key, "");
    // The listener is gone by now, so the repeated completion finds nobody and "ended" is recorded
    // once.
    complete(key, "");
    EXPECT_THAT(completions, ElementsAre(Completion{"ended", ""}));
}

}  // namespace
}  // namespace playdock
