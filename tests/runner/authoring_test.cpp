// What the runner tells an author: the nearest name of a slip, the launch configuration's
// key and type warnings, the game's log records on stderr (each distinct one once, by
// level), the crash handler's failures, and the frame summary.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConfigCheck.h"
#include "RunDiagnostics.h"
#include "Suggest.h"

namespace playdock_runner {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// Checks the texts the runner gives an author, with no game launched: literal names, launch
// records and host commands go in, and the returned text or the captured stderr is compared. The
// suggestion and configuration checks are plain calls that stand alone. RunDiagnostics and
// FrameTimes gather state over a series of calls, so the order in which their tests feed them
// decides what is expected. A Slip with an empty expected name stands for a word that must get no
// suggestion.
struct Slip {
    const char* word;
    const char* expected;
};

TEST(SuggestTest, NearestNameOfASlipAndNoneForAStranger) {
    const std::vector<std::string> names = {"--seconds",        "--screenshot", "--screenshot-at",
                                            "ai_entry_visible", "mainScript",   "run"};
    // Where several names are near, the smallest distance wins: "--screenshot-a" is one edit from
    // "--screenshot-at" but two from "--screenshot". A word that is already a name, such as "run",
    // gets no suggestion.
    const std::vector<Slip> cases = {{"--secnds", "--seconds"},
                                     {"ai_entry_visibel", "ai_entry_visible"},
                                     {"MainScript", "mainScript"},
                                     {"rnu", "run"},
                                     {"--screenshot-a", "--screenshot-at"},
                                     {"--colour", ""},
                                     {"x", ""},
                                     {"run", ""}};
    for (const Slip& slip : cases) {
        // No suggestion becomes an empty text here, so hits and misses share one comparison.
        EXPECT_EQ(closestName(slip.word, names).value_or(""), slip.expected) << slip.word;
    }
    // Swapping two neighbouring letters counts as one edit, where two replacements would make it
    // 2. This keeps "rnu" one step from "run".
    EXPECT_EQ(editDistance("ab", "ba"), 1u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
    // The hint brings its own leading space, so a caller can append it straight to a message.
    EXPECT_EQ(didYouMean("rnu", names), " (did you mean 'run'?)");
}

TEST(ConfigCheckTest, UnknownKeysAndWrongTypesGetOneWarningEach) {
    // Four of the nine members are wrong. "screenScale" passes as a text although "width" does
    // not, and the content of "param" is left unchecked.
    const Json record = Json::parse(R"({"mainScript": "M", "path": "./G", "width": "1334",
        "height": 750, "ai_entry_visibel": true, "isPadDevice": 1, "log_params": [],
        "param": {"anything": 1}, "screenScale": "2"})");
    const std::vector<std::string> warnings = configurationWarnings(record);
    // Stops the test on a wrong count, as the lines below index the list. The warnings come in key
    // order, because the JSON object sorts its members, not in the order written above.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_THAT(warnings[0], HasSubstr("unknown key \"ai_entry_visibel\" (did you mean "
                                       "'ai_entry_visible'?)"));
    EXPECT_THAT(warnings[1], HasSubstr("\"isPadDevice\" should be true or false, not 1"));
    EXPECT_THAT(warnings[2], HasSubstr("\"log_params\" should be an object, not []"));
    EXPECT_THAT(warnings[3], HasSubstr("\"width\" should be a number, not \"1334\""));
}

TEST(ConfigCheckTest, TwoPartRecordsAreCheckedPartByPartAndOthersNotAtAll) {
    // A record with both "config" and "nativeData" is checked inside each part, and the part's
    // name leads the key in the warning.
    const Json twoParts =
        Json::parse(R"({"config": {"mainScrpt": "M"}, "nativeData": {"height": "750"}})");
    EXPECT_THAT(configurationWarnings(twoParts),
                ElementsAre(HasSubstr("config.\"mainScrpt\" (did you mean 'mainScript'?)"),
                            HasSubstr("nativeData.\"height\" should be a number")));
    // With "nativeData" absent the record does not count as two-part, so even its misspelt key
    // stays unreported.
    EXPECT_TRUE(configurationWarnings(Json::parse(R"({"config": {"mainScrpt": 1}})")).empty());
    EXPECT_TRUE(configurationWarnings(Json::array()).empty());
    EXPECT_TRUE(configurationWarnings(Json::parse(R"({"mainScript": "M", "path": "p"})")).empty());
}

TEST(ConfigCheckTest, ACommonFolderWithoutTheFrameworksResourcesIsNamed) {
    // The common folder is the parent of the resource folder, hence the step up.
    const std::string built = std::string(PLAYDOCK_RESOURCE_DIR) + "/../";
    EXPECT_EQ(commonFolderWarning(Json{{"common", built}}, "/"), std::nullopt);
    // A record that names no common folder gets no warning.
    EXPECT_EQ(commonFolderWarning(Json{{"path", "./G"}}, "/"), std::nullopt);
    const std::optional<std::string> empty =
        commonFolderWarning(Json{{"common", "./"}}, PLAYDOCK_TEST_DATA_DIR);
    ASSERT_TRUE(empty.has_value());
    EXPECT_THAT(*empty, HasSubstr("the common folder \"./\" lacks the framework's resources"));
    EXPECT_THAT(*empty, HasSubstr("proto/all.pb, coin/coin.png"));
}

// A "cocos_clog" parameter of a level and a message.
std::string logRecord(const char* level, const char* message) {
    // The dump sorts its keys, which puts "level" ahead of "log.param.message". Records built here
    // therefore have their level at the front, and the test below writes other layouts by hand.
    return Json{{"level", level}, {"log.param.message", message}}.dump();
}

TEST(RunDiagnosticsTest, ShowsEachWantedRecordOnceOnStderr) {
    // WARN is the lowest level shown, so the INFO record below must leave no trace.
    RunDiagnostics diagnostics("WARN");
    ::testing::internal::CaptureStderr();
    diagnostics.heard("cocos_clog", logRecord("WARN", "missing image 'a.png'"));
    diagnostics.heard("cocos_clog", logRecord("WARN", "missing image 'a.png'"));
    diagnostics.heard("cocos_clog", logRecord("INFO", "the window size"));
    diagnostics.heard("cocos_clog", logRecord("ERROR", "no scene"));
    // Dropped despite its level: this message is the name of the crash handler's event, which is
    // reported from "sensor_log" instead.
    diagnostics.heard("cocos_clog", logRecord("ERROR", "AIvideoPage_CocosTraceback_Message"));
    // A parameter that is not JSON, or is absent as in the next call, is passed over without
    // output or an exception.
    diagnostics.heard("cocos_clog", std::string("not json"));
    diagnostics.heard("cocos_clog", std::nullopt);
    diagnostics.heard("executeCommand", logRecord("ERROR", "not a log record"));
    // Records are read whole wherever their level does not stand plainly at the front.
    diagnostics.heard("cocos_clog",
                      std::string(R"({"level":"WA\u0052N","log.param.message":"a"})"));
    // Here the level follows the message, so looking at the front of the text is not enough to
    // find it.
    diagnostics.heard("cocos_clog", std::string(R"({"log.param.message":"b","level":"ERROR"})"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "playdock: WARN: missing image 'a.png'\nplaydock: ERROR: no scene\n"
              "playdock: WARN: a\nplaydock: ERROR: b\n");
}

TEST(RunDiagnosticsTest, CountsTheCrashHandlersEventsAndKeepsTheFirstMessage) {
    RunDiagnostics diagnostics("ERROR");
    // Builds a "sensor_log" parameter whose stack has six frames, more than the report prints.
    const auto event = [](const char* name, const char* message) {
        return Json{{"extras",
                     {{"event_name", name},
                      {"cocos_message", message},
                      {"cocos_stack", "a\nb\nc\nd\ne\nf\n"}}}}
            .dump();
    };
    ::testing::internal::CaptureStderr();
    // An event with another name adds no failure, even though it carries a message and a stack.
    diagnostics.heard("sensor_log", event("monitor_cocos_load_end", "no failure"));
    EXPECT_EQ(diagnostics.failures(), 0u);
    diagnostics.heard("sensor_log", event("AIvideoPage_CocosTraceback_Message", "first"));
    diagnostics.heard("sensor_log", event("AIvideoPage_CocosTraceback_Message", "second"));
    diagnostics.heard("sensor_log", event("AIvideoPage_CocosTraceback_Message", "first"));
    // Repeats count as failures though they are printed once: "first", "second", "first" make 3.
    EXPECT_EQ(diagnostics.failures(), 3u);
    // The event name spelt with escapes is still the crash handler's.
    diagnostics.heard("sensor_log", std::string(R"({"extras":{"event_name":)"
                                                R"("AIvideoPage_Cocos\u0054raceback_Message",)"
                                                R"("cocos_message":"first"}})"));
    EXPECT_EQ(diagnostics.failures(), 4u);
    EXPECT_EQ(diagnostics.firstFailure(), "first");
    // Four of the six stack frames are printed and the rest are summed up as "2 more frames". The
    // escaped event has no stack yet prints nothing new, so it is the message that marks a repeat.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "playdock: the game raised an error: first\n    a\n    b\n    c\n    d\n"
              "    (2 more frames)\n"
              "playdock: the game raised an error: second\n    a\n    b\n    c\n    d\n"
              "    (2 more frames)\n");
}

TEST(FrameTimesTest, SummaryNamesTheMeanAndTheSlowestFrame) {
    FrameTimes times;
    // With nothing added there is no mean to compute, so the summary has a wording of its own.
    EXPECT_EQ(times.summary(), "no frames");
    for (const double seconds : {0.002, 0.010, 0.003}) {
        times.add(seconds);
    }
    // The mean is (2 + 10 + 3) / 3 = 5 ms. Frames are numbered from 1, so the 10 ms one, added
    // second, is frame 2.
    EXPECT_EQ(times.summary(), "3 frames, mean 5.00 ms, worst 10.00 ms (frame 2)");
}

}  // namespace
}  // namespace playdock_runner
