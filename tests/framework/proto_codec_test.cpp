// The envelope codec: loading descriptor sets once per path, encoding and decoding with and
// without Base64, envelopes in both directions, type mapping, and every argument check and
// runtime failure with its text. Each test starts with an empty registry, so the codec's
// state is fresh; the types of a descriptor set come back from the runtimes kept by content.
#include "proto/ProtoCodec.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gmock/gmock.h>
#include <google/protobuf/descriptor.pb.h>

#include "CoreFixture.h"
#include "DescriptorSets.h"
#include "TempDir.h"
#include "base/Error.h"
#include "proto/internal/Base64.h"
#include "proto/internal/MessageRuntime.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kShippedSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";
const Value kBase64 = {{"base64", true}};
const Value kH5Envelope = "nimbra.h5.send.tdx.NimbraH5To2dxMessage";
const Value kH5Enum = "nimbra.h5.send.tdx.NimbraH5To2dxMessageType";
const Value kRoleAction = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
// The fields here all differ from their defaults, as a field at its default is not encoded and
// would be absent after decoding. 1.5 is exact in binary floating point, so the round trip can be
// compared with plain equality.
const Value kRole = {{"role_id", "cat"}, {"action", 2}, {"loop", true}, {"speed", 1.5}};

// The text of the Error that a call throws; fails the test when it throws nothing else.
std::string errorOf(const std::function<void()>& call) {
    // Another exception type leaves the helper and fails the test through the framework. When
    // nothing is thrown, the failure is recorded without stopping the test, and the caller goes on
    // with an empty text.
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "no playdock::Error was thrown";
    return {};
}

Value binary(std::string_view bytes) {
    return Value::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Each test starts with the shipped set loaded and an empty host record. Checks on log output
// therefore cover just what the test body did, as long as the body calls host.clear() after any
// further setup load.
class ProtoCodecTest : public CoreFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(load_pb(kShippedSet));
        host.clear();
    }

    // What the codec logged through cclog, as the remote log records' messages.
    std::vector<std::string> logged() const {
        // Checks two rules besides collecting: each remote record has level INFO, and the console
        // shows the same messages in the same order. A test may therefore call this only when
        // nothing else has been printed since the last host.clear().
        std::vector<std::string> messages;
        for (const Value& record : host.payloadsOf("cocos_clog")) {
            EXPECT_EQ(record["level"], "INFO");
            messages.push_back(record["log.param.message"].get<std::string>());
        }
        EXPECT_EQ(host.printed(), messages);
        return messages;
    }

    // A descriptor set of test-only envelopes whose `type` is a text, or absent, written to a
    // file; its path.
    std::string writeOddEnvelopes() {
        // The set has a file name and a package of its own, which lets it be loaded beside the
        // shipped set; two files of one name with different content would be rejected.
        google::protobuf::FileDescriptorProto file;
        file.set_name("codec_odd_envelopes.proto");
        file.set_package("playdock.codectest");
        file.set_syntax("proto3");
        auto* kinds = file.add_enum_type();
        kinds->set_name("Kind");
        // proto3 wants the first enum value to be zero, hence KIND_NONE. KIND_ROLE has the number
        // 6 under which the tests map the role action type. Only the first element spells out
        // std::pair; the second is converted to the type deduced from it.
        for (const auto& [name, number] : {std::pair{"KIND_NONE", 0}, {"KIND_ROLE", 6}}) {
            auto* value = kinds->add_value();
            value->set_name(name);
            value->set_number(number);
        }
        const auto addField = [](google::protobuf::DescriptorProto* message, const char* name,
                                 int number, google::protobuf::FieldDescriptorProto::Type type) {
            auto* field = message->add_field();
            field->set_name(name);
            field->set_number(number);
            field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
            field->set_type(type);
        };
        auto* textType = file.add_message_type();
        textType->set_name("TextTypeEnvelope");
        addField(textType, "type", 1, google::protobuf::FieldDescriptorProto::TYPE_STRING);
        addField(textType, "payload", 2, google::protobuf::FieldDescriptorProto::TYPE_BYTES);
        // Having no `type` field at all differs from leaving it unset: the codec reads the first
        // as 'nil' and the second as 0.
        auto* untyped = file.add_message_type();
        untyped->set_name("UntypedEnvelope");
        addField(untyped, "payload", 2, google::protobuf::FieldDescriptorProto::TYPE_BYTES);
        auto* typeOnly = file.add_message_type();
        typeOnly->set_name("TypeOnlyEnvelope");
        addField(typeOnly, "type", 1, google::protobuf::FieldDescriptorProto::TYPE_INT32);
        google::protobuf::FileDescriptorSet set;
        *set.add_file() = file;
        return temp.write("odd.pb", set.SerializeAsString());
    }

    // A named pipe in the folder, which nothing ever writes to; its path.
    std::string fifo(const std::string& name) const {
        // Opening a pipe for reading blocks until a writer appears, so a loader that opened it in
        // the ordinary way would hang instead of reporting a failure.
        const std::string path = (temp.path() / name).string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    // A file of the size that holds no data, in the folder; its path.
    std::string sparseFile(const std::string& name, std::uintmax_t size) const {
        const std::string path = temp.write(name, "");
        std::filesystem::resize_file(path, size);
        return path;
    }

    testsupport::TempDir temp;
};

TEST_F(ProtoCodecTest, LoadsEachPathOnceAndLogsTheOutcome) {
    EXPECT_TRUE(load_pb(kShippedSet));
    EXPECT_THAT(host.calls(), IsEmpty());

    // Another spelling of the same file counts as a new path: the codec goes by the text and does
    // not resolve `..`, so this load is carried out and logged again.
    const std::string otherSpelling = PLAYDOCK_RESOURCE_DIR "/proto/../proto/all.pb";
    EXPECT_TRUE(load_pb(otherSpelling));
    EXPECT_THAT(logged(), ElementsAre("ProtoCodec:load_pb ok: " + otherSpelling));

    host.clear();
    // Clearing the modules drops the memory of loaded paths, so the path from SetUp is loaded and
    // logged as if for the first time.
    clearLoadedModules();
    EXPECT_TRUE(load_pb(kShippedSet));
    EXPECT_THAT(logged(), ElementsAre("ProtoCodec:load_pb ok: " + kShippedSet));
}

TEST_F(ProtoCodecTest, RejectedFilesFailWithOffsetAndPathAndAreTriedAgain) {
    // In the tail case, five bytes follow a valid set: 0x0a 0x03 announces a file entry of three
    // bytes and `abc` is no valid one, so the offset is the end of the good part. The literal is
    // split because a, b and c are hex digits and would otherwise be taken into the `\x03` escape.
    const std::string shipped = readFileBytes(kShippedSet);
    // The folder, the pipe, the endless device and the file one byte over the size limit fail at
    // offset 0, like a missing file. Reading the pipe or the device to its end would not finish,
    // so they have to be turned away earlier.
    const struct {
        std::string path;
        std::size_t offset;
    } cases[] = {
        {temp.write("garbage.pb", "not a descriptor set"), 0},
        {temp.path().string() + "/missing.pb", 0},
        {temp.write("tail.pb", shipped + "\x0a\x03"
                                         "abc"),
         shipped.size()},
        {temp.makeDirectory("folder.pb"), 0},
        {fifo("pipe.pb"), 0},
        {"/dev/zero", 0},
        {sparseFile("huge.pb", MessageRuntime::kMaxDescriptorSetSize + 1), 0},
    };
    for (const auto& [path, offset] : cases) {
        host.clear();
        // A failed path is not remembered: the second attempt gives the same error and a second
        // log line, where a remembered success would be silent.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const LoadOutcome loaded = load_pb(path);
            EXPECT_FALSE(loaded);
            EXPECT_EQ(loaded.error, "MessageRuntime::loadDescriptorSetFile 失败，offset=" +
                                        std::to_string(offset) + ", path=" + path);
        }
        EXPECT_THAT(logged(), ElementsAre("ProtoCodec:load_pb failed: " + path,
                                          "ProtoCodec:load_pb failed: " + path));
    }
}

TEST_F(ProtoCodecTest, APathLoadedBeforeIsNotReadAgain) {
    const std::string path = temp.write("copy.pb", readFileBytes(kShippedSet));
    ASSERT_TRUE(load_pb(path));
    temp.write("copy.pb", "no longer a descriptor set");
    host.clear();
    EXPECT_TRUE(load_pb(path));
    EXPECT_THAT(host.calls(), IsEmpty());
}

// Each launch gets the types of its own descriptor set, even when a set of the same file
// names but other content was loaded before; a content seen before reuses its runtime.
TEST_F(ProtoCodecTest, EachLaunchGetsTheTypesOfItsOwnDescriptorSet) {
    const std::string v1 = kShippedSet;
    const std::string v2 = temp.write("v2.pb", shippedWithRoleMood());
    const Value moody = {{"role_id", "cat"}, {"mood", "happy"}};

    // This pointer keeps the first runtime alive, so its address cannot be reused by the second
    // one and the pointer comparisons below are meaningful.
    const std::shared_ptr<MessageRuntime> first = loadedMessageRuntime();
    ASSERT_NE(first, nullptr);
    EXPECT_THAT(errorOf([&] { encode(kRoleAction, moody); }), HasSubstr("mood"));

    // The modules are cleared before the second set because both sets hold files of the same
    // names; loaded side by side they conflict, as the last step shows.
    clearLoadedModules();
    ASSERT_TRUE(load_pb(v2));
    const std::shared_ptr<MessageRuntime> second = loadedMessageRuntime();
    EXPECT_NE(second, first);
    EXPECT_EQ(decode(kRoleAction, encode(kRoleAction, moody)), moody);

    clearLoadedModules();
    ASSERT_TRUE(load_pb(v1));
    EXPECT_EQ(loadedMessageRuntime(), first);
    EXPECT_THAT(errorOf([&] { encode(kRoleAction, moody); }), HasSubstr("mood"));

    // Without a clear in between, the conflicting set is refused and the runtime in use stays as
    // it was.
    const LoadOutcome both = load_pb(v2);
    EXPECT_FALSE(both);
    EXPECT_EQ(loadedMessageRuntime(), first);
}

TEST_F(ProtoCodecTest, LoadPbsStopsAtTheFirstFailure) {
    EXPECT_TRUE(load_pbs(Value::array()));
    EXPECT_TRUE(load_pbs(Value::object()));

    const std::string good = writeOddEnvelopes();
    const std::string bad = temp.write("bad.pb", "x");
    // This file is garbage too, so trying it would add a third log line to the two expected below.
    const std::string never = temp.write("never.pb", "x");
    const LoadOutcome loaded = load_pbs({good, bad, never});
    EXPECT_FALSE(loaded);
    EXPECT_THAT(loaded.error, HasSubstr("path=" + bad));
    EXPECT_THAT(logged(),
                ElementsAre("ProtoCodec:load_pb ok: " + good, "ProtoCodec:load_pb failed: " + bad));
    host.clear();
    EXPECT_TRUE(load_pb(good));
    EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(ProtoCodecTest, ArgumentChecksFailWithTheirTexts) {
    const Value envelope = {{"type", 6},
                            {"payload", binary(bytesOf(kRoleAction.get<std::string>(), kRole))}};
    // Some rows are wrong in two ways and so fix the order of checks: the pack row with an empty
    // inner type and a text number reports the number. Absent data with Base64 on fails on its
    // kind, before any Base64 decoding.
    const struct {
        const char* what;
        std::function<void()> call;
        std::string error;
    } cases[] = {
        {"path", [] { load_pb(5); }, "path 必须为字符串"},
        {"paths", [] { load_pbs("a.pb"); }, "paths 必须为数组"},
        {"path in paths", [] { load_pbs({1}); }, "path 必须为字符串"},
        {"encode null type", [] { encode(Value(), Value::object()); },
         "type_name 必须为非空字符串"},
        {"encode empty type", [] { encode("", Value::object()); }, "type_name 必须为非空字符串"},
        {"decode number type", [] { decode(3, ""); }, "type_name 必须为非空字符串"},
        {"encode text", [] { encode(kRoleAction, "role"); }, "lua_table 必须为 table"},
        {"encode list",
         [] {
             encode(kRoleAction, {1, 2});
         },
         "lua_table 必须为 table"},
        {"decode number", [] { decode(kRoleAction, 5); }, "data 必须为字符串"},
        {"decode absent", [] { decode(kRoleAction, Value(), kBase64); }, "data 必须为字符串"},
        {"pack text number", [] { pack(kH5Envelope, kRoleAction, kRole, "1"); },
         "outer_type_number 必须为 number"},
        {"pack bad inner before number", [] { pack(kH5Envelope, "", kRole, "1"); },
         "outer_type_number 必须为 number"},
        {"mapping number",
         [&] { unpack_by_type(kH5Envelope, kH5Enum, Value(5), encode(kH5Envelope, envelope)); },
         "enumMapping 必须为 table 或 function"},
        {"mapping empty function",
         [&] {
             unpack_by_type(kH5Envelope, kH5Enum, EnumFunction(), encode(kH5Envelope, envelope));
         },
         "enumMapping 必须为 table 或 function"},
    };
    for (const auto& [what, call, error] : cases) {
        EXPECT_EQ(errorOf(call), error) << what;
    }
}

TEST_F(ProtoCodecTest, TheEnvelopeIsDecodedBeforeTheMappingIsChecked) {
    // Both the data and the mapping are wrong, and the error names the data: `@` is not in the
    // Base64 alphabet, and the mapping is not looked at until the envelope is decoded.
    EXPECT_THAT(errorOf([] { unpack_by_type(kH5Envelope, kH5Enum, Value(5), "@", kBase64); }),
                HasSubstr("not Base64"));
}

TEST_F(ProtoCodecTest, EncodeGivesBytesOrTheirBase64Text) {
    const std::string bytes = bytesOf(kRoleAction.get<std::string>(), kRole);
    EXPECT_EQ(encode(kRoleAction, kRole), binary(bytes));
    EXPECT_EQ(encode(kRoleAction, kRole, {{"base64", false}}), binary(bytes));
    EXPECT_EQ(encode(kRoleAction, kRole, kBase64), base64Encode(bytes));

    EXPECT_EQ(decode(kRoleAction, binary(bytes)), kRole);
    EXPECT_EQ(decode(kRoleAction, bytes), kRole);
    EXPECT_EQ(decode(kRoleAction, base64Encode(bytes), kBase64), kRole);
    // Zero bytes are a valid message with every field at its default. Decoding leaves such fields
    // out instead of filling them in, so the result is an empty object.
    EXPECT_EQ(decode(kRoleAction, ""), Value::object());
    EXPECT_EQ(decode(kRoleAction, "", kBase64), Value::object());
}

TEST_F(ProtoCodecTest, RuntimeFailuresNameTypeFieldAndByte) {
    EXPECT_THAT(errorOf([] { encode("nimbra.Nothing", Value::object()); }),
                HasSubstr("nimbra.Nothing"));
    EXPECT_THAT(errorOf([] { encode(kRoleAction, {{"role_id", 5}}); }), HasSubstr("role_id"));
    EXPECT_THAT(errorOf([] {
                    pack(kH5Envelope, kRoleAction, {{"speed", "fast"}}, 6);
                }),
                HasSubstr("speed"));

    const std::string bytes = bytesOf(kRoleAction.get<std::string>(), kRole);
    // The three bytes are 0x0a (field 1, length-delimited), 0x03 and `c`. The length promises
    // three bytes and one is left, so the error points at byte 0, where the field starts.
    const std::string truncated = bytes.substr(0, 3);
    const std::string error = errorOf([&] { decode(kRoleAction, truncated); });
    EXPECT_THAT(error, HasSubstr(kRoleAction.get<std::string>()));
    EXPECT_THAT(error, HasSubstr("byte 0, field 'role_id' (1): length 3 runs past the end"));

    // 0x0a 0x02 announces two bytes of text, and 0xff cannot occur in UTF-8. The offset is that of
    // the text, byte 2, not of the field's tag at byte 0.
    const std::string badText = "\x0a\x02\xff\xfe";
    EXPECT_THAT(errorOf([&] { decode(kRoleAction, badText); }),
                HasSubstr("field 'role_id' (1): text that is not UTF-8 from byte 2"));

    // 0x32 0x02 opens field 6 with two bytes inside. There 0x0d at byte 2 starts field 1 as a
    // 32-bit value, which needs four bytes but has one. The reported byte counts from the start of
    // the outer message, not of the nested one.
    const std::string nested = std::string("\x32\x02\x0d\x01");
    EXPECT_THAT(errorOf([&] { decode(kRoleAction, nested); }),
                HasSubstr("byte 2, field 'x' (1): truncated 32-bit value"));

    EXPECT_THAT(errorOf([] { decode(kRoleAction, "ab$c", kBase64); }),
                HasSubstr("character 36 at byte 2"));
    // These are all Base64 characters, but five of them cannot be split into groups of four.
    EXPECT_THAT(errorOf([] { decode(kRoleAction, "abcde", kBase64); }),
                HasSubstr("padding or length"));
}

TEST_F(ProtoCodecTest, PackEncodesTheInnerMessageAsRawBytesWhateverTheOptions) {
    // The option shapes the outer result only. Base64 text inside the payload would fail the
    // comparison with raw bytes below.
    const Value packed = pack(kH5Envelope, kRoleAction, kRole, 6, kBase64);
    ASSERT_TRUE(packed.is_string());
    const Value envelope = decode(kH5Envelope, packed, kBase64);
    EXPECT_EQ(
        envelope,
        Value({{"type", 6}, {"payload", binary(bytesOf(kRoleAction.get<std::string>(), kRole))}}));
    EXPECT_EQ(pack(kH5Envelope, kRoleAction, kRole, 6, {{"base64", true}, {"other", 1}}), packed);
    EXPECT_TRUE(pack(kH5Envelope, kRoleAction, kRole, 6).is_binary());

    EXPECT_EQ(unpack(kH5Envelope, kRoleAction, packed, kBase64),
              Value({{"type", 6}, {"payload", kRole}}));
    EXPECT_THAT(errorOf([&] { unpack(kH5Envelope, "nimbra.Nothing", packed, kBase64); }),
                HasSubstr("nimbra.Nothing"));
}

TEST_F(ProtoCodecTest, UnpackByTypeFindsTheInnerTypeByNumber) {
    const Value packed = pack(kH5Envelope, kRoleAction, kRole, 6, kBase64);
    const EnumTable table = {{6, kRoleAction.get<std::string>()}};
    std::vector<Value> asked;
    const EnumFunction function = [&](const Value& number) -> std::optional<std::string> {
        asked.push_back(number);
        return number == 6 ? std::optional<std::string>(kRoleAction) : std::nullopt;
    };
    const Value byText = {{"6", kRoleAction}};
    // A list counts from one, as in Lua: number 6 picks the sixth entry, which has index 5 in C++.
    // The empty texts only fill the places before it.
    Value asList = Value::array({"", "", "", "", "", kRoleAction});
    for (const EnumMapping& mapping :
         {EnumMapping(table), EnumMapping(function), EnumMapping(byText), EnumMapping(asList)}) {
        const std::optional<TypedMessage> message =
            unpack_by_type(kH5Envelope, kH5Enum, mapping, packed, kBase64);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->data, kRole);
        EXPECT_EQ(message->typeNumber, 6);
        EXPECT_EQ(message->typeName, kRoleAction);
    }
    // The function mapping is asked once per unpack and gets the number itself, not its text.
    EXPECT_THAT(asked, ElementsAre(6));
    EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(ProtoCodecTest, UnmappedTypeNumbersAreLoggedAndGiveNothing) {
    // Packing accepts a number without a mapping, so 8 fails only at the lookup. An empty table
    // and a function that returns nothing end alike: no message, one log line each, no exception.
    const Value packed = pack(kH5Envelope, kRoleAction, kRole, 8, kBase64);
    const EnumFunction nothing = [](const Value&) { return std::nullopt; };
    EXPECT_FALSE(unpack_by_type(kH5Envelope, kH5Enum, EnumTable{}, packed, kBase64));
    EXPECT_FALSE(unpack_by_type(kH5Envelope, kH5Enum, nothing, packed, kBase64));
    const std::string line = "ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: 8";
    EXPECT_THAT(logged(), ElementsAre(line, line));
}

// An inner message whose fields are all at their defaults has no bytes, so its envelope
// carries no payload: both unpacks give that message, and nothing is logged for it.
TEST_F(ProtoCodecTest, EnvelopeWithoutPayloadCarriesTheAllDefaultInnerMessage) {
    const EnumTable table = {{5, "nimbra.common.NimbraEndPhonemesMessage"},
                             {6, kRoleAction.get<std::string>()}};
    const Value defaults = {{"role_id", ""}, {"action", 0}, {"loop", false}};
    // Both inputs encode to zero bytes, so the envelope drops its payload field as well. Explicit
    // defaults therefore do not come back: the decoded data is an empty object in both rounds.
    for (const Value& inner : {Value::object(), defaults}) {
        const Value packed = pack(kH5Envelope, kRoleAction, inner, 6, kBase64);
        const std::optional<TypedMessage> message =
            unpack_by_type(kH5Envelope, kH5Enum, table, packed, kBase64);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->data, Value::object());
        EXPECT_EQ(message->typeNumber, 6);
        EXPECT_EQ(unpack(kH5Envelope, kRoleAction, packed, kBase64),
                  Value({{"type", 6}, {"payload", Value::object()}}));
    }
    EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(ProtoCodecTest, EnvelopeTypeWithoutPayloadFieldIsNoEnvelope) {
    ASSERT_TRUE(load_pb(writeOddEnvelopes()));
    host.clear();
    const Value envelope = "playdock.codectest.TypeOnlyEnvelope";
    const Value packed = encode(envelope, {{"type", 6}});
    // unpack raises when the payload field is missing, while unpack_by_type logs the same
    // complaint and returns an empty inner message. Its callers cannot tell the two situations
    // apart from the result alone.
    EXPECT_EQ(errorOf([&] { unpack(envelope, kRoleAction, packed); }),
              "无效 envelope：缺少二进制 payload");
    const EnumTable table = {{6, kRoleAction.get<std::string>()}};
    const std::optional<TypedMessage> message =
        unpack_by_type(envelope, "playdock.codectest.Kind", table, packed);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->data, Value::object());
    EXPECT_THAT(logged(),
                ElementsAre("ProtoCodec:unpack_by_type:无效 envelope：缺少二进制 payload"));
}

TEST_F(ProtoCodecTest, EnvelopeWithoutTypeReadsAsTypeZero) {
    // The field exists in the type but is not set, so it reads as 0 and takes the ordinary
    // unmapped path.
    const Value packed = encode(kH5Envelope, Value::object(), kBase64);
    EXPECT_FALSE(unpack_by_type(kH5Envelope, kH5Enum, EnumTable{}, packed, kBase64));
    EXPECT_THAT(logged(),
                ElementsAre("ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: 0"));
}

TEST_F(ProtoCodecTest, TypeGivenAsValueNameTakesTheEnumsNumber) {
    ASSERT_TRUE(load_pb(writeOddEnvelopes()));
    host.clear();
    const Value envelope = "playdock.codectest.TextTypeEnvelope";
    const Value kind = "playdock.codectest.Kind";
    const EnumTable table = {{6, kRoleAction.get<std::string>()}};

    // The type travels as the text KIND_ROLE. The codec looks the name up in the given enum, gets
    // 6, and then uses the table as usual. The log line is written even though the message is
    // found.
    const Value namedRole =
        encode(envelope, {{"type", "KIND_ROLE"}, {"payload", encode(kRoleAction, kRole)}}, kBase64);
    const std::optional<TypedMessage> message =
        unpack_by_type(envelope, kind, table, namedRole, kBase64);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->typeNumber, 6);
    EXPECT_EQ(message->data, kRole);
    EXPECT_THAT(
        logged(),
        ElementsAre(
            "ProtoCodec:unpack_by_type:无效 envelope：缺少或非数字的 type 字段: KIND_ROLE"));

    const Value unknownName =
        encode(envelope, {{"type", "KIND_NOPE"}, {"payload", encode(kRoleAction, kRole)}});
    EXPECT_THAT(errorOf([&] { unpack_by_type(envelope, kind, table, unknownName); }),
                HasSubstr("no value named 'KIND_NOPE'"));
    EXPECT_THAT(errorOf([&] { unpack_by_type(envelope, "playdock.Nope", table, unknownName); }),
                HasSubstr("unknown enum type 'playdock.Nope'"));

    const Value untyped =
        encode("playdock.codectest.UntypedEnvelope", {{"payload", encode(kRoleAction, kRole)}});
    // Drops the lines of the failed calls above, so the log check sees just the untyped case.
    // There the missing field turns into the name 'nil', which the enum lacks.
    host.clear();
    EXPECT_THAT(errorOf([&] {
                    unpack_by_type("playdock.codectest.UntypedEnvelope", kind, table, untyped);
                }),
                HasSubstr("no value named 'nil'"));
    EXPECT_THAT(
        logged(),
        ElementsAre("ProtoCodec:unpack_by_type:无效 envelope：缺少或非数字的 type 字段: nil"));
}

TEST_F(ProtoCodecTest, MissingBase64ModuleFailsOnlyTheCallsThatNeedIt) {
    // SetUp has already run with the framework's own loader; dropping the modules makes the codec
    // look for Base64 again once the preload entry is in place.
    clearLoadedModules();
    // A preload entry comes before the framework's own loader: this one finds no module.
    engine::ModuleRegistry::getInstance()->setPreload(kBase64Module, [](const std::string&) {
        throw engine::ModuleNotFound(kBase64Module, {});
        // Not reached. It gives the lambda its return type, which would be deduced as void from
        // the throw alone.
        return engine::ModuleValue();
    });
    ASSERT_TRUE(load_pb(kShippedSet));

    EXPECT_EQ(errorOf([] { encode(kRoleAction, kRole, kBase64); }),
              "未安装 base64 模块，无法返回 Base64 编码");
    EXPECT_EQ(errorOf([] { decode(kRoleAction, "", kBase64); }),
              "未安装 base64 模块，无法处理 Base64 输入");
    EXPECT_EQ(errorOf([] { unpack_by_type(kH5Envelope, kH5Enum, EnumTable{}, "", kBase64); }),
              "未安装 base64 模块，无法处理 Base64 输入");
    EXPECT_EQ(decode(kRoleAction, encode(kRoleAction, kRole)), kRole);
    // Wrong in two ways, a number as data and no Base64 module: the argument check comes first.
    EXPECT_EQ(errorOf([] { decode(kRoleAction, 1, kBase64); }), "data 必须为字符串");
}

}  // namespace
}  // namespace playdock
