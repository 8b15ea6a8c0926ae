// The shader helpers and the renderer's hold on its context, on Mesa's OpenGL under Xvfb.
#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <memory>
#include <string>
#include <vector>

#include "media/view/es2_renderer.h"
#include "media/view/shader_program.h"
#include "platform/dlog.h"

namespace media {
namespace gl_helpers_test {

// A context of its own, current on an offscreen surface while the object lives.
struct CurrentContext {
  QOffscreenSurface surface;
  QOpenGLContext context;
  CurrentContext() {
    surface.create();
    EXPECT_TRUE(context.create());
    EXPECT_TRUE(context.makeCurrent(&surface));
  }
  ~CurrentContext() {
    if (QOpenGLContext::currentContext() == &context) context.doneCurrent();
  }
};

// The debug lines written while it lives.
struct CapturedLog {
  std::vector<std::string> lines;
  CapturedLog() {
    platform::setLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~CapturedLog() { platform::setLogSink({}); }
  bool has(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

constexpr const char* kVertex =
    "attribute vec4 Position;\n"
    "varying vec2 TexCoordOut;\n"
    "void main() { gl_Position = Position; TexCoordOut = Position.xy; }\n";
constexpr const char* kFragment =
    "uniform sampler2D sampler0;\n"
    "varying highp vec2 TexCoordOut;\n"
    "void main() { gl_FragColor = texture2D(sampler0, TexCoordOut); }\n";
// Both samplers are left on unit 0, which cannot serve a 2D and a cube texture at once.
constexpr const char* kTwoKindsOnOneUnit =
    "uniform sampler2D flat;\n"
    "uniform samplerCube cube;\n"
    "void main() { gl_FragColor = texture2D(flat, vec2(0.5)) + textureCube(cube, vec3(1.0)); }\n";

TEST(ShaderHelpers, CompileLinkAndValidateOrSayWhyNot) {
  struct Case {
    const char* name;
    const char* vertex;
    const char* fragment;
    bool linked;
    bool valid;
    const char* logged;
  };
  const Case cases[] = {
      {"the renderer's kind of pair", kVertex, kFragment, true, true, nullptr},
      {"a vertex shader that does not compile", "void main() { gl_Position = nothing; }\n",
       kFragment, false, false, "Could not compile shader 35633:\n"},
      {"a fragment shader that does not compile", kVertex, "void main() { return 1; }\n", false,
       false, "Could not compile shader 35632:\n"},
      {"a fragment shader without main", kVertex, "uniform float unused;\n", false, false,
       "Could not link program:\n"},
      {"linked but not valid in the present state", kVertex, kTwoKindsOnOneUnit, true, false,
       "Failed to validate program"},
  };
  CurrentContext gl;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedLog log;
    const GLuint program = createProgram(c.vertex, c.fragment);
    EXPECT_EQ(program != 0, c.linked);
    if (program) {
      EXPECT_EQ(validateProgram(program), c.valid);
      gl.context.functions()->glDeleteProgram(program);
    }
    if (c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << c.logged;
    }
  }
  const GLuint shader = loadShader(GL_VERTEX_SHADER, kVertex);
  EXPECT_NE(shader, 0u);
  gl.context.functions()->glDeleteShader(shader);
  gl.context.doneCurrent();
  EXPECT_EQ(loadShader(GL_VERTEX_SHADER, kVertex), 0u) << "no context, no shader";
  EXPECT_EQ(createProgram(kVertex, kFragment), 0u);
}

// How many of the first names stand for programs and textures in the current context.
std::pair<int, int> programsAndTextures() {
  QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
  int programs = 0, textures = 0;
  for (GLuint name = 1; name <= 32; ++name) {
    programs += f->glIsProgram(name) ? 1 : 0;
    textures += f->glIsTexture(name) ? 1 : 0;
  }
  return {programs, textures};
}

// deleteBuffer() deletes the renderer's program and three textures only in its own context,
// and leaves no context current only when its own was; either way the renderer lets go of it.
TEST(ES2RendererContext, DeleteBufferLetsGoOfTheContextItWasMadeIn) {
  enum class Current { Own, Other, None };
  struct Case {
    const char* name;
    Current current;
    std::pair<int, int> leftInOwn;
  };
  const Case cases[] = {
      {"its own context current", Current::Own, {0, 0}},
      {"another context current", Current::Other, {1, 3}},
      {"no context current", Current::None, {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentContext own;
    auto renderer = ES2Renderer::create(YuvPictureBuffer::make());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->mutilScreen(), &own.context);
    ASSERT_EQ(programsAndTextures(), std::make_pair(1, 3));

    CurrentContext other;  // current now, with a texture of its own
    GLuint othersTexture = 0;
    other.context.functions()->glGenTextures(1, &othersTexture);
    other.context.functions()->glBindTexture(GL_TEXTURE_2D, othersTexture);
    if (c.current == Current::Own) own.context.makeCurrent(&own.surface);
    if (c.current == Current::None) other.context.doneCurrent();

    renderer->deleteBuffer();
    EXPECT_EQ(renderer->mutilScreen(), nullptr);
    const QOpenGLContext* expectedCurrent = c.current == Current::Other ? &other.context : nullptr;
    EXPECT_EQ(QOpenGLContext::currentContext(), expectedCurrent);
    renderer.reset();

    ASSERT_TRUE(other.context.makeCurrent(&other.surface));
    EXPECT_TRUE(other.context.functions()->glIsTexture(othersTexture)) << "not the renderer's";
    ASSERT_TRUE(own.context.makeCurrent(&own.surface));
    EXPECT_EQ(programsAndTextures(), c.leftInOwn);
  }
}

}  // namespace gl_helpers_test
}  // namespace media
