// Loads libGLESv2 and binds the renderer's functions, once per process.
#include "GlesFunctions.h"

#include <string>

#include "EngineLog.h"
#include "SharedLibrary.h"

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
    bind("glActiveTexture", gl.glActiveTexture);
    bind("glAttachShader", gl.glAttachShader);
    bind("glBindAttribLocation", gl.glBindAttribLocation);
    bind("glBindBuffer", gl.glBindBuffer);
    bind("glBindTexture", gl.glBindTexture);
    bind("glBlendFunc", gl.glBlendFunc);
    bind("glBufferData", gl.glBufferData);
    bind("glClear", gl.glClear);
    bind("glClearColor", gl.glClearColor);
    bind("glCompileShader", gl.glCompileShader);
    bind("glCreateProgram", gl.glCreateProgram);
    bind("glCreateShader", gl.glCreateShader);
    bind("glDeleteBuffers", gl.glDeleteBuffers);
    bind("glDeleteProgram", gl.glDeleteProgram);
    bind("glDeleteShader", gl.glDeleteShader);
    bind("glDeleteTextures", gl.glDeleteTextures);
    bind("glDisable", gl.glDisable);
    bind("glDrawElements", gl.glDrawElements);
    bind("glEnable", gl.glEnable);
    bind("glEnableVertexAttribArray", gl.glEnableVertexAttribArray);
    bind("glGenBuffers", gl.glGenBuffers);
    bind("glGenTextures", gl.glGenTextures);
    bind("glGetProgramInfoLog", gl.glGetProgramInfoLog);
    bind("glGetProgramiv", gl.glGetProgramiv);
    bind("glGetShaderInfoLog", gl.glGetShaderInfoLog);
    bind("glGetShaderiv", gl.glGetShaderiv);
    bind("glGetUniformLocation", gl.glGetUniformLocation);
    bind("glLinkProgram", gl.glLinkProgram);
    bind("glPixelStorei", gl.glPixelStorei);
    bind("glReadPixels", gl.glReadPixels);
    bind("glScissor", gl.glScissor);
    bind("glShaderSource", gl.glShaderSource);
    bind("glTexImage2D", gl.glTexImage2D);
    bind("glTexParameteri", gl.glTexParameteri);
    bind("glUniform1i", gl.glUniform1i);
    bind("glUniform2f", gl.glUniform2f);
    bind("glUseProgram", gl.glUseProgram);
    bind("glVertexAttribPointer", gl.glVertexAttribPointer);
    bind("glViewport", gl.glViewport);
    return complete ? &gl : nullptr;
}

}  // namespace

const Functions* functions() {
    static const Functions* loaded = load();
    return loaded;
}

}  // namespace engine::gles
