// The envelope codec: free functions that turn typed messages into bytes and back, by full
// type name, on the run-time message types of MessageRuntime (no generated code), plus the
// envelope layout: an outer message whose `type` selects the inner type and whose `payload`
// holds the inner message's bytes. Bytes are Value::binary_t; with the option
// {"base64": true} the outer edge is Base64 text instead.
//
// Misuse and data that cannot be coded throw playdock::Error with a fixed text or the
// runtime's text; loading a descriptor set reports failure as a result instead. The
// module-wide state (the loaded descriptor set paths, whether the Base64 module loaded)
// lives in the registry entry "proto.ProtoCodec", so emptying the registry starts afresh.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "util/Value.h"

namespace playdock {

class MessageRuntime;

inline constexpr const char* kProtoCodecModule = "proto.ProtoCodec";
inline constexpr const char* kBase64Module = "base64";

// What loading descriptor sets gave: success, or failure with its error text.
struct PLAYDOCK_API LoadOutcome {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
};

// A decoded envelope with its inner message: the inner message value, the envelope's type
// number and the inner message's full type name.
struct PLAYDOCK_API TypedMessage {
    Value data;
    Value typeNumber;
    std::string typeName;
};

// Inner full type names by envelope type number.
using EnumTable = std::map<std::int64_t, std::string>;
// The inner full type name for an envelope type number, or nothing.
using EnumFunction = std::function<std::optional<std::string>(const Value& typeNumber)>;

// How unpack_by_type finds the inner type: a table, a function, or a value; a table or a
// value is borrowed and must outlive the call. A JSON object keyed by the number's text, or a
// JSON array indexed from 1, serves as a table; any other value, and an empty function, is
// neither a table nor a function and makes the call fail.
class PLAYDOCK_API EnumMapping {
public:
    EnumMapping(const EnumTable& table) : mapping_(&table) {}
    EnumMapping(EnumFunction function) : mapping_(std::move(function)) {}
    EnumMapping(const Value& other) : mapping_(&other) {}

    // The inner type name for a type number; throws Error when the mapping is neither a
    // table nor a function.
    std::optional<std::string> innerTypeFor(const Value& typeNumber) const;

private:
    std::variant<const EnumTable*, EnumFunction, const Value*> mapping_;
};

// Loads the descriptor set file at `path` (a text) unless that exact path was loaded
// before; logs "ProtoCodec:load_pb ok/failed: <path>". Only regular files of at most
// MessageRuntime::kMaxDescriptorSetSize bytes are read: a pipe, a device, a folder or a
// file that cannot be read is a failure. The types come from the runtime of the sets loaded
// so far in this launch plus this one, matched by content: a set whose content differs from
// an earlier launch's gets fresh types, one seen before is not built again. Throws only when
// `path` is no text.
PLAYDOCK_API LoadOutcome load_pb(const Value& path);
// load_pb for each path of a list, stopping at the first failure. Throws when `paths` is no
// list.
PLAYDOCK_API LoadOutcome load_pbs(const Value& paths);

// The bytes of a message value of the type (binary), or their Base64 text (string) when
// `opts` has "base64" true.
PLAYDOCK_API Value encode(const Value& type_name, const Value& message,
                          const Value& opts = Value());
// The message value of bytes (a string or binary) of the type, or of Base64 text when
// `opts` has "base64" true.
PLAYDOCK_API Value decode(const Value& type_name, const Value& data, const Value& opts = Value());

// The encoded envelope {type: outer_type_number, payload: the inner message's bytes}: bytes,
// or Base64 text when `opts` asks for it (the inner bytes are always raw).
PLAYDOCK_API Value pack(const Value& envelope_type, const Value& inner_type,
                        const Value& inner_table, const Value& outer_type_number,
                        const Value& opts = Value());
// The decoded envelope with its "payload" replaced by the decoded inner message. An
// envelope without payload bytes carries an inner message with every field at its default
// (the wire leaves such a message empty); only an envelope type that declares no payload
// field makes it fail.
PLAYDOCK_API Value unpack(const Value& envelope_type, const Value& inner_type, const Value& data,
                          const Value& opts = Value());
// The decoded envelope's inner message, its type chosen by the mapping from the envelope's
// type number; nothing (logged) when the mapping has no type for it. An envelope without
// payload bytes gives the inner message with every field at its default, logged only when
// the envelope type declares no payload field.
PLAYDOCK_API std::optional<TypedMessage> unpack_by_type(const Value& envelope_type,
                                                        const Value& enum_type,
                                                        const EnumMapping& enumMapping,
                                                        const Value& data,
                                                        const Value& opts = Value());

// The runtime of the descriptor sets loaded in this launch; null before the first.
PLAYDOCK_API std::shared_ptr<MessageRuntime> loadedMessageRuntime();

// Loads the codec's module (its state) unless the registry holds it.
PLAYDOCK_API void requireProtoCodec();

}  // namespace playdock
