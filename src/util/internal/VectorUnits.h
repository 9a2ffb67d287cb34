// Which vector instructions beyond the build's baseline the processor runs, for the few
// scanning loops that take wider blocks where it can. PLAYDOCK_HAS_AVX2_TARGET says that the
// compiler can build a function for AVX2 alone (x86-64 with GCC or Clang); such a function
// may be called only when hasAvx2() is true.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "util/internal/VectorUnits.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLAYDOCK_HAS_AVX2_TARGET 1
#endif

namespace playdock {

// Whether the processor runs AVX2 code; false where the build cannot target it.
bool hasAvx2();

}  // namespace playdock
