// The message router, its source and target tables, and its registry entry. The hook that
// it installs as handleCommand holds the router, so a router whose entry the registry
// dropped keeps serving until the bridge module installs the plain handler again.
//
// The creator table maps type numbers to full type names in the creator package; the
// event of a creator message is named by that full name, which is the creator package,
// ".", and the message name.
#include "proto/ProtoManager.h"

#include <algorithm>

#include "base/Error.h"
#include "base/internal/RegistryEntry.h"
#include "bridge/internal/CommandInterceptors.h"
#include "bridge/internal/LogChannels.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/CocosManager.h"
#include "core/CrashHandler.h"
#include "core/config.h"
#include "engine/FileUtils.h"
#include "proto/ProtoCodec.h"
#include "proto/ReceiveMessageType.h"
#include "proto/SendMessageType.h"
#include "proto/internal/MessageParties.h"
#include "proto/internal/ReceiveParameter.h"
#include "proto/internal/UnpackInto.h"

namespace playdock {

namespace {

// An inbound source: its envelope and type enum, its table and its handler's log texts.
// The offline record is "<offlineRecord><message id>, typeName = <type name>".
struct Source {
    Value envelopeType;
    Value enumType;
    EnumTable types;
    std::string failure;
    std::string offlineRecord;
    Value remoteMessage;
};

// The two texts of a delegate line: "<prefix>cmd = %s, params = %s".
constexpr std::string_view kReceiveLine = "ProtoManager:delegate: cmd = ";
constexpr std::string_view kDelegateLine = "ProtoManager:delegate native -> lua: cmd = ";
constexpr std::string_view kParamsPiece = ", params = ";
constexpr std::string_view kTypeNamePiece = ", typeName = ";

// An outbound target: its "type", package, envelope and the sender's log message.
struct Target {
    int type;
    std::string package;
    Value envelopeType;
    std::string logMessage;
};

constexpr const char* kDescriptorSetName = "proto/all.pb";
constexpr const char* kH5Package = "nimbra.h5.send.tdx";
constexpr const char* kNativePackage = "nimbra.tdx.receive.native";
constexpr const char* kCreatorPackage = "nimbra.tdx.receive.creator";
constexpr const char* kCommonPackage = "nimbra.common";

// The full type name of a message in a package.
std::string fullName(const char* package, const char* message) {
    return std::string(package) + "." + message;
}

// The options that make the codec take and give Base64 text.
const Value& base64Option() {
    static const Value option = {{"base64", true}};
    return option;
}

// The text of a value as "%s" fills it in: a text is itself, any other value is written
// into `spare`.
std::string_view filledText(const Value* value, std::string& spare) {
    if (value != nullptr && value->is_string()) {
        return value->get_ref<const std::string&>();
    }
    spare = textOf(value);
    return spare;
}

// Whether the inner type's receipt goes to the offline log only.
bool isHighFrequency(std::string_view typeName) {
    const auto& types = ProtoManager::HIGH_FREQ_MESSAGE_TYPES;
    return std::find(types.begin(), types.end(), typeName) != types.end();
}

// The request data {"messageId": the message id} (left out when absent).
Value messageIdRecord(const Value* messageId) {
    Value record = Value::object();
    if (messageId != nullptr && !messageId->is_null()) {
        record["messageId"] = *messageId;
    }
    return record;
}

// The value that stands for an absent payload in the codec's argument checks.
const Value& absentValue() {
    static const Value absent;
    return absent;
}

// The web-view and native sources and the targets (defined at the end of the file).
const Source& h5Source();
const Source& nativeSource();
const Target& targetOf(int type);

// A typed message lent from a spare that the next message takes again, so a message of a
// recurring type reuses the members, texts and lists of the one before (listeners borrow
// the data only during their call); a message handled inside a listener finds the spare
// taken and gets one of its own.
class ScratchMessage {
public:
    ScratchMessage() : message_(std::move(spare())) {}
    ~ScratchMessage() { spare() = std::move(message_); }
    ScratchMessage(const ScratchMessage&) = delete;
    ScratchMessage& operator=(const ScratchMessage&) = delete;

    TypedMessage* operator->() { return &message_; }
    TypedMessage& operator*() { return message_; }

private:
    static TypedMessage& spare() {
        static TypedMessage message;
        return message;
    }

    TypedMessage message_;
};

// Decodes, logs and dispatches one web-view or native envelope.
void handleTypedMessage(ProtoManager& router, const Source& source, const Value* payload,
                        const Value* messageId) {
    const Value& data = payload != nullptr ? *payload : absentValue();
    ScratchMessage message;
    if (!unpackByTypeInto(source.envelopeType, source.enumType, source.types, data, base64Option(),
                          *message)) {
        cclogWarn(source.failure);
        return;
    }
    if (isHighFrequency(message->typeName)) {
        std::string spare;
        ccLocalLogJoined({source.offlineRecord, filledText(messageId, spare), kTypeNamePiece,
                          message->typeName});
    } else {
        // The request data {"messageId", "typeName", "params"}, borrowing the payload.
        TelemetryBody request;
        if (messageId != nullptr && !messageId->is_null()) {
            request.set("messageId", *messageId);
        }
        request.setText("typeName", message->typeName);
        request.set("params", data);
        cclogWithBody(source.remoteMessage, request);
    }
    router.sendEvent(message->typeName, &message->data);
}

// Encodes one envelope of the target and sends it; nothing without a codec.
void sendEnvelope(const ProtoManager& router, const Target& target, const std::string& msgType,
                  const Value& payloadData, const Value& payloadType) {
    if (!router.hasCodec()) {
        return;
    }
    const Value innerType = target.package + "." + msgType;
    const Value payload =
        pack(target.envelopeType, innerType, payloadData, payloadType, base64Option());
    cclogInfo(target.logMessage,
              {{"msgType", msgType}, {"payloadType", payloadType}, {"payload", payload}});
    const Value message = {{"type", target.type}, {"subType", payloadType}, {"payload", payload}};
    executeCommand("send_message", writeJson(message));
}

}  // namespace

void registerProtoModules() {
    addFrameworkModule(kBase64Module, [](const std::string&) { return engine::ModuleValue(true); });
    installFrameworkSearcher();
}

constinit RegistryEntry<ProtoManager> ProtoManager::entry_(kProtoManagerModule,
                                                           &ProtoManager::build);

std::shared_ptr<ProtoManager> ProtoManager::build() {
    return std::shared_ptr<ProtoManager>(new ProtoManager());
}

std::shared_ptr<ProtoManager> ProtoManager::getInstance() {
    return entry_.get();
}

ProtoManager::ProtoManager()
    : _hasCodec(bridge::platformTraits().typedMessageCodec && !config().BREAKPOINT_DEBUG) {
    if (_hasCodec) {
        requireProtoCodec();
    }
}

void ProtoManager::initData() {
    if (!_hasCodec) {
        cclogWarn("ProtoManager:initData:protoCodec not exist");
        return;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(kDescriptorSetName);
    if (path.empty() || !files->isFileExist(path)) {
        cclogWarn(std::string("ProtoManager:initData:pbPath not exist: ") +
                  (path.empty() ? kDescriptorSetName : path));
        return;
    }
    const LoadOutcome loaded = load_pb(path);
    if (!loaded) {
        throw Error(loaded.error);
    }
    setupMessageReceiver();
}

void ProtoManager::setupMessageReceiver() {
    removeCommandInterceptor(_interceptorId);
    _interceptorId = addCommandInterceptor(
        [self = shared_from_this()](const std::string& key, const Value* params) {
            return self->delegate(key, params);
        });
}

void ProtoManager::sendEvent(const std::string& name, const Value* userData) {
    CocosManager::getInstance()->getEventManager()->sendEvent(name, userData);
}

bool ProtoManager::delegate(const std::string& key, const Value* params) {
    std::string spare;
    if (key == "receive_message") {
        ccLocalLogJoined({kReceiveLine, key, kParamsPiece, filledText(params, spare)});
        protectedCall([this, params] { receiveMessage(params); });
        return true;
    }
    if (key != "rtc_phonemes") {
        cclogJoined({kDelegateLine, key, kParamsPiece, filledText(params, spare)});
    }
    return false;
}

void ProtoManager::receiveMessage(const Value* params) {
    const ReceiveParameter parameter = readReceiveParameter(params);
    if (!parameter.decoded) {
        cclogWarn("ProtoManager:json.decode failed: " + textOf(params));
        return;
    }
    const Value* type = parameter.type ? &*parameter.type : nullptr;
    const Value* payload = parameter.payload ? &*parameter.payload : nullptr;
    const Value* messageId = parameter.messageId ? &*parameter.messageId : nullptr;
    const double source = type != nullptr && type->is_number() ? type->get<double>() : -1;
    if (source == ReceiveMessageType::H5) {
        handleMessageFromH5(payload, messageId);
    } else if (source == ReceiveMessageType::NATIVE) {
        handleMessageFromNative(payload, messageId);
    } else if (source == ReceiveMessageType::CREATOR) {
        handleMessageFromCreator(payload, messageId);
    } else {
        cclogWarn("ProtoManager:receiveMessageType not support: " + textOf(type));
    }
}

void ProtoManager::handleMessageFromH5(const Value* payload, const Value* messageId) {
    handleTypedMessage(*this, h5Source(), payload, messageId);
}

void ProtoManager::handleMessageFromNative(const Value* payload, const Value* messageId) {
    handleTypedMessage(*this, nativeSource(), payload, messageId);
}

void ProtoManager::handleMessageFromCreator(const Value* payload, const Value* messageId) {
    static const Value envelopeType = fullName(kCreatorPackage, "NimbraCreatorTo2dxMessage");
    static const Value enumType = fullName(kCreatorPackage, "NimbraCreatorTo2dxMessageType");
    static const EnumTable creatorTypes;
    Value request = messageIdRecord(messageId);
    if (payload != nullptr) {
        request["params"] = *payload;
    }
    cclogInfo("ProtoManager:handleMessageFromCreator", request);
    const Value& data = payload != nullptr ? *payload : absentValue();
    std::optional<TypedMessage> message =
        unpack_by_type(envelopeType, enumType, creatorTypes, data, base64Option());
    if (!message) {
        cclogWarn("ProtoManager:handleMessageFromCreator:unpack_by_type failed");
        return;
    }
    Value dispatched = messageIdRecord(messageId);
    dispatched["typeName"] = message->typeName;
    cclogInfo("ProtoManager:handleMessageFromCreator sendEvent", dispatched);
    sendEvent(message->typeName, &message->data);
}

void ProtoManager::sendMessageToServer(const std::string& msgType, const Value& payloadData,
                                       const Value& payloadType) {
    sendEnvelope(*this, targetOf(SendMessageType::SERVER), msgType, payloadData, payloadType);
}

void ProtoManager::sendMessageToCreator(const std::string& msgType, const Value& payloadData,
                                        const Value& payloadType) {
    sendEnvelope(*this, targetOf(SendMessageType::CREATOR), msgType, payloadData, payloadType);
}

void ProtoManager::sendMessageToH5(const std::string& msgType, const Value& payloadData,
                                   const Value& payloadType) {
    sendEnvelope(*this, targetOf(SendMessageType::H5), msgType, payloadData, payloadType);
}

void ProtoManager::sendMessageToNative(const std::string& msgType, const Value& payloadData,
                                       const Value& payloadType) {
    sendEnvelope(*this, targetOf(SendMessageType::NATIVE), msgType, payloadData, payloadType);
}

void ProtoManager::sendJsonMessageToServer(const Value& payloadData,
                                           const std::optional<Value>& payloadType) {
    const std::string payload = writeJson(payloadData);
    const bool typed = payloadType && !payloadType->is_null();
    Value request = {{"payload", payload}};
    Value message = {{"type", SendMessageType::SERVER}, {"widgetId", 1}, {"payload", payload}};
    if (typed) {
        request["payloadType"] = *payloadType;
        message["subType"] = *payloadType;
    }
    cclogInfo("ProtoManager:sendJsonMessageToServer", request);
    executeCommand("send_message", writeJson(message));
}

namespace {

// The web-view source: its envelope, enum and inner types.
const Source& h5Source() {
    static const Source source{
        fullName(kH5Package, "NimbraH5To2dxMessage"),
        fullName(kH5Package, "NimbraH5To2dxMessageType"),
        {
            {1, fullName(kH5Package, "H5To2dxCountDownShowMessage")},
            {2, fullName(kH5Package, "H5To2dxCountDownCloseMessage")},
            {3, fullName(kH5Package, "H5To2dxIpTeacherDisplayMessage")},
            {4, fullName(kCommonPackage, "NimbraStartPhonemesMessage")},
            {5, fullName(kCommonPackage, "NimbraEndPhonemesMessage")},
            {6, fullName(kH5Package, "H5To2dxRoleActionMessage")},
            {7, fullName(kH5Package, "H5To2dxThinkResponseMessage")},
        },
        "ProtoManager:handleMessageFromH5:unpack_by_type failed",
        "ProtoManager:handleMessageFromH5: messageId = ",
        "ProtoManager:handleMessageFromH5",
    };
    return source;
}

// The native source: its envelope, enum and inner types.
const Source& nativeSource() {
    static const Source source{
        fullName(kNativePackage, "NimbraNativeTo2dxMessage"),
        fullName(kNativePackage, "NimbraNativeTo2dxMessageType"),
        {
            {1, fullName(kNativePackage, "NativeTo2dxCocos2dxStartMessage")},
            {2, fullName(kNativePackage, "NativeTo2dxForegroundBackgroundSwitchMessage")},
            {3, fullName(kNativePackage, "NativeTo2dxCurrentTimestampMessage")},
            {4, fullName(kNativePackage, "NativeTo2dxDebugViewMessage")},
            {5, fullName(kCommonPackage, "NimbraStartPhonemesMessage")},
            {6, fullName(kCommonPackage, "NimbraEndPhonemesMessage")},
            {7, fullName(kCommonPackage, "NimbraAudioBufferingChangeMessage")},
            {8, fullName(kNativePackage, "NativeTo2dxAIAgentConnectionEventMessage")},
            {9, fullName(kNativePackage, "NativeTo2dxThreePanelLayoutMessage")},
        },
        "ProtoManager:handleMessageFromNative:unpack_by_type failed",
        "ProtoManager:handleMessageFromNative: messageId = ",
        "ProtoManager:handleMessageFromNative",
    };
    return source;
}

// The target of a "type" of "send_message"; the server's for any other number.
const Target& targetOf(int type) {
    static const Target targets[] = {
        {SendMessageType::NATIVE, "nimbra.tdx.send.native",
         "nimbra.tdx.send.native.Nimbra2dxToNativeMessage", "ProtoManager:sendMessageToNative"},
        {SendMessageType::H5, "nimbra.h5.receive.tdx", "nimbra.h5.receive.tdx.Nimbra2dxToH5Message",
         "ProtoManager:sendMessageToH5"},
        {SendMessageType::CREATOR, "nimbra.creator.receive.tdx",
         "nimbra.creator.receive.tdx.Nimbra2dxToCreatorMessage",
         "ProtoManager:sendMessageToCreator"},
        {SendMessageType::SERVER, "nimbra.upward.cocos2dx",
         "nimbra.upward.cocos2dx.Nimbra2dxUpwardMessage", "ProtoManager:sendMessageToServer"},
    };
    for (const Target& target : targets) {
        if (target.type == type) {
            return target;
        }
    }
    return targets[3];
}

}  // namespace

const std::vector<MessageParty>& messageParties() {
    static const EnumTable noTypes;
    static const std::vector<MessageParty> parties = [] {
        std::vector<MessageParty> list = {
            {"native", true, ReceiveMessageType::NATIVE, kNativePackage,
             nativeSource().envelopeType.get<std::string>(), nativeSource().types},
            {"h5", true, ReceiveMessageType::H5, kH5Package,
             h5Source().envelopeType.get<std::string>(), h5Source().types},
            {"creator", true, ReceiveMessageType::CREATOR, kCreatorPackage,
             fullName(kCreatorPackage, "NimbraCreatorTo2dxMessage"), noTypes},
        };
        for (const auto& [name, type] :
             {std::pair<const char*, int>{"native", SendMessageType::NATIVE},
              {"h5", SendMessageType::H5},
              {"creator", SendMessageType::CREATOR},
              {"server", SendMessageType::SERVER}}) {
            const Target& target = targetOf(type);
            list.push_back({name, false, type, target.package,
                            target.envelopeType.get<std::string>(), noTypes});
        }
        return list;
    }();
    return parties;
}

}  // namespace playdock
