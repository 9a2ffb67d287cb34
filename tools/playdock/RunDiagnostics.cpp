// The game's log records and failures as the author reads them, and the frame summary.
#include "RunDiagnostics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

namespace playdock_runner {

namespace {

// The log levels, most severe first.
constexpr std::array<std::string_view, 6> kLevels = {"FATAL", "ERROR", "WARN",
                                                     "INFO",  "DEBUG", "TRACE"};

// The telemetry event of the crash handler.
constexpr std::string_view kTracebackEvent = "AIvideoPage_CocosTraceback_Message";

// The rank of a level (0 most severe); the least severe rank for an unknown name.
int rankOf(std::string_view level) {
    for (std::size_t rank = 0; rank < kLevels.size(); ++rank) {
        if (kLevels[rank] == level) {
            return static_cast<int>(rank);
        }
    }
    return static_cast<int>(kLevels.size());
}

// The level that a log record's text opens with, as the framework writes records
// ({"level":"INFO",...}); "" when the text opens otherwise or the level holds an escape.
std::string_view openingLevel(std::string_view text) {
    constexpr std::string_view kOpening = "{\"level\":\"";
    if (!text.starts_with(kOpening)) {
        return {};
    }
    text.remove_prefix(kOpening.size());
    const std::size_t end = text.find_first_of("\"\\");
    return end != std::string_view::npos && text[end] == '"' ? text.substr(0, end) : "";
}

// False when a telemetry record's text cannot hold the crash handler's event name: the
// name is not in it as it is, nor could it be spelt with \u escapes.
bool mayNameTraceback(std::string_view text) {
    return text.find(kTracebackEvent) != std::string_view::npos ||
           text.find("\\u") != std::string_view::npos;
}

// A text member of a record; "" when absent or of another kind.
std::string textMember(const nlohmann::json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : "";
}

// The first lines of a stack text, each indented, the rest counted.
std::string topFrames(const std::string& stack) {
    constexpr std::size_t kShown = 4;
    std::string lines;
    std::size_t shown = 0;
    std::size_t more = 0;
    for (std::size_t start = 0; start < stack.size();) {
        const std::size_t end = std::min(stack.find('\n', start), stack.size());
        if (end > start && shown < kShown) {
            lines += (shown++ == 0 ? "    " : "\n    ") + stack.substr(start, end - start);
        } else if (end > start) {
            ++more;
        }
        start = end + 1;
    }
    if (more > 0) {
        lines += "\n    (" + std::to_string(more) + " more frames)";
    }
    return lines;
}

}  // namespace

RunDiagnostics::RunDiagnostics(const std::string& level) : threshold_(rankOf(level)) {}

void RunDiagnostics::heard(const std::string& key, const std::optional<std::string>& params) {
    if (!params || (key != "cocos_clog" && key != "sensor_log")) {
        return;
    }
    // A remote record below the threshold is not shown: it need not be read.
    const std::string_view opening = key == "cocos_clog" ? openingLevel(*params) : "";
    if (!opening.empty() && rankOf(opening) > threshold_) {
        return;
    }
    if (key == "sensor_log" && !mayNameTraceback(*params)) {
        return;
    }
    const nlohmann::json record = nlohmann::json::parse(*params, nullptr, false);
    if (!record.is_object()) {
        return;
    }
    if (key == "sensor_log") {
        const auto extras = record.find("extras");
        if (extras != record.end() && extras->is_object() &&
            textMember(*extras, "event_name") == kTracebackEvent) {
            const std::string message = textMember(*extras, "cocos_message");
            if (failures_++ == 0) {
                firstFailure_ = message;
            }
            if (shown_.insert(message).second) {
                std::fprintf(stderr, "playdock: the game raised an error: %s\n%s\n",
                             message.c_str(),
                             topFrames(textMember(*extras, "cocos_stack")).c_str());
            }
        }
        return;
    }
    const std::string level = textMember(record, "level");
    const std::string message = textMember(record, "log.param.message");
    // The crash handler's event reaches the remote log too; it was shown above.
    if (message.empty() || message == kTracebackEvent || rankOf(level) > threshold_ ||
        !shown_.insert(message).second) {
        return;
    }
    std::fprintf(stderr, "playdock: %s: %s\n", level.c_str(), message.c_str());
}

void FrameTimes::add(double seconds) {
    ++count_;
    total_ += seconds;
    if (count_ == 1 || seconds > worst_) {
        worst_ = seconds;
        worstFrame_ = count_;
    }
}

std::string FrameTimes::summary() const {
    if (count_ == 0) {
        return "no frames";
    }
    char line[160];
    std::snprintf(line, sizeof line, "%zu frames, mean %.2f ms, worst %.2f ms (frame %zu)", count_,
                  1000 * total_ / static_cast<double>(count_), 1000 * worst_, worstFrame_);
    return line;
}

}  // namespace playdock_runner
