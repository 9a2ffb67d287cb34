// The message router: carries typed messages between game code and the host's native code,
// web views (H5), the second engine runtime (CREATOR) and the server. Inbound, it takes
// over handleCommand: "receive_message" {"type", "payload", "messageId"} is decoded with
// the envelope codec and dispatched as a custom event named by the inner message's full type
// name; every other command goes on to the handler it replaced. Outbound, the senders encode
// an envelope (or plain JSON) and send "send_message".
//
// The router is a singleton in the registry entry "proto.ProtoManager". It has a codec only
// when the target platform is not the desktop build and BREAKPOINT_DEBUG is off, decided
// when it is built; without one, "receive_message" reaches game code as a plain command and
// the envelope senders do nothing.
#pragma once

#include "engine/Export.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/NativeInterFace.h"
#include "util/Value.h"

namespace playdock {

template <typename T>
class RegistryEntry;

inline constexpr const char* kProtoManagerModule = "proto.ProtoManager";

class PLAYDOCK_API ProtoManager : public std::enable_shared_from_this<ProtoManager> {
public:
    // The inner types that arrive so often that their receipt goes to the offline log only.
    static constexpr std::array<std::string_view, 6> HIGH_FREQ_MESSAGE_TYPES = {
        "nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
        "nimbra.common.NimbraStartPhonemesMessage",
        "nimbra.common.NimbraEndPhonemesMessage",
        "nimbra.common.NimbraAudioBufferingChangeMessage",
        "nimbra.tdx.receive.native.NativeTo2dxCurrentTimestampMessage",
        "nimbra.tdx.receive.native.NativeTo2dxDebugViewMessage",
    };

    // The router of the current launch, built at the first call after the registry forgot
    // the previous one.
    static std::shared_ptr<ProtoManager> getInstance();

    ProtoManager(const ProtoManager&) = delete;
    ProtoManager& operator=(const ProtoManager&) = delete;

    // Loads "proto/all.pb" through the search paths and installs the hook. Without a codec
    // or without the file it warns and installs nothing; throws Error when the runtime
    // rejects the file.
    void initData();
    // Adds the router's command interceptor (again: an earlier one of it goes first).
    void setupMessageReceiver();
    // Dispatches a custom event, as the event manager's sendEvent does.
    void sendEvent(const std::string& name, const Value* userData);

    // Decode, log and dispatch one inbound envelope (Base64 text; nullptr when absent) of
    // that source. Undecodable bytes and an absent payload throw Error.
    void handleMessageFromH5(const Value* payload, const Value* messageId);
    void handleMessageFromNative(const Value* payload, const Value* messageId);
    void handleMessageFromCreator(const Value* payload, const Value* messageId);

    // Send one envelope of the target: the inner message `msgType` of the target's package
    // with the value `payloadData`, under the envelope type number `payloadType`. Nothing
    // without a codec; throws Error when `payloadType` is no number or the value does not
    // fit the type.
    void sendMessageToServer(const std::string& msgType, const Value& payloadData,
                             const Value& payloadType);
    void sendMessageToCreator(const std::string& msgType, const Value& payloadData,
                              const Value& payloadType);
    void sendMessageToH5(const std::string& msgType, const Value& payloadData,
                         const Value& payloadType);
    void sendMessageToNative(const std::string& msgType, const Value& payloadData,
                             const Value& payloadType);
    // Sends the JSON text of `payloadData` to the server, with or without a codec.
    void sendJsonMessageToServer(const Value& payloadData,
                                 const std::optional<Value>& payloadType = std::nullopt);

    // Whether this router has the codec.
    bool hasCodec() const { return _hasCodec; }

private:
    ProtoManager();
    // A new router: what the registry entry holds for one launch.
    static std::shared_ptr<ProtoManager> build();
    // The registry entry "proto.ProtoManager".
    static RegistryEntry<ProtoManager> entry_;

    // The command interceptor: logs the command and takes "receive_message"; every other
    // command goes on.
    bool delegate(const std::string& key, const Value* params);
    // Decodes the "receive_message" parameter and hands it to its source's handler.
    void receiveMessage(const Value* params);

    bool _hasCodec = false;
    // The id of the router's command interceptor; 0 before it was added.
    std::uint64_t _interceptorId = 0;
};

// Adds "base64" to the framework's table of module loaders (the codec and the router add
// their own entries at their first use).
PLAYDOCK_API void registerProtoModules();

}  // namespace playdock
