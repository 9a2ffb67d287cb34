// OpenGL ES 2.0, opened at run time at the first frame drawn with it, so a process that
// draws in software never loads the GL libraries. The function pointers keep GL's own names.
#pragma once

#include <GLES2/gl2.h>

namespace engine::gles {

// The GL ES 2.0 functions the renderer uses.
struct Functions {
    decltype(&::glActiveTexture) glActiveTexture = nullptr;
    decltype(&::glAttachShader) glAttachShader = nullptr;
    decltype(&::glBindAttribLocation) glBindAttribLocation = nullptr;
    decltype(&::glBindBuffer) glBindBuffer = nullptr;
    decltype(&::glBindTexture) glBindTexture = nullptr;
    decltype(&::glBlendFunc) glBlendFunc = nullptr;
    decltype(&::glBufferData) glBufferData = nullptr;
    decltype(&::glClear) glClear = nullptr;
    decltype(&::glClearColor) glClearColor = nullptr;
    decltype(&::glCompileShader) glCompileShader = nullptr;
    decltype(&::glCreateProgram) glCreateProgram = nullptr;
    decltype(&::glCreateShader) glCreateShader = nullptr;
    decltype(&::glDeleteBuffers) glDeleteBuffers = nullptr;
    decltype(&::glDeleteProgram) glDeleteProgram = nullptr;
    decltype(&::glDeleteShader) glDeleteShader = nullptr;
    decltype(&::glDeleteTextures) glDeleteTextures = nullptr;
    decltype(&::glDisable) glDisable = nullptr;
    decltype(&::glDrawElements) glDrawElements = nullptr;
    decltype(&::glEnable) glEnable = nullptr;
    decltype(&::glEnableVertexAttribArray) glEnableVertexAttribArray = nullptr;
    decltype(&::glGenBuffers) glGenBuffers = nullptr;
    decltype(&::glGenTextures) glGenTextures = nullptr;
    decltype(&::glGetIntegerv) glGetIntegerv = nullptr;
    decltype(&::glGetProgramInfoLog) glGetProgramInfoLog = nullptr;
    decltype(&::glGetProgramiv) glGetProgramiv = nullptr;
    decltype(&::glGetShaderInfoLog) glGetShaderInfoLog = nullptr;
    decltype(&::glGetShaderiv) glGetShaderiv = nullptr;
    decltype(&::glGetUniformLocation) glGetUniformLocation = nullptr;
    decltype(&::glLinkProgram) glLinkProgram = nullptr;
    decltype(&::glPixelStorei) glPixelStorei = nullptr;
    decltype(&::glReadPixels) glReadPixels = nullptr;
    decltype(&::glScissor) glScissor = nullptr;
    decltype(&::glShaderSource) glShaderSource = nullptr;
    decltype(&::glTexImage2D) glTexImage2D = nullptr;
    decltype(&::glTexParameteri) glTexParameteri = nullptr;
    decltype(&::glUniform1i) glUniform1i = nullptr;
    decltype(&::glUniform2f) glUniform2f = nullptr;
    decltype(&::glUseProgram) glUseProgram = nullptr;
    decltype(&::glVertexAttribPointer) glVertexAttribPointer = nullptr;
    decltype(&::glViewport) glViewport = nullptr;
};

// GL ES 2.0, loaded at the first call; nullptr when the library or a function is missing.
const Functions* functions();

}  // namespace engine::gles
