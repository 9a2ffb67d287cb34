// The log channels: remote records ("cocos_clog") and offline records ("offline_log"),
// each at one of the six levels.
#include "bridge/internal/LogChannels.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "bridge/internal/LogRecord.h"

namespace playdock {

namespace {

// Both channels send through the same `executeRecord`, so the command name is what tells a remote
// record from an offline one.
constexpr const char* kRemoteCommand = "cocos_clog";
constexpr const char* kOfflineCommand = "offline_log";

// Sends a log record with the command, written where the host route carries it.
template <typename Message, typename RequestData>
void sendLogRecord(const std::string& command, std::string_view level, const Message& message,
                   const RequestData& requestData) {
    // The lambda captures the arguments by reference, which holds because the routes run the
    // writer before `executeRecord` returns. The target differs: the Java call's last text on
    // Android, the console line on desktop, a lent buffer on iOS.
    bridge::hostRoute().executeRecord(
        command, [&](JsonSink& sink) { appendLogRecord(sink, level, message, requestData); });
}

}  // namespace

// Hands the pieces to the record writer as they are, with no Value built and no request data,
// which is why it bypasses `sendLogRecord`. The views need to stay valid only for the length of
// the call.
void ccLocalLogJoined(std::initializer_list<std::string_view> message, std::string_view level) {
    bridge::hostRoute().executeRecord(
        kOfflineCommand, [&](JsonSink& sink) { appendLogRecord(sink, level, message); });
}

void cclogJoined(std::initializer_list<std::string_view> message, std::string_view level) {
    bridge::hostRoute().executeRecord(
        kRemoteCommand, [&](JsonSink& sink) { appendLogRecord(sink, level, message); });
}

// The template passes the TelemetryBody on with its own type, so the matching `appendLogRecord`
// overload writes it without a Value in between.
void cclogWithBody(const Value& message, const TelemetryBody& requestData, std::string_view level) {
    sendLogRecord(kRemoteCommand, level, message, requestData);
}

// The one remote entry that derives its level from the message; the others take it from the caller
// or fix it by name.
void cclogCmd(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, levelForMessage(message));
}

// The remote functions named after a level all end here, so a change to how Value records are sent
// remotely belongs in this place.
void cclogWithLevel(const Value& message, const Value& requestData, std::string_view level) {
    sendLogRecord(kRemoteCommand, level, message, requestData);
}

void cclogFatal(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.FATAL);
}

void cclogError(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.ERROR);
}

// Also the way out for the core's remote warnings, which `BridgeHostSide` forwards with a message
// and no request data of its own.
void cclogWarn(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.WARN);
}

void cclogInfo(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.INFO);
}

void cclogDebug(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.DEBUG);
}

void cclogTrace(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.TRACE);
}

// The offline counterpart of `cclogWithLevel`: same arguments and record writer, with only the
// command changed.
void ccLocalLog(const Value& message, const Value& requestData, std::string_view level) {
    sendLogRecord(kOfflineCommand, level, message, requestData);
}

void ccLocalLogFatal(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.FATAL);
}

void ccLocalLogError(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.ERROR);
}

void ccLocalLogWarn(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.WARN);
}

void ccLocalLogInfo(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.INFO);
}

void ccLocalLogDebug(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.DEBUG);
}

// Nothing here or in `ccLocalLog` filters by level, so a trace record costs a full host call, just
// as a fatal one does.
void ccLocalLogTrace(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.TRACE);
}

}  // namespace playdock
