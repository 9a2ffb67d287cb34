// The scripted host's script lines and shorthands, and the transcript's normalising and
// comparing: what a malformed line is told, what each line kind becomes, how rules match.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostScript.h"
#include "Inputs.h"
#include "Transcript.h"

namespace playdock_runner {
namespace {

using ::testing::HasSubstr;

// Checks the scripted host's inputs and its transcript on literal texts, with no game run. Script
// text goes through HostScript::addText, which either fills the timeline, rules, omitted keys and
// epoch or fails with an error naming the line; the option shorthands yield the same timed
// actions. Other tests hold the quick command line reader to the JSON parser's result, read files
// from the temporary folder, and compare recorded transcripts with expected text. A BadLine's
// reason is a fragment of the error, not its whole wording.
struct BadLine {
    const char* line;
    const char* reason;
};

TEST(HostScriptTest, MalformedLinesNameTheirLineAndReason) {
    // The first case lacks its closing brace: the text is 26 bytes long, so the error points at
    // byte 27, just past the end.
    const std::vector<BadLine> cases = {
        {R"({"at": 1.0, "command": "k")", "line 2: not JSON at byte 27"},
        {R"([1, 2])", "line 2: a line must be a JSON object"},
        {R"({"at": -1, "command": "k"})", "\"at\" must be a number of seconds, not negative"},
        {R"({"at": 1})", "a timed line needs one of command"},
        {R"({"at": 1, "command": ""})", "\"command\" must be a text that is not empty"},
        {R"({"at": 1, "command": "k", "form": "x"})", "\"form\" must be \"ncl\" or \"handle\""},
        {R"({"at": 1, "tap": [1]})", "\"tap\" must be [x, y]"},
        {R"({"at": 1, "touch": "down", "x": 1, "y": 1})", "\"touch\" must be one of"},
        {R"({"at": 1, "touch": "began", "x": 1})", "a touch needs numbers"},
        {R"({"at": 1, "lifecycle": "sleep"})", "\"lifecycle\" must be background"},
        {R"({"on": 3})", "\"on\" must be a command key"},
        {R"({"on": "k", "when": 3})", "\"when\" must be an object"},
        {R"({"on": "k", "reply": {"after": -2, "command": "x"}})", "each reply must be"},
        {R"({"on": "k", "reply": [{"command": ""}]})", "reply: \"command\" must be"},
        {R"({"omit": "k"})", "\"omit\" must be a list"},
        {R"({"epoch": "now"})", "\"epoch\" must be a number"},
        {R"({"what": 1})", "a line needs \"at\""},
    };
    for (const BadLine& bad : cases) {
        // A fresh script and error for each case, so that nothing left by one bad line can satisfy
        // the checks of the next.
        HostScript script;
        std::string error;
        // The comment line in front is skipped but still counted, which makes the bad line number
        // 2.
        EXPECT_FALSE(script.addText(std::string("# first line\n") + bad.line, error)) << bad.line;
        EXPECT_THAT(error, HasSubstr(bad.reason)) << bad.line;
        EXPECT_THAT(error, HasSubstr("line 2: ")) << bad.line;
    }
}

TEST(HostScriptTest, TimedLinesBecomeActionsInTimeOrder) {
    HostScript script;
    std::string error;
    // The latest action is written first and a blank line follows it, so the test covers both the
    // sorting and the skipping of blank lines.
    ASSERT_TRUE(script.addText(R"({"at": 2, "command": "late"}

{"at": 1, "command": "k", "params": {"a": 1}, "form": "ncl"}
{"at": 1, "message_center": "network_response", "params": "{}"}
{"at": 1.5, "tap": [10, 20.5]}
{"at": 1.5, "touch": "moved", "id": 3, "x": 4, "y": 5}
{"at": 0, "lifecycle": "background"}
{"at": 0, "key": "back"}
)",
                               error))
        << error;
    // Must hold before the loop and the lines below index the timeline.
    ASSERT_EQ(script.timeline.size(), 7u);
    using Kind = HostAction::Kind;
    // Actions with equal times keep their order in the script: at 0 the background comes before
    // the key, at 1 the command before the message, at 1.5 the tap before the touch.
    const std::vector<std::pair<double, Kind>> expected = {
        {0, Kind::Background}, {0, Kind::Key},     {1, Kind::Command}, {1, Kind::MessageCenter},
        {1.5, Kind::Tap},      {1.5, Kind::Touch}, {2, Kind::Command}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(script.timeline[index].at, expected[index].first) << index;
        EXPECT_EQ(script.timeline[index].action.kind, expected[index].second) << index;
    }
    const HostAction& command = script.timeline[2].action;
    EXPECT_EQ(command.key, "k");
    // Parameters written as an object are turned into compact JSON text, so the space in the
    // script's {"a": 1} is gone. The structuredParams flag keeps the fact that they were not
    // written as a text.
    EXPECT_EQ(command.params, R"({"a":1})");
    EXPECT_TRUE(command.structuredParams);
    EXPECT_EQ(command.form, "ncl");
    // Parameters written as a text are kept as they stand and leave the flag unset, even when the
    // text is itself JSON.
    EXPECT_EQ(script.timeline[3].action.params, "{}");
    EXPECT_FALSE(script.timeline[3].action.structuredParams);
    EXPECT_EQ(script.timeline[4].action.y, 20.5);
    EXPECT_EQ(script.timeline[5].action.touchId, 3);
    EXPECT_EQ(script.timeline[5].action.phase, "moved");
}

TEST(HostScriptTest, TheFirstRuleWhoseMembersMatchAnswers) {
    HostScript script;
    std::string error;
    ASSERT_TRUE(
        script.addText(R"({"on": "media_audio", "when": {"operation": "duration"}, "returns": "2.5"}
{"on": "media_audio", "ignore": true}
{"on": "network_request", "when": {"url": "https://a/b"}, "file": "b.json", "reply": [{"after": 0.5, "command": "x"}, {"message_center": "y"}]}
{"omit": ["sensor_log", "cocos_clog"]}
{"epoch": 1000}
)",
                       error))
        << error;
    // Both "media_audio" rules fit this call. The narrower one stands first in the script and
    // wins; in the opposite order the rule without "when" would hide it.
    const AnswerRule* duration = script.ruleFor("media_audio", {{"operation", "duration"}});
    ASSERT_NE(duration, nullptr);
    // The answer keeps its JSON type: the text "2.5", not a number.
    EXPECT_EQ(duration->returns, nlohmann::json("2.5"));
    // The operation differs from the first rule's "when", so the search goes on to the rule that
    // has no condition.
    const AnswerRule* play = script.ruleFor("media_audio", {{"operation", "play"}});
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->ignore);
    // No rule is left once the "when" fails, and the result is null rather than a near match.
    EXPECT_EQ(script.ruleFor("network_request", {{"url", "https://a/c"}}), nullptr);
    // Parameters that are no object have no members to compare, so the rule does not match even
    // though the text equals its url.
    EXPECT_EQ(script.ruleFor("network_request", "https://a/b"), nullptr);
    const AnswerRule* network = script.ruleFor("network_request", {{"url", "https://a/b"}});
    ASSERT_NE(network, nullptr);
    // The replies are optional, so their presence is checked before their count, and the count
    // before the indexing.
    ASSERT_TRUE(network->replies.has_value());
    ASSERT_EQ(network->replies->size(), 2u);
    EXPECT_EQ((*network->replies)[0].at, 0.5);
    // The second reply gives no "after", which means a delay of 0.
    EXPECT_EQ((*network->replies)[1].at, 0);
    EXPECT_EQ((*network->replies)[1].action.kind, HostAction::Kind::MessageCenter);
    // The rule keeps its script line as JSON, through which members such as "file" are read.
    EXPECT_EQ(network->line["file"], "b.json");
    EXPECT_EQ(script.omitted, (std::vector<std::string>{"sensor_log", "cocos_clog"}));
    EXPECT_EQ(script.epoch, 1000);
}

TEST(HostScriptTest, OptionShorthandsAreTimedLines) {
    // Only the first two colons separate: time 1.5, key "k", and the rest, "a:b", stays whole.
    // Parameters may therefore contain colons, as JSON does.
    const std::optional<TimedAction> command = commandShorthand("1.5:k:a:b");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->at, 1.5);
    EXPECT_EQ(command->action.key, "k");
    EXPECT_EQ(command->action.params, "a:b");
    // Without a second colon the parameters are absent, which differs from an empty text.
    EXPECT_FALSE(commandShorthand("2:k")->action.params.has_value());
    // Refused in turn: no key, an empty key, a time that is no number, a negative time and an
    // infinite one.
    for (const char* bad : {"1.0", "1.0::x", "x:k", "-1:k", "inf:k"}) {
        EXPECT_FALSE(commandShorthand(bad).has_value()) << bad;
    }
    const std::optional<TimedAction> tap = tapShorthand("5.5:1251,247");
    ASSERT_TRUE(tap.has_value());
    EXPECT_EQ(tap->action.kind, HostAction::Kind::Tap);
    EXPECT_EQ(tap->action.x, 1251);
    EXPECT_EQ(tap->action.y, 247);
    // Refused in turn: no y, no time, a negative time, 3e9 as a coordinate and a time that is no
    // number.
    for (const char* bad : {"1:20", "1,2", "-1:2,3", "1:2,3e9", "a:1,2"}) {
        EXPECT_FALSE(tapShorthand(bad).has_value()) << bad;
    }
}

// A folder given where a file belongs is no file: reading it must fail rather than give an
// empty script, transcript or configuration.
TEST(HostScriptTest, CommandLinesReadAsTheJsonParserReadsThem) {
    // The framework's usual form is read directly; everything else, and every text with
    // more than plain ASCII and one-letter escapes, must come out as the parser gives it.
    const std::string_view cases[] = {
        R"({"cmd":"sensor_log","params":"{\"a\":[1,2],\"b\":\"x\\\\y\"}"})",
        R"({"cmd":"","params":""})",
        R"({"cmd":"c","params":"tab\there \/ \"q\" \\ \b\f\n\r"})",
        R"({"cmd":"c","params":"\u00e9 and \ud83d\ude00"})",
        "{\"cmd\":\"c\",\"params\":\"\xC3\xA9\"}",
        "{\"cmd\":\"c\",\"params\":\"\xFF\"}",
        "{\"cmd\":\"c\",\"params\":\"a\tb\"}",
        R"({"cmd":"c","params":"\x"})",
        R"({"cmd":"c","params":"open)",
        R"({"cmd":"c","params":"p"} )",
        R"({"cmd":"c","params":"p"}{})",
        R"({"cmd":"c","params":"p","cmd":"d"})",
        R"({"cmd":"c","params":{"a":1}})",
        R"({"cmd":"c"})",
        R"({"params":"p","cmd":"c"})",
        R"({"cmd":"c\")",
        "not json",
        "",
    };
    for (const std::string_view text : cases) {
        // The parser's own result is the expected value, so malformed texts need no outcome spelt
        // out. A change to the direct reading must keep agreeing on repeated keys, text after the
        // closing brace, raw control characters and bytes that are not UTF-8.
        EXPECT_EQ(commandPayloadOf(text), payloadOf(text)) << text;
    }
}

TEST(InputsTest, FilesAreReadWholeAndFoldersNotAtAll) {
    const std::filesystem::path folder = ::testing::TempDir();
    const std::filesystem::path file = folder / "inputs-test.jsonl";
    // The length of 4 is needed: without it the string would end at the zero byte and hold just
    // "a". Binary mode keeps the line end unchanged, and the temporary stream closes at the end of
    // the statement, so the bytes are written before the read.
    std::ofstream(file, std::ios::binary) << std::string("a\0b\n", 4);
    EXPECT_EQ(readTextFile(file), std::string("a\0b\n", 4));
    EXPECT_FALSE(readTextFile(folder).has_value());
    EXPECT_FALSE(readTextFile(folder / "missing.jsonl").has_value());
    std::filesystem::remove(file);
}

TEST(TranscriptTest, RecordsParseJsonTextsAndHideTheWorkspace) {
    // The folder given here is what "<workspace>" replaces, so transcripts from different machines
    // can be compared.
    Transcript transcript("/home/w");
    transcript.record(
        {{"args",
          {"k", R"({"path":"/home/w/DemoIP/a.mp3","inner":"{\"n\":1}"})", "{nope", "12.5"}}});
    // JSON texts are opened at every depth shown: "inner" is a text within a text and still
    // becomes an object. "{nope" does not parse and stays as it is, and "12.5" stays a text
    // although it is a valid JSON number.
    const nlohmann::json expected = {
        {"args",
         {"k", {{"path", "<workspace>/DemoIP/a.mp3"}, {"inner", {{"n", 1}}}}, "{nope", "12.5"}}};
    EXPECT_EQ(transcript.records().at(0), expected);
    EXPECT_EQ(transcript.text(), expected.dump() + "\n");
}

TEST(TranscriptTest, TheFirstDifferenceIsShownWithItsPlace) {
    const std::vector<nlohmann::json> actual = {{{"t", 0}, {"args", {"a"}}},
                                                {{"t", 1}, {"args", {"b", {{"n", 2}}}}}};
    // Records are compared as JSON values, so the order of members and the blank line make no
    // difference.
    EXPECT_EQ(firstDifference(actual, R"({"args":["a"],"t":0}

{"t":1,"args":["b",{"n":2}]})"),
              std::nullopt);
    const std::optional<std::string> changed =
        firstDifference(actual, "{\"t\":0,\"args\":[\"a\"]}\n{\"t\":1,\"args\":[\"b\",{\"n\":3}]}");
    ASSERT_TRUE(changed.has_value());
    // Records are numbered from 1, while the place is a JSON pointer that counts from 0: /args/1/n
    // is member "n" of the second argument.
    EXPECT_THAT(*changed, HasSubstr("differs at record 2, at /args/1/n"));
    // Both records are printed with sorted keys, so "args" comes before "t" although the expected
    // text has them the other way round.
    EXPECT_THAT(*changed, HasSubstr("expected: {\"args\":[\"b\",{\"n\":3}],\"t\":1}"));
    EXPECT_THAT(*changed, HasSubstr("actual:   {\"args\":[\"b\",{\"n\":2}],\"t\":1}"));
    const std::optional<std::string> shorter =
        firstDifference(actual, "{\"t\":0,\"args\":[\"a\"]}");
    ASSERT_TRUE(shorter.has_value());
    // All expected records matched, but the actual list has one more; a common beginning is not
    // enough.
    EXPECT_THAT(*shorter, HasSubstr("goes on after record 1 (expected 1, actual 2)"));
    const std::optional<std::string> longer = firstDifference(
        actual, "{\"t\":0,\"args\":[\"a\"]}\n{\"t\":1,\"args\":[\"b\",{\"n\":2}]}\n{\"t\":2}");
    ASSERT_TRUE(longer.has_value());
    // The opposite case: the third expected record has no counterpart, and the message quotes it.
    EXPECT_THAT(*longer, HasSubstr("ends after record 2"));
    EXPECT_THAT(*longer, HasSubstr("missing: {\"t\":2}"));
}

}  // namespace
}  // namespace playdock_runner
