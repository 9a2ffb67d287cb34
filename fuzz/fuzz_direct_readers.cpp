// libFuzzer target that holds the fast readers of the typed message channel to their
// references. The first byte picks the check:
//   even  the rest is wire bytes of the shipped message type that the second byte picks: the
//         direct wire reader must give the library's parse as a value (kinds of numbers
//         included), or decline; it must never take bytes that the library rejects; decoding
//         into the value that the previous input left must give the same; and the envelope
//         fields `type` and `payload` read from them must be the library's;
//   odd   the rest is a "receive_message" parameter text: simdjson's reading must equal the
//         framework JSON reader's.
// A difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/stubs/logging.h>

#include "SameValue.h"
#include "proto/internal/MessageRuntime.h"
#include "proto/internal/MessageValue.h"
#include "proto/internal/ReceiveParameter.h"
#include "proto/internal/WireDecoder.h"

namespace {

namespace pb = google::protobuf;
using playdock::Value;

// The shipped runtime and every message type it knows.
struct Shipped {
    playdock::MessageRuntime runtime;
    pb::DynamicMessageFactory factory;
    std::vector<const pb::Descriptor*> types;
};

// Loads the shipped descriptor set once and lists its message types, nested ones included.
Shipped& shipped() {
    static Shipped* loaded = [] {
        auto* state = new Shipped();
        if (!state->runtime.loadDescriptorSetFile(PLAYDOCK_RESOURCE_DIR "/proto/all.pb").ok) {
            std::abort();
        }
        std::vector<const pb::Descriptor*> pending;
        const pb::DescriptorPool& pool = state->runtime.pool();
        for (const char* file :
             {"nimbra_common.proto", "nimbra_h5_send_tdx.proto", "nimbra_tdx_receive_native.proto",
              "nimbra_h5_receive_tdx.proto", "nimbra_upward_cocos2dx.proto"}) {
            const pb::FileDescriptor* descriptor = pool.FindFileByName(file);
            for (int i = 0; descriptor != nullptr && i < descriptor->message_type_count(); ++i) {
                pending.push_back(descriptor->message_type(i));
            }
        }
        while (!pending.empty()) {
            const pb::Descriptor* type = pending.back();
            pending.pop_back();
            state->types.push_back(type);
            for (int i = 0; i < type->nested_type_count(); ++i) {
                pending.push_back(type->nested_type(i));
            }
        }
        return state;
    }();
    return *loaded;
}

// Whether two optional members are equal, kinds included.
bool sameMember(const std::optional<Value>& a, const std::optional<Value>& b) {
    return a.has_value() == b.has_value() && (!a || playdock::sameValue(*a, *b));
}

// Compares the envelope fields that the runtime reads (directly, or through the library
// when the direct reader declines) with the library's parse.
void checkEnvelopeFields(const pb::Descriptor* type, const pb::Message& message,
                         std::string_view bytes) {
    const pb::FieldDescriptor* payload = type->FindFieldByName("payload");
    const pb::FieldDescriptor* typeField = type->FindFieldByName("type");
    const auto envelope = shipped().runtime.decodeEnvelope(type->full_name(), bytes);
    if (!envelope) {
        std::abort();
    }
    const std::optional<Value> expectedType =
        typeField != nullptr ? playdock::fieldToValue(message, typeField) : std::nullopt;
    if (!sameMember(envelope.value->type, expectedType)) {
        std::abort();
    }
    const pb::Reflection* reflection = message.GetReflection();
    const bool hasPayload =
        envelope.value->declaresPayload && reflection->HasField(message, payload);
    if (envelope.value->payload.has_value() != hasPayload ||
        (hasPayload && *envelope.value->payload != reflection->GetString(message, payload))) {
        std::abort();
    }
}

// Compares the direct reader with the library on wire bytes of one type.
void checkWireBytes(const pb::Descriptor* type, std::string_view bytes) {
    Shipped& state = shipped();
    const std::optional<Value> direct = playdock::decodeWireDirect(type, bytes);
    std::unique_ptr<pb::Message> message(state.factory.GetPrototype(type)->New());
    const pb::LogSilencer quiet;
    const bool parsed = message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    if (direct && (!parsed || !playdock::sameValue(*direct, playdock::messageToValue(*message)))) {
        std::abort();
    }
    static Value reused;
    if (playdock::decodeWireInto(type, bytes, reused) != direct.has_value() ||
        (direct && !playdock::sameValue(reused, *direct))) {
        std::abort();
    }
    if (parsed) {
        checkEnvelopeFields(type, *message, bytes);
    }
}

// Compares the two readings of a parameter text.
void checkParameterText(std::string_view text) {
    const Value params = std::string(text);
    const playdock::ReceiveParameter fast = playdock::readReceiveParameter(&params);
    const playdock::ReceiveParameter slow = playdock::readReceiveParameterSlowly(&params);
    if (fast.decoded != slow.decoded || !sameMember(fast.type, slow.type) ||
        !sameMember(fast.payload, slow.payload) || !sameMember(fast.messageId, slow.messageId)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] % 2 == 0) {
        const auto& types = shipped().types;
        checkWireBytes(types[data[1] % types.size()], rest);
    } else {
        checkParameterText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    }
    return 0;
}
