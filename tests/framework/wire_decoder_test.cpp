// The direct wire reader against the library: for every byte string below, a value that
// the direct reader gives must be the library's parse turned into a value, kind of every
// number included, and bytes that the library rejects must be declined. The ordinary
// encodings must be taken by the direct reader, or the fast road would be lost silently.
#include "proto/internal/WireDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include "SameValue.h"
#include "proto/internal/MessageRuntime.h"

namespace playdock {
namespace {

namespace pb = google::protobuf;

// Both paths are built by joining adjacent string literals, so the two macros must expand to
// quoted strings when the tests are compiled.
const std::string kTestSet = PLAYDOCK_BINARY_DIR "/test_messages.pb";
const std::string kShippedSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";

// ---- Wire bytes by hand ----

std::string varint(std::uint64_t value) {
    // Seven bits go out per byte, lowest group first, with the high bit set on every byte but the
    // last. 300 becomes 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7
    // leaves 2. A negative number cast to 64 bits fills ten bytes.
    std::string out;
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    // This push stands outside the loop so that zero still yields one byte, 0x00, instead of an
    // empty string.
    out.push_back(static_cast<char>(value));
    return out;
}

std::string tag(int field, int wireType) {
    // The low three bits hold the wire type and the rest the field number: tag(14, 2) is 14 * 8 +
    // 2 = 114, the single byte 0x72. From field 16 on the result needs two bytes, as tag(16, 0) is
    // 128, written 0x80 0x01.
    return varint(static_cast<std::uint64_t>(field) << 3 | static_cast<std::uint64_t>(wireType));
}

// Writes the low `size` bytes of the value, least significant first, as the wire format's 32-bit
// and 64-bit fields require. Floats are passed as their bit patterns: fixed(0x3FC00000, 4) gives
// 00 00 C0 3F, which is 1.5f.
std::string fixed(std::uint64_t value, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
    return out;
}

std::string delimited(int field, const std::string& content) {
    // The length counts bytes, not characters: "h\xC3\xA9" in field 14 becomes 72 03 68 C3 A9.
    // Content may itself be the output of these helpers, which is how sub-messages, packed runs
    // and map entries are built.
    return tag(field, 2) + varint(content.size()) + content;
}

// Gives each test its own runtime and factory, so nothing cached by one test reaches another.
// Expected values come from the library through libraryValue, not from hand-written results, so a
// new case needs only its bytes and whether the direct reader takes them.
class WireDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both sets go into one runtime because the cases look up playdock.test types and nimbra
        // types side by side. A failed load is fatal here, and GoogleTest then skips the test
        // body, so no test runs with half of its types.
        ASSERT_TRUE(runtime.loadDescriptorSetFile(kShippedSet).ok);
        ASSERT_TRUE(runtime.loadDescriptorSetFile(kTestSet).ok);
    }

    const pb::Descriptor* type(const std::string& name) {
        const pb::Descriptor* found = runtime.findMessageType(name);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing type is only
        // recorded here and null is still returned. Callers must check the pointer themselves
        // before decoding with it.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The library's value of the bytes, or nullopt when it rejects them.
    std::optional<Value> libraryValue(const pb::Descriptor* descriptor, const std::string& bytes) {
        // New() hands ownership to the caller, while the prototype it is made from stays with the
        // factory.
        std::unique_ptr<pb::Message> message(factory.GetPrototype(descriptor)->New());
        // Silences the library's log output until the function returns, since many cases feed it
        // malformed bytes on purpose.
        const pb::LogSilencer quiet;
        if (!message->ParseFromString(bytes)) {
            return std::nullopt;
        }
        return messageToValue(*message);
    }

    MessageRuntime runtime;
    // Declared after the runtime so that it is destroyed first: a dynamic factory's prototypes
    // refer to the descriptors they were built from, and those come from the runtime.
    pb::DynamicMessageFactory factory;
};

struct Case {
    const char* what;
    std::string type;
    std::string bytes;
    // The flag is compared for equality, so false demands a decline just as true demands a value.
    // It says nothing about the library, whose verdict is worked out for each case on its own.
    bool direct;  // whether the direct reader must take them
};

// Byte strings of the test types: ordinary ones that the direct reader takes, and ones it
// must leave to the library.
std::vector<Case> wireCases() {
    // Some cases spell out bytes that the helpers would not produce. The padded length 81 80 00
    // still means 1, so one byte of text follows. The six-byte tag 88 80 80 80 80 00 still means
    // 8, field 1 as a varint. In the varint beyond 64 bits, nine 0xFF bytes already supply 63
    // bits, so the tenth may add only one more and 0x02 lies outside the range.
    const std::string s = "playdock.test.Scalars";
    const std::string l = "playdock.test.Lists";
    return {
        {"empty", s, "", true},
        {"every scalar", s,
         tag(1, 0) + varint(static_cast<std::uint64_t>(-5)) + tag(2, 0) + varint(1ULL << 40) +
             tag(3, 0) + varint(4000000000ULL) + tag(4, 0) + varint(~0ULL) + tag(5, 0) + varint(7) +
             tag(6, 0) + varint(8) + tag(7, 5) + fixed(9, 4) + tag(8, 1) + fixed(10, 8) +
             tag(9, 5) + fixed(0xFFFFFFFF, 4) + tag(10, 1) + fixed(~0ULL, 8) + tag(11, 5) +
             fixed(0x3FC00000, 4) + tag(12, 1) + fixed(0x3FF8000000000000ULL, 8) + tag(13, 0) +
             varint(1) + delimited(14, "h\xC3\xA9") + delimited(15, "\x00\xFF") + tag(16, 0) +
             varint(static_cast<std::uint64_t>(-3)) + delimited(17, tag(1, 0) + varint(3)),
         true},
        {"int32 from a 64-bit varint keeps the low bits", s,
         tag(1, 0) + varint(0x1'0000'0007ULL) + tag(3, 0) + varint(0x1'0000'0000ULL), true},
        {"bool from a large varint", s, tag(13, 0) + varint(300), true},
        {"bool and enum beyond 32 bits", s,
         tag(13, 0) + varint(1ULL << 32) + tag(16, 0) + varint((1ULL << 32) + 5), true},
        {"a length in padded form", s, tag(14, 2) + std::string("\x81\x80\x00", 3) + "a", true},
        {"enum value outside the enum", s, tag(16, 0) + varint(77), true},
        {"defaults on the wire are absent, the last value wins", s,
         tag(1, 0) + varint(4) + tag(1, 0) + varint(0) + delimited(14, "x") + delimited(14, "") +
             tag(2, 0) + varint(0) + tag(13, 0) + varint(0),
         true},
        {"negative zero is set", s,
         tag(11, 5) + fixed(0x80000000, 4) + tag(12, 1) + fixed(1ULL << 63, 8), true},
        {"a NaN keeps its bits", s,
         tag(11, 5) + fixed(0x7FC00001, 4) + tag(12, 1) + fixed(0xFFF8000000000001ULL, 8), true},
        {"explicit presence keeps a zero", s, tag(18, 0) + varint(0), true},
        {"an empty sub-message is present", s, delimited(17, ""), true},
        {"sub-messages merge", s,
         delimited(17, tag(1, 0) + varint(3)) + delimited(17, delimited(2, "b")) +
             delimited(17, tag(1, 0) + varint(0)),
         true},
        {"undeclared fields are skipped", s,
         tag(90, 0) + varint(1) + tag(91, 1) + fixed(1, 8) + delimited(92, "zz") + tag(93, 5) +
             fixed(1, 4) + tag(1, 0) + varint(2),
         true},
        {"packed and unpacked lists", l,
         delimited(1, varint(1) + varint(static_cast<std::uint64_t>(-2))) + tag(1, 0) + varint(3) +
             delimited(5, fixed(5, 8) + fixed(6, 8)) + delimited(6, fixed(0x3F800000, 4)) +
             tag(8, 0) + varint(0) + delimited(9, "a") + delimited(9, "") + delimited(10, "\x01") +
             delimited(11, varint(2)) + delimited(12, "") + delimited(12, tag(1, 0) + varint(9)),
         true},
        {"an empty packed run adds no list", l, delimited(1, ""), true},
        // Longer and shorter lists and maps one after another: a reused value is written over.
        {"long lists of texts, messages and numbers", l,
         delimited(9, "the first text, longer than a short one") + delimited(9, "second") +
             delimited(9, "a third text that is also rather long") +
             delimited(12, tag(1, 0) + varint(1) + delimited(2, "one label long enough")) +
             delimited(12, delimited(2, "two")) + delimited(12, tag(1, 0) + varint(3)) +
             delimited(1, varint(1) + varint(2) + varint(3)),
         true},
        {"short lists of texts, messages and numbers", l,
         delimited(9, "x") + delimited(12, tag(1, 0) + varint(7)) + tag(1, 0) + varint(9), true},
        {"a long map with keys in order", "playdock.test.Maps",
         delimited(2, tag(1, 0) + varint(1) + delimited(2, "first value, longer than short")) +
             delimited(2, tag(1, 0) + varint(2) + delimited(2, "second")) +
             delimited(2, tag(1, 0) + varint(3) + delimited(2, "third value, also long")) +
             delimited(1, delimited(1, "a") + tag(2, 0) + varint(1)) +
             delimited(1, delimited(1, "c") + tag(2, 0) + varint(3)),
         true},
        {"a shorter map with keys out of order", "playdock.test.Maps",
         delimited(2, tag(1, 0) + varint(3) + delimited(2, "three")) +
             delimited(2, tag(1, 0) + varint(0) + delimited(2, "zero")) +
             delimited(2, tag(1, 0) + varint(3) + delimited(2, "three again")) +
             delimited(1, delimited(1, "b") + tag(2, 0) + varint(2)),
         true},
        {"nested trees", "playdock.test.Tree",
         delimited(2, delimited(1, "a") + delimited(3, delimited(1, "b"))) + delimited(2, ""),
         true},
        {"role action", "nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
         delimited(1, "role") + tag(2, 0) + varint(1) + tag(4, 0) + varint(1) + tag(5, 0) +
             varint(1700000000123ULL) + delimited(6, tag(1, 5) + fixed(0x43BBC000, 4)) + tag(7, 5) +
             fixed(0x3FA00000, 4),
         true},
        // Declined: the library decides.
        {"cut short", s, tag(1, 0) + "\x80", false},
        {"length beyond the end", s, tag(14, 2) + varint(5) + "ab", false},
        {"invalid UTF-8 in a string", s, delimited(14, "\xC3"), false},
        {"wrong wire type", s, tag(1, 5) + fixed(1, 4), false},
        {"field number 0", s, tag(0, 0) + varint(1), false},
        {"a length in nine bytes", s, tag(14, 2) + std::string(8, '\x80') + std::string(1, '\0'),
         false},
        {"a tag in six bytes", s, std::string("\x88\x80\x80\x80\x80\x00", 6) + varint(1), false},
        {"group", s, tag(95, 3) + tag(95, 4), false},
        {"stray end of group", s, tag(95, 4), false},
        {"varint of eleven bytes", s, tag(1, 0) + std::string(10, '\x80') + "\x01", false},
        {"tenth varint byte beyond 64 bits", s, tag(4, 0) + std::string(9, '\xFF') + "\x02", false},
        {"oneof member", "playdock.test.Choice", delimited(1, "n"), false},
        {"map entries of every key kind", "playdock.test.Maps",
         delimited(1, delimited(1, "k") + tag(2, 0) + varint(static_cast<std::uint64_t>(-1))) +
             delimited(2, tag(1, 0) + varint(static_cast<std::uint64_t>(-7)) + delimited(2, "v")) +
             delimited(
                 3, tag(1, 0) + varint(1ULL << 40) + tag(2, 1) + fixed(0x3FF8000000000000ULL, 8)) +
             delimited(4, tag(1, 0) + varint(4000000000ULL) + tag(2, 0) + varint(1)) +
             delimited(5, tag(1, 0) + varint(~0ULL) + delimited(2, std::string("\x00\xFF", 2))) +
             delimited(6, tag(1, 0) + varint(3) + tag(2, 0) + varint(2)) +
             delimited(8, tag(1, 0) + varint(1) + delimited(2, "yes")) +
             delimited(8, tag(1, 0) + varint(0) + delimited(2, "no")),
         true},
        {"map entries: the last of a key wins, missing parts are defaults, strays skipped",
         "playdock.test.Maps",
         delimited(1, delimited(1, "a") + tag(2, 0) + varint(1)) +
             delimited(1, delimited(1, "b") + tag(2, 0) + varint(2)) +
             delimited(1, delimited(1, "a") + tag(2, 0) + varint(3)) +
             delimited(1, tag(2, 0) + varint(4)) + delimited(1, delimited(1, "c")) +
             delimited(1, tag(2, 0) + varint(5) + delimited(1, "d") + delimited(1, "e") +
                              tag(9, 0) + varint(1)) +
             delimited(2, "") + delimited(4, tag(1, 0) + varint(6)) + delimited(5, ""),
         true},
        {"a map beside other fields of the same decode", "playdock.test.Maps",
         delimited(8, tag(1, 0) + varint(1) + delimited(2, "t")) +
             delimited(1, delimited(1, "x") + tag(2, 0) + varint(9)) +
             delimited(8, tag(1, 0) + varint(1) + delimited(2, "u")),
         true},
        {"a map entry of the wrong wire type", "playdock.test.Maps",
         delimited(1, delimited(1, "k") + tag(2, 5) + fixed(1, 4)), false},
        {"a map entry cut short", "playdock.test.Maps", delimited(1, delimited(1, "k") + "\x10"),
         false},
        {"invalid UTF-8 in a map key", "playdock.test.Maps",
         delimited(1, delimited(1, "\xC3") + tag(2, 0) + varint(1)), false},
        {"a map entry that is no length-delimited run", "playdock.test.Maps", tag(1, 0) + varint(1),
         false},
        {"a map of messages", "playdock.test.Maps",
         delimited(7, tag(1, 1) + fixed(1, 8) + delimited(2, tag(1, 0) + varint(3))), false},
        {"proto2 type", "playdock.test.legacy.Record", delimited(1, "k"), false},
    };
}

// Reads the bytes of each case three ways: by the direct reader, by the library and by
// runtime.decode. The first may decline but must not differ, and the last must agree with the
// library in both success and value.
TEST_F(WireDecoderTest, GivesTheLibrarysValueOrDeclines) {
    const std::vector<Case> cases = wireCases();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pb::Descriptor* descriptor = type(c.type);
        ASSERT_NE(descriptor, nullptr);
        const std::optional<Value> direct = decodeWireDirect(descriptor, c.bytes);
        const std::optional<Value> library = libraryValue(descriptor, c.bytes);
        // Checked in both directions: a lost direct encoding would otherwise pass unnoticed, as
        // the library would still give the right value.
        EXPECT_EQ(direct.has_value(), c.direct);
        if (direct) {
            // Fatal because the next check dereferences the library's value. A direct value for
            // bytes that the library rejects ends the whole test here.
            ASSERT_TRUE(library.has_value());
            // The library's == would be too loose and too strict at once: it holds 1 and 1.0
            // equal, as well as 0.0 and -0.0, yet never finds a NaN equal to itself. The negative
            // zero and NaN cases depend on the stricter comparison.
            EXPECT_TRUE(sameValue(*direct, *library))
                << "direct " << direct->dump() << "\nlibrary " << library->dump();
        }
        const auto decoded = runtime.decode(c.type, c.bytes);
        // This must hold for declined bytes as well: decode has to succeed exactly when the
        // library parses them, so a decline by the direct reader must not surface as a failure.
        EXPECT_EQ(decoded.value.has_value(), library.has_value());
        if (decoded && library) {
            EXPECT_TRUE(sameValue(*decoded.value, *library));
        }
    }
}

// A string of every length up to three words, ASCII and then with a stray high byte or a
// two-byte character at every offset: the text is taken exactly when it is valid UTF-8,
// wherever the byte falls among the words the reader looks at together.
TEST_F(WireDecoderTest, StringsAreCheckedAsUtf8AtEveryOffset) {
    const pb::Descriptor* scalars = type("playdock.test.Scalars");
    ASSERT_NE(scalars, nullptr);
    // Three words of eight bytes make 24. Lengths that are no multiple of eight exercise the tail
    // left after the last full word.
    for (std::size_t length = 1; length <= 24; ++length) {
        const std::string ascii(length, 'a');
        const std::optional<Value> plain = decodeWireDirect(scalars, delimited(14, ascii));
        ASSERT_TRUE(plain) << length;
        EXPECT_EQ((*plain)["v_string"], ascii);
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
            std::string stray = ascii;
            // 0xFF occurs nowhere in valid UTF-8, so this one byte spoils the text whatever its
            // neighbours are.
            stray[at] = '\xFF';
            EXPECT_FALSE(decodeWireDirect(scalars, delimited(14, stray)));
            // The character is inserted, not written over, so the text grows to length + 2 bytes.
            // At offset 7 its two bytes fall on either side of the first eight-byte boundary,
            // where a check made word by word could wrongly refuse it.
            const std::string accented = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at);
            EXPECT_TRUE(decodeWireDirect(scalars, delimited(14, accented)));
        }
    }
}

// Decodes a long sequence of cases into one value and compares each result with a decode into a
// new one. Anything left from an earlier message, such as an extra list element, map key or field,
// shows up as a difference.
TEST_F(WireDecoderTest, AReusedValueEndsAsAFreshDecodeWouldGiveIt) {
    std::vector<Case> cases = wireCases();
    std::vector<Case> order = cases;
    // Adding the reverse makes each case follow both of its neighbours in the table, so long
    // results are overwritten by short ones and the other way round. For cases A B C the full
    // order is A B C C B A A A B B C C, the last six coming from the loop below, where a value is
    // written over its own equal.
    order.insert(order.end(), cases.rbegin(), cases.rend());
    for (const Case& c : cases) {
        order.push_back(c);
        order.push_back(c);
    }
    // Kept outside the loop and not cleared between cases, not even after a declined one. What a
    // decline leaves in it is not checked, but the next successful decode must still come out
    // right.
    Value scratch;
    for (const Case& c : order) {
        SCOPED_TRACE(c.what);
        const pb::Descriptor* descriptor = type(c.type);
        ASSERT_NE(descriptor, nullptr);
        const std::optional<Value> fresh = decodeWireDirect(descriptor, c.bytes);
        const bool reused = decodeWireInto(descriptor, c.bytes, scratch);
        // The old content may not influence the verdict either: the same bytes are taken or
        // declined whether the target is new or used.
        EXPECT_EQ(reused, fresh.has_value());
        if (reused && fresh) {
            EXPECT_TRUE(sameValue(scratch, *fresh))
                << "reused " << scratch.dump() << "\nfresh " << fresh->dump();
        }
    }
}

TEST_F(WireDecoderTest, DeepNestingGoesToTheLibrary) {
    const pb::Descriptor* tree = type("playdock.test.Tree");
    ASSERT_NE(tree, nullptr);
    std::string bytes = delimited(1, "leaf");
    // Wraps from the inside out: each pass makes the bytes so far the field 3 of a new parent, so
    // the leaf ends 80 levels below the root. That is too deep for the direct reader, but within
    // protobuf's default recursion limit of 100, so the library still parses it.
    for (int depth = 0; depth < 80; ++depth) {
        bytes = delimited(3, bytes);
    }
    EXPECT_FALSE(decodeWireDirect(tree, bytes));
    const auto decoded = runtime.decode("playdock.test.Tree", bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_TRUE(sameValue(*decoded.value, *libraryValue(tree, bytes)));
}

TEST_F(WireDecoderTest, CapturedFieldsFollowPresenceAndLeaveTheValue) {
    const pb::Descriptor* envelope = type("nimbra.h5.send.tdx.NimbraH5To2dxMessage");
    ASSERT_NE(envelope, nullptr);
    // Expected results follow the presence rules of a normal decode. The last occurrence counts,
    // so "abc" then "de" gives "de", and a final default clears what came before: "abc" then ""
    // and 6 then 0 both end as absent.
    const struct {
        std::string bytes;
        std::optional<std::string> payload;
        std::optional<Value> type;
    } cases[] = {
        {tag(1, 0) + varint(6) + delimited(2, "abc"), "abc", Value(6)},
        {delimited(2, "abc") + delimited(2, "de"), "de", std::nullopt},
        {delimited(2, "abc") + delimited(2, "") + tag(1, 0) + varint(6) + tag(1, 0) + varint(0),
         std::nullopt, std::nullopt},
        {tag(1, 0) + varint(6) + tag(9, 0) + varint(1), std::nullopt, Value(6)},
    };
    for (const auto& c : cases) {
        // Built anew for each case with empty results, so a field missing from the bytes cannot
        // show the capture of the case before.
        CapturedField captured[] = {{envelope->FindFieldByName("payload"), {}, {}},
                                    {envelope->FindFieldByName("type"), {}, {}}};
        const std::optional<Value> value = decodeWireDirect(envelope, c.bytes, captured);
        ASSERT_TRUE(value);
        // Captured fields are delivered only through the array, and the undeclared field 9 is
        // skipped, so nothing remains to be put into the object.
        EXPECT_EQ(*value, Value::object());
        EXPECT_EQ(captured[0].view, c.payload);
        if (captured[0].view) {
            // The view must point into the input itself, not at a copy. It is therefore usable
            // only as long as the bytes are, which here is the life of the cases array.
            EXPECT_GE(captured[0].view->data(), c.bytes.data());
            EXPECT_LE(captured[0].view->data() + captured[0].view->size(),
                      c.bytes.data() + c.bytes.size());
        }
        EXPECT_EQ(captured[1].value.has_value(), c.type.has_value());
        // Presence was compared just above without stopping the test, so both sides are checked
        // again before they are dereferenced.
        if (captured[1].value && c.type) {
            EXPECT_TRUE(sameValue(*captured[1].value, *c.type));
        }
    }
}

}  // namespace
}  // namespace playdock
