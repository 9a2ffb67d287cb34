// Loads libGLESv2 and binds the renderer's functions, once per process.
#include "GlesFunctions.h"

#include <string>

#include "base/EngineLog.h"
#include "base/SharedLibrary.h"

namespace engine::gles {

namespace {

// Binds every function; nullptr when the library or one of them is missing.
const Functions* load() {
    static Functions gl;
    void* library = detail::openSharedLibrary({"libGLESv2.so.2", "libGLESv2.so"});
    if (library == nullptr) {
        detail::warn("OpenGL ES: cannot open libGLESv2");
        return nullptr;
    }
    bool complete = true;
    const auto bind = [&](const char* name, auto& function) {
        if (!detail::bindFunction(library, name, function)) {
            detail::warn(std::string("OpenGL ES: libGLESv2 has no ") + name);
            complete = false;
        }
    };
#define PLAYDOCK_GLES_BIND(name) bind(#name, gl.name);
    PLAYDOCK_GLES_FUNCTIONS(PLAYDOCK_GLES_BIND)
#undef PLAYDOCK_GLES_BIND
    return complete ? &gl : nullptr;
}

}  // namespace

const Functions* functions() {
    static const Functions* loaded = load();
    return loaded;
}

}  // namespace engine::gles
