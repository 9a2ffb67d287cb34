// Descriptor sets for the tests of the typed message channel: the shipped one, and a changed
// copy whose files keep their names (as a hot update or a game's own all.pb would).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "proto/internal/MessageRuntime.h"
#include "proto/internal/MessageValue.h"

namespace playdock {

inline const std::string kShippedDescriptorSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";

// The types of the shipped descriptor set, learnt once by a runtime of the tests' own.
inline MessageRuntime& shippedTypes() {
    static MessageRuntime runtime;
    static const bool learnt = runtime.loadDescriptorSetFile(kShippedDescriptorSet).ok;
    EXPECT_TRUE(learnt);
    return runtime;
}

// The wire bytes of a message value, straight from the shipped types.
inline std::string bytesOf(std::string_view type, const Value& value) {
    const auto encoded = shippedTypes().encode(type, value);
    EXPECT_TRUE(encoded) << encoded.error;
    return encoded ? std::string(byteView(*encoded.value)) : std::string();
}

// The bytes of a file.
inline std::string readFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The shipped descriptor set with one more field in the web view's role action message:
// "mood", a text, number 99. No pool can hold it beside the shipped set.
inline std::string shippedWithRoleMood() {
    google::protobuf::FileDescriptorSet set;
    EXPECT_TRUE(set.ParseFromString(readFileBytes(kShippedDescriptorSet)));
    bool found = false;
    for (auto& file : *set.mutable_file()) {
        for (auto& message : *file.mutable_message_type()) {
            if (file.package() == "nimbra.h5.send.tdx" &&
                message.name() == "H5To2dxRoleActionMessage") {
                auto* field = message.add_field();
                field->set_name("mood");
                field->set_json_name("mood");
                field->set_number(99);
                field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
                field->set_type(google::protobuf::FieldDescriptorProto::TYPE_STRING);
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
    return set.SerializeAsString();
}

}  // namespace playdock
