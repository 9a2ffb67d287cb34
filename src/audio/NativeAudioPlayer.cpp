// The host's audio player and its registry entry. Completion listeners hold the player and
// themselves only weakly, so a listener that outlives its player (or a player that is
// dropped inside its own completion) never reaches freed memory; a dropped player takes
// its listeners off the dispatcher.
#include "audio/NativeAudioPlayer.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/Clock.h"
#include "base/internal/RegistryEntry.h"
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"

namespace playdock {

namespace {

// The dispatcher of the current director, created when needed.
engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// True for an online audio, which the host fetches itself.
bool isOnlinePath(std::string_view path) {
    return path.find("http://") != std::string_view::npos ||
           path.find("https://") != std::string_view::npos;
}

// The path the host receives: online paths unchanged, local ones resolved through the
// search paths (unchanged when nothing is found, so the host can still name the file).
std::string requestPath(std::string_view path) {
    if (path.empty() || isOnlinePath(path)) {
        return std::string(path);
    }
    std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(std::string(path));
    return fullPath.empty() ? std::string(path) : fullPath;
}

// A host answer as an audio id: a JSON null counts as no answer.
NativeAudioPlayer::AudioId answerOf(std::optional<Value> answer) {
    if (answer && answer->is_null()) {
        return std::nullopt;
    }
    return answer;
}

// A one-off event key: "nativeAudioEvent_" with the epoch seconds and the counter.
std::string eventKey(int counter) {
    return "nativeAudioEvent_" +
           std::to_string(static_cast<long long>(std::floor(epochSeconds()))) + "_" +
           std::to_string(counter);
}

// The record a completion payload carries: the payload itself when it already is an
// object, the decoded JSON text when that is one, else null.
Value completionRecord(const Value* payload) {
    if (payload == nullptr) {
        return Value();
    }
    if (payload->is_object()) {
        return *payload;
    }
    if (!payload->is_string() || payload->get_ref<const std::string&>().empty()) {
        return Value();
    }
    Value decoded = readJsonOrDiscarded(payload->get_ref<const std::string&>());
    return decoded.is_object() ? decoded : Value();
}

// A member of the record, or nullptr when it is missing or null.
const Value* presentMember(const Value& record, std::string_view key) {
    const Value* value = member(record, key);
    return value != nullptr && !value->is_null() ? value : nullptr;
}

// The number a duration answer stands for: a number, or a text that is exactly a decimal
// number (surrounding blanks allowed); nullopt for anything else or a non-finite result.
std::optional<double> durationNumber(const Value& answer) {
    double number = 0;
    if (answer.is_number()) {
        number = answer.get<double>();
    } else if (answer.is_string()) {
        std::string_view text = answer.get_ref<const std::string&>();
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) {
            return std::nullopt;
        }
        text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

}  // namespace

constinit RegistryEntry<NativeAudioPlayer> NativeAudioPlayer::entry_(kNativeAudioPlayerModule,
                                                                     &NativeAudioPlayer::build);

std::shared_ptr<NativeAudioPlayer> NativeAudioPlayer::build() {
    return std::shared_ptr<NativeAudioPlayer>(new NativeAudioPlayer());
}

std::shared_ptr<NativeAudioPlayer> NativeAudioPlayer::getInstance() {
    return entry_.get();
}

NativeAudioPlayer::~NativeAudioPlayer() {
    engine::Director* director = engine::Director::getInstanceIfCreated();
    if (director == nullptr) {
        return;
    }
    for (const ListenerRecord& record : _listenerList) {
        director->getEventDispatcher()->removeEventListener(record._listener);
    }
}

NativeAudioPlayer::AudioId NativeAudioPlayer::playAudio(const std::string& file, bool loop) {
    return executeAudioPlayer("play", file, std::nullopt, loop);
}

NativeAudioPlayer::AudioId NativeAudioPlayer::playWithCallback(const std::string& file,
                                                               CompletionCallback callback) {
    _audioIdx += 1;
    const std::string key = eventKey(_audioIdx);
    AudioId audioId = executeAudioPlayer("play", file, std::nullopt, false, key);
    registerEvent(key, audioId, std::move(callback));
    return audioId;
}

double NativeAudioPlayer::getDuration(const std::string& file) {
    const AudioId answer = executeAudioPlayer("duration", file);
    if (!answer) {
        return 0;
    }
    if (const std::optional<double> seconds = durationNumber(*answer)) {
        return *seconds;
    }
    cclogWarn("NativeAudioPlayer.getDuration: the host's answer is no number of seconds",
              Value{{"path", file}, {"answer", *answer}});
    return 0;
}

void NativeAudioPlayer::pause(const AudioId& audioId) {
    sendForId("pause", audioId);
}

void NativeAudioPlayer::resume(const AudioId& audioId) {
    sendForId("resume", audioId);
}

void NativeAudioPlayer::stop(const AudioId& audioId) {
    sendForId("stop", audioId);
    removeListenerById(audioId);
}

void NativeAudioPlayer::pauseAll() {
    executeAudioPlayer("pauseAll");
}

void NativeAudioPlayer::resumeAll() {
    executeAudioPlayer("resumeAll");
}

void NativeAudioPlayer::stopAll() {
    executeAudioPlayer("stopAll");
    removeAllListener();
}

NativeAudioPlayer::AudioId NativeAudioPlayer::executeAudioPlayer(
    std::string_view operation, std::string_view path, const AudioId& audioId, bool loop,
    std::string_view playCompletionCallback, std::string_view operationCallback) {
    if (operation.empty()) {
        return std::nullopt;
    }
    Value request = {{"operation", operation},
                     {"path", requestPath(path)},
                     {"loop", loop},
                     {"playCompletionCallback", playCompletionCallback},
                     {"operationCallback", operationCallback}};
    if (audioId) {
        request["id"] = *audioId;
    }
    return answerOf(executeCommandWithReturn("media_audio", writeJson(request)));
}

NativeAudioPlayer::Listener NativeAudioPlayer::registerEvent(const std::string& eventName,
                                                             AudioId audioId,
                                                             CompletionCallback callback) {
    Listener listener = engine::EventListenerCustom::create(eventName, [](engine::EventCustom*) {});
    std::weak_ptr<engine::EventListenerCustom> weakListener = listener;
    std::weak_ptr<NativeAudioPlayer> weakPlayer = weak_from_this();
    listener->onCustomEvent = [weakPlayer, weakListener,
                               callback = std::move(callback)](engine::EventCustom* event) {
        const std::shared_ptr<NativeAudioPlayer> player = weakPlayer.lock();
        const Listener self = weakListener.lock();
        if (player && self) {
            player->complete(self, callback, event->getUserData());
        }
    };
    dispatcher()->addEventListenerWithFixedPriority(
        listener, engine::EventDispatcher::CUSTOM_LISTENER_PRIORITY);
    _listenerList.push_back({listener, std::move(audioId), eventName});
    return listener;
}

void NativeAudioPlayer::removeListener(const Listener& listener) {
    if (!listener) {
        return;
    }
    const FieldValue value = listener;
    const int index = getIndxeFromList("_listener", &value, &_listenerList);
    if (index >= 0) {
        _listenerList.erase(_listenerList.begin() + index);
    }
    dispatcher()->removeEventListener(listener);
}

void NativeAudioPlayer::removeListenerById(const AudioId& audioId) {
    if (!audioId) {
        return;
    }
    const FieldValue value = *audioId;
    const int index = getIndxeFromList("_audioId", &value, &_listenerList);
    if (index < 0) {
        return;
    }
    const Listener listener = _listenerList[static_cast<std::size_t>(index)]._listener;
    _listenerList.erase(_listenerList.begin() + index);
    dispatcher()->removeEventListener(listener);
}

void NativeAudioPlayer::removeAllListener() {
    const std::vector<ListenerRecord> records = std::exchange(_listenerList, {});
    for (const ListenerRecord& record : records) {
        dispatcher()->removeEventListener(record._listener);
    }
}

int NativeAudioPlayer::getIndxeFromList(std::string_view fieldName, const FieldValue* value,
                                        const std::vector<ListenerRecord>* list) {
    if (value == nullptr || list == nullptr) {
        return -1;
    }
    const Listener* listener = std::get_if<Listener>(value);
    const Value* plain = std::get_if<Value>(value);
    for (std::size_t index = 0; index < list->size(); ++index) {
        const ListenerRecord& record = (*list)[index];
        const bool matches =
            (fieldName == "_listener" && listener != nullptr && record._listener == *listener) ||
            (fieldName == "_audioId" && plain != nullptr && record._audioId &&
             *record._audioId == *plain) ||
            (fieldName == "_eventName" && plain != nullptr && *plain == record._eventName);
        if (matches) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void NativeAudioPlayer::sendEvent(const std::string& eventName, const Value* userData) {
    dispatcher()->dispatchCustomEvent(eventName, userData);
}

void NativeAudioPlayer::sendForId(std::string_view operation, const AudioId& audioId) {
    executeAudioPlayer(operation, {}, audioId);
}

void NativeAudioPlayer::complete(const Listener& listener, const CompletionCallback& callback,
                                 const Value* payload) {
    removeListener(listener);
    if (!callback) {
        return;
    }
    const Value record = completionRecord(payload);
    callback(presentMember(record, "id"), presentMember(record, "path"));
}

}  // namespace playdock
