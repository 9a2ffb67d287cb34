// Reading the "receive_message" parameter. simdjson validates the whole text (UTF-8,
// escapes, nesting up to kMaxJsonDepth) before anything is taken from it; its parser and its
// padded copy of the text are reused, so a warm read allocates only the member values. The
// framework's reader keeps the last of duplicate members, and so does the fast road.
#include "proto/internal/ReceiveParameter.h"

#include <string_view>

#include <simdjson.h>

namespace playdock {

namespace {

// The member `key` of a value as an optional copy.
std::optional<Value> memberCopy(const Value& object, std::string_view key) {
    const Value* found = member(object, key);
    return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
}

// The parameter's members from a decoded value.
ReceiveParameter fromValue(const Value& decoded) {
    ReceiveParameter parameter;
    if (decoded.is_discarded() || !truthy(&decoded)) {
        return parameter;
    }
    parameter.decoded = true;
    parameter.type = memberCopy(decoded, "type");
    parameter.payload = memberCopy(decoded, "payload");
    parameter.messageId = memberCopy(decoded, "messageId");
    return parameter;
}

// The parser, kept for the next read; nullptr when it cannot be set up.
simdjson::dom::parser* sharedParser() {
    static simdjson::dom::parser parser;
    static const bool ready = parser.allocate(4096, kMaxJsonDepth) == simdjson::SUCCESS;
    return ready ? &parser : nullptr;
}

// The value of a simdjson element of a kind whose value cannot differ from the framework
// reader's; nullopt for other kinds (numbers with a fraction or exponent, 0, which may have
// been written "-0", lists and objects).
std::optional<Value> plainValue(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::STRING:
            return Value(std::string(element.get_string().value_unsafe()));
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = element.get_int64().value_unsafe();
            if (number == 0) {
                return std::nullopt;
            }
            return number > 0 ? Value(static_cast<std::uint64_t>(number)) : Value(number);
        }
        case simdjson::dom::element_type::UINT64:
            return Value(element.get_uint64().value_unsafe());
        case simdjson::dom::element_type::BOOL:
            return Value(element.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE:
            return Value();
        default:
            return std::nullopt;
    }
}

// Reads the parameter text with simdjson; nullopt when the framework's reader must decide.
std::optional<ReceiveParameter> readFast(std::string_view text) {
    simdjson::dom::parser* parser = sharedParser();
    if (parser == nullptr) {
        return std::nullopt;
    }
    simdjson::dom::element root;
    if (parser->parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    ReceiveParameter parameter;
    if (root.is_null() || (root.is_bool() && !root.get_bool().value_unsafe())) {
        return parameter;
    }
    parameter.decoded = true;
    simdjson::dom::object members;
    if (root.get_object().get(members) != simdjson::SUCCESS) {
        return parameter;
    }
    for (const simdjson::dom::key_value_pair field : members) {
        std::optional<Value>* slot = field.key == "type"        ? &parameter.type
                                     : field.key == "payload"   ? &parameter.payload
                                     : field.key == "messageId" ? &parameter.messageId
                                                                : nullptr;
        if (slot == nullptr) {
            continue;
        }
        *slot = plainValue(field.value);
        if (!*slot) {
            return std::nullopt;
        }
    }
    return parameter;
}

}  // namespace

ReceiveParameter readReceiveParameter(const Value* params) {
    if (params != nullptr && params->is_string()) {
        if (std::optional<ReceiveParameter> fast =
                readFast(params->get_ref<const std::string&>())) {
            return std::move(*fast);
        }
    }
    return readReceiveParameterSlowly(params);
}

ReceiveParameter readReceiveParameterSlowly(const Value* params) {
    if (params == nullptr) {
        return {};
    }
    if (params->is_string()) {
        return fromValue(readJsonOrDiscarded(params->get_ref<const std::string&>()));
    }
    return fromValue(*params);
}

}  // namespace playdock
