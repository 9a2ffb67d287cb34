// unpack_by_type into a typed message that an earlier call left, for callers that handle
// one message at a time and want its members, texts and lists reused.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "proto/internal/UnpackInto.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include "proto/ProtoCodec.h"

namespace playdock {

// As unpack_by_type, with the result in `message`: true when it holds the typed message,
// false for nothing (the mapping has no type for the number; `message` is left as it was).
// Throws as unpack_by_type does; `message.data` then holds no defined message.
bool unpackByTypeInto(const Value& envelope_type, const Value& enum_type,
                      const EnumMapping& enumMapping, const Value& data, const Value& opts,
                      TypedMessage& message);

}  // namespace playdock
