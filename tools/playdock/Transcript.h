// The scripted host's transcript: one JSON record per host call, in order, with the
// simulated time, and its comparison with a stored transcript (`--expect`). Records hold
// no wall-clock value and no path of this machine: texts that hold JSON are parsed, and
// the workspace folder in texts is written "<workspace>", so a transcript is a golden file.
//
//   {"t": 0.0, "dir": "out", "route": "java", "class": "...", "method": "receiveLuaMessage",
//    "signature": "(Ljava/lang/String;Ljava/lang/String;)V",
//    "args": ["memory_info", {"callbackKey": "memory_info_callback"}], "answer": {"ok": true}}
//   {"t": 1.0, "dir": "in", "entry": "NCLMessage", "args": [{"keyStr": "k", "dataStr": ""}]}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace playdock_runner {

class Transcript {
public:
    // Texts starting with `workspace` get "<workspace>" instead of it.
    explicit Transcript(std::string workspace = {});

    // Appends a record; its texts are normalised first.
    void record(nlohmann::json entry);
    // The records so far.
    const std::vector<nlohmann::json>& records() const { return records_; }
    // The records as JSON lines (members sorted by name).
    std::string text() const;

    // The normalised form of a value: JSON texts of objects and lists parsed (at any depth),
    // the workspace folder replaced.
    nlohmann::json normalised(const nlohmann::json& value) const;

private:
    std::string workspace_;
    std::vector<nlohmann::json> records_;
};

// Compares records with a stored transcript text (JSON lines, blank lines skipped); nullopt
// when they are the same, else a readable account of the first difference: the line, the
// member where the two differ, and both records.
std::optional<std::string> firstDifference(const std::vector<nlohmann::json>& actual,
                                           std::string_view expectedText);

}  // namespace playdock_runner
