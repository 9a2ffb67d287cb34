// The question report: the app version gate, the request object, the answer window (one per
// report, held by the manager), the type-strict id check, and answers that come late, twice,
// malformed or without a scene.
#include <gmock/gmock.h>

#include "LaunchFixture.h"
#include "bridge/NativeInterFace.h"
#include "engine/FileUtils.h"
#include "game/CoinRewardLayer.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;

// The journal is shared by the scenes, which append to it, and the tests, which read it. It
// outlives each launch, so the fixture's constructor and launchReportGame() both clear it.
std::vector<std::string>& rewardCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// The text of an optional value for the journal.
std::string describe(const Value* value) {
    // A null pointer becomes "absent" and a JSON null becomes "null", so the journal tells a
    // missing count from one sent as null.
    return value == nullptr ? "absent" : value->dump();
}

// A scene that records the coin reward hooks the manager calls.
class ReportScene : public BaseScene {
public:
    using BaseScene::BaseScene;

    void onCoinRewardInit() override {
        BaseScene::onCoinRewardInit();
        rewardCalls().push_back("init");
    }
    // The entry is made before the base class acts on the values, and it shows them as the manager
    // passed them: the text "5" is journalled with its quotes, the number 5 without.
    void onCoinRewardShow(const Value* won, const Value* total) override {
        rewardCalls().push_back("show " + describe(won) + " " + describe(total));
        BaseScene::onCoinRewardShow(won, total);
    }
};

// A manager that shows ReportScene.
class ReportManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "Report";
        createAndShowScene("ReportScene");
    }
};

// The same scene class is registered under two names, so a step can replace the running scene by
// name and the new one still writes to the journal.
void registerReportGame(GamePackage& package) {
    package.addGameManager<ReportManager>("Report.src.ReportManager");
    package.addScene<ReportScene>("Report.src.ReportScene");
    package.addScene<ReportScene>("Report.src.OtherScene");
}

// The launch spells these members cocosid and video_id, while the request and the answer use
// cocosId and videoId. An answer counts only when its cocosId equals the cocosid given here, as it
// does in kAnswer.
const Value kLogParams = {{"cocosid", "game-7"}, {"video_id", "video-3"}};
const std::string kAnswer = R"({"cocosId":"game-7","rewardGoldNum":10,"totalGoldNum":100})";

class ReportExchangeTest : public LaunchFixture {
protected:
    ReportExchangeTest() {
        rewardCalls().clear();
        registerStaticGamePackage(registerReportGame);
    }

    // Launches the report game with the configuration's extra members; forgets what the
    // launch sent.
    std::shared_ptr<GameManager> launchReportGame(const Value& extra) {
        // update() overwrites members of the same name, so a case can add to the basic record or
        // replace parts of it.
        Value record = {{"mainScript", "ReportManager"}, {"path", "sdcard/Report"}};
        record.update(extra);
        load(record.dump());
        engine::FileUtils::getInstance()->addSearchPathAtFront(PLAYDOCK_RESOURCE_DIR "/");
        // One frame of zero length lets the launched scene become the running one without using up
        // any time. Only then are the journals cleared, so that the tests count nothing from the
        // launch.
        engine::Director::getInstance()->mainLoop(0);
        host.clear();
        rewardCalls().clear();
        return cocosManager()->getGameManager();
    }

    // Time passes in frames of 0.1 s, as it would in a running game. Rounding keeps a product just
    // below a whole number from losing a frame: 1.9 s gives 19 frames and 2.0 s gives 20, the two
    // sides of the answer window's end.
    static void wait(double seconds) {
        for (long frame = std::lround(seconds * 10); frame > 0; --frame) {
            engine::Director::getInstance()->mainLoop(0.1f);
        }
    }

    // The coin reward layers in the running scene.
    static std::size_t rewardLayers() {
        // Only direct children of the scene are counted, and a scene must be running. The cast
        // gives null for children of other classes, so each of those adds 0.
        std::size_t count = 0;
        for (const auto& child :
             engine::Director::getInstance()->getRunningScene()->getChildren()) {
            count += std::dynamic_pointer_cast<CoinRewardLayer>(child) != nullptr;
        }
        return count;
    }

    std::size_t printedCount(const std::string& line) const {
        const std::vector<std::string> lines = host.printed();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

// One step of a report case.
struct Step {
    // Only Wait reads seconds, and only Answer and AnswerRecord read answer. Rows that give their
    // own answer text therefore write 0 for seconds to reach the third member.
    enum Kind { Report, Wait, Answer, AnswerRecord, AnswerNothing, ShowOtherScene, DropScene };
    Kind kind;
    double seconds = 0;
    std::string answer = kAnswer;
};

// shows lists the expected "show" entries in order, and overTime counts the answers that find the
// window closed. A null logParams leaves log_params out of the launch record.
struct ReportCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> shows;
    std::size_t overTime = 0;
    Value logParams = kLogParams;
};

// The window lasts 2 s from the latest report, and the first answer uses it up, even one that has
// a wrong id or cannot be parsed. With reports at 0 s and 1.5 s, an answer at 2.5 s is past the
// first window but only 1.0 s into the second, so it is shown.
TEST_F(ReportExchangeTest, AnswersInsideTheWindowWithTheLaunchsIdShowTheReward) {
    const Value numberId = {{"cocosid", 7}};
    // Ids must agree in kind as well as value: the text "7" does not match the number 7, but 7.0
    // matches 7 because both are numbers.
    const ReportCase cases[] = {
        {"in time", {{Step::Report}, {Step::Wait, 1.9}, {Step::Answer}}, {"show 10 100"}},
        {"late", {{Step::Report}, {Step::Wait, 2.0}, {Step::Answer}}, {}, 1},
        {"wrong id closes the window",
         {{Step::Report},
          {Step::Answer, 0, R"({"cocosId":"other","rewardGoldNum":10})"},
          {Step::Answer}},
         {},
         1},
        {"number id against a text id",
         {{Step::Report}, {Step::Answer, 0, R"({"cocosId":7,"rewardGoldNum":1})"}},
         {},
         0,
         {{"cocosid", "7"}}},
        {"text id against a number id",
         {{Step::Report}, {Step::Answer, 0, R"({"cocosId":"7","rewardGoldNum":1})"}},
         {},
         0,
         numberId},
        {"number ids",
         {{Step::Report}, {Step::Answer, 0, R"({"cocosId":7.0,"rewardGoldNum":1})"}},
         {"show 1 absent"},
         0,
         numberId},
        {"counts passed on as they came",
         {{Step::Report},
          {Step::Answer, 0, R"({"cocosId":"game-7","rewardGoldNum":"5","totalGoldNum":null})"}},
         {R"(show "5" null)"}},
        {"answer as a record", {{Step::Report}, {Step::AnswerRecord}}, {"show 10 100"}},
        {"two reports: the later window holds",
         {{Step::Report}, {Step::Wait, 1.5}, {Step::Report}, {Step::Wait, 1.0}, {Step::Answer}},
         {"show 10 100"}},
        {"two reports: the later window ends too",
         {{Step::Report}, {Step::Wait, 1.0}, {Step::Report}, {Step::Wait, 2.0}, {Step::Answer}},
         {},
         1},
        {"two answers", {{Step::Report}, {Step::Answer}, {Step::Answer}}, {"show 10 100"}, 1},
        {"answer before any report", {{Step::Answer}}, {}},
        {"not JSON", {{Step::Report}, {Step::Answer, 0, "{oops"}, {Step::Answer}}, {}, 1},
        {"JSON but no record", {{Step::Report}, {Step::Answer, 0, "[1,2]"}}, {}},
        {"no user data", {{Step::Report}, {Step::AnswerNothing}, {Step::Answer}}, {}, 1},
        {"no log parameters", {{Step::Report}, {Step::Answer}}, {}, 0, nullptr},
        {"the scene leaves early",
         {{Step::Report}, {Step::ShowOtherScene}, {Step::Wait, 2.1}, {Step::Answer}},
         {},
         1},
        {"no scene", {{Step::DropScene}, {Step::Report}, {Step::Answer}}, {}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        Value extra = {{"app_version", "2.6.0"}};
        if (!c.logParams.is_null()) {
            extra["log_params"] = c.logParams;
        }
        // Each case launches the game anew, so no window, listener or reward layer carries over
        // from the case before.
        const auto manager = launchReportGame(extra);
        std::size_t reports = 0;
        // Answers that reach the listener, which the first report registers.
        std::size_t answers = 0;
        bool scene = true;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::Report:
                    manager->sendReport();
                    ++reports;
                    break;
                case Step::Wait:
                    wait(step.seconds);
                    break;
                case Step::Answer: {
                    const Value text(step.answer);
                    handleCommand("report_response", &text);
                    // The comparison adds 1 only once a report has been sent, since an earlier
                    // answer finds no listener and prints nothing.
                    answers += reports > 0;
                    break;
                }
                case Step::AnswerRecord: {
                    // Here the answer arrives already parsed, whereas the Answer step hands over
                    // the JSON text.
                    const Value record = readJson(step.answer);
                    handleCommand("report_response", &record);
                    answers += reports > 0;
                    break;
                }
                case Step::AnswerNothing:
                    handleCommand("report_response");
                    answers += reports > 0;
                    break;
                case Step::ShowOtherScene:
                    // The frame after the call lets the new scene take over before the next step
                    // runs.
                    manager->createAndShowScene("OtherScene");
                    wait(0.1);
                    break;
                case Step::DropScene:
                    // A bare engine scene takes the place of the manager's own, which leaves the
                    // manager without a current scene.
                    engine::Director::getInstance()->replaceScene(engine::Scene::create());
                    wait(0.1);
                    scene = false;
                    break;
            }
        }
        std::vector<std::string> shows = rewardCalls();
        // Reports made with a scene present also journal an "init", which is not what these cases
        // compare.
        std::erase(shows, "init");
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(printedCount("onReportCallbackOverTime"), c.overTime);
        EXPECT_EQ(printedCount("onReportCallback"), answers);
        // Every report must be sent, including the one made after the scene was dropped.
        EXPECT_EQ(host.payloadsOf("report_request").size(), reports);
        if (scene && !c.shows.empty()) {
            EXPECT_EQ(manager->getCurScene()->getRewardLayer()->getParent(),
                      manager->getCurScene().get());
        }
        if (!scene) {
            EXPECT_EQ(manager->getCurScene(), nullptr);
            EXPECT_EQ(rewardLayers(), 0u);
        }
    }
}

// An empty array becomes an empty object, and so do absent records, texts and numbers. Only a list
// or object with content is passed on unchanged.
TEST_F(ReportExchangeTest, RequestCarriesTheLogIdsAndTheRecordsWithEmptyListsAsObjects) {
    struct Case {
        std::optional<Value> records;
        Value sent;
    };
    const Value list = Value::array({{{"questionId", 4}, {"right", true}}});
    const Case cases[] = {
        {std::nullopt, Value::object()},
        {Value::array(), Value::object()},
        {Value("text"), Value::object()},
        {Value(5), Value::object()},
        {Value::object(), Value::object()},
        {list, list},
        {Value{{"questionId", 4}}, Value{{"questionId", 4}}},
    };
    auto manager = launchReportGame({{"app_version", "2.4"}, {"log_params", kLogParams}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records ? c.records->dump() : "absent");
        host.clear();
        // An absent optional becomes a null pointer, which is a different input from a Value that
        // holds null.
        manager->sendReport(c.records ? &*c.records : nullptr);
        EXPECT_THAT(
            host.payloadsOf("report_request"),
            ElementsAre(Value{
                {"videoId", "video-3"}, {"cocosId", "game-7"}, {"innerQuestionRecords", c.sent}}));
    }

    // These log parameters hold neither id, so the request must leave both members out instead of
    // sending them as null. The new launch also starts a fresh scene, which is why one reward
    // layer is expected below and not one per earlier report.
    manager = launchReportGame({{"app_version", "2.4"}, {"log_params", {{"grade", 2}}}});
    manager->sendReport();
    EXPECT_THAT(host.payloadsOf("report_request"),
                ElementsAre(Value{{"innerQuestionRecords", Value::object()}}));
    EXPECT_EQ(rewardLayers(), 1u);
}

// Versions are compared part by part as numbers: 2.10 passes because 10 is greater than 4, though
// as a decimal it would be below 2.4. The version must be a text, so the number 2.4 is refused
// like a missing one.
TEST_F(ReportExchangeTest, ReportsNeedAppVersionTwoPointFour) {
    struct Case {
        std::optional<Value> version;
        bool sent;
    };
    const Case cases[] = {
        {Value("2.4"), true}, {Value("2.10"), true}, {Value("3"), true},    {Value("2.3.9"), false},
        {Value("2"), false},  {Value(2.4), false},   {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version->dump() : "absent");
        Value extra = {{"log_params", kLogParams}};
        if (c.version) {
            extra["app_version"] = *c.version;
        }
        const auto manager = launchReportGame(extra);
        manager->sendReport();
        // A refused report must leave no trace but its one printed line: no request, no reward
        // layer and no open window.
        EXPECT_EQ(host.payloadsOf("report_request").size(), c.sent ? 1u : 0u);
        EXPECT_EQ(printedCount("sendReport appVersion no ok"), c.sent ? 0u : 1u);
        EXPECT_EQ(rewardLayers(), c.sent ? 1u : 0u);
        EXPECT_EQ(manager->isReportWindowOpen(), c.sent);
    }
}

TEST_F(ReportExchangeTest, OneListenerTakesTheAnswersOfEveryReportAndCleanDropsIt) {
    const auto manager = launchReportGame({{"app_version", "2.4"}, {"log_params", kLogParams}});
    // The count is taken before the first report because that report registers the listener. The
    // later ones must reuse it, so three reports add 1, though each still adds its own reward
    // layer.
    const std::size_t listeners = manager->getListenerCount();
    for (int report = 0; report < 3; ++report) {
        manager->sendReport();
    }
    EXPECT_EQ(manager->getListenerCount(), listeners + 1);
    EXPECT_EQ(rewardLayers(), 3u);

    const Value answer(kAnswer);
    handleCommand("report_response", &answer);
    EXPECT_EQ(printedCount("onReportCallback"), 1u);
    EXPECT_EQ(printedCount("onReportCallbackOverTime"), 0u);
    // One answer gives one "show" although three reports were sent; a listener per report would
    // have given more.
    EXPECT_THAT(rewardCalls(), ElementsAre("init", "init", "init", "show 10 100"));

    // A new report opens a window for clean() to close. Were the listener still there, the answer
    // below would print "onReportCallback", so a count of 0 shows that it is gone. Waiting 3 s
    // goes past the 2 s window, in case its end still had an effect.
    manager->sendReport();
    manager->clean();
    EXPECT_FALSE(manager->isReportWindowOpen());
    host.clear();
    handleCommand("report_response", &answer);
    wait(3);
    EXPECT_EQ(printedCount("onReportCallback"), 0u);
    EXPECT_EQ(printedCount("onReportCallbackOverTime"), 0u);
}

}  // namespace
}  // namespace playdock
