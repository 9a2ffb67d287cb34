// The "receive_message" parameter read through simdjson must give what the framework's JSON
// reader gives for every text: the same members of the same kinds, and the same failures.
#include "proto/internal/ReceiveParameter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SameValue.h"

namespace playdock {
namespace {

// The text of an optional member for failure messages.
std::string shown(const std::optional<Value>& member) {
    // The number of the JSON kind follows the text because dump() prints a signed 2 and an
    // unsigned 2 alike.
    return member
               ? member->dump() + " (kind " + std::to_string(static_cast<int>(member->type())) + ")"
               : "absent";
}

// Whether two optional members are equal, kinds included.
bool sameMember(const std::optional<Value>& a, const std::optional<Value>& b) {
    // Presence is compared first, so b is dereferenced only when both members are there. Two
    // absent members count as equal.
    return a.has_value() == b.has_value() && (!a || sameValue(*a, *b));
}

// Expects the fast reading of the parameter to equal the reference reading.
void expectSameReading(const Value* params, const std::string& what) {
    SCOPED_TRACE(what);
    const ReceiveParameter fast = readReceiveParameter(params);
    const ReceiveParameter slow = readReceiveParameterSlowly(params);
    EXPECT_EQ(fast.decoded, slow.decoded);
    EXPECT_TRUE(sameMember(fast.type, slow.type)) << shown(fast.type) << " / " << shown(slow.type);
    EXPECT_TRUE(sameMember(fast.payload, slow.payload))
        << shown(fast.payload) << " / " << shown(slow.payload);
    EXPECT_TRUE(sameMember(fast.messageId, slow.messageId))
        << shown(fast.messageId) << " / " << shown(slow.messageId);
}

TEST(ReceiveParameterTest, EveryTextReadsAsTheFrameworkReaderReadsIt) {
    // Alone, deep256 nests 256 levels. Wrapped as {"a": ...} further down it nests 257, the same
    // depth deep257 reaches without an object around it.
    const std::string deep256 = std::string(256, '[') + std::string(256, ']');
    const std::string deep257 = std::string(257, '[') + std::string(257, ']');
    // Several rows differ only in how a number is written: 2 is an integer, while 2.0 and 2e0 are
    // floating point of equal value. 18446744073709551615 is 2^64 - 1, the last value an unsigned
    // 64-bit integer holds, and the 30-digit number lies beyond it.
    const std::vector<std::string> texts = {
        R"({"type": 2, "payload": "CAYSAA==", "messageId": "m1"})",
        R"({"type": 1, "payload": "", "other": [1.5, {"x": null}]})",
        R"({"type": -2, "messageId": 18446744073709551615})",
        R"({"type": 0})",
        R"({"type": -0})",
        R"({"type": 2.0})",
        R"({"type": 2e0})",
        R"({"type": "2"})",
        R"({"type": true, "payload": null, "messageId": false})",
        R"({"type": 123456789012345678901234567890})",
        R"({"type": 1e400})",
        R"({"messageId": {"nested": [1, 2]}})",
        R"({"messageId": [1, 2]})",
        R"({"type": 1, "type": 2, "payload": "a", "payload": "b"})",
        R"({"payload": "\u00e9\n\"\\\/\u0000"})",
        R"({"payload": "\ud83d\ude00"})",
        R"({"payload": "x", "ignored": "\ud800"})",
        R"({"payload": "\udc00"})",
        "{\"payload\": \"\xC3\"}",
        "\xEF\xBB\xBF{\"type\": 2}",
        " \t\r\n{\"type\": 2} \n",
        R"({"type": 2} x)",
        R"({"type": 2,})",
        R"([1, 2])",
        "\"text\"",
        "0",
        "-0",
        "true",
        "false",
        "null",
        "",
        "not json",
        "{\"a\": " + deep256 + "}",
        deep256,
        deep257,
    };
    for (const std::string& text : texts) {
        // The Value holds the text as a JSON string, so both readers still have to parse it.
        const Value params = text;
        expectSameReading(&params, text);
    }
}

TEST(ReceiveParameterTest, ValuesThatArrivedDecodedAreTakenAsTheyAre) {
    // None of these is a string, so there is no text to parse. Value() is a JSON null, which
    // differs from the null pointer passed after the loop.
    const std::vector<Value> values = {{{"type", 2}, {"payload", "CAY="}, {"messageId", 7}},
                                       Value(),
                                       false,
                                       0,
                                       Value::array(),
                                       Value::object()};
    for (const Value& value : values) {
        expectSameReading(&value, value.dump());
    }
    expectSameReading(nullptr, "absent");
    const Value params = R"({"type": 2, "payload": "CAY=", "messageId": "m1"})";
    // The comparisons above would also pass if both readers were wrong in the same way, so one
    // reading is checked against fixed values. The ASSERT ends the test before the members of a
    // failed reading are dereferenced.
    const ReceiveParameter read = readReceiveParameter(&params);
    ASSERT_TRUE(read.decoded);
    EXPECT_TRUE(read.type->is_number_unsigned());
    EXPECT_EQ(*read.type, 2);
    EXPECT_EQ(*read.payload, "CAY=");
    EXPECT_EQ(*read.messageId, "m1");
}

}  // namespace
}  // namespace playdock
