/*
 * Uploads planar YUV pictures into three textures and draws them as one quad, leaving colour
 * conversion to the fragment shader. create() builds the program and the first textures; after
 * that a frame runs startRender(), setyuvInfo(), render(x, y, width, height) and overRender(). The
 * picture comes either from the pointer given to setyuvInfo() or from the shared buffer, which is
 * locked while it is read. GL objects are deleted only while the creating context is current, so
 * teardown has to make it current first.
 */
#include "media/view/es2_renderer.h"

#include <QOpenGLContext>
#include <cstring>
#include <mutex>
#include <string>

#include "media/view/shader_program.h"
#include "platform/dlog.h"

namespace media {
namespace {

constexpr const char* kVertexShader =
    "attribute vec4 Position;\n"
    "attribute vec2 TexCoordIn;\n"
    "varying vec2 TexCoordOut;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = Position;\n"
    "    TexCoordOut = TexCoordIn;\n"
    "}\n";

// Full-range luma without offset; U is read through sampler2 and V through sampler1.
constexpr const char* kFragmentShader =
    "uniform sampler2D sampler0;\n"
    "uniform sampler2D sampler1;\n"
    "uniform sampler2D sampler2;\n"
    "varying highp vec2 TexCoordOut;\n"
    "void main()\n"
    "{\n"
    "    highp float y = texture2D(sampler0, TexCoordOut).r;\n"
    "    highp float u = texture2D(sampler2, TexCoordOut).r - 0.5;\n"
    "    highp float v = texture2D(sampler1, TexCoordOut).r - 0.5;\n"
    "    highp float r = y + 1.13983 * v;\n"
    "    highp float g = y - 0.39465 * u - 0.58060 * v;\n"
    "    highp float b = y + 2.03211 * u;\n"
    "    gl_FragColor = vec4(r, g, b, 1.0);\n"
    "}\n";

// Triangle strip order: bottom left, bottom right, top left, top right. The texture coordinates
// from zoom_ are matched to these corners by index, so both must keep the same order.
constexpr GLfloat kSquareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kClear = 0.2f;

}  // namespace

std::unique_ptr<ES2Renderer> ES2Renderer::create(std::shared_ptr<YuvPictureBuffer> frameData) {
  // The context check comes before construction because the constructor resolves the GL functions
  // from the current context.
  if (!QOpenGLContext::currentContext() || !frameData) return nullptr;
  DLOG("Create an ES 2.0 context");
  std::unique_ptr<ES2Renderer> renderer(new ES2Renderer(std::move(frameData)));
  if (!renderer->loadShaders()) return nullptr;
  renderer->genTextures(YuvPictureBuffer::WIDTH, YuvPictureBuffer::HEIGHT);
  return renderer;
}

ES2Renderer::ES2Renderer(std::shared_ptr<YuvPictureBuffer> frameData)
    : frameData_(std::move(frameData)), context_(QOpenGLContext::currentContext()) {
  initializeOpenGLFunctions();
}

ES2Renderer::~ES2Renderer() { releaseObjects(); }

void ES2Renderer::releaseObjects() {
  // Without its context current the names could stand for another context's objects; the
  // context that went first took them with it.
  if (!context_ || QOpenGLContext::currentContext() != context_) return;
  // Names are zeroed after deletion, so a second call finds nothing left to delete.
  for (GLuint& texture : textures_) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
  }
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

// The objects go first, while the context is still current. Clearing context_ then makes the
// destructor's own releaseObjects() return at once.
void ES2Renderer::deleteBuffer() {
  releaseObjects();
  if (context_ && QOpenGLContext::currentContext() == context_) context_->doneCurrent();
  context_ = nullptr;
}

// The shader name is stored even when compilation fails, so the caller has to delete it in both
// cases.
bool ES2Renderer::compileShader(GLuint* shader, GLenum type, const char* source) {
  *shader = glCreateShader(type);
  const std::string text = shaderSourceForCurrentContext(source);
  const char* sources[] = {text.c_str()};
  glShaderSource(*shader, 1, sources, nullptr);
  glCompileShader(*shader);
  GLint status = 0;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
  if (!status) {
    char log[1024] = {};
    glGetShaderInfoLog(*shader, sizeof log, nullptr, log);
    DLOG("compileShader %s", log);
  }
  return status;
}

bool ES2Renderer::loadShaders() {
  DLOG("loadShaders ES2");
  program_ = glCreateProgram();
  GLuint vertex = 0, fragment = 0;
  // Captures by reference, so it sees the names as they are at the time of the call; a fragment
  // shader not yet created is still 0 and is skipped.
  const auto destroyShaders = [&] {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (program_) glDeleteProgram(program_);
    program_ = 0;
  };
  if (!compileShader(&vertex, GL_VERTEX_SHADER, kVertexShader)) {
    DLOG("compileShader ES2 GL_VERTEX_SHADER");
    destroyShaders();
    return false;
  }
  if (!compileShader(&fragment, GL_FRAGMENT_SHADER, kFragmentShader)) {
    DLOG("compileShader ES2 GL_FRAGMENT_SHADER");
    destroyShaders();
    return false;
  }
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  // Attribute locations take effect only at link time, so they are bound before glLinkProgram().
  // renderYUV() relies on the fixed numbers 0 and 1.
  glBindAttribLocation(program_, 0, "Position");
  glBindAttribLocation(program_, 1, "TexCoordIn");
  glLinkProgram(program_);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    DLOG("Failed to link program %d", program_);
    DLOG("linkProgram ES2 ");
    destroyShaders();
    return false;
  }
  // The linked program keeps the attached shaders alive; GL frees them when the program is
  // deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return true;
}

// Textures at the picture's own size, made again only when that size changes.
void ES2Renderer::genTextures(int w, int h) {
  const YuvPlaneLayout layout{w, h};
  const int sizes[3][2] = {{w, h},
                           {layout.chromaWidth(), layout.chromaHeight()},
                           {layout.chromaWidth(), layout.chromaHeight()}};
  // Unit 0 comes last so that it is the active unit when the loop ends.
  for (int unit : {1, 2, 0}) {
    if (textures_[unit]) glDeleteTextures(1, &textures_[unit]);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGenTextures(1, &textures_[unit]);
    glBindTexture(GL_TEXTURE_2D, textures_[unit]);
    // A null pointer only allocates storage; renderYUV() fills it with glTexSubImage2D().
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, sizes[unit][0], sizes[unit][1], 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, nullptr);
    // There are no mipmaps, and the default minifying filter would need them, leaving the texture
    // incomplete. Clamping to the edge is also what ES 2 demands of sizes that are not powers of
    // two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  textureWidth_ = w;
  textureHeight_ = h;
}

void ES2Renderer::startRender() {
  glViewport(0, 0, backingWidth_, backingHeight_);
  glClearColor(kClear, kClear, kClear, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void ES2Renderer::overRender() { glFlush(); }

// Keeps the pointer without copying, so the data must stay valid until the draw that uses it has
// returned. The size counts for the shared buffer too, when data is null.
void ES2Renderer::setyuvInfo(const uint8_t* data, int width, int height) {
  picture_ = data;
  currentW_ = width;
  currentH_ = height;
}

void ES2Renderer::render() {
  startRender();
  overRender();
}

void ES2Renderer::render(int x, int y, int width, int height) {
  // The origin may be negative: fitPicture() gives x = -211 for a 1280 x 720 picture filling the
  // height of a 1000 x 800 area, and the overhang is cut off. Nothing is cleared here, so bands
  // beside the picture keep what startRender() left.
  glViewport(x, y, width, height);
  renderYUV(currentW_, currentH_);
}

void ES2Renderer::renderYUV(int w, int h) {
  if (!frameData_->fits(w, h)) return;  // never read past the picture buffer
  if (w != textureWidth_ || h != textureHeight_) genTextures(w, h);
  const YuvPlaneLayout layout{w, h};
  // Declared at function scope so that the lock outlasts the uploads below; a picture passed by
  // pointer takes no lock.
  std::unique_lock<YuvPictureBuffer> hold;  // the picture comes from the shared buffer
  if (!picture_) hold = std::unique_lock(*frameData_);
  const uint8_t* base = picture_ ? picture_ : frameData_->data();
  const uint8_t* planes[3] = {base, base + layout.uOffset(), base + layout.vOffset()};
  // Indexed by unit. The shader reads U through sampler2 and V through sampler1, so the last two
  // names are swapped to match the U, V order of the planes.
  const char* samplers[3] = {"sampler0", "sampler2", "sampler1"};
  // Rows are packed without padding. With the default alignment of 4, a 321-byte chroma row would
  // be read as 324 bytes and the picture would slant.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glUseProgram(program_);
  for (int unit : {1, 2, 0}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, textures_[unit]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, unit ? layout.chromaWidth() : w,
                    unit ? layout.chromaHeight() : h, GL_LUMINANCE, GL_UNSIGNED_BYTE, planes[unit]);
    // Sets the uniform on the program in use, hence glUseProgram() before the loop.
    glUniform1i(glGetUniformLocation(program_, samplers[unit]), unit);
  }
  // The textures were just matched to the picture size, so both ratios are 1 and the whole texture
  // is in use.
  const double sx = static_cast<double>(w) / textureWidth_;
  const double sy = static_cast<double>(h) / textureHeight_;
  const auto coordinates = zoom_.textureCoordinates(w, h, sx, sy);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kSquareVertices);
  glEnableVertexAttribArray(0);
  // GL reads this client memory only at glDrawArrays(), so coordinates has to live until then.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coordinates.data());
  glEnableVertexAttribArray(1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
}

bool ES2Renderer::resizeFromLayer(int pixelWidth, int pixelHeight) {
  backingWidth_ = pixelWidth;
  backingHeight_ = pixelHeight;
  // Checks whichever framebuffer is bound now, so the target must be bound before the call. The
  // new size is kept even when the check fails.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    DLOG("Failed to make complete framebuffer object %x", status);
    return false;
  }
  return true;
}

QImage ES2Renderer::snapshot(double scale) {
  if (backingWidth_ < 1 || backingHeight_ < 1) return {};
  // Four bytes per pixel make each row a multiple of 4, so the pack alignment below agrees with
  // QImage's row layout.
  QImage image(backingWidth_, backingHeight_, QImage::Format_RGBA8888_Premultiplied);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, backingWidth_, backingHeight_, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  image = image.mirrored();  // GL rows run bottom up
  // Only the logical size changes: 1920 pixels at scale 2 count as 960 points. A scale of zero or
  // less falls back to 1.
  image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
  return image;
}

}  // namespace media
