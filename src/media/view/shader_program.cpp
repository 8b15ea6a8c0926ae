/*
 * Compiles GLSL sources and links them into programs for whichever context is current.
 * createProgram() runs loadShader() for both stages, and each source first passes through
 * shaderSourceForCurrentContext(), so one text serves ES and desktop contexts. Failures are logged
 * and reported as 0 with the partly built objects deleted; a program that is returned belongs to
 * the caller.
 */
#include "media/view/shader_program.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <vector>

#include "platform/dlog.h"

namespace media {
namespace {

// Desktop GLSL before 1.30 knows no precision qualifiers.
constexpr const char* kDesktopPreamble = "#define highp\n#define mediump\n#define lowp\n";

QOpenGLFunctions* functions() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? context->functions() : nullptr;
}

// The compiler's or the linker's log; empty when it has none.
std::string shaderLog(QOpenGLFunctions* gl, GLuint shader) {
  GLint length = 0;
  gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
  gl->glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.data();
}

std::string programLog(QOpenGLFunctions* gl, GLuint program) {
  GLint length = 0;
  gl->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte is allocated, so a length of 0 still yields a valid empty string.
  std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
  gl->glGetProgramInfoLog(program, length, nullptr, log.data());
  return log.data();
}

}  // namespace

std::string shaderSourceForCurrentContext(const char* source) {
  const QOpenGLContext* context = QOpenGLContext::currentContext();
  // The empty defines erase the qualifiers, turning "varying highp vec2" into "varying vec2". They
  // must precede the source to affect it. Without a current context the text is returned
  // unchanged.
  return (context && !context->isOpenGLES() ? kDesktopPreamble : "") + std::string(source);
}

GLuint loadShader(GLenum type, const char* source) {
  QOpenGLFunctions* gl = functions();
  if (!gl) return 0;
  const GLuint shader = gl->glCreateShader(type);
  if (!shader) return 0;
  const std::string text = shaderSourceForCurrentContext(source);
  const char* sources[] = {text.c_str()};
  gl->glShaderSource(shader, 1, sources, nullptr);
  gl->glCompileShader(shader);
  GLint compiled = 0;
  gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  if (const std::string log = shaderLog(gl, shader); !log.empty()) {
    DLOG("Could not compile shader %d:\n%s\n", type, log.c_str());
  }
  gl->glDeleteShader(shader);
  return 0;
}

GLuint createProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vertex = loadShader(GL_VERTEX_SHADER, vertexSource);
  if (!vertex) return 0;
  // No null check is needed: loadShader() has just returned a shader, which it can do only with a
  // current context.
  QOpenGLFunctions* gl = functions();
  const GLuint fragment = loadShader(GL_FRAGMENT_SHADER, fragmentSource);
  if (!fragment) {
    gl->glDeleteShader(vertex);
    return 0;
  }
  GLuint program = gl->glCreateProgram();
  if (program) {
    gl->glAttachShader(program, vertex);
    gl->glAttachShader(program, fragment);
    gl->glLinkProgram(program);
    GLint linked = 0;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      if (const std::string log = programLog(gl, program); !log.empty()) {
        DLOG("Could not link program:\n%s\n", log.c_str());
      }
      // Setting program to 0 after deletion lets the failed link share the shader cleanup and
      // return below.
      gl->glDeleteProgram(program);
      program = 0;
    }
  }
  // Attached, they live on with the program; otherwise they go now.
  gl->glDeleteShader(vertex);
  gl->glDeleteShader(fragment);
  return program;
}

bool validateProgram(GLuint program) {
  QOpenGLFunctions* gl = functions();
  if (!gl) return false;
  // Validation judges the program against the current GL state, so call it with the state of the
  // intended draw in place. The log may hold remarks even on success, so it is printed before the
  // status is read.
  gl->glValidateProgram(program);
  if (const std::string log = programLog(gl, program); !log.empty()) {
    DLOG("Program validate log:\n%s", log.c_str());
  }
  GLint status = 0;
  gl->glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
  if (!status) DLOG("Failed to validate program %d", program);
  return status;
}

}  // namespace media
