// Diagnostics of wire bytes that a message type rejects.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/WireDiagnostics.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>
#include <string_view>

#include <google/protobuf/descriptor.h>

namespace playdock {

// Where the wire bytes of a message of the type first go wrong: "byte 7, field 'x' (1):
// ...", or empty when the walk finds nothing wrong.
std::string wireFault(const google::protobuf::Descriptor* type, std::string_view bytes);

}  // namespace playdock
