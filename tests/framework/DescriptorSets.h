// Descriptor sets for the tests of the typed message channel: the shipped one, and a changed
// copy whose files keep their names (as a hot update or a game's own all.pb would).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

namespace playdock {

inline const std::string kShippedDescriptorSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";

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
