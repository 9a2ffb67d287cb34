// The envelope codec on a MessageRuntime. The runtime always decodes enum fields as their
// numbers, so the codec has no option to set. Its state is one registry entry
// ("proto.ProtoCodec"), so a launch that empties the registry starts it afresh. The state
// holds the runtime of the descriptor sets that this launch loaded, found by their content,
// so every launch gets the types of its own sets and the same sets are never built twice.
//
// When the runtime rejects bytes, the error text adds where they first go wrong (the byte
// offset and the field), from the wire diagnostics.
#include "proto/ProtoCodec.h"

#include <cmath>
#include <set>
#include <string_view>

#include "base/Error.h"
#include "base/internal/RegistryEntry.h"
#include "bridge/NativeInterFace.h"
#include "engine/ModuleRegistry.h"
#include "proto/internal/Base64.h"
#include "proto/internal/MessageRuntime.h"
#include "proto/internal/UnpackInto.h"
#include "proto/internal/WireDiagnostics.h"

namespace playdock {

namespace pb = google::protobuf;

namespace {

// The codec's state for one launch: the files loaded, and whether Base64 is available.
struct CodecModule {
    std::set<std::string, std::less<>> loadedPaths;
    std::shared_ptr<MessageRuntime> runtime;  // null until a descriptor set is loaded
    bool base64Available = false;
};

// Whether the Base64 module can be loaded through the registry.
bool probeBase64() {
    try {
        engine::ModuleRegistry::getInstance()->require(kBase64Module);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A new state, with Base64 probed now.
std::shared_ptr<CodecModule> buildCodecModule() {
    auto module = std::make_shared<CodecModule>();
    module->base64Available = probeBase64();
    return module;
}

// The registry entry "proto.ProtoCodec".
constinit RegistryEntry<CodecModule> codecEntry(kProtoCodecModule, &buildCodecModule);

// The codec's state, loading its module when the registry holds none.
CodecModule& codecState() {
    return *codecEntry.get();
}

// The message types of the descriptor sets loaded in this launch; none before the first.
MessageRuntime& runtime() {
    static MessageRuntime noTypes;
    const std::shared_ptr<MessageRuntime>& loaded = codecState().runtime;
    return loaded ? *loaded : noTypes;
}

// The runtime's error for bytes it rejected, with where they first go wrong when the walk
// finds it.
std::string decodeError(const std::string& runtimeError, std::string_view typeName,
                        std::string_view bytes) {
    const pb::Descriptor* type = runtime().findMessageType(typeName);
    if (type == nullptr || bytes.size() > INT32_MAX) {
        return runtimeError;
    }
    const std::string fault = wireFault(type, bytes);
    return fault.empty() ? runtimeError : runtimeError + "; first fault at " + fault;
}

// The error for text that is not Base64, naming the first character that cannot be in it.
std::string base64Error(std::string_view typeName, std::string_view text) {
    constexpr std::string_view kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\r\n";
    const std::size_t bad = text.find_first_not_of(kAllowed);
    const std::string detail = bad == std::string_view::npos
                                   ? "its padding or length is wrong"
                                   : "character " +
                                         std::to_string(static_cast<unsigned char>(text[bad])) +
                                         " at byte " + std::to_string(bad) + " cannot be in it";
    return "cannot decode " + std::string(typeName) + ": the data is not Base64 text (" +
           std::to_string(text.size()) + " characters; " + detail + ")";
}

// ---- Argument checks ----

// The type name, or throws when it is no non-empty text.
const std::string& checkedTypeName(const Value& typeName) {
    if (!typeName.is_string() || typeName.get_ref<const std::string&>().empty()) {
        throw Error("type_name 必须为非空字符串");
    }
    return typeName.get_ref<const std::string&>();
}

// The bytes that a byte string (a text or binary) holds, or nullopt for other values.
std::optional<std::string_view> byteString(const Value& data) {
    if (data.is_string()) {
        return data.get_ref<const std::string&>();
    }
    if (data.is_binary()) {
        return byteView(data.get_binary());
    }
    return std::nullopt;
}

// Whether the options ask for Base64 text at the outer edge.
bool wantsBase64(const Value& opts) {
    return truthy(member(opts, "base64"));
}

// A byte buffer lent from a spare that the next call takes again, so decoding allocates
// only while the buffer grows; a nested call (from a log line's host or a mapping function)
// finds the spare taken and gets a buffer of its own.
class ScratchBytes {
public:
    ScratchBytes() : bytes_(std::move(spare())) {}
    ~ScratchBytes() { spare() = std::move(bytes_); }
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;

    std::string& bytes() { return bytes_; }

private:
    static std::string& spare() {
        static std::string bytes;
        return bytes;
    }

    std::string bytes_;
};

// The bytes to decode: `data` itself, or its Base64 decoding (into `scratch`) when the
// options ask for it.
std::string_view inputBytes(std::string_view typeName, const Value& data, const Value& opts,
                            ScratchBytes& scratch) {
    const std::optional<std::string_view> given = byteString(data);
    if (!given) {
        throw Error("data 必须为字符串");
    }
    if (!wantsBase64(opts)) {
        return *given;
    }
    if (!codecState().base64Available) {
        throw Error("未安装 base64 模块，无法处理 Base64 输入");
    }
    if (!base64DecodeInto(*given, scratch.bytes())) {
        throw Error(base64Error(typeName, *given));
    }
    return scratch.bytes();
}

// The message value of bytes of the type; throws the runtime's error.
Value decodeBytes(std::string_view typeName, std::string_view bytes) {
    Outcome<Value> decoded = runtime().decode(typeName, bytes);
    if (!decoded) {
        throw Error(decodeError(decoded.error, typeName, bytes));
    }
    return std::move(*decoded.value);
}

// Decodes bytes of the type into a value that an earlier message left; throws the
// runtime's error.
void decodeBytesInto(std::string_view typeName, std::string_view bytes, Value& value) {
    const std::string error = runtime().decodeInto(typeName, bytes, value);
    if (!error.empty()) {
        throw Error(decodeError(error, typeName, bytes));
    }
}

// The default of the envelope type's numeric `type` field, for envelopes that do not set it
// (a proto3 enum at its zero value is never on the wire); null when there is no such field.
Value unsetTypeNumber(std::string_view envelopeType) {
    const pb::Descriptor* type = runtime().findMessageType(envelopeType);
    const pb::FieldDescriptor* field = type == nullptr ? nullptr : type->FindFieldByName("type");
    if (field == nullptr || field->is_repeated()) {
        return Value();
    }
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_ENUM:
            return field->default_value_enum()->number();
        case pb::FieldDescriptor::CPPTYPE_INT32:
            return field->default_value_int32();
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return field->default_value_int64();
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return field->default_value_uint32();
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return field->default_value_uint64();
        default:
            return Value();
    }
}

// The number of an enum value named by the text of `name`; throws when there is none.
Value enumNumberFor(const Value& enumType, const Value* name) {
    const std::string enumName = textOf(enumType);
    const std::string valueName = textOf(name);
    if (runtime().pool().FindEnumTypeByName(enumName) == nullptr) {
        throw Error("ProtoCodec:unpack_by_type: unknown enum type '" + enumName +
                    "' for the envelope type '" + valueName + "'");
    }
    const std::optional<int> number = runtime().enumNumber(enumName, valueName);
    if (!number) {
        throw Error("ProtoCodec:unpack_by_type: the enum " + enumName + " has no value named '" +
                    valueName + "'");
    }
    return *number;
}

// A type number as a table key; nullopt when it is not a whole number that fits.
std::optional<std::int64_t> tableKey(const Value& typeNumber) {
    if (typeNumber.is_number_integer()) {
        return typeNumber.get<std::int64_t>();
    }
    if (typeNumber.is_number_float()) {
        const double number = typeNumber.get<double>();
        if (std::trunc(number) == number && std::abs(number) < 9.2e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

// Reads a descriptor set file and makes the runtime of this launch's sets and it the codec's
// runtime. Never throws.
MessageRuntime::LoadResult learnDescriptorSetFile(CodecModule& state, const std::string& path) {
    try {
        Outcome<std::string> bytes = MessageRuntime::readDescriptorSetFile(path);
        if (!bytes) {
            return {false, 0, std::move(bytes.error)};
        }
        MessageRuntime::Acquired acquired =
            MessageRuntime::withDescriptorSet(state.runtime, std::move(*bytes.value));
        if (acquired.runtime) {
            state.runtime = std::move(acquired.runtime);
        }
        return acquired.result;
    } catch (const std::exception& failure) {
        return {false, 0, failure.what()};
    }
}

}  // namespace

void requireProtoCodec() {
    codecState();
}

std::shared_ptr<MessageRuntime> loadedMessageRuntime() {
    return codecState().runtime;
}

std::optional<std::string> EnumMapping::innerTypeFor(const Value& typeNumber) const {
    static const Value absent;
    if (const auto* table = std::get_if<const EnumTable*>(&mapping_)) {
        const std::optional<std::int64_t> key = tableKey(typeNumber);
        const auto found = key ? (*table)->find(*key) : (*table)->end();
        return found == (*table)->end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    if (const auto* function = std::get_if<EnumFunction>(&mapping_); function && *function) {
        return (*function)(typeNumber);
    }
    const Value* const* given = std::get_if<const Value*>(&mapping_);
    const Value& other = given != nullptr ? **given : absent;
    const Value* entry = nullptr;
    if (other.is_object()) {
        entry = member(other, textOf(typeNumber));
    } else if (other.is_array()) {
        const std::optional<std::int64_t> key = tableKey(typeNumber);
        const bool inside = key && *key >= 1 && static_cast<std::uint64_t>(*key) <= other.size();
        entry = inside ? &other[static_cast<std::size_t>(*key - 1)] : nullptr;
    } else {
        throw Error("enumMapping 必须为 table 或 function");
    }
    return entry != nullptr && entry->is_string()
               ? std::optional<std::string>(entry->get_ref<const std::string&>())
               : std::nullopt;
}

LoadOutcome load_pb(const Value& path) {
    if (!path.is_string()) {
        throw Error("path 必须为字符串");
    }
    const std::string& text = path.get_ref<const std::string&>();
    CodecModule& state = codecState();
    if (state.loadedPaths.contains(text)) {
        return {};
    }
    const MessageRuntime::LoadResult loaded = learnDescriptorSetFile(state, text);
    if (!loaded.ok) {
        cclog("ProtoCodec:load_pb failed: %s", text);
        return {false, "MessageRuntime::loadDescriptorSetFile 失败，offset=" +
                           std::to_string(loaded.offset) + ", path=" + text};
    }
    cclog("ProtoCodec:load_pb ok: %s", text);
    state.loadedPaths.insert(text);
    return {};
}

LoadOutcome load_pbs(const Value& paths) {
    const bool emptyTable = paths.is_object() && paths.empty();
    if (!paths.is_array() && !emptyTable) {
        throw Error("paths 必须为数组");
    }
    for (const Value& path : paths) {
        LoadOutcome loaded = load_pb(path);
        if (!loaded) {
            return loaded;
        }
    }
    return {};
}

Value encode(const Value& type_name, const Value& message, const Value& opts) {
    const std::string& typeName = checkedTypeName(type_name);
    if (!message.is_object()) {
        throw Error("lua_table 必须为 table");
    }
    Outcome<Value::binary_t> encoded = runtime().encode(typeName, message);
    if (!encoded) {
        throw Error(encoded.error);
    }
    if (!wantsBase64(opts)) {
        return Value::binary(std::move(*encoded.value));
    }
    if (!codecState().base64Available) {
        throw Error("未安装 base64 模块，无法返回 Base64 编码");
    }
    return base64Encode(std::span<const std::uint8_t>(*encoded.value));
}

Value decode(const Value& type_name, const Value& data, const Value& opts) {
    const std::string& typeName = checkedTypeName(type_name);
    ScratchBytes scratch;
    return decodeBytes(typeName, inputBytes(typeName, data, opts, scratch));
}

Value pack(const Value& envelope_type, const Value& inner_type, const Value& inner_table,
           const Value& outer_type_number, const Value& opts) {
    if (!outer_type_number.is_number()) {
        throw Error("outer_type_number 必须为 number");
    }
    Value envelope = Value::object();
    envelope["type"] = outer_type_number;
    envelope["payload"] = encode(inner_type, inner_table);
    return encode(envelope_type, envelope, opts);
}

Value unpack(const Value& envelope_type, const Value& inner_type, const Value& data,
             const Value& opts) {
    Value envelope = decode(envelope_type, data, opts);
    const auto payload = envelope.find("payload");
    std::optional<std::string_view> bytes =
        payload == envelope.end() ? std::nullopt : byteString(*payload);
    if (!bytes && !runtime().declaresPayload(envelope_type.get_ref<const std::string&>())) {
        throw Error("无效 envelope：缺少二进制 payload");
    }
    envelope["payload"] = decodeBytes(textOf(inner_type), bytes.value_or(std::string_view()));
    return envelope;
}

std::optional<TypedMessage> unpack_by_type(const Value& envelope_type, const Value& enum_type,
                                           const EnumMapping& enumMapping, const Value& data,
                                           const Value& opts) {
    TypedMessage message;
    if (!unpackByTypeInto(envelope_type, enum_type, enumMapping, data, opts, message)) {
        return std::nullopt;
    }
    return message;
}

bool unpackByTypeInto(const Value& envelope_type, const Value& enum_type,
                      const EnumMapping& enumMapping, const Value& data, const Value& opts,
                      TypedMessage& message) {
    const std::string& envelopeName = checkedTypeName(envelope_type);
    ScratchBytes scratch;
    const std::string_view bytes = inputBytes(envelopeName, data, opts, scratch);
    Outcome<MessageRuntime::Envelope> decoded = runtime().decodeEnvelope(envelopeName, bytes);
    if (!decoded) {
        throw Error(decodeError(decoded.error, envelopeName, bytes));
    }
    const MessageRuntime::Envelope& envelope = *decoded.value;
    if (!envelope.declaresPayload) {
        cclog("ProtoCodec:unpack_by_type:无效 envelope：缺少二进制 payload");
    }
    Value typeNumber = envelope.type ? *envelope.type : unsetTypeNumber(envelopeName);
    if (!typeNumber.is_number()) {
        const Value* given = envelope.type ? &*envelope.type : nullptr;
        cclog("ProtoCodec:unpack_by_type:无效 envelope：缺少或非数字的 type 字段: %s", given);
        typeNumber = enumNumberFor(enum_type, given);
    }
    std::optional<std::string> innerType = enumMapping.innerTypeFor(typeNumber);
    if (!innerType) {
        cclog("ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: %s", typeNumber);
        return false;
    }
    decodeBytesInto(*innerType, envelope.payload.value_or(std::string_view()), message.data);
    message.typeNumber = std::move(typeNumber);
    message.typeName = std::move(*innerType);
    return true;
}

}  // namespace playdock
