// The parties of the typed message channel as data: each source of "receive_message" and
// each target of "send_message" with its envelope and type table, for the tools that look
// into envelopes (the message inspector) rather than route them.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/MessageParties.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>
#include <vector>

#include "proto/ProtoCodec.h"

namespace playdock {

// One source (inbound) or target (outbound) of typed messages.
struct MessageParty {
    std::string name;          // "native", "h5", "creator" or "server"
    bool inbound = true;       // a source of "receive_message"; else a target of "send_message"
    int type = 0;              // the "type" member of the command
    std::string package;       // the package of its envelope and its inner messages
    std::string envelopeType;  // the envelope's full type name; its type enum adds "Type"
    EnumTable types;           // inner full type names by envelope type number (sources only)
};

// Every source, then every target.
const std::vector<MessageParty>& messageParties();

}  // namespace playdock
