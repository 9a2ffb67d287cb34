// Where each exception was thrown. The C++ runtime's throw entry is wrapped: every throw in
// the process (the framework's, a game's, the standard library's) records the raw return
// addresses of the throwing stack, nothing more, so throwing stays cheap. The framework's
// Error keeps its own copy; other exceptions are found again by their object when the crash
// handler asks. Records are per thread and only the latest few throws are kept.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "base/internal/ThrowSite.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace playdock {

// Return addresses of a stack, innermost first.
using StackFrames = std::vector<std::uintptr_t>;

// The throw site of the exception object `object` (its most derived address) of the type,
// or an empty list when no recent throw on this thread threw it.
StackFrames throwSiteOf(const void* object, const std::type_info& type);

// The throw site of the most recent throw of an exception of the type on this thread, or an
// empty list; for exceptions whose object cannot be named (caught with `...`).
StackFrames latestThrowSiteOf(const std::type_info& type);

}  // namespace playdock
