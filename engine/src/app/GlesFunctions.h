// OpenGL ES 2.0, opened at run time at the first frame drawn with it, so a process that
// draws in software never loads the GL libraries. The function pointers keep GL's own names.
#pragma once

#include <GLES2/gl2.h>

namespace engine::gles {

// The GL ES 2.0 functions the renderer uses, each given to X by its name.
// clang-format off
#define PLAYDOCK_GLES_FUNCTIONS(X) \
    X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) \
    X(glBindFramebuffer) X(glBindTexture) X(glBlendFunc) X(glBufferData) \
    X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glCompileShader) X(glCopyTexImage2D) \
    X(glCreateProgram) X(glCreateShader) X(glDeleteBuffers) X(glDeleteFramebuffers) \
    X(glDeleteProgram) X(glDeleteShader) X(glDeleteTextures) X(glDisable) X(glDrawElements) \
    X(glEnable) X(glEnableVertexAttribArray) X(glFramebufferTexture2D) X(glGenBuffers) \
    X(glGenFramebuffers) X(glGenTextures) X(glGetIntegerv) X(glGetProgramInfoLog) \
    X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetUniformLocation) \
    X(glLinkProgram) X(glPixelStorei) X(glReadPixels) X(glScissor) X(glShaderSource) \
    X(glTexImage2D) X(glTexParameteri) X(glUniform1i) X(glUniform2f) X(glUseProgram) \
    X(glVertexAttribPointer) X(glViewport)
// clang-format on

// Pointers to them, named as GL names them.
struct Functions {
#define PLAYDOCK_GLES_MEMBER(name) decltype(&::name) name = nullptr;
    PLAYDOCK_GLES_FUNCTIONS(PLAYDOCK_GLES_MEMBER)
#undef PLAYDOCK_GLES_MEMBER
};

// GL ES 2.0, loaded at the first call; nullptr when the library or a function is missing.
const Functions* functions();

}  // namespace engine::gles
