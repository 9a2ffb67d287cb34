// XML property list reading on top of pugixml.
#include "PropertyList.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine::plist {

namespace {

// The root value has depth 0 and each enclosing dict or array adds one, so a value at depth 64 is
// still read and one at 65 fails the whole parse. The limit bounds the recursion, and with it the
// stack that nested input can use.
constexpr int kMaxDepth = 64;

// True when an element has the given name.
bool isNamed(const pugi::xml_node& node, const char* name) {
    // The view makes this compare characters; == on two char pointers would compare addresses.
    return std::string_view(node.name()) == name;
}

// Parses a whole text as an integer.
std::optional<nlohmann::json> parseInteger(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    long long value = 0;
    // from_chars skips no whitespace, hence the trimming above, and takes no leading plus sign. It
    // stops at the first character that does not fit, so "12x" leaves end before the x and is
    // refused, as is a number beyond long long.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return nlohmann::json(value);
}

// Parses a whole text as a real number.
std::optional<nlohmann::json> parseReal(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod skips leading whitespace itself, so only the trailing part is stepped over here.
    while (end != nullptr && std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    // The finite check refuses "inf" and "nan", which strtod accepts, and overflow such as
    // "1e999", which it returns as infinity.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return nlohmann::json(value);
}

// Declared early because containers and values parse each other recursively.
std::optional<nlohmann::json> parseValue(const pugi::xml_node& node, int depth);

// A <dict>: alternating <key> elements and values.
std::optional<nlohmann::json> parseDict(const pugi::xml_node& node, int depth) {
    // Starting from an explicit object makes an empty dict come out as {} rather than null.
    nlohmann::json object = nlohmann::json::object();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (!isNamed(child, "key")) {
            return std::nullopt;
        }
        pugi::xml_node value = child.next_sibling();
        while (value && value.type() != pugi::node_element) {
            value = value.next_sibling();
        }
        if (!value) {
            return std::nullopt;
        }
        auto parsed = parseValue(value, depth + 1);
        if (!parsed) {
            return std::nullopt;
        }
        // A repeated key overwrites the earlier value.
        object[child.child_value()] = std::move(*parsed);
        // Moves onto the value so that the loop's next step passes it; otherwise it would be taken
        // for a key and refused.
        child = value;
    }
    return object;
}

// An <array> of values.
std::optional<nlohmann::json> parseArray(const pugi::xml_node& node, int depth) {
    nlohmann::json array = nlohmann::json::array();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        auto parsed = parseValue(child, depth + 1);
        if (!parsed) {
            return std::nullopt;
        }
        array.push_back(std::move(*parsed));
    }
    return array;
}

// Any value element, refusing nesting beyond kMaxDepth.
std::optional<nlohmann::json> parseValue(const pugi::xml_node& node, int depth) {
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    if (isNamed(node, "dict")) {
        return parseDict(node, depth);
    }
    if (isNamed(node, "array")) {
        return parseArray(node, depth);
    }
    if (isNamed(node, "string") || isNamed(node, "date") || isNamed(node, "data")) {
        // Dates and data stay as their raw text, undecoded; an empty element gives "".
        return nlohmann::json(node.child_value());
    }
    if (isNamed(node, "integer")) {
        return parseInteger(node.child_value());
    }
    if (isNamed(node, "real")) {
        return parseReal(node.child_value());
    }
    if (isNamed(node, "true")) {
        return nlohmann::json(true);
    }
    if (isNamed(node, "false")) {
        return nlohmann::json(false);
    }
    return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view xml) {
    pugi::xml_document document;
    // load_buffer parses a private copy, so the caller's text stays unchanged and needs no
    // terminating null.
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default)) {
        return std::nullopt;
    }
    pugi::xml_node root = document.document_element();
    // The wrapper is optional: a bare value element as root is read directly. Inside a wrapper
    // only the first element counts, and an empty one leaves a null node, refused below.
    if (isNamed(root, "plist")) {
        root = root.find_child(
            [](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
    }
    if (!root) {
        return std::nullopt;
    }
    return parseValue(root, 0);
}

}  // namespace engine::plist
