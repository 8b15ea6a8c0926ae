#pragma once

#include <qopengl.h>

#include <string>

namespace media {

// GLSL ES 1.00 source as the current context compiles it: a desktop context first gets the
// precision qualifiers defined away.
std::string shaderSourceForCurrentContext(const char* source);

// Shader helpers on the current context, apart from the YUV renderer's own. A failure is logged
// with the compiler's or the linker's log and gives 0; without a current context, 0 too.
GLuint loadShader(GLenum type, const char* source);
// Both shaders compiled, attached and linked; the program keeps the shaders.
GLuint createProgram(const char* vertexSource, const char* fragmentSource);
// Whether the program can run in the context's present state (its samplers' units and
// types); the validation log, when there is one, is logged either way.
bool validateProgram(GLuint program);

}  // namespace media
