// The message types that the framework knows: a descriptor pool learnt at run time from
// descriptor set files (protoc --descriptor_set_out --include_imports), and encoding and
// decoding of message values (MessageValue.h) by full type name in the published wire
// format. Enum fields always decode as their numbers. Known types are cached by name, so a
// conversion costs one hash lookup beyond the message work itself. Single-threaded.
//
// A pool refuses a file of a name it knows with other content, so a hot-updated or
// game-shipped descriptor set cannot be added to the pool of an earlier one: runtimes are
// keyed by the content of the sets they learnt (withDescriptorSet), a new content gets a
// fresh runtime and a content seen before gets the runtime already built for it.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/MessageRuntime.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>

#include "proto/internal/MessageValue.h"

namespace playdock {

// The message types learnt from descriptor sets, and encoding and decoding by full type
// name. Types once learnt stay for the runtime's life.
class MessageRuntime {
public:
    // What loading a descriptor set gave. `offset` is where reading stopped: the size of the
    // set on success, otherwise the start of the file record that could not be read or built.
    struct LoadResult {
        bool ok = false;
        std::size_t offset = 0;
        std::string error;
    };

    // The largest descriptor set file that is read.
    static constexpr std::size_t kMaxDescriptorSetSize = 64 * 1024 * 1024;

    // A runtime and what learning the last descriptor set gave it.
    struct Acquired {
        std::shared_ptr<MessageRuntime> runtime;  // null when the set could not be learnt
        LoadResult result;
    };

    // The runtime that knows the types of `base` (null for none) and then of the descriptor
    // set `bytes`: `base` itself when it learnt that content already, else a runtime learnt
    // from the same contents in the same order before (the last few are kept), else a new
    // one. `base` is never changed. Never throws.
    static Acquired withDescriptorSet(const std::shared_ptr<MessageRuntime>& base,
                                      std::string bytes);

    // The content of the descriptor set file at `path`: regular files only, at most
    // kMaxDescriptorSetSize bytes; a pipe, a device or a folder fails at once. Never throws.
    static Outcome<std::string> readDescriptorSetFile(const std::string& path);

    MessageRuntime();
    ~MessageRuntime();
    MessageRuntime(const MessageRuntime&) = delete;
    MessageRuntime& operator=(const MessageRuntime&) = delete;

    // Learns the message and enum types of the descriptor set file at `path`.
    LoadResult loadDescriptorSetFile(const std::string& path);
    // Learns the types of a descriptor set given as its bytes.
    LoadResult loadDescriptorSet(std::string_view bytes);
    // Whether a descriptor set of exactly this content was learnt.
    bool learnt(std::string_view bytes) const;

    // The descriptor of a message type by its full name, or nullptr when it is unknown.
    const google::protobuf::Descriptor* findMessageType(std::string_view fullName);
    // The number of an enum's value by the enum's full name and the value's name.
    std::optional<int> enumNumber(std::string_view enumFullName, std::string_view valueName) const;

    // The wire-format bytes of a message value of the given type.
    Outcome<Value::binary_t> encode(std::string_view typeName, const Value& value);
    // The message value that wire-format bytes of the given type hold; no bytes give `{}`.
    Outcome<Value> decode(std::string_view typeName, std::string_view bytes);
    // Decodes into a value that an earlier decode left, reusing what recurs; afterwards it
    // holds what `decode` gives. An empty text on success, otherwise the error (the value
    // then holds no defined message).
    std::string decodeInto(std::string_view typeName, std::string_view bytes, Value& value);

    // The two fields of an envelope that the channel reads, decoded without building the
    // envelope's message value: `type` (absent when not set, which for a proto3 enum is
    // number 0) and `payload` (absent when not set or not a singular bytes or string field).
    // An envelope type whose `payload` is such a field declares a payload: an unset one holds
    // an inner message whose fields are all at their defaults, which the wire leaves out.
    // The payload is a view into the decoded bytes, or into `storage` when the library
    // parsed the envelope; it lives as long as both.
    struct Envelope {
        std::optional<Value> type;
        std::optional<std::string_view> payload;
        bool declaresPayload = false;
        std::unique_ptr<std::string> storage;
    };
    // Whether the message type has a singular bytes or string field named `payload`.
    bool declaresPayload(std::string_view envelopeType);
    // Decodes an envelope of the given type, as `decode` does but reading only those fields.
    Outcome<Envelope> decodeEnvelope(std::string_view envelopeType, std::string_view bytes);

    // The pool of learnt types, for callers that work with descriptors directly.
    const google::protobuf::DescriptorPool& pool() const { return pool_; }

private:
    // A known type: its descriptor, the prototype that makes its messages, its field
    // `payload` when that is a singular bytes or string field and its field `type` (an
    // envelope's).
    struct TypeEntry {
        const google::protobuf::Descriptor* descriptor = nullptr;
        const google::protobuf::Message* prototype = nullptr;
        const google::protobuf::FieldDescriptor* payload = nullptr;
        const google::protobuf::FieldDescriptor* type = nullptr;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };

    TypeEntry* findEntry(std::string_view typeName);
    Outcome<std::unique_ptr<google::protobuf::Message>> parse(std::string_view typeName,
                                                              std::string_view bytes);
    LoadResult buildFile(std::string_view record, std::size_t offset);

    google::protobuf::DescriptorPool pool_;
    google::protobuf::DynamicMessageFactory factory_;
    std::unordered_map<std::string, TypeEntry, NameHash, std::equal_to<>> types_;
    std::vector<std::string> learntSets_;  // the contents learnt, in order
};

}  // namespace playdock
