// The host application's audio player, driven by "media_audio" commands. Every operation is
// one JSON request sent through executeCommandWithReturn; the host answers at once (an
// audio id for "play", a duration for "duration"). A play that wants to hear its end hands
// the host a one-off event key ("nativeAudioEvent_<epoch seconds>_<counter>"); the host
// later sends that key back as a command, which reaches the completion listener here as a
// custom event.
//
// The instance lives in the registry entry "core.NativeAudioPlayer", so a launch that
// empties the registry drops it (with its completion listeners) and the next getInstance()
// builds a fresh one with counter 0.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/Value.h"

namespace engine {
class EventListenerCustom;
}

namespace playdock {

template <typename T>
class RegistryEntry;

inline constexpr const char* kNativeAudioPlayerModule = "core.NativeAudioPlayer";

class PLAYDOCK_API NativeAudioPlayer : public std::enable_shared_from_this<NativeAudioPlayer> {
public:
    using Listener = std::shared_ptr<engine::EventListenerCustom>;
    // The host's audio id: whatever it answered to "play"; nullopt when it gave no answer.
    using AudioId = std::optional<Value>;
    // Called once at the end of a play, with the id and the path from the host's completion
    // payload; nullptr for each one the payload did not carry. Both are valid only during
    // the call; copy them to keep them.
    using CompletionCallback = std::function<void(const Value* audioId, const Value* path)>;

    // One completion listener: the listener, the audio id of its play and its event key.
    struct ListenerRecord {
        Listener _listener;
        AudioId _audioId;
        std::string _eventName;
    };
    // A value getIndxeFromList compares a record field with: a listener for "_listener",
    // a value for "_audioId" and "_eventName".
    using FieldValue = std::variant<Listener, Value>;

    // The instance of the current launch, created at the first call after the registry
    // forgot the previous one.
    static std::shared_ptr<NativeAudioPlayer> getInstance();

    ~NativeAudioPlayer();
    NativeAudioPlayer(const NativeAudioPlayer&) = delete;
    NativeAudioPlayer& operator=(const NativeAudioPlayer&) = delete;

    // Plays a file on the host; returns the host's audio id.
    AudioId playAudio(const std::string& file, bool loop = false);
    // Plays a file once and calls back when the host reports its end; returns the audio id.
    AudioId playWithCallback(const std::string& file, CompletionCallback callback);
    // The host's duration of a file in seconds; 0 when the host gives no answer or an
    // answer that is no finite number (the latter is logged).
    double getDuration(const std::string& file);
    // Pauses one sound on the host.
    void pause(const AudioId& audioId);
    // Resumes one sound on the host.
    void resume(const AudioId& audioId);
    // Stops one sound on the host and drops the completion listener of its id.
    void stop(const AudioId& audioId);
    // Pauses every sound on the host.
    void pauseAll();
    // Resumes every sound on the host.
    void resumeAll();
    // Stops every sound on the host and drops every completion listener.
    void stopAll();

    // Sends one media request and returns the host's answer. An empty operation sends
    // nothing. A non-empty path without "http://" or "https://" is sent as the full path
    // that the search paths resolve (unchanged when no file is found).
    AudioId executeAudioPlayer(std::string_view operation, std::string_view path = {},
                               const AudioId& audioId = std::nullopt, bool loop = false,
                               std::string_view playCompletionCallback = {},
                               std::string_view operationCallback = {});
    // Listens at priority 1 for the custom event named by the key; at its first delivery
    // the listener removes itself, then calls back. Recorded in _listenerList.
    Listener registerEvent(const std::string& eventName, AudioId audioId,
                           CompletionCallback callback);
    // Drops the first record holding the listener, and the listener from the dispatcher.
    void removeListener(const Listener& listener);
    // Drops the first record with this audio id and its listener; an absent id does nothing.
    void removeListenerById(const AudioId& audioId);
    // Drops every recorded listener.
    void removeAllListener();
    // The position of the first record whose field ("_listener", "_audioId" or
    // "_eventName") equals the value; -1 when there is none, when the value or the list is
    // absent, or for another field name.
    static int getIndxeFromList(std::string_view fieldName, const FieldValue* value,
                                const std::vector<ListenerRecord>* list);
    // Dispatches a custom event with the user data (nullptr: none), as the event manager does.
    void sendEvent(const std::string& eventName, const Value* userData = nullptr);

    // The number of plays with callback so far.
    int getAudioIdx() const { return _audioIdx; }
    // The completion listeners, in registration order.
    const std::vector<ListenerRecord>& getListenerList() const { return _listenerList; }

private:
    NativeAudioPlayer() = default;
    // A new player: what the registry entry holds for one launch.
    static std::shared_ptr<NativeAudioPlayer> build();
    // The registry entry "core.NativeAudioPlayer".
    static RegistryEntry<NativeAudioPlayer> entry_;

    // Sends an operation that takes only an audio id.
    void sendForId(std::string_view operation, const AudioId& audioId);
    // Runs the completion of the listener's play: drops the listener, then calls back.
    void complete(const Listener& listener, const CompletionCallback& callback,
                  const Value* payload);

    int _audioIdx = 0;
    std::vector<ListenerRecord> _listenerList;
};

}  // namespace playdock
