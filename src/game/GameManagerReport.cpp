// The game manager's question report: the request to the host, the answer window and the
// answer that starts the coin reward on the current scene.
//
// Each report opens the window anew with its own 2 s deadline; the timer is the manager's
// (a scheduler entry keyed to it, cancelled by clean()), so only the latest report's timer
// closes the window and a scene that leaves early cannot keep it open. One listener takes
// every answer.
#include <algorithm>
#include <memory>
#include <optional>

#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "util/Utils.h"

namespace playdock {

namespace {

// How long the host has to answer a report.
constexpr float kReportAnswerSeconds = 2;
// The scheduler key of the answer window's timer.
constexpr const char* kReportWindowKey = "report_window";
// The first app version whose host takes reports.
constexpr const char* kReportAppVersion = "2.4";

// The records as the request carries them: a list or a record as given, anything else as
// an empty list.
Value questionRecords(const Value* records) {
    if (records != nullptr && (records->is_array() || records->is_object())) {
        return *records;
    }
    return Value::array();
}

// The host's answer as a record: a JSON text decoded, a record as it came; nullopt for
// anything else.
std::optional<Value> answerRecord(const Value& userData) {
    Value answer = userData.is_string()
                       ? readJsonOrDiscarded(userData.get_ref<const std::string&>())
                       : userData;
    if (answer.is_discarded() || !answer.is_object()) {
        return std::nullopt;
    }
    return answer;
}

// True when both are absent, or both present and equal: a text never equals a number.
bool sameId(const Value* answerId, const Value* launchId) {
    if (answerId == nullptr || launchId == nullptr) {
        return answerId == launchId;
    }
    return *answerId == *launchId;
}

}  // namespace

void GameManager::sendReport(const Value* records) {
    const Value requiredVersion(kReportAppVersion);
    if (!Utils::checkAppVersion(member(_configJson.get(), "app_version"), &requiredVersion)) {
        ccprint("sendReport appVersion no ok");
        return;
    }
    const Value* logParams = member(_configJson.get(), "log_params");
    Value request = Value::object();
    if (const Value* videoId = member(logParams, "video_id")) {
        request["videoId"] = *videoId;
    }
    if (const Value* cocosId = member(logParams, "cocosid")) {
        request["cocosId"] = *cocosId;
    }
    request["innerQuestionRecords"] = questionRecords(records);
    if (const std::shared_ptr<BaseScene> scene = getCurScene()) {
        scene->onCoinRewardInit();
    }
    openReportWindow();
    registerReportListener();
    executeCommand("report_request", writeJson(request));
}

void GameManager::onReportCallback(const Value* userData) {
    ccprint("onReportCallback");
    if (!_isValidReport) {
        ccprint("onReportCallbackOverTime");
        return;
    }
    closeReportWindow();
    if (userData == nullptr) {
        return;
    }
    const std::optional<Value> answer = answerRecord(*userData);
    const Value* logParams = member(_configJson.get(), "log_params");
    if (!answer || logParams == nullptr) {
        return;
    }
    if (!sameId(member(*answer, "cocosId"), member(logParams, "cocosid"))) {
        return;
    }
    if (const std::shared_ptr<BaseScene> scene = getCurScene()) {
        scene->onCoinRewardShow(member(*answer, "rewardGoldNum"), member(*answer, "totalGoldNum"));
    }
}

void GameManager::registerReportListener() {
    if (_reportListener && std::find(_listenerList.begin(), _listenerList.end(), _reportListener) !=
                               _listenerList.end()) {
        return;
    }
    registerHostEvent("report_response", &GameManager::onReportCallback);
    _reportListener = _listenerList.back();
}

void GameManager::openReportWindow() {
    _isValidReport = true;
    const std::weak_ptr<GameManager> self = weak_from_this();
    engine::Director::getInstance()->getScheduler()->schedule(
        [self](float) {
            if (const auto manager = self.lock()) {
                manager->_isValidReport = false;
            }
        },
        this, 0, 0, kReportAnswerSeconds, false, kReportWindowKey);
}

void GameManager::closeReportWindow() {
    _isValidReport = false;
    if (engine::Director* director = engine::Director::getInstanceIfCreated()) {
        director->getScheduler()->unschedule(kReportWindowKey, this);
    }
}

}  // namespace playdock
