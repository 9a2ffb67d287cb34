// Decoding and merging of the launch configuration, the JSON record that the host hands
// to `load`. Scheme 2 (the isolated scheme) has both `config` and `nativeData` as objects;
// their members are copied to the top level, `nativeData` last, skipping members whose
// value is false. Every other record is scheme 1 and stays as decoded. These functions
// are pure; CocosManager::decodeConfigJson applies them to the launch state. The other
// helpers read the launch's fields, folders and summary from the merged record.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "core/internal/LaunchConfig.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>
#include <string>
#include <string_view>

#include "util/Value.h"

namespace playdock {

// How a record was read.
enum class LaunchScheme {
    OLD = 1,       // scheme 1: fields at the top level
    ISOLATED = 2,  // scheme 2: `config` and `nativeData` merged to the top level
    // both `config` and `nativeData` present, but one of them is no object: read as
    // scheme 1, nothing merged
    MALFORMED_HALVES = 3,
};

// The CC_SCHEME_VERSION of a scheme: 2 for ISOLATED, else 1.
int schemeVersionOf(LaunchScheme scheme);

// Decodes the text strictly into a new shared record. Throws Error when the text is not
// JSON (nesting deeper than kMaxJsonDepth included) or is JSON but no object.
SharedValue decodeLaunchConfig(std::string_view text);

// Merges a scheme-2 record in place and tells which scheme it follows. `config` and
// `nativeData` stay in the record.
LaunchScheme mergeLaunchConfig(Value& record);

// A text field of the record: a text as it is, a number as its text; absent for anything
// else (absent, null, false, records), which no folder or name can be made of.
std::optional<std::string> textField(const Value& record, std::string_view key);
// A number field of the record; 0 when absent or no number.
float numberField(const Value& record, std::string_view key);

// Where the game module lies.
struct GameFolders {
    std::string root;
    std::string game;
    bool fromTemplate = false;
};

// The root and game folders: the template and the whole path when a template is given,
// else the path split at its last "/".
GameFolders gameFoldersOf(const std::optional<std::string>& path,
                          const std::optional<std::string>& templateDir);

// The request data of the launch summary, naming the platform as given.
Value launchSummary(const Value& record, const GameFolders& folders, int schemeVersion,
                    const std::string& platformName);

}  // namespace playdock
