// libFuzzer target for descriptor sets: any bytes are learnt as a descriptor set by a fresh
// message runtime. A refused set says where reading stopped, inside the bytes; a learnt one
// serves its message types, which decode the same bytes (as a message) and encode what they
// decode, and read as envelopes, without a crash whatever the types look like.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <google/protobuf/descriptor.pb.h>

#include "proto/internal/MessageRuntime.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Decodes the bytes as a message of the type and encodes the value it gave again.
static void convert(playdock::MessageRuntime& runtime, const std::string& type,
                    std::string_view bytes) {
    require(runtime.findMessageType(type) != nullptr);
    const auto decoded = runtime.decode(type, bytes);
    if (decoded) {
        (void)runtime.encode(type, *decoded.value);
    }
    (void)runtime.decodeEnvelope(type, bytes);
    (void)runtime.encode(type, playdock::Value::object());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    playdock::MessageRuntime runtime;
    const playdock::MessageRuntime::LoadResult result = runtime.loadDescriptorSet(bytes);
    require(result.offset <= size);
    if (!result.ok) {
        require(!result.error.empty());
        return 0;
    }
    google::protobuf::FileDescriptorSet set;
    if (!set.ParseFromArray(data, static_cast<int>(size))) {
        return 0;
    }
    for (const auto& file : set.file()) {
        const std::string prefix = file.package().empty() ? "" : file.package() + ".";
        for (const auto& message : file.message_type()) {
            convert(runtime, prefix + message.name(), bytes);
        }
    }
    return 0;
}
