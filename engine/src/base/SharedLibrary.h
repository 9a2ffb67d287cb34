// Optional libraries opened at run time at their first use, so that a process that never
// needs them never loads them (and the libraries they pull in). The library's own header
// still gives the types: bind each function into a pointer declared with decltype.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace engine::detail {

// Opens the first of the named libraries that loads; nullptr when none does. The library
// stays loaded for the rest of the process.
inline void* openSharedLibrary(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            return library;
        }
    }
    return nullptr;
}

// Points function at the library's symbol of that name; false when it is missing.
template <typename Function>
bool bindFunction(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace engine::detail
