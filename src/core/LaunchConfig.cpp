// Decoding and scheme-2 merging of the launch configuration record, and the pure helpers
// of the launch: fields, folders and the launch summary.
#include "core/internal/LaunchConfig.h"

#include "base/Error.h"
#include "util/Utils.h"

namespace playdock {

namespace {

// Copies every member of a half to the top level, except members whose value is false.
void copyMembers(Value& record, const Value& half) {
    for (const auto& [key, item] : half.items()) {
        if (item.is_boolean() && !item.get<bool>()) {
            continue;
        }
        record[key] = item;
    }
}

// A member of the record for the summary: as the record holds it, or "" when absent or
// false.
Value orEmpty(const Value* value) {
    return truthy(value) ? *value : Value("");
}

// The record's cocosid, or that of log_params when the record's is absent or empty.
Value cocosIdOf(const Value& record) {
    const Value* cocosId = member(record, "cocosid");
    if (cocosId == nullptr || *cocosId == "") {
        const Value* logParams = member(record, "log_params");
        if (logParams != nullptr && logParams->is_object()) {
            cocosId = member(*logParams, "cocosid");
        }
    }
    return orEmpty(cocosId);
}

// The text of isPadDevice; "false" when it is absent.
std::string padDeviceText(const Value* isPadDevice) {
    return truthy(isPadDevice) ? textOf(*isPadDevice) : "false";
}

}  // namespace

int schemeVersionOf(LaunchScheme scheme) {
    return scheme == LaunchScheme::ISOLATED ? 2 : 1;
}

SharedValue decodeLaunchConfig(std::string_view text) {
    Value record;
    try {
        record = readJson(text);
    } catch (const Value::parse_error& error) {
        throw Error(std::string("launch configuration is not JSON: ") + error.what());
    }
    if (!record.is_object()) {
        throw Error(std::string("launch configuration is not a JSON object but ") +
                    record.type_name());
    }
    return std::make_shared<Value>(std::move(record));
}

LaunchScheme mergeLaunchConfig(Value& record) {
    const Value* config = member(record, "config");
    const Value* nativeData = member(record, "nativeData");
    if (config == nullptr || nativeData == nullptr) {
        return LaunchScheme::OLD;
    }
    if (!config->is_object() || !nativeData->is_object()) {
        return LaunchScheme::MALFORMED_HALVES;
    }
    // The halves are copied first: a half may hold a member named "config" or
    // "nativeData" that replaces a half while it is being merged.
    const Value configHalf = *config;
    const Value nativeHalf = *nativeData;
    copyMembers(record, configHalf);
    copyMembers(record, nativeHalf);
    return LaunchScheme::ISOLATED;
}

std::optional<std::string> textField(const Value& record, std::string_view key) {
    const Value* value = member(record, key);
    if (value == nullptr || !(value->is_string() || value->is_number())) {
        return std::nullopt;
    }
    return textOf(*value);
}

GameFolders gameFoldersOf(const std::optional<std::string>& path,
                          const std::optional<std::string>& templateDir) {
    if (templateDir && !templateDir->empty()) {
        return {*templateDir, path.value_or(""), true};
    }
    const std::optional<std::string_view> text =
        path ? std::optional<std::string_view>(*path) : std::nullopt;
    return {Utils::getStrPart(text, "/", false), Utils::getStrPart(text, "/", true), false};
}

Value launchSummary(const Value& record, const GameFolders& folders, int schemeVersion,
                    const std::string& platformName) {
    return Value{
        {"schemeVersion", schemeVersion},
        {"cocosId", cocosIdOf(record)},
        {"platform", platformName},
        {"appVersion", orEmpty(member(record, "app_version"))},
        {"mainScript", quotedName(orEmpty(member(record, "mainScript")))},
        {"path", quotedName(orEmpty(member(record, "path")))},
        {"rootPath", quotedName(folders.root)},
        {"gamePath", quotedName(folders.game)},
        {"width", orEmpty(member(record, "width"))},
        {"height", orEmpty(member(record, "height"))},
        {"isPadDevice", padDeviceText(member(record, "isPadDevice"))},
        {"screenScale", orEmpty(member(record, "screenScale"))},
        {"deviceWidth", orEmpty(member(record, "deviceWidth"))},
        {"deviceHeight", orEmpty(member(record, "deviceHeight"))},
        {"pixes", orEmpty(member(record, "pixes"))},
        {"commonDir", orEmpty(member(record, "common"))},
        {"templateDir", orEmpty(member(record, "template"))},
        {"resourceDir", orEmpty(member(record, "resource"))},
        {"publicDir", orEmpty(member(record, "public"))},
    };
}

float numberField(const Value& record, std::string_view key) {
    const Value* value = member(record, key);
    return value != nullptr && value->is_number() ? value->get<float>() : 0;
}

}  // namespace playdock
