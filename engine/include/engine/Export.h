// The one export mark of playdock's shared library. The library is built with hidden
// visibility: only what carries PLAYDOCK_API (the C interface and the classes and functions
// of the game-facing headers) is exported, so game packages and hosts see exactly the
// documented surface. Define it before including a header to override (for instance to
// empty when linking the framework statically into a program).
#pragma once

#ifndef PLAYDOCK_API
#if defined(__GNUC__) || defined(__clang__)
#define PLAYDOCK_API __attribute__((visibility("default")))
#else
#define PLAYDOCK_API
#endif
#endif
