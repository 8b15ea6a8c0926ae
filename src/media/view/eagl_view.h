#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <mutex>

#include "media/view/es_renderer.h"
#include "media/view/picture_fit.h"
#include "media/yuv_picture_buffer.h"

class QOpenGLFramebufferObject;
class QOpenGLWidget;
class QPainter;

namespace media {

// The surface the live picture is shown on. Decoders write a picture into getBuffer(), holding
// it while they write and recording its size, and call showYUV() from any thread; the view takes
// the picture over under its drawing lock (holding the buffer while it copies) and repaints on the
// GUI thread, fitted to the drawing area and centred. Blank, snapshot and layout take the same
// lock; the blank holds the buffer too, so no picture is drawn half written. Holds one renderer:
// the YUV shader one, or the fixed-function one (no picture buffer) when the programmable pipeline
// is missing. On a display without OpenGL it holds no GL surface at all and paints the picture
// with the CPU instead (no zoom). Writers on other threads must stop before the view is
// destroyed; after removeFromSuperview() their calls do nothing.
class EAGLView : public QWidget {
  Q_OBJECT

 public:
  enum class Pipeline { Automatic, FixedFunction };

  explicit EAGLView(QWidget* parent = nullptr, Pipeline pipeline = Pipeline::Automatic);
  ~EAGLView() override;

  // Any thread. Null with the fixed-function renderer and after teardown: decoders skip then.
  // Hold the buffer while writing into it.
  std::shared_ptr<YuvPictureBuffer> getBuffer();
  // Any thread: shows the width x height picture now in the buffer; nothing when the buffer has
  // since been blanked or holds a picture of another size.
  void showYUV(int width, int height);
  // Any thread: clears the screen and fills the buffer with a light grey 1280 x 720 picture.
  void drawCleanView();
  // GUI thread: the current picture stretched over the whole drawing area; null without one.
  QImage takePictures();
  // GUI thread: takePictures() saved to the photo album (Documents/PhotoLibrary).
  bool capture();

  void layoutSubviews();
  void setScreenView(int screen, int page);
  void setAllowSetScreen(bool allow);
  bool allowSetScreen() const;
  void setScale(float scale, int end);
  void setMove(float x, float y, int end);
  bool isSingleViewScale();

  // Redraws the last picture over the whole area every 40 ms while a zoom or move is pending.
  void startVideoTimer();
  void stopVideoTimer();

  // Blank, then drop the renderer and timer; every later draw does nothing.
  void removeFromSuperview();

  bool hasShaderRenderer() const;
  // False where the display has no OpenGL and the view paints without it.
  bool drawsWithOpenGL() const { return surface_ != nullptr; }
  // Ready to draw: the GL surface has its context, or the view paints without one.
  bool isValid() const;
  // What the view shows now.
  QImage grabFramebuffer();
  int drawingWidth() const;
  int drawingHeight() const;

 signals:
  // A drawn picture reached the screen (OpenGL only).
  void frameSwapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Surface;
  void initializeGL();
  void resizeGL(int w, int h);
  void paintGL();
  void redraw();
  void drawVideoView();
  void releaseGL();
  void requestRepaint();
  void drawPicture(bool stretch);
  PictureRect pictureRect(bool stretch) const;
  void paintPicture(QPainter& painter, const QRectF& target, bool stretch) const;

  const Pipeline pipeline_;
  const QPointer<EAGLView> self_;     // made on the GUI thread; copied by repaints asked elsewhere
  QOpenGLWidget* surface_ = nullptr;  // the GL surface, a child filling the view; none without GL
  mutable std::mutex m_lock;          // the drawing lock
  std::unique_ptr<ESRenderer> renderer;
  std::shared_ptr<YuvPictureBuffer> frameBuffer_;  // what decoders write
  std::unique_ptr<YuvPictureBuffer> shown_;        // the picture being shown, copied in
  std::unique_ptr<QOpenGLFramebufferObject> snapshotTarget_;
  bool tornDown_ = false;
  bool blank_ = false;
  bool pendingDraw_ = false;  // a showYUV or timer draw not yet painted
  bool stretched_ = false;    // the timer draws over the whole area, showYUV fitted
  int m_viewWidth = 0;
  int m_viewHeight = 0;
  int m_videoWidth = 0;
  int m_videoHeight = 0;
  int m_isShow = 0;
  int currentScreen = 2;
  int currentPage = 0;
  bool allowSetScreen_ = false;
  QTimer showTimer;
};

}  // namespace media
