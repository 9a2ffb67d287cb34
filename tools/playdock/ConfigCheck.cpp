// The launch configuration's fields as the framework reads them, and the warnings of a
// record that strays from them.
#include "ConfigCheck.h"

#include <map>
#include <string_view>

#include "Suggest.h"

namespace playdock_runner {

namespace {

using Json = nlohmann::json;

// What a field's value must be.
enum class FieldType { Text, Number, Flag, Object, Any };

// Every top-level field the framework reads, with its type.
const std::map<std::string, FieldType, std::less<>>& knownFields() {
    // A field added here is at once accepted by checkMembers and offered as a suggestion, since
    // knownNames is built from this map. Any marks fields whose value is not checked, only their
    // name.
    static const std::map<std::string, FieldType, std::less<>> fields = {
        {"mainScript", FieldType::Text},       {"path", FieldType::Text},
        {"width", FieldType::Number},          {"height", FieldType::Number},
        {"common", FieldType::Text},           {"template", FieldType::Text},
        {"resource", FieldType::Text},         {"public", FieldType::Text},
        {"pixes", FieldType::Number},          {"log_params", FieldType::Object},
        {"cocosid", FieldType::Text},          {"app_version", FieldType::Text},
        {"isPadDevice", FieldType::Flag},      {"screenScale", FieldType::Any},
        {"deviceWidth", FieldType::Any},       {"deviceHeight", FieldType::Any},
        {"ai_entry_visible", FieldType::Flag}, {"config", FieldType::Object},
        {"nativeData", FieldType::Object},     {"param", FieldType::Any}};
    return fields;
}

// The names of the known fields.
const std::vector<std::string>& knownNames() {
    // The list is built once, on the first call, and keeps the map's alphabetical order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& field : knownFields()) {
            all.push_back(field.first);
        }
        return all;
    }();
    return names;
}

// Whether a value has the field's type.
bool fits(FieldType type, const Json& value) {
    // Whole and fractional numbers both count as Number. A null fits only Any, so a field set to
    // null is otherwise warned about.
    switch (type) {
        case FieldType::Text:
            return value.is_string();
        case FieldType::Number:
            return value.is_number();
        case FieldType::Flag:
            return value.is_boolean();
        case FieldType::Object:
            return value.is_object();
        case FieldType::Any:
            return true;
    }
    return true;
}

// The type's name as a warning says it.
const char* typeName(FieldType type) {
    // The words complete the sentence "should be ..., not ...". The text for Any does not appear
    // in a warning, because fits accepts every value for it.
    switch (type) {
        case FieldType::Text:
            return "a text";
        case FieldType::Number:
            return "a number";
        case FieldType::Flag:
            return "true or false";
        case FieldType::Object:
            return "an object";
        case FieldType::Any:
            return "any value";
    }
    return "";
}

// A value as a warning shows it, cut short when long.
std::string shown(const Json& value) {
    // The arguments keep the text on one line, leave non-ASCII characters as they are and replace
    // invalid UTF-8, where the default handler would throw.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // 37 bytes and three dots make 40 again: a text of 45 bytes is cut to 40, one of exactly 40 is
    // shown whole.
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Appends the warnings of one object's members; `where` names the part ("" at the top).
void checkMembers(const Json& object, const std::string& where, std::vector<std::string>& out) {
    for (const auto& [key, value] : object.items()) {
        // At the top the name reads "width" in quotes; inside a part it is preceded by the part,
        // as in config."width".
        const std::string name = where.empty() ? "\"" + key + "\"" : where + ".\"" + key + "\"";
        const auto field = knownFields().find(key);
        // The name is tested first, since the type can be compared only when `field` points to an
        // entry. Members of nested objects are not visited.
        if (field == knownFields().end()) {
            out.push_back("launch configuration: unknown key " + name +
                          didYouMean(key, knownNames()) +
                          "; the framework does not read it (a game's own data goes in \"param\")");
        } else if (!fits(field->second, value)) {
            out.push_back("launch configuration: " + name + " should be " +
                          typeName(field->second) + ", not " + shown(value));
        }
    }
}

}  // namespace

std::optional<std::string> commonFolderWarning(const Json& record,
                                               const std::filesystem::path& workspace) {
    static const char* const kResources[] = {
        "proto/all.pb", "coin/coin.png", "coin/coin_bg.png", "coin/din-bold.ttf",
        "ai_btn.png",   "back.png",      "mark/mark.png",    "pic_black.png"};
    const auto common = record.is_object() ? record.find("common") : record.end();
    if (!record.is_object() || common == record.end() || !common->is_string()) {
        return std::nullopt;
    }
    // The value is joined with "res" as plain text, so it has to end in a slash: "shared/" gives
    // "shared/res", but "shared" gives "sharedres". An absolute value replaces the workspace, as
    // the path operator / does.
    const std::filesystem::path folder = workspace / (common->get<std::string>() + "res");
    std::string missing;
    std::error_code error;
    for (const char* resource : kResources) {
        // With an error code exists does not throw; a path that cannot be examined counts as
        // missing.
        if (!std::filesystem::exists(folder / resource, error)) {
            missing += (missing.empty() ? "" : ", ") + std::string(resource);
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    return "launch configuration: the common folder \"" + common->get<std::string>() +
           "\" lacks the framework's resources (" + folder.lexically_normal().string() + ": " +
           missing + "); point \"common\" at the folder that holds the framework's src/ and res/";
}

std::vector<std::string> configurationWarnings(const Json& record) {
    std::vector<std::string> warnings;
    if (!record.is_object()) {
        return warnings;
    }
    // The top level comes first, then the two parts, so the warnings follow that order.
    checkMembers(record, "", warnings);
    const auto config = record.find("config");
    const auto nativeData = record.find("nativeData");
    // The parts are checked only when both are present and are objects. A record with "config"
    // alone gets the check of its top-level fields, and the members inside "config" are passed
    // over.
    if (config != record.end() && nativeData != record.end() && config->is_object() &&
        nativeData->is_object()) {
        checkMembers(*config, "config", warnings);
        checkMembers(*nativeData, "nativeData", warnings);
    }
    return warnings;
}

}  // namespace playdock_runner
