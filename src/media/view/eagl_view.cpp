#include "media/view/eagl_view.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "media/view/es1_renderer.h"
#include "media/view/es2_renderer.h"
#include "media/view/picture_fit.h"
#include "platform/dlog.h"
#include "platform/image_file.h"
#include "platform/main_queue.h"
#include "platform/own_files.h"
#include "platform/paths.h"

namespace media {
namespace {

const QColor kClearColour(51, 51, 51);  // the GL renderer's clear colour

// Qt puts a GL widget into its window only where the platform composes windows with OpenGL
// itself; elsewhere (offscreen, minimal, VNC, the frame buffer) the window's first flush crashes,
// even when a GL context could be made. Asked once.
bool displayHasOpenGL() {
  static const bool hasOpenGL = [] {
    const QString platform = QGuiApplication::platformName();
    if (platform != "xcb" && platform != "eglfs" && !platform.startsWith("wayland")) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    context.doneCurrent();
    return true;
  }();
  if (!hasOpenGL) DLOG("no OpenGL on this display: pictures are drawn without it");
  return hasOpenGL;
}

// The planes converted as the YUV shader does (full-range luma, same matrix), chroma taken from
// the nearest sample.
QImage rgbImage(const uint8_t* yuv, int width, int height) {
  const YuvPlaneLayout layout{width, height};
  QImage image(width, height, QImage::Format_RGB32);
  const auto byte = [](double value) { return std::clamp(static_cast<int>(value + 0.5), 0, 255); };
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* u = yuv + layout.uOffset() + (y / 2) * layout.chromaWidth();
    const uint8_t* v = yuv + layout.vOffset() + (y / 2) * layout.chromaWidth();
    for (int x = 0; x < width; ++x) {
      const double luma = yuv[y * width + x];
      const double cu = u[x / 2] - 128.0, cv = v[x / 2] - 128.0;
      line[x] = qRgb(byte(luma + 1.13983 * cv), byte(luma - 0.39465 * cu - 0.58060 * cv),
                     byte(luma + 2.03211 * cu));
    }
  }
  return image;
}

}  // namespace

// The GL surface: a child filling the view, drawing through the view's renderer.
class EAGLView::Surface : public QOpenGLWidget {
 public:
  explicit Surface(EAGLView* view) : QOpenGLWidget(view), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void initializeGL() override { view_->initializeGL(); }
  void resizeGL(int w, int h) override { view_->resizeGL(w, h); }
  void paintGL() override { view_->paintGL(); }

 private:
  EAGLView* const view_;
};

EAGLView::EAGLView(QWidget* parent, Pipeline pipeline)
    : QWidget(parent), pipeline_(pipeline), self_(this) {
  if (pipeline_ == Pipeline::Automatic) {
    frameBuffer_ = YuvPictureBuffer::make();
    shown_ = std::make_unique<YuvPictureBuffer>();
  }
  if (displayHasOpenGL()) {
    surface_ = new Surface(this);
    connect(surface_, &QOpenGLWidget::frameSwapped, this, &EAGLView::frameSwapped);
  }
  showTimer.setInterval(40);
  connect(&showTimer, &QTimer::timeout, this, &EAGLView::drawVideoView);
}

EAGLView::~EAGLView() {
  releaseGL();
  if (!surface_) return;
  // The surface's own destructor ends the context; the view it draws for is going already.
  if (surface_->context()) disconnect(surface_->context(), nullptr, this, nullptr);
  delete surface_;
}

bool EAGLView::isValid() const { return !surface_ || surface_->isValid(); }

QImage EAGLView::grabFramebuffer() {
  return surface_ ? surface_->grabFramebuffer() : grab().toImage();
}

void EAGLView::redraw() {
  if (surface_) {
    surface_->update();
  } else {
    update();
  }
}

// The context goes when the view moves to another window (and with the view): the renderer's GL
// objects and the functions it resolved go with it. initializeGL() makes new ones for the next.
void EAGLView::releaseGL() {
  std::lock_guard guard(m_lock);
  if (!renderer && !snapshotTarget_) return;
  surface_->makeCurrent();
  renderer.reset();
  snapshotTarget_.reset();
  surface_->doneCurrent();
}

void EAGLView::initializeGL() {
  connect(surface_->context(), &QOpenGLContext::aboutToBeDestroyed, this, &EAGLView::releaseGL,
          Qt::UniqueConnection);
  std::lock_guard guard(m_lock);
  if (tornDown_) return;
  QOpenGLFunctions functions(surface_->context());
  if (pipeline_ == Pipeline::Automatic && functions.hasOpenGLFeature(QOpenGLFunctions::Shaders)) {
    renderer = ES2Renderer::create(frameBuffer_);
  }
  if (!renderer) {
    DLOG("ES1Renderer.........");
    renderer = ES1Renderer::create();
    frameBuffer_.reset();  // no picture buffer: decoders skip
    shown_.reset();
  }
}

std::shared_ptr<YuvPictureBuffer> EAGLView::getBuffer() {
  std::lock_guard guard(m_lock);
  return tornDown_ ? nullptr : frameBuffer_;
}

bool EAGLView::hasShaderRenderer() const {
  std::lock_guard guard(m_lock);
  return renderer && renderer->getBuffer();
}

void EAGLView::requestRepaint() {
  // Qt draws on the GUI thread; the repaint is dropped if the view is gone by then.
  platform::MainQueue::async([view = self_] {
    if (view) view->redraw();
  });
}

void EAGLView::showYUV(int width, int height) {
  if (width < 1 || height < 1) return;
  {
    std::lock_guard guard(m_lock);
    if (tornDown_ || !frameBuffer_ || !frameBuffer_->fits(width, height)) return;
    {
      std::lock_guard hold(*frameBuffer_);
      // A blank or another picture may have replaced the one the caller decoded; the buffer's
      // bytes are then laid out for another size, and read as this one they would show a
      // garbled picture.
      if (!frameBuffer_->holdsPicture(width, height)) return;
      std::memcpy(shown_->data(), frameBuffer_->data(), YuvPlaneLayout{width, height}.totalSize());
    }
    m_videoWidth = width;
    m_videoHeight = height;
    m_isShow = 1;
    pendingDraw_ = true;
    stretched_ = false;
    blank_ = false;
  }
  requestRepaint();
}

void EAGLView::drawCleanView() {
  {
    std::lock_guard guard(m_lock);
    if (tornDown_) return;
    if (frameBuffer_) {
      std::lock_guard hold(*frameBuffer_);
      frameBuffer_->fillBlank();
    }
    if (shown_) shown_->fillBlank();  // a snapshot now sees the grey picture, not the last one
    m_videoWidth = YuvPictureBuffer::WIDTH;
    m_videoHeight = YuvPictureBuffer::HEIGHT;
    blank_ = true;
  }
  requestRepaint();
}

void EAGLView::drawVideoView() {
  {
    std::lock_guard guard(m_lock);
    if (tornDown_ || !m_isShow) return;
    pendingDraw_ = true;
    stretched_ = true;
  }
  redraw();
}

// With the drawing lock held and the context current.
void EAGLView::drawPicture(bool stretch) {
  renderer->startRender();
  renderer->setyuvInfo(shown_ ? shown_->data() : nullptr, m_videoWidth, m_videoHeight);
  const PictureRect rect = pictureRect(stretch);
  renderer->render(rect.x, rect.y, rect.width, rect.height);
  renderer->overRender();
}

// With the drawing lock held: where the picture goes, in device pixels.
PictureRect EAGLView::pictureRect(bool stretch) const {
  const QWidget* win = window();
  PictureRect rect = stretch ? PictureRect{0, 0, m_viewWidth, m_viewHeight}
                             : fitPicture(m_viewWidth, m_viewHeight, m_videoWidth, m_videoHeight,
                                          win->width() > win->height());
  // Held at its drawing size (a zoom), the picture is scaled with the view as a whole.
  const qreal scale = devicePixelRatioF();
  const int backingWidth = static_cast<int>(width() * scale);
  const int backingHeight = static_cast<int>(height() * scale);
  if (!allowSetScreen_ && m_viewWidth > 0 && m_viewHeight > 0 &&
      (backingWidth != m_viewWidth || backingHeight != m_viewHeight)) {
    const double sx = static_cast<double>(backingWidth) / m_viewWidth;
    const double sy = static_cast<double>(backingHeight) / m_viewHeight;
    rect = {static_cast<int>(rect.x * sx), static_cast<int>(rect.y * sy),
            static_cast<int>(rect.width * sx), static_cast<int>(rect.height * sy)};
  }
  return rect;
}

// With the drawing lock held: the picture drawn with the CPU, where the display has no OpenGL.
void EAGLView::paintPicture(QPainter& painter, const QRectF& target, bool stretch) const {
  painter.fillRect(target, kClearColour);
  if (!shown_ || m_videoWidth < 1) return;
  const qreal scale = devicePixelRatioF();
  const PictureRect rect = pictureRect(stretch);
  painter.drawImage(QRectF(target.x() + rect.x / scale, target.y() + rect.y / scale,
                           rect.width / scale, rect.height / scale),
                    rgbImage(shown_->data(), m_videoWidth, m_videoHeight));
}

void EAGLView::paintEvent(QPaintEvent*) {
  if (surface_) return;
  QPainter painter(this);
  std::lock_guard guard(m_lock);
  if (tornDown_ || blank_) {
    painter.fillRect(rect(), kClearColour);
    return;
  }
  paintPicture(painter, rect(), stretched_);
  if (pendingDraw_) m_isShow = 0;
  pendingDraw_ = false;
}

void EAGLView::resizeEvent(QResizeEvent*) {
  if (surface_) {
    surface_->setGeometry(rect());  // resizeGL follows
  } else {
    setScreenView(currentScreen, currentPage);
  }
}

void EAGLView::paintGL() {
  std::lock_guard guard(m_lock);
  if (tornDown_ || !renderer) return;
  if (blank_ || m_videoWidth < 1) {
    renderer->render();
    return;
  }
  drawPicture(stretched_);
  // Repaints Qt makes by itself (expose, grab) redraw without using up a pending draw.
  if (pendingDraw_) m_isShow = 0;
  pendingDraw_ = false;
}

void EAGLView::resizeGL(int w, int h) {
  {
    std::lock_guard guard(m_lock);
    if (renderer) {
      const qreal scale = devicePixelRatioF();
      renderer->resizeFromLayer(static_cast<int>(w * scale), static_cast<int>(h * scale));
    }
  }
  setScreenView(currentScreen, currentPage);
}

void EAGLView::layoutSubviews() {
  if (surface_ && surface_->isValid()) {
    surface_->makeCurrent();
    resizeGL(width(), height());
    surface_->doneCurrent();
  } else {
    setScreenView(currentScreen, currentPage);
  }
}

void EAGLView::setScreenView(int screen, int page) {
  std::lock_guard guard(m_lock);
  if (allowSetScreen_) {
    const qreal scale = devicePixelRatioF();
    m_viewWidth = static_cast<int>(width() * scale);
    m_viewHeight = static_cast<int>(height() * scale);
  }
  currentScreen = screen;
  currentPage = page;
}

void EAGLView::setAllowSetScreen(bool allow) {
  std::lock_guard guard(m_lock);
  allowSetScreen_ = allow;
}

bool EAGLView::allowSetScreen() const {
  std::lock_guard guard(m_lock);
  return allowSetScreen_;
}

int EAGLView::drawingWidth() const {
  std::lock_guard guard(m_lock);
  return m_viewWidth;
}

int EAGLView::drawingHeight() const {
  std::lock_guard guard(m_lock);
  return m_viewHeight;
}

void EAGLView::setScale(float scale, int end) {
  std::lock_guard guard(m_lock);
  if (!renderer) return;
  renderer->setScale(scale, end);
  m_isShow = 1;
}

void EAGLView::setMove(float x, float y, int end) {
  std::lock_guard guard(m_lock);
  if (!renderer) return;
  renderer->setMove(x, y, end);
  m_isShow = 1;
}

bool EAGLView::isSingleViewScale() {
  std::lock_guard guard(m_lock);
  return renderer && renderer->isScaling();
}

QImage EAGLView::takePictures() {
  std::lock_guard guard(m_lock);
  if (tornDown_ || m_viewWidth < 1 || m_viewHeight < 1) return {};
  const QSize size(static_cast<int>(width() * devicePixelRatioF()),
                   static_cast<int>(height() * devicePixelRatioF()));
  if (!surface_) {
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&image);
    paintPicture(painter, QRectF(QPointF(), QSizeF(width(), height())), true);
    return image;
  }
  if (!renderer || !surface_->isValid()) return {};
  surface_->makeCurrent();
  // Drawn into a target of its own, so what the screen shows stays as it is.
  if (!snapshotTarget_ || snapshotTarget_->size() != size) {
    snapshotTarget_ = std::make_unique<QOpenGLFramebufferObject>(size);
  }
  snapshotTarget_->bind();
  drawPicture(true);
  QImage image = renderer->snapshot(devicePixelRatioF());
  snapshotTarget_->release();
  surface_->doneCurrent();
  return image;
}

bool EAGLView::capture() {
  const QImage image = takePictures();
  if (image.isNull()) return false;
  const QString album = platform::Paths::documents() + "/PhotoLibrary";
  const QString path = album + QString("/%1.png").arg(QDateTime::currentMSecsSinceEpoch());
  return platform::OwnFiles::makeFolder(album) && !platform::ImageFile::save(image, path);
}

void EAGLView::startVideoTimer() { showTimer.start(); }

void EAGLView::stopVideoTimer() { showTimer.stop(); }

void EAGLView::removeFromSuperview() {
  drawCleanView();
  showTimer.stop();
  std::lock_guard guard(m_lock);
  tornDown_ = true;
  if (surface_) surface_->makeCurrent();
  renderer.reset();
  snapshotTarget_.reset();
  if (surface_) surface_->doneCurrent();
  frameBuffer_.reset();  // writers still holding it keep it alive
}

}  // namespace media
