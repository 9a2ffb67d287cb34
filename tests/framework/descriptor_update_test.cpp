// Launches whose descriptor set changes: a game package that ships its own proto/all.pb
// (its root folder is searched first) between launches of the shipped one. Each launch
// decodes with the types of its own set, on Android and on iOS.
#include <gmock/gmock.h>

#include "DescriptorSets.h"
#include "LaunchFixture.h"
#include "TempDir.h"
#include "bridge/NativeInterFace.h"
#include "proto/ProtoCodec.h"
#include "proto/internal/Base64.h"
#include "proto/internal/MessageRuntime.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::Contains;
using ::testing::Not;

constexpr const char* kRoleAction = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";

class DescriptorUpdateTest : public LaunchFixture,
                             public ::testing::WithParamInterface<TargetPlatform> {
protected:
    DescriptorUpdateTest() : LaunchFixture(GetParam()) {}

    // The "receive_message" text of a web-view role action with a mood, encoded with the
    // types of the changed set.
    static std::string moodyRoleAction() {
        MessageRuntime types;
        EXPECT_TRUE(types.loadDescriptorSet(shippedWithRoleMood()).ok);
        const Value role = {{"role_id", "cat"}, {"mood", "happy"}};
        const auto inner = types.encode(kRoleAction, role);
        EXPECT_TRUE(inner) << inner.error;
        const Value fields = {{"type", 6}, {"payload", Value::binary(*inner.value)}};
        const auto envelope = types.encode("nimbra.h5.send.tdx.NimbraH5To2dxMessage", fields);
        EXPECT_TRUE(envelope) << envelope.error;
        const std::string payload = base64Encode(byteView(*envelope.value));
        return writeJson({{"type", 2}, {"payload", payload}, {"messageId", "m1"}});
    }

    // Launches the test game under the root folder, then sends the role action; what the
    // listener of the role action received.
    Value launchAndReceive(const std::string& root) {
        load(testGameConfig(root));
        Value received = "<nothing>";
        const auto events = CocosManager::getInstance()->getEventManager();
        const auto listener = events->registerEvent(
            kRoleAction, [&](const Value* data) { received = data != nullptr ? *data : Value(); });
        const Value text = moodyRoleAction();
        handleCommand("receive_message", &text);
        events->removeListener(listener);
        return received;
    }

    testsupport::TempDir firstRoot;
    testsupport::TempDir secondRoot;
};

TEST_P(DescriptorUpdateTest, EachLaunchDecodesWithItsOwnDescriptorSet) {
    const std::string v1 = firstRoot.path().string();
    const std::string v2 = secondRoot.path().string();
    firstRoot.write("proto/all.pb", readFileBytes(kShippedDescriptorSet));
    secondRoot.write("proto/all.pb", shippedWithRoleMood());
    const Value plain = {{"role_id", "cat"}};
    const Value moody = {{"role_id", "cat"}, {"mood", "happy"}};

    EXPECT_EQ(launchAndReceive(v1), plain);
    const std::shared_ptr<MessageRuntime> first = loadedMessageRuntime();
    EXPECT_EQ(launchAndReceive(v2), moody);
    EXPECT_NE(loadedMessageRuntime(), first);
    EXPECT_EQ(launchAndReceive(v1), plain);
    EXPECT_EQ(loadedMessageRuntime(), first);
    EXPECT_EQ(launchAndReceive(v2), moody);
    EXPECT_THAT(story(), Not(Contains("crash")));
}

INSTANTIATE_TEST_SUITE_P(Platforms, DescriptorUpdateTest,
                         ::testing::Values(TargetPlatform::Android, TargetPlatform::IPhone),
                         [](const auto& info) {
                             return info.param == TargetPlatform::Android ? "Android" : "IPhone";
                         });

}  // namespace
}  // namespace playdock
