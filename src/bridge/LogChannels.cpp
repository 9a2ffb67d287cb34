// The log channels: remote records ("cocos_clog") and offline records ("offline_log"),
// each at one of the six levels.
#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "bridge/internal/LogRecord.h"

namespace playdock {

namespace {

// Sends a log record with the command, written where the host route carries it.
void sendLogRecord(const std::string& command, std::string_view level, const Value& message,
                   const Value& requestData) {
    // The lambda borrows the arguments by reference, so it must run before this call returns;
    // HostRoute::executeRecord runs it before it executes the command. With level "INFO", message
    // "hi" and request data {"a":1} the record is
    // {"level":"INFO","log.param.a":1,"log.param.message":"hi"}.
    bridge::hostRoute().executeRecord(
        command, [&](JsonSink& sink) { appendLogRecord(sink, level, message, requestData); });
}

}  // namespace

// Only a string message exactly equal to the traceback text that levelForMessage knows goes out as
// "ERROR"; other messages, null included, go as "INFO".
void cclogCmd(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, levelForMessage(message));
}

// The level is written into the record as given. A null message is written as "", and a "message"
// entry in an object of request data replaces the message argument.
void cclogWithLevel(const Value& message, const Value& requestData, std::string_view level) {
    sendLogRecord("cocos_clog", level, message, requestData);
}

void cclogFatal(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.FATAL);
}

void cclogError(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.ERROR);
}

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

// Differs from cclogWithLevel only in the command. The level is not derived from the message here,
// so a traceback text keeps the level passed in.
void ccLocalLog(const Value& message, const Value& requestData, std::string_view level) {
    sendLogRecord("offline_log", level, message, requestData);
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

// As on the other channels, request data that is neither object nor array is left out of the
// record.
void ccLocalLogTrace(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.TRACE);
}

}  // namespace playdock
