// The value readers' nesting limit and the text of values.
#include "util/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "SameValue.h"
#include "util/internal/FastJson.h"

namespace playdock {
namespace {

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ValueReaders, NestingBeyondTheLimitIsMalformed) {
    EXPECT_NO_THROW(readJson(nested(kMaxJsonDepth)));
    EXPECT_FALSE(readJsonOrDiscarded(nested(kMaxJsonDepth)).is_discarded());
    EXPECT_THROW(readJson(nested(kMaxJsonDepth + 1)), Value::parse_error);
    EXPECT_TRUE(readJsonOrDiscarded(nested(kMaxJsonDepth + 1)).is_discarded());
    EXPECT_TRUE(readJsonOrDiscarded(std::string(1000000, '{')).is_discarded());
}

// Both readers refuse the same texts, and the strict one always as a parse error: a number
// too large for a double once escaped the launch's "not JSON" handling as another error.
TEST(ValueReaders, ReadersAgreeOnMalformedText) {
    for (const char* text : {"1e400", R"({"width": -2e308})", "[1, 2", ""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readJson(text), Value::parse_error);
        EXPECT_TRUE(readJsonOrDiscarded(text).is_discarded());
    }
    EXPECT_EQ(readJson("1e308"), readJsonOrDiscarded("1e308"));
}

TEST(ValueReaders, BracketsInsideTextsDoNotCount) {
    EXPECT_EQ(jsonNestingDepth(R"({"a":"[[[{{\"[[","b":[1,{"c":2}]})"), 3u);
    EXPECT_EQ(jsonNestingDepth("5"), 0u);
    EXPECT_EQ(jsonNestingDepth("]]]["), 1u);
    // A quote after an even run of backslashes ends the text; after an odd run it does not.
    EXPECT_EQ(jsonNestingDepth(R"(["\\",["\\\"]",[]]])"), 3u);
    EXPECT_EQ(jsonNestingDepth(R"(["a\"[[[)"), 1u);
    EXPECT_EQ(jsonNestingDepth(R"("[[)"), 0u);
}

// The library's reading of a text, or nullopt when it rejects the text.
std::optional<Value> libraryRead(std::string_view text) {
    try {
        return Value::parse(text);
    } catch (const Value::exception&) {
        return std::nullopt;
    }
}

// The simdjson road must give exactly the library's value, kinds of numbers included, and
// take the ordinary texts; every other text goes to the library.
TEST(ValueReaders, TheFastRoadGivesTheLibrarysValue) {
    const struct {
        std::string text;
        bool fast;  // whether the fast road must take it
    } cases[] = {
        {R"({"a":1,"b":[true,false,null],"c":{"d":"e"},"f":2.5,"g":-7,"h":0})", true},
        {R"([18446744073709551615,9223372036854775807,-9223372036854775808,1e3,1E-2,0.1])", true},
        {R"({"k":1,"k":2,"k":{"x":3}})", true},
        {R"(["\u00e9\ud83d\ude00 \n \" \\ \/ \u0000", "é"])", true},
        {" \t\n[ ]\r\n", true},
        {R"("top")", true},
        {"123", true},
        {"[1e-400, 5e-324, 1.7976931348623157e308]", true},
        {"{}", true},
        {"[-0.5, -0.25e-3, -0.001, -10]", true},
        {"-0", false},
        {"[-0.000]", false},
        {"[-0e1, 1]", false},
        {"[-0.0e5]", false},
        {R"({"x":-0.0,"y":1})", false},
        {"[18446744073709551616, 1]", false},
        {"[-9223372036854775809]", false},
        {"[1e400]", false},
        {"\xef\xbb\xbf{\"bom\":1}", false},
        {"", false},
        {"[1,]", false},
        {R"({"a" 1})", false},
        {"[\"\xff\"]", false},
        {R"(["\ud800"])", false},
        {std::string("[\"a\0b\"]", 7), false},
        {"[01]", false},
        {"[1] [2]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Value> library = libraryRead(c.text);
        const std::optional<Value> fast = readJsonFast(c.text);
        EXPECT_EQ(fast.has_value(), c.fast);
        if (fast) {
            ASSERT_TRUE(library.has_value());
            EXPECT_TRUE(sameValue(*fast, *library))
                << "fast " << fast->dump() << "\nlibrary " << library->dump();
        }
        const Value lenient = readJsonOrDiscarded(c.text);
        EXPECT_EQ(lenient.is_discarded(), !library.has_value());
        if (library) {
            EXPECT_TRUE(sameValue(lenient, *library));
            EXPECT_TRUE(sameValue(readJson(c.text), *library));
        }
    }
}

TEST(ValueText, TextOfEachKind) {
    const Value values[] = {"abc", 3, 2.5, 1e15, 0.1, true, false, nullptr};
    const char* texts[] = {"abc", "3", "2.5", "1e+15", "0.1", "true", "false", "nil"};
    for (std::size_t index = 0; index < std::size(values); ++index) {
        EXPECT_EQ(textOf(values[index]), texts[index]);
    }
    EXPECT_EQ(textOf(nullptr), "nil");
    EXPECT_EQ(textOf(Value::object()), "{}");
    EXPECT_EQ(writeJson({{"a", Value::array()}, {"b", "\xc3"}}),
              "{\"a\":{},\"b\":\"\xef\xbf\xbd\"}");
}

// The library's own text of a value, invalid UTF-8 replaced: what writeJson must match for
// every value without an empty container.
std::string libraryText(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

TEST(ValueWriter, TextsAndNumbersAreWrittenAsTheLibraryWritesThem) {
    const std::string texts[] = {
        "",
        "plain ascii text longer than one word",
        "quote \" backslash \\ slash / del \x7f",
        std::string("controls \b\f\n\r\t \x01\x1f and nul ") + '\0' + "!",
        "stack traceback:\n\tframe one at /bin/x\n\tframe two at /lib/y.so",
        "\xe4\xb8\xad\xe6\x96\x87 Chinese and \"escapes\" \n mixed \xf0\x9f\x98\x80",
        "ascii first, then invalid \xff\xfe bytes",
        "\xc3",
        "truncated \xe4\xb8 sequence \n",
        "overlong \xc0\xaf and surrogate \xed\xa0\x80",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(writeJson(text), libraryText(text)) << libraryText(text);
        std::string appended = "kept";
        appendJsonString(text, appended);
        EXPECT_EQ(appended, "kept" + libraryText(text));
    }
    const Value numbers[] = {0, -1, 1024, INT64_MIN, INT64_MAX, UINT64_MAX, 2.5, -0.0, 1e300};
    for (const Value& number : numbers) {
        EXPECT_EQ(writeJson(number), libraryText(number));
    }
    const Value nested = {{"k\n", {1, "\xe2\x82\xac", nullptr, true}}, {"\xff", -7}};
    EXPECT_EQ(writeJson(nested), libraryText(nested));
}

// The writer skips runs of plain bytes many at a time: a byte that needs attention is found
// at every place of a text long enough for the widest step and its shorter tails.
TEST(ValueWriter, EachSpecialByteIsFoundAtEveryPlace) {
    const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xff"};
    for (const std::string& special : specials) {
        for (std::size_t place = 0; place <= 160; ++place) {
            const std::string text =
                std::string(place, 'a') + special + std::string(160 - place, 'b');
            EXPECT_EQ(writeJson(text), libraryText(text)) << libraryText(text);
        }
    }
}

// Texts written one after another as one string give what the text they make gives, also
// when a character is cut between two of them or one is invalid on its own.
void expectJoinedAsOne(std::initializer_list<std::string_view> texts) {
    std::string joined;
    for (const std::string_view text : texts) {
        joined += text;
    }
    for (const bool insideString : {false, true}) {
        std::string expected = "kept";
        JsonSink{expected, insideString}.string(joined);
        std::string written = "kept";
        JsonSink{written, insideString}.joined(texts);
        EXPECT_EQ(written, expected) << libraryText(joined) << " inside: " << insideString;
    }
}

TEST(ValueWriter, JoinedTextsAreWrittenAsTheirJoinedText) {
    expectJoinedAsOne({});
    expectJoinedAsOne(
        {"ProtoManager:delegate: cmd = ", "receive_message", ", params = ", "{\"a\":\"b\\c\"}"});
    expectJoinedAsOne({"", "\n", ""});
    expectJoinedAsOne({"euro \xe2\x82", "\xac sign"});
    expectJoinedAsOne({"invalid \xff", " and fine"});
    expectJoinedAsOne({"\xe4\xb8\xad", "\xe6\x96\x87 \"quoted\" and invalid \xc0\xaf"});
}

TEST(ValueWriter, AppendedTextOfEachKindMatchesTextOf) {
    const Value values[] = {
        "abc",      3, -4, 2.5, 1e15, 0.1, true, false, nullptr, Value::object(), {{"used", 1024}},
        {1, "\xff"}};
    for (const Value& value : values) {
        std::string appended = "> ";
        appendTextOf(&value, appended);
        EXPECT_EQ(appended, "> " + textOf(value)) << value.dump();
    }
    std::string absent;
    appendTextOf(nullptr, absent);
    EXPECT_EQ(absent, "nil");
}

// A record written inside a string must be exactly its plain text escaped as a JSON string,
// for every kind of byte a text can hold (invalid UTF-8 replaced first) and every kind of
// value, whatever the buffer held before.
TEST(ValueWriter, RecordInsideAStringIsItsPlainTextEscaped) {
    const Value values[] = {
        "quote \" backslash \\ slash / del \x7f",
        std::string("controls \b\f\n\r\t \x01\x1f and nul ") + '\0' + "!",
        "\xe4\xb8\xad\xe6\x96\x87 Chinese \"mixed\" \n \xf0\x9f\x98\x80",
        "ascii first, then invalid \xff\xfe bytes",
        "overlong \xc0\xaf and surrogate \xed\xa0\x80",
        {{"k\n\"", {1, -2, 2.5, 1e300, nullptr, true, "\xe2\x82\xac"}},
         {"\xff", Value::array()},
         {"empty", Value::object()},
         {"inner", "{\"a\":\"b\\\\c\"}"}},
    };
    for (const Value& value : values) {
        std::string plain;
        appendJsonString(writeJson(value), plain);
        std::string nested = "kept";
        JsonSink sink{nested, true};
        sink.value(value);
        EXPECT_EQ(nested, "kept" + plain.substr(1, plain.size() - 2)) << plain;
    }
    std::string plain;
    appendJsonString(writeJson(Value("log.param.k\"\xff")), plain);
    std::string nested;
    JsonSink sink{nested, true};
    sink.syntax("{\"a\":");
    sink.string("k\"\xff", "log.param.");
    EXPECT_EQ(nested, "{\\\"a\\\":" + plain.substr(1, plain.size() - 2));
}

}  // namespace
}  // namespace playdock
