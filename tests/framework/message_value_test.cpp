// Typed messages at run time: loading descriptor sets, the Value form of every field kind in
// both directions, wire compatibility, and the errors for values and bytes that do not fit.
// The shipped set is res/proto/all.pb; the test-only types come from proto/test.
#include "proto/internal/MessageRuntime.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "proto/internal/Base64.h"

namespace playdock {
namespace {

using ::testing::HasSubstr;

// Both directory macros must expand to string literals, because each path is joined to its macro
// by literal concatenation at compile time.
const std::string kShippedSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";
const std::string kTestSet = PLAYDOCK_BINARY_DIR "/test_messages.pb";

// Reads in binary mode so that no byte of a descriptor set is translated. A file that cannot be
// opened is not reported: the result is then an empty string, so callers have to check the size.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Both descriptor sets are loaded into one runtime, so a test can use shipped and test-only types
// side by side. The framework builds a new fixture for each test, so nothing learnt or encoded in
// one test reaches the next.
class MessageRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so tests can rely on both
        // sets being loaded.
        ASSERT_TRUE(runtime.loadDescriptorSetFile(kShippedSet).ok);
        const auto loaded = runtime.loadDescriptorSetFile(kTestSet);
        ASSERT_TRUE(loaded.ok) << loaded.error;
    }

    // The value after encoding and decoding it again.
    Value roundTrip(std::string_view type, const Value& value) {
        const auto encoded = runtime.encode(type, value);
        EXPECT_TRUE(encoded) << encoded.error;
        // The expectation above only records a failure and goes on, since a fatal assertion cannot
        // be used in a function that returns a value. Returning here keeps the empty result from
        // being dereferenced, and the null Value then normally fails the caller's comparison too.
        if (!encoded) {
            return Value();
        }
        const auto decoded = runtime.decode(type, byteView(*encoded.value));
        EXPECT_TRUE(decoded) << decoded.error;
        return decoded ? *decoded.value : Value();
    }

    // The error text of encoding a value that must not encode.
    std::string encodeError(std::string_view type, const Value& value) {
        const auto encoded = runtime.encode(type, value);
        EXPECT_FALSE(encoded) << value.dump();
        // For an unexpected success the expectation has already recorded the failure along with
        // the value, so the caller's match on the text comes as a second failure, not the first
        // sign of trouble.
        return encoded.error;
    }

    MessageRuntime runtime;
};

// ---------------------------------------------------------------------------------------
// Descriptor sets

TEST_F(MessageRuntimeTest, ShippedSetDeclaresEveryEnvelopeWithTypeAndPayload) {
    const std::pair<const char*, const char*> envelopes[] = {
        {"nimbra.tdx.receive.native.NimbraNativeTo2dxMessage",
         "nimbra.tdx.receive.native.NimbraNativeTo2dxMessageType"},
        {"nimbra.h5.send.tdx.NimbraH5To2dxMessage", "nimbra.h5.send.tdx.NimbraH5To2dxMessageType"},
        {"nimbra.tdx.receive.creator.NimbraCreatorTo2dxMessage",
         "nimbra.tdx.receive.creator.NimbraCreatorTo2dxMessageType"},
        {"nimbra.tdx.send.native.Nimbra2dxToNativeMessage",
         "nimbra.tdx.send.native.Nimbra2dxToNativeMessageType"},
        {"nimbra.h5.receive.tdx.Nimbra2dxToH5Message",
         "nimbra.h5.receive.tdx.Nimbra2dxToH5MessageType"},
        {"nimbra.creator.receive.tdx.Nimbra2dxToCreatorMessage",
         "nimbra.creator.receive.tdx.Nimbra2dxToCreatorMessageType"},
        {"nimbra.upward.cocos2dx.Nimbra2dxUpwardMessage",
         "nimbra.upward.cocos2dx.Nimbra2dxUpwardMessageType"},
    };
    // Null checks are fatal and come before each use, because every later line dereferences the
    // descriptor found. The enum is compared by its full name, so an envelope whose type field
    // uses the enum of another direction fails.
    for (const auto& [envelope, typeEnum] : envelopes) {
        const auto* descriptor = runtime.findMessageType(envelope);
        ASSERT_NE(descriptor, nullptr) << envelope;
        const auto* type = descriptor->FindFieldByName("type");
        const auto* payload = descriptor->FindFieldByName("payload");
        ASSERT_NE(type, nullptr) << envelope;
        ASSERT_NE(payload, nullptr) << envelope;
        ASSERT_NE(type->enum_type(), nullptr) << envelope;
        EXPECT_EQ(type->enum_type()->full_name(), typeEnum);
        // The payload has to be plain bytes: the envelope does not declare which message is
        // inside, and the type number alone tells the reader what to decode it as.
        EXPECT_EQ(payload->type(), google::protobuf::FieldDescriptor::TYPE_BYTES);
    }
}

TEST_F(MessageRuntimeTest, ShippedSetNumbersEveryInboundType) {
    // The enum names are pointers into the two strings below, so those strings must outlive the
    // table and stay unmodified while it is used.
    struct Numbered {
        const char* enumType;
        int number;
        const char* innerType;
    };
    const std::string h5 = "nimbra.h5.send.tdx.NimbraH5To2dxMessageType";
    const std::string native = "nimbra.tdx.receive.native.NimbraNativeTo2dxMessageType";
    const Numbered inbound[] = {
        {h5.c_str(), 1, "nimbra.h5.send.tdx.H5To2dxCountDownShowMessage"},
        {h5.c_str(), 2, "nimbra.h5.send.tdx.H5To2dxCountDownCloseMessage"},
        {h5.c_str(), 3, "nimbra.h5.send.tdx.H5To2dxIpTeacherDisplayMessage"},
        {h5.c_str(), 4, "nimbra.common.NimbraStartPhonemesMessage"},
        {h5.c_str(), 5, "nimbra.common.NimbraEndPhonemesMessage"},
        {h5.c_str(), 6, "nimbra.h5.send.tdx.H5To2dxRoleActionMessage"},
        {h5.c_str(), 7, "nimbra.h5.send.tdx.H5To2dxThinkResponseMessage"},
        {native.c_str(), 1, "nimbra.tdx.receive.native.NativeTo2dxCocos2dxStartMessage"},
        {native.c_str(), 2,
         "nimbra.tdx.receive.native.NativeTo2dxForegroundBackgroundSwitchMessage"},
        {native.c_str(), 3, "nimbra.tdx.receive.native.NativeTo2dxCurrentTimestampMessage"},
        {native.c_str(), 4, "nimbra.tdx.receive.native.NativeTo2dxDebugViewMessage"},
        {native.c_str(), 5, "nimbra.common.NimbraStartPhonemesMessage"},
        {native.c_str(), 6, "nimbra.common.NimbraEndPhonemesMessage"},
        {native.c_str(), 7, "nimbra.common.NimbraAudioBufferingChangeMessage"},
        {native.c_str(), 8, "nimbra.tdx.receive.native.NativeTo2dxAIAgentConnectionEventMessage"},
        {native.c_str(), 9, "nimbra.tdx.receive.native.NativeTo2dxThreePanelLayoutMessage"},
    };
    // The two halves of an entry are looked up independently: the inner message must exist and the
    // number must be declared in the enum. Nothing here proves that the number belongs to that
    // message, so a wrong pairing in the table would still pass.
    for (const Numbered& entry : inbound) {
        EXPECT_NE(runtime.findMessageType(entry.innerType), nullptr) << entry.innerType;
        const auto* type = runtime.pool().FindEnumTypeByName(entry.enumType);
        ASSERT_NE(type, nullptr);
        EXPECT_NE(type->FindValueByNumber(entry.number), nullptr)
            << entry.enumType << " " << entry.number;
    }
    // Names are looked up within the given enum only. A value name that belongs to another enum
    // gives no number, and neither does an enum that the pool does not know; both cases return
    // nullopt instead of an error.
    EXPECT_EQ(runtime.enumNumber(h5, "H5_TO_2DX_ROLE_ACTION"), 6);
    EXPECT_EQ(runtime.enumNumber(native, "NATIVE_TO_2DX_THREE_PANEL_LAYOUT"), 9);
    EXPECT_EQ(runtime.enumNumber(h5, "NATIVE_TO_2DX_THREE_PANEL_LAYOUT"), std::nullopt);
    EXPECT_EQ(runtime.enumNumber("nimbra.h5.send.tdx.NoSuchEnum", "H5_TO_2DX_UNKNOWN"),
              std::nullopt);
}

TEST(MessageRuntimeLoad, ReportsWhereReadingStopped) {
    const std::string set = readFile(kShippedSet);
    // An unreadable file gives an empty string. Stopping here keeps the subtraction of 3 further
    // down from wrapping around.
    ASSERT_GT(set.size(), 100u);

    MessageRuntime runtime;
    const auto loaded = runtime.loadDescriptorSet(set);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    // On success the offset is the full length, meaning that every byte was consumed.
    EXPECT_EQ(loaded.offset, set.size());
    EXPECT_TRUE(runtime.loadDescriptorSet(set).ok) << "the same files again are no conflict";

    // A set cut inside its last file record stops at the start of that record, after the
    // earlier files were learnt.
    MessageRuntime cut;
    const auto truncated = cut.loadDescriptorSet(std::string_view(set).substr(0, set.size() - 3));
    EXPECT_FALSE(truncated.ok);
    // The offset is only bounded, not compared with a number, so the test holds when the shipped
    // files grow or shrink. It has to lie past the first record and before the end.
    EXPECT_GT(truncated.offset, 0u);
    EXPECT_LT(truncated.offset, set.size());
    // A load that fails midway is not rolled back, so a false result does not mean that the
    // runtime knows no types.
    EXPECT_NE(cut.findMessageType("nimbra.common.NimbraPoint"), nullptr);
}

// A descriptor set with one file whose import is not part of it.
std::string brokenImport() {
    // The file has a name and parses well, so it passes the record checks and fails only when the
    // pool tries to resolve its import.
    google::protobuf::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("broken.proto");
    file->add_dependency("absent.proto");
    return set.SerializeAsString();
}

TEST(MessageRuntimeLoad, RejectsWhatIsNoDescriptorSet) {
    struct Case {
        std::string bytes;
        std::size_t offset;
        const char* error;
    };
    // Each file record is the tag 0x0a, a length and that many bytes. In the fourth case the first
    // record takes 5 bytes (0a 03 0a 01 x) and is good, so the foreign tag 0x12 is reported at
    // offset 5. In the sixth, the record is complete but the name's length inside it is a varint
    // cut short, which makes the file malformed and not the record. Sizes are passed explicitly
    // because literals with zero bytes would otherwise end early.
    const Case cases[] = {
        {"", 0, "holds no file"},
        {"hello, world", 0, "malformed record"},
        {std::string("\x0a\x05\x0a\x01", 4), 0, "malformed record"},  // record beyond the end
        {std::string("\x0a\x03\x0a\x01x\x12\x00", 7), 5, "malformed record"},  // field 2
        {std::string("\x0a\x00", 2), 0, "a file without a name"},
        {std::string("\x0a\x02\x0a\x80", 4), 0, "malformed file descriptor"},
        {brokenImport(), 0, "Import \"absent.proto\" has not been loaded"},
    };
    for (const Case& c : cases) {
        // Each case gets its own runtime, because the fourth one holds a complete file record
        // ahead of the bad one, which could otherwise carry over to the next case.
        MessageRuntime runtime;
        const auto loaded = runtime.loadDescriptorSet(c.bytes);
        EXPECT_FALSE(loaded.ok) << c.error;
        EXPECT_EQ(loaded.offset, c.offset) << c.error;
        EXPECT_THAT(loaded.error, HasSubstr(c.error));
    }
    MessageRuntime runtime;
    const auto missing = runtime.loadDescriptorSetFile("/no/such/all.pb");
    EXPECT_FALSE(missing.ok);
    EXPECT_THAT(missing.error, HasSubstr("/no/such/all.pb"));
}

TEST(MessageRuntimeLoad, RejectsAFileThatConflictsWithALearntOne) {
    MessageRuntime runtime;
    ASSERT_TRUE(runtime.loadDescriptorSetFile(kTestSet).ok);

    // The copy keeps the name of the learnt file and differs from it in a single field number.
    // This is the counterpart of loading identical files twice, which is accepted.
    google::protobuf::FileDescriptorProto changed;
    runtime.findMessageType("playdock.test.Inner")->file()->CopyTo(&changed);
    changed.mutable_message_type(0)->mutable_field(0)->set_number(42);
    google::protobuf::FileDescriptorSet set;
    *set.add_file() = changed;

    const auto loaded = runtime.loadDescriptorSet(set.SerializeAsString());
    EXPECT_FALSE(loaded.ok);
    EXPECT_THAT(loaded.error, HasSubstr("kinds.proto"));
    // The refused file must not replace the learnt one, so the field still has its first number
    // and not 42.
    EXPECT_EQ(runtime.findMessageType("playdock.test.Inner")->field(0)->number(), 1);
}

// ---------------------------------------------------------------------------------------
// Value form of each kind

TEST_F(MessageRuntimeTest, EveryScalarKindRoundTripsAtItsLimits) {
    // The values sit at or near the edges of their kinds. The float is 0.5 because it is exact in
    // single precision and so compares equal after widening to double. The optional field is 0 to
    // show that a default value survives where presence is tracked.
    Value limits = {
        {"v_int32", std::numeric_limits<std::int32_t>::min()},
        {"v_int64", std::numeric_limits<std::int64_t>::min()},
        {"v_uint32", std::numeric_limits<std::uint32_t>::max()},
        {"v_uint64", std::numeric_limits<std::uint64_t>::max()},
        {"v_sint32", -1},
        {"v_sint64", std::numeric_limits<std::int64_t>::max()},
        {"v_fixed32", 4000000000u},
        {"v_fixed64", 18000000000000000000u},
        {"v_sfixed32", -2},
        {"v_sfixed64", -9000000000000000000},
        {"v_float", 0.5},
        {"v_double", -1e300},
        {"v_bool", true},
        {"v_string", "héllo ✓"},
        {"v_enum", -3},
        {"v_message", {{"id", 7}, {"label", "x"}}},
        {"v_optional", 0},
    };
    // Zero bytes at the start and end would be lost if any step treated the data as a terminated
    // string.
    limits["v_bytes"] = Value::binary(std::vector<std::uint8_t>{0, 255, 10, 0});
    EXPECT_EQ(roundTrip("playdock.test.Scalars", limits), limits);

    const Value decoded = roundTrip("playdock.test.Scalars", limits);
    // The stored kind matters as well as the number: the largest uint64 does not fit a signed
    // 64-bit integer, and bytes must come back as binary and not as a list of numbers.
    EXPECT_TRUE(decoded["v_uint64"].is_number_unsigned());
    EXPECT_TRUE(decoded["v_int64"].is_number_integer());
    EXPECT_TRUE(decoded["v_bytes"].is_binary());
}

TEST_F(MessageRuntimeTest, MatchesThePublishedWireFormat) {
    struct Case {
        const char* type;
        Value value;
        std::string bytes;
    };
    // Expected bytes are written by hand, since a round trip alone would miss an error made alike
    // in both directions. For id 150 the tag 08 is field 1 as varint, and 96 01 is 22 + 1 * 128 =
    // 150. For sint32, zigzag turns -1 into 1. Tag 80 01 is 128, which is field 16 as varint. The
    // map entry has length 5: key 08 01, then value 12 01 a. The last letter is a separate literal
    // because a is a hex digit and would extend the escape.
    const Case cases[] = {
        {"playdock.test.Inner", {{"id", 150}}, "\x08\x96\x01"},
        {"playdock.test.Scalars", {{"v_sint32", -1}}, std::string("\x28\x01", 2)},
        {"playdock.test.Scalars", {{"v_enum", "COLOUR_RED"}}, std::string("\x80\x01\x01", 3)},
        {"playdock.test.Lists", {{"l_int32", {1, 2}}}, std::string("\x0a\x02\x01\x02", 4)},
        {"playdock.test.Maps",
         {{"by_bool", {{"true", "a"}}}},
         "\x42\x05\x08\x01\x12\x01"
         "a"},
    };
    for (const Case& c : cases) {
        const auto encoded = runtime.encode(c.type, c.value);
        ASSERT_TRUE(encoded) << encoded.error;
        EXPECT_EQ(byteView(*encoded.value), c.bytes) << c.value.dump();
    }
}

TEST_F(MessageRuntimeTest, OnlySetFieldsAppear) {
    // These fields do not track presence, so a default value is the same as an unset field and the
    // message encodes to zero bytes.
    const Value defaults = {{"v_int32", 0}, {"v_string", ""}, {"v_bool", false}, {"v_enum", 0}};
    const auto encoded = runtime.encode("playdock.test.Scalars", defaults);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded.value->empty());

    EXPECT_EQ(runtime.decode("playdock.test.Scalars", "").value, Value::object());
    // An optional scalar and a sub-message do track presence, so an explicit 0 and an empty record
    // both come back.
    EXPECT_EQ(
        roundTrip("playdock.test.Scalars", {{"v_optional", 0}, {"v_message", Value::object()}}),
        Value({{"v_optional", 0}, {"v_message", Value::object()}}));
    // A null member counts as not set and is dropped without an error. Inside a list null is
    // refused instead, because skipping an element would shift the ones after it.
    EXPECT_EQ(roundTrip("playdock.test.Scalars", {{"v_int32", nullptr}, {"v_double", 2}}),
              Value({{"v_double", 2.0}}));
    EXPECT_EQ(roundTrip("playdock.test.Choice", {{"inner", {{"id", 1}}}}),
              Value({{"inner", {{"id", 1}}}}));
    // The wire format has no form for an empty list, so it reads back as an absent field. Callers
    // must treat a missing list as empty.
    EXPECT_EQ(roundTrip("playdock.test.Lists", {{"l_int32", Value::array()}}), Value::object());
}

TEST_F(MessageRuntimeTest, ListsAndMapsRoundTrip) {
    // Inside a list, default elements are kept: the 0, the empty text and the empty record hold
    // their positions, unlike the same values in single fields. The enum number 99 has no name,
    // yet it passes because this enum is open.
    Value lists = {
        {"l_int32", {-1, 0, 2147483647}},
        {"l_int64", {std::numeric_limits<std::int64_t>::min()}},
        {"l_uint64", {std::numeric_limits<std::uint64_t>::max(), 0u}},
        {"l_sint32", {-5, 5}},
        {"l_fixed64", {1u}},
        {"l_float", {0.25, -2.0}},
        {"l_double", {1e-300}},
        {"l_bool", {true, false, true}},
        {"l_string", {"", "a"}},
        {"l_enum", {1, 2, 99}},
        {"l_message", {Value::object(), {{"id", 3}}}},
    };
    lists["l_bytes"] = {Value::binary({}), Value::binary({1, 2})};
    EXPECT_EQ(roundTrip("playdock.test.Lists", lists), lists);

    // Keys are text for each key kind, since a record can only be keyed by text. Integers are
    // written in decimal, down to -9223372036854775808 and up to 18446744073709551615, and
    // booleans as true or false. The empty text is a valid string key.
    Value maps = {
        {"by_string", {{"a", 1}, {"", -1}}},
        {"by_int32", {{"-2147483648", "min"}, {"7", ""}}},
        {"by_int64", {{"-9223372036854775808", 0.5}}},
        {"by_uint32", {{"4294967295", true}}},
        {"by_sint32", {{"-1", 2}}},
        {"by_fixed64", {{"18446744073709551615", {{"label", "max"}}}}},
        {"by_bool", {{"false", "no"}, {"true", "yes"}}},
    };
    maps["by_uint64"] = {{"0", Value::binary({9})}};
    EXPECT_EQ(roundTrip("playdock.test.Maps", maps), maps);
}

TEST_F(MessageRuntimeTest, AcceptsTheFormsOtherWritersUse) {
    // Enum value names, whole numbers written with a fraction, text for bytes, and the empty
    // containers that the framework's writer prints as "{}".
    Value written = {
        {"v_enum", "COLOUR_BLUE"}, {"v_int32", 3.0},   {"v_int64", 9007199254740992.0},
        {"v_uint64", -0.0},        {"v_bytes", "raw"}, {"v_float", 0.1},
    };
    // Whole numbers written as doubles are accepted when they are exact: 9007199254740992 is 2 to
    // the 53rd, up to which a double holds every integer.
    const Value decoded = roundTrip("playdock.test.Scalars", written);
    EXPECT_EQ(decoded["v_enum"], -3);
    EXPECT_EQ(decoded["v_int32"], 3);
    EXPECT_EQ(decoded["v_int64"], 9007199254740992);
    // Negative zero is accepted as 0 for an unsigned field, and 0 is the default, so the field
    // does not appear.
    EXPECT_FALSE(decoded.contains("v_uint64"));
    EXPECT_EQ(decoded["v_bytes"], Value::binary({'r', 'a', 'w'}));
    // The number 0.1 is narrowed to float on encoding, so what comes back is the double nearest to
    // 0.1f and not 0.1 itself.
    EXPECT_EQ(decoded["v_float"], static_cast<double>(0.1f));

    // Each container accepts the other's empty form only. A list holding elements is still refused
    // for a map, as the error cases below show.
    EXPECT_EQ(roundTrip("playdock.test.Lists", {{"l_int32", Value::object()}}), Value::object());
    EXPECT_EQ(roundTrip("playdock.test.Maps", {{"by_int32", Value::array()}}), Value::object());
    EXPECT_EQ(roundTrip("playdock.test.Lists", {{"l_enum", {"COLOUR_GREEN"}}}),
              Value({{"l_enum", {2}}}));
}

TEST_F(MessageRuntimeTest, ProtoTwoRequiredFieldsAndClosedEnums) {
    const std::string record = "playdock.test.legacy.Record";
    EXPECT_EQ(roundTrip(record, {{"key", "k"}, {"level", "LEVEL_HIGH"}}),
              Value({{"key", "k"}, {"level", 2}}));
    EXPECT_EQ(roundTrip(record, {{"key", "k"}, {"count", 7}}), Value({{"key", "k"}, {"count", 7}}));
    EXPECT_THAT(encodeError(record, {{"count", 1}}), HasSubstr("missing required fields: key"));
    // This enum is closed, so a number without a name is an error, whereas the open enum in the
    // list test lets 99 through.
    EXPECT_THAT(encodeError(record, {{"key", "k"}, {"level", 9}}),
                HasSubstr("field 'level' expects a value of enum playdock.test.legacy.Level, got "
                          "the number 9, which is not one of its values"));
    // The required key is checked on decoding too, so empty bytes, which are valid for the proto3
    // types here, fail for this one.
    EXPECT_FALSE(runtime.decode(record, ""));
}

// ---------------------------------------------------------------------------------------
// Values that do not fit

TEST_F(MessageRuntimeTest, EncodingErrorsNameTheTypeTheFieldAndTheProblem) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* type;
        Value value;
        const char* error;
    };
    // Range cases sit just past the limit. 9223372036854775807.0 cannot be held by a double and
    // rounds up to 2 to the 63rd, one more than int64 allows, so a check that compared it with the
    // limit converted to double would wrongly let it pass. Likewise 18446744073709551616.0 is 2 to
    // the 64th. Paths in the messages grow with the nesting: a dot for a member, [1] for a list
    // index counted from 0, and a quoted key in brackets for a map entry. Map keys must match in
    // full, so a leading space is refused.
    const Case cases[] = {
        {"Scalars", {{"nope", 1}}, "field 'nope' is not a field of playdock.test.Scalars"},
        {"Scalars", {{"v_int32", "5"}}, "field 'v_int32' expects int32, got the text \"5\""},
        {"Scalars", {{"v_int32", 2147483648}}, "got the number 2147483648, which is out of range"},
        {"Scalars", {{"v_int32", 1.5}}, "got the number 1.5, which is not a whole number"},
        {"Scalars", {{"v_int32", nan}}, "field 'v_int32' expects int32, got NaN"},
        {"Scalars", {{"v_sint64", infinity}}, "expects sint64, got an infinite number"},
        {"Scalars", {{"v_int64", 9223372036854775807.0}}, "which is out of range"},
        {"Scalars", {{"v_int64", 18446744073709551615u}}, "which is out of range"},
        {"Scalars", {{"v_uint32", -1}}, "field 'v_uint32' expects uint32, got the number -1"},
        {"Scalars", {{"v_fixed64", -1.0}}, "which is out of range"},
        {"Scalars", {{"v_uint64", 18446744073709551616.0}}, "which is out of range"},
        {"Scalars", {{"v_float", 1e300}}, "field 'v_float' expects float, got the number 1e+300"},
        {"Scalars", {{"v_double", "1"}}, "expects double, got the text \"1\""},
        {"Scalars", {{"v_bool", 1}}, "field 'v_bool' expects bool, got the number 1"},
        {"Scalars", {{"v_string", 5}}, "field 'v_string' expects string, got the number 5"},
        {"Scalars", {{"v_string", "\xff"}}, "which is not valid UTF-8"},
        {"Scalars", {{"v_bytes", {1}}}, "field 'v_bytes' expects bytes, got a list"},
        {"Scalars",
         {{"v_enum", "COLOUR_PURPLE"}},
         "expects a value of enum playdock.test.Colour, got the text \"COLOUR_PURPLE\", which is "
         "not one of its names"},
        {"Scalars", {{"v_enum", 1e10}}, "which is out of range"},
        {"Scalars", {{"v_enum", true}}, "got the boolean true"},
        {"Scalars",
         {{"v_message", 5}},
         "expects a record of playdock.test.Inner, got the number 5"},
        {"Scalars", {{"v_message", {{"id", "x"}}}}, "field 'v_message.id' expects int32"},
        {"Scalars",
         {{"v_message", {{"zzz", 1}}}},
         "field 'v_message.zzz' is not a field of playdock.test.Inner"},
        {"Lists", {{"l_int32", 5}}, "field 'l_int32' expects a list, got the number 5"},
        {"Lists", {{"l_int32", {1, "x"}}}, "field 'l_int32[1]' expects int32, got the text"},
        {"Lists", {{"l_int32", {1, nullptr}}}, "field 'l_int32[1]' expects int32, got null"},
        {"Lists",
         {{"l_message", {Value::object(), {{"id", true}}}}},
         "field 'l_message[1].id' expects int32, got the boolean true"},
        {"Maps",
         {{"by_int32", {{"x", "a"}}}},
         "field 'by_int32' has the key \"x\", which is not a valid int32 key"},
        {"Maps", {{"by_int32", {{"99999999999", "a"}}}}, "not a valid int32 key"},
        {"Maps", {{"by_int32", {{" 1", "a"}}}}, "not a valid int32 key"},
        {"Maps",
         {{"by_uint32", {{"-1", true}}}},
         "has the key \"-1\", which is not a valid uint32"},
        {"Maps", {{"by_bool", {{"yes", "a"}}}}, "not a valid bool key"},
        {"Maps", {{"by_string", {{"a", "b"}}}}, "field 'by_string[\"a\"]' expects int32"},
        {"Maps", {{"by_fixed64", {{"1", {{"id", 1.5}}}}}}, "field 'by_fixed64[\"1\"].id'"},
        {"Maps", {{"by_string", {1}}}, "field 'by_string' expects a record keyed by string"},
        {"Scalars", Value::array(), "cannot encode playdock.test.Scalars: expects a record"},
        {"Scalars", "text", "expects a record, got the text \"text\""},
    };
    for (const Case& c : cases) {
        const std::string type = std::string("playdock.test.") + c.type;
        const std::string error = encodeError(type, c.value);
        // The prefix with the full type name and the specific problem are matched separately, so
        // every case proves both without repeating the prefix in the table.
        EXPECT_THAT(error, HasSubstr("cannot encode " + type + ": ")) << c.value.dump();
        EXPECT_THAT(error, HasSubstr(c.error)) << c.value.dump();
    }
    // A type that is not known fails before any value is looked at, so this text has no "cannot
    // encode" prefix.
    EXPECT_EQ(encodeError("no.Such", Value::object()), "unknown message type 'no.Such'");
}

TEST_F(MessageRuntimeTest, AFailedEncodingLeavesNothingBehind) {
    // Members are visited in name order: v_int32 is set before v_string fails.
    encodeError("playdock.test.Scalars", {{"v_int32", 5}, {"v_string", 7}});
    const auto next = runtime.encode("playdock.test.Scalars", {{"v_bool", true}});
    ASSERT_TRUE(next);
    // Tag 68 is 104, which is field 13 as varint, and 01 is true. Anything kept from the failed
    // call would add bytes for v_int32.
    EXPECT_EQ(byteView(*next.value), std::string("\x68\x01", 2));
}

TEST_F(MessageRuntimeTest, NestingIsBoundedLikeTheParser) {
    // Wraps a leaf record in the given number of "next" fields, so the outermost message is not
    // counted: 100 levels make 101 records in all.
    const auto nested = [](int levels) {
        Value tree = {{"name", "leaf"}};
        for (int i = 0; i < levels; ++i) {
            tree = Value{{"next", std::move(tree)}};
        }
        return tree;
    };
    const Value deepest = nested(100);
    // The encoder's limit has to match the parser's. If it were looser, a value could encode and
    // then be refused by the decoder; at exactly 100 levels both directions must work.
    EXPECT_EQ(roundTrip("playdock.test.Tree", deepest), deepest);
    EXPECT_THAT(encodeError("playdock.test.Tree", nested(101)),
                HasSubstr("nests messages deeper than 100"));

    // Hand-made bytes nested deeper than the parser allows fail cleanly.
    std::string varintNested;
    // Each pass wraps the bytes so far as field 3 of a new outer message: tag 1a, the length, then
    // the old content. The length must be taken before anything is put in front.
    for (int i = 0; i < 200; ++i) {
        std::string length;
        std::size_t size = varintNested.size();
        do {
            // Writes the length as a varint, lowest seven bits first, with the high bit set while
            // more bytes follow. A size of 300 gives ac 02: 300 & 7f is 2c, plus 80, and then 300
            // >> 7 is 2. The loop tests at the end so that a size of 0 still writes one byte.
            length += static_cast<char>((size & 0x7f) | (size > 0x7f ? 0x80 : 0));
            size >>= 7;
        } while (size != 0);
        varintNested = "\x1a" + length + varintNested;
    }
    EXPECT_FALSE(runtime.decode("playdock.test.Tree", varintNested));
}

// ---------------------------------------------------------------------------------------
// Bytes that do not fit

TEST_F(MessageRuntimeTest, MalformedBytesFailWithTheTypeName) {
    // The lone zero byte needs its explicit length: as a plain literal it would be an empty
    // string, which decodes well as an empty message. In the last entry the tag 8a 01 is 138,
    // field 17 with a length, and the length 2 is followed by only one byte.
    const std::string malformed[] = {
        "\x08",  // varint cut short
        "\x0a\x05"
        "ab",                            // length beyond the end
        "\x0f",                          // wire type 7
        std::string("\x72\x01\xff", 3),  // proto3 text that is not UTF-8
        std::string("\x00", 1),          // field number 0
        "\x8a\x01\x02\x08",              // sub-message cut short
    };
    for (const std::string& bytes : malformed) {
        const auto decoded = runtime.decode("playdock.test.Scalars", bytes);
        EXPECT_FALSE(decoded);
        EXPECT_THAT(decoded.error,
                    HasSubstr("cannot decode playdock.test.Scalars: not a valid encoding (" +
                              std::to_string(bytes.size()) + " bytes)"));
    }
    EXPECT_EQ(runtime.decode("no.Such", "").error, "unknown message type 'no.Such'");
}

TEST_F(MessageRuntimeTest, UndeclaredFieldsAreSkippedAndEachDecodeStartsEmpty) {
    // Field 99 (varint 1) is not declared; field 1 is.
    const auto decoded = runtime.decode("playdock.test.Inner", "\x98\x06\x01\x08\x05");
    ASSERT_TRUE(decoded) << decoded.error;
    // An undeclared field is neither an error nor visible in the result, so a sender with a newer
    // schema does not break the reader.
    EXPECT_EQ(*decoded.value, Value({{"id", 5}}));
    // The same type is decoded again from no bytes; an id left over from the call before would
    // show up here.
    EXPECT_EQ(runtime.decode("playdock.test.Inner", "").value, Value::object());
}

TEST_F(MessageRuntimeTest, EnvelopeCarriesTheInnerMessage) {
    const Value action = {
        {"role_id", "teacher"},          {"action", 2},
        {"animation", "wave"},           {"loop", true},
        {"timestamp_ms", 1700000000123}, {"position", {{"x", 10.5}, {"y", -4.0}}}};
    const auto inner = runtime.encode("nimbra.h5.send.tdx.H5To2dxRoleActionMessage", action);
    ASSERT_TRUE(inner) << inner.error;
    Value envelope = {{"type", "H5_TO_2DX_ROLE_ACTION"}};
    // The encoded inner message goes in as one binary value. A list of numbers would be refused
    // for a bytes field.
    envelope["payload"] = *inner.value;
    const auto outer = runtime.encode("nimbra.h5.send.tdx.NimbraH5To2dxMessage", envelope);
    ASSERT_TRUE(outer) << outer.error;

    const auto bytes = base64Decode(base64Encode(*outer.value));
    ASSERT_TRUE(bytes);
    const auto opened = runtime.decode("nimbra.h5.send.tdx.NimbraH5To2dxMessage", *bytes);
    ASSERT_TRUE(opened) << opened.error;
    // The type was written by name but is read back as its number, so code that selects by type
    // must compare numbers.
    EXPECT_EQ((*opened.value)["type"], 6);
    ASSERT_TRUE((*opened.value)["payload"].is_binary());
    const auto payload = runtime.decode("nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
                                        byteView((*opened.value)["payload"].get_binary()));
    ASSERT_TRUE(payload) << payload.error;
    EXPECT_EQ(*payload.value, action);

    // Reads only the two envelope fields and leaves the payload as raw bytes, equal to what the
    // inner encoding produced. The caller picks the inner type from the number and decodes it in a
    // second step.
    const auto fields = runtime.decodeEnvelope("nimbra.h5.send.tdx.NimbraH5To2dxMessage", *bytes);
    ASSERT_TRUE(fields) << fields.error;
    EXPECT_EQ(fields.value->type, Value(6));
    EXPECT_EQ(fields.value->payload, std::string(byteView(*inner.value)));
}

TEST_F(MessageRuntimeTest, EnvelopeFieldsThatAreNotSetAreAbsent) {
    const std::string envelope = "nimbra.tdx.receive.native.NimbraNativeTo2dxMessage";
    const auto empty = runtime.decodeEnvelope(envelope, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value->type, std::nullopt);
    EXPECT_EQ(empty.value->payload, std::nullopt);

    // Type 9 with an empty payload: an empty bytes field is not set in proto3.
    const auto typed = runtime.decodeEnvelope(envelope, std::string("\x08\x09\x12\x00", 4));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed.value->type, Value(9));
    // A reader therefore cannot tell an empty payload from a missing one, and has to accept
    // nullopt for an inner message whose fields are all defaults.
    EXPECT_EQ(typed.value->payload, std::nullopt);

    EXPECT_THAT(runtime.decodeEnvelope(envelope, "\x12\x05").error,
                HasSubstr("cannot decode " + envelope));
    EXPECT_FALSE(runtime.decodeEnvelope("no.Such", ""));
}

}  // namespace
}  // namespace playdock
