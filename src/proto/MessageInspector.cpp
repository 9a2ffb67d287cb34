// The typed-message inspector: envelopes taken apart and made for people and tools. A text
// may also be a console line of the desktop build ("executeCommand" and a tab before it).
#include "proto/internal/MessageInspector.h"

#include <algorithm>

#include "base/Error.h"
#include "engine/FileUtils.h"
#include "proto/ProtoCodec.h"
#include "proto/internal/MessageParties.h"
#include "proto/internal/MessageRuntime.h"

namespace playdock {

namespace {

// The options that make the codec take and give Base64 text.
const Value& base64Option() {
    static const Value option = {{"base64", true}};
    return option;
}

// Loads the channel's descriptor set unless it is loaded; throws Error when there is none.
void loadDescriptorSet() {
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename("proto/all.pb");
    if (path.empty()) {
        throw Error("the descriptor set proto/all.pb is not found through the search paths");
    }
    requireProtoCodec();
    const LoadOutcome loaded = load_pb(path);
    if (!loaded) {
        throw Error("the descriptor set " + path + " cannot be loaded: " + loaded.error);
    }
}

// The party of a direction and a name or a command's type number; throws Error when there
// is none.
const MessageParty& partyOf(bool inbound, const std::optional<std::string>& name,
                            const Value* typeNumber) {
    const std::vector<MessageParty>& parties = messageParties();
    const auto found = std::find_if(parties.begin(), parties.end(), [&](const MessageParty& p) {
        if (p.inbound != inbound) {
            return false;
        }
        if (name) {
            return p.name == *name;
        }
        return typeNumber != nullptr && typeNumber->is_number_integer() &&
               typeNumber->get<long long>() == p.type;
    });
    if (found == parties.end()) {
        const std::string which =
            name ? "'" + *name + "'" : "type " + (typeNumber ? textOf(*typeNumber) : "nil");
        throw Error(std::string("no ") + (inbound ? "source" : "target") + " " + which);
    }
    return *found;
}

// A command's parameter as a record: the text parsed, the Android {"keyStr", "dataStr"}
// and the console {"cmd", "params"} forms unwrapped.
Value commandParameter(std::string_view text) {
    Value record;
    try {
        record = readJson(text);
    } catch (const std::exception& failure) {
        throw Error(std::string("the text is no JSON command parameter: ") + failure.what());
    }
    for (const char* wrapper : {"dataStr", "params"}) {
        const Value* inner = member(record, wrapper);
        if (inner != nullptr && inner->is_string()) {
            return commandParameter(inner->get_ref<const std::string&>());
        }
        if (inner != nullptr) {
            return *inner;
        }
    }
    return record;
}

// The name of an enum value of the loaded descriptor set, or "" when it has none.
std::string enumValueName(const std::string& enumType, const Value& number) {
    const std::shared_ptr<MessageRuntime> runtime = loadedMessageRuntime();
    const google::protobuf::EnumDescriptor* type =
        runtime ? runtime->pool().FindEnumTypeByName(enumType) : nullptr;
    const google::protobuf::EnumValueDescriptor* value =
        type != nullptr && number.is_number_integer() ? type->FindValueByNumber(number.get<int>())
                                                      : nullptr;
    return value != nullptr ? std::string(value->name()) : std::string();
}

// The inner full type name of an envelope's number, or "" when it is not known.
std::string innerTypeOf(const MessageParty& party, const Value& number,
                        const InspectorChoice& choice) {
    if (!party.inbound) {
        return choice.inner ? party.package + "." + *choice.inner : std::string();
    }
    const auto found =
        number.is_number_integer() ? party.types.find(number.get<long long>()) : party.types.end();
    return found != party.types.end() ? found->second : std::string();
}

}  // namespace

Value inspectTypedMessage(std::string_view text, const InspectorChoice& choice) {
    loadDescriptorSet();
    if (const std::size_t tab = text.find("\t{");
        tab != std::string_view::npos &&
        text.substr(0, tab).find_first_of(" {\"") == std::string_view::npos) {
        text.remove_prefix(tab + 1);
    }
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    const bool isCommand = start != std::string_view::npos && text[start] == '{';
    Value record = Value::object();
    Value envelopeText = std::string(text);
    const Value* typeNumber = nullptr;
    Value parameter;
    if (isCommand) {
        parameter = commandParameter(text);
        const Value* payload = member(parameter, "payload");
        if (payload == nullptr || !payload->is_string()) {
            throw Error("the command parameter has no Base64 text in \"payload\"");
        }
        envelopeText = *payload;
        typeNumber = member(parameter, "type");
        for (const char* name : {"messageId", "subType", "widgetId"}) {
            if (const Value* value = member(parameter, name)) {
                record[name] = *value;
            }
        }
        if (typeNumber != nullptr) {
            record["commandType"] = *typeNumber;
        }
    }
    const bool inbound = choice.inbound.value_or(!(isCommand && member(parameter, "subType")));
    const std::optional<std::string> partyName =
        choice.party
            ? choice.party
            : (typeNumber == nullptr ? std::optional<std::string>("native") : std::nullopt);
    const MessageParty& party = partyOf(inbound, partyName, typeNumber);
    Value envelope = decode(party.envelopeType, envelopeText, base64Option());
    const Value number = envelope.contains("type") ? envelope["type"] : Value(0);
    record["direction"] = inbound ? "source" : "target";
    record["party"] = party.name;
    record["envelopeType"] = party.envelopeType;
    record["type"] = number;
    record["typeName"] = enumValueName(party.envelopeType + "Type", number);
    const Value payload = envelope.contains("payload") ? envelope["payload"] : Value::binary({});
    const std::string innerType = innerTypeOf(party, number, choice);
    if (innerType.empty()) {
        record["payloadBytes"] = payload.is_binary() ? payload.get_binary().size() : 0;
        return record;
    }
    record["innerType"] = innerType;
    record["message"] = decode(innerType, payload);
    return record;
}

Value encodeTypedMessage(const std::string& innerType, const Value& message,
                         const std::optional<std::string>& source) {
    loadDescriptorSet();
    for (const MessageParty& party : messageParties()) {
        if (!party.inbound || (source && party.name != *source)) {
            continue;
        }
        for (const auto& [number, type] : party.types) {
            if (type == innerType) {
                const Value text =
                    pack(party.envelopeType, innerType, message, Value(number), base64Option());
                return {{"type", party.type}, {"payload", text}};
            }
        }
    }
    throw Error("no source" + (source ? " '" + *source + "'" : std::string()) +
                " has the message type '" + innerType + "' in its table");
}

}  // namespace playdock
