// Decoding and scheme-2 merging of the launch configuration record.
#include "core/internal/LaunchConfig.h"

#include "core/Error.h"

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

}  // namespace playdock
