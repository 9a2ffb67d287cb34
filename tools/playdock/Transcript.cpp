// The scripted host's transcript: normalising records and comparing them with a stored one.
#include "Transcript.h"

#include <utility>

namespace playdock_runner {

using Json = nlohmann::json;

namespace {

// How deep JSON texts inside texts are parsed.
constexpr int kDeepestParse = 8;

// The object or list a text holds as JSON; nullopt for any other text.
std::optional<Json> structureIn(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || (text[start] != '{' && text[start] != '[')) {
        return std::nullopt;
    }
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// The text with every occurrence of the workspace folder replaced.
std::string withoutWorkspace(std::string text, const std::string& workspace) {
    if (workspace.empty()) {
        return text;
    }
    for (std::size_t at = text.find(workspace); at != std::string::npos;
         at = text.find(workspace, at + 1)) {
        text.replace(at, workspace.size(), "<workspace>");
    }
    return text;
}

// The normalised value, `depth` levels of texts already parsed.
Json normalise(const Json& value, const std::string& workspace, int depth) {
    if (value.is_string()) {
        std::string text = withoutWorkspace(value.get<std::string>(), workspace);
        if (depth < kDeepestParse) {
            if (std::optional<Json> inner = structureIn(text)) {
                return normalise(*inner, workspace, depth + 1);
            }
        }
        return text;
    }
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& item : copy) {
            item = normalise(item, workspace, depth);
        }
        return copy;
    }
    return value;
}

// The path (a JSON pointer) of the first place where two values differ; "" for the values
// themselves.
std::string differingPath(const Json& expected, const Json& actual) {
    const Json patch = Json::diff(expected, actual);
    if (patch.empty()) {
        return "";
    }
    return patch[0].value("path", std::string());
}

// One record of a transcript text; the text itself when it is no JSON.
Json recordOf(std::string_view line) {
    Json value = Json::parse(line, nullptr, false);
    return value.is_discarded() ? Json(std::string(line)) : value;
}

// The records of a stored transcript text.
std::vector<Json> recordsOf(std::string_view text) {
    std::vector<Json> records;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            records.push_back(recordOf(line));
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return records;
}

}  // namespace

Transcript::Transcript(std::string workspace) : workspace_(std::move(workspace)) {}

void Transcript::record(Json entry) {
    records_.push_back(normalised(entry));
}

Json Transcript::normalised(const Json& value) const {
    return normalise(value, workspace_, 0);
}

std::string Transcript::text() const {
    std::string text;
    for (const Json& entry : records_) {
        text += entry.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
    }
    return text;
}

std::optional<std::string> firstDifference(const std::vector<Json>& actual,
                                           std::string_view expectedText) {
    const std::vector<Json> expected = recordsOf(expectedText);
    const std::size_t common = std::min(expected.size(), actual.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (expected[index] != actual[index]) {
            const std::string path = differingPath(expected[index], actual[index]);
            return "the transcript differs at record " + std::to_string(index + 1) +
                   (path.empty() ? std::string() : ", at " + path) +
                   "\n  expected: " + expected[index].dump() +
                   "\n  actual:   " + actual[index].dump() + "\n";
        }
    }
    if (expected.size() == actual.size()) {
        return std::nullopt;
    }
    const bool shorter = actual.size() < expected.size();
    const Json& first = shorter ? expected[common] : actual[common];
    return "the transcript " + std::string(shorter ? "ends" : "goes on") + " after record " +
           std::to_string(common) + " (expected " + std::to_string(expected.size()) + ", actual " +
           std::to_string(actual.size()) + ")\n  " + (shorter ? "missing: " : "extra:   ") +
           first.dump() + "\n";
}

}  // namespace playdock_runner
