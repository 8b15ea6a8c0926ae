// The view under a real X display (Xvfb) with Mesa's OpenGL.
#include "media/view/eagl_view.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <atomic>
#include <cmath>
#include <thread>

#include "../../tests/stream_fixtures.h"
#include "media/av_data_codec.h"
#include "media/device_av_buffer.h"
#include "media/h264_decoder.h"
#include "media/view/es1_renderer.h"
#include "media/view/es2_renderer.h"
#include "media/view/tests/psnr.h"
#include "platform/paths.h"
#include "platform/testing/rerun_in_child.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::waitUntil;
using testing::psnr;

// Mesa unloads its driver before the leak check runs, which then cannot match the driver's own
// allocations to their suppression; kept loaded, it can. Its software rasteriser draws on the
// calling thread: worker threads still running at exit can crash the leak check.
[[maybe_unused]] const void* const keptDriver = [] {
  qputenv("LP_NUM_THREADS", "0");
  return dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}();

// The picture converted as the shader does: the full-range matrix, chroma sampled bilinearly
// between texel centres with edges clamped.
QImage referenceImage(const uint8_t* yuv, int w, int h) {
  const YuvPlaneLayout layout{w, h};
  const int cw = layout.chromaWidth(), ch = layout.chromaHeight();
  const auto chroma = [&](const uint8_t* plane, int x, int y) {
    const double sx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, cw - 1.0);
    const double sy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, ch - 1.0);
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    const int x1 = std::min(x0 + 1, cw - 1), y1 = std::min(y0 + 1, ch - 1);
    const double fx = sx - x0, fy = sy - y0;
    const auto at = [&](int px, int py) { return plane[py * cw + px] / 255.0; };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
           (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  };
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double luma = yuv[y * w + x] / 255.0;
      const double u = chroma(yuv + layout.uOffset(), x, y) - 0.5;
      const double v = chroma(yuv + layout.vOffset(), x, y) - 0.5;
      const auto c = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
      };
      image.setPixel(
          x, y,
          qRgb(c(luma + 1.13983 * v), c(luma - 0.39465 * u - 0.58060 * v), c(luma + 2.03211 * u)));
    }
  }
  return image;
}

class EAGLViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the X display of test-env.sh";
  }

  // A top-level view of w x h points, shown and laid out.
  std::unique_ptr<EAGLView> shownView(int w, int h,
                                      EAGLView::Pipeline pipeline = EAGLView::Pipeline::Automatic) {
    auto view = std::make_unique<EAGLView>(nullptr, pipeline);
    view->setAllowSetScreen(true);
    view->resize(w, h);
    view->show();
    EXPECT_TRUE(waitUntil([&] { return view->isValid() && view->drawingWidth() > 0; }, 20000));
    return view;
  }

  // Writes a uniform w x h picture of the given luma, as a decoder would.
  static void writeGrey(YuvPictureBuffer& buffer, int w, int h, uint8_t luma) {
    const YuvPlaneLayout layout{w, h};
    std::lock_guard hold(buffer);
    std::memset(buffer.data(), luma, layout.lumaSize());
    std::memset(buffer.data() + layout.uOffset(), 128, 2 * layout.chromaSize());
    buffer.setPictureSize(w, h);
  }

  // Shows a white w x h picture and waits until it is on screen.
  static void showWhite(EAGLView& view, int w, int h) {
    writeGrey(*view.getBuffer(), w, h, 255);
    view.showYUV(w, h);
    ASSERT_TRUE(waitUntil([&] { return centre(view.grabFramebuffer()).red() > 200; }, 20000));
  }

  static QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }
};

// The devsim stream, cut into reads, through parser, ring and decoder on a display loop thread,
// drawn 1:1: the snapshot matches libavcodec's picture converted with the shader's matrix.
TEST_F(EAGLViewTest, StreamIsDrawnAsDecoded) {
  auto view = shownView(640, 360);
  ASSERT_TRUE(view->hasShaderRenderer());
  ASSERT_EQ(view->devicePixelRatioF(), 1.0);
  const auto frames = testing::encodedFrames(640, 360, 20);

  DeviceAVBufferEx ring;
  initBufferEx(&ring);
  DeviceProcessDoorBellData parser;
  parser.m_frameCallback = [&](const unsigned char* data, int length, int type) {
    if (type == 0) {
      while (insertOneFrameEx(&ring, reinterpret_cast<const char*>(data), length) < 0) {
        std::this_thread::yield();
      }
    }
  };
  std::atomic<int> drawn = 0;
  std::thread displayLoop([&] {
    const auto buffer = view->getBuffer();
    QvH264Decoder decoder;
    std::vector<char> frame(DeviceAVBufferEx::kSlotSize);
    while (drawn < static_cast<int>(frames.size())) {
      const int len = getOneFrameEx_(&ring, frame.data());
      if (len < 0) {
        std::this_thread::yield();
        continue;
      }
      int w = 0, h = 0, key = 0;
      if (decoder.decodeH264Data(frame.data(), buffer.get(), w, h, len, 1, key)) {
        view->showYUV(w, h);
      }
      ++drawn;
    }
  });
  testing::feedInReads(parser, testing::deviceMessages(frames), 640);
  ASSERT_TRUE(waitUntil([&] { return drawn == static_cast<int>(frames.size()); }, 60000));
  displayLoop.join();

  QvH264Decoder reference;
  YuvPictureBuffer picture;
  int w = 0, h = 0, key = 0;
  for (const auto& f : frames) {
    reference.decodeH264Data(f.bytes.data(), &picture, w, h, static_cast<int>(f.bytes.size()), 1,
                             key);
  }
  // Compared pixel by pixel as they are: a converted copy of a picture this large is made on
  // Qt's thread pool.
  const QImage snapshot = view->takePictures();
  ASSERT_EQ(snapshot.size(), QSize(640, 360));
  EXPECT_GT(psnr(snapshot, referenceImage(picture.data(), w, h)), 40.0);
  // What the screen shows after the repaint is the same picture.
  ASSERT_TRUE(waitUntil([&] { return !view->grabFramebuffer().isNull(); }, 20000));
  const QImage screen = view->grabFramebuffer();
  EXPECT_GT(psnr(screen, snapshot), 40.0);
}

TEST_F(EAGLViewTest, PictureIsFittedAndCentred) {
  auto view = shownView(640, 640);  // portrait: a 16:9 picture fills the width
  showWhite(*view, 320, 180);
  const QImage screen = view->grabFramebuffer();
  // 640 x 360 centred: rows 140 to 499 show the picture, the rest the clear colour.
  EXPECT_GT(screen.pixelColor(320, 142).red(), 200);
  EXPECT_GT(screen.pixelColor(320, 497).red(), 200);
  EXPECT_EQ(screen.pixelColor(320, 137).red(), 51);
  EXPECT_EQ(screen.pixelColor(320, 502).red(), 51);
  // The snapshot stretches it over the whole area instead.
  EXPECT_GT(view->takePictures().pixelColor(320, 5).red(), 200);
  ASSERT_TRUE(view->capture());
  const QDir album(platform::Paths::documents() + "/PhotoLibrary");
  const auto saved = album.entryList({"*.png"});
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(QImage(album.filePath(saved.first())).size(), QSize(640, 640));
}

// Landscape is the window's shape: a square picture fills the height, bars left and right.
TEST_F(EAGLViewTest, LandscapeWindowFitsTheHeight) {
  auto view = shownView(400, 200);
  showWhite(*view, 100, 100);
  const QImage screen = view->grabFramebuffer();
  EXPECT_GT(screen.pixelColor(102, 100).red(), 200);
  EXPECT_GT(screen.pixelColor(297, 100).red(), 200);
  EXPECT_EQ(screen.pixelColor(97, 100).red(), 51);
  EXPECT_EQ(screen.pixelColor(302, 100).red(), 51);
}

TEST_F(EAGLViewTest, BlankShowsTheClearColourThenGrey) {
  auto view = shownView(320, 180);
  showWhite(*view, 320, 180);
  view->drawCleanView();
  ASSERT_TRUE(waitUntil([&] { return centre(view->grabFramebuffer()).red() == 51; }, 20000));
  EXPECT_EQ(centre(view->grabFramebuffer()), QColor(51, 51, 51));
  // A snapshot draws the blank picture, not what was shown before.
  EXPECT_NEAR(centre(view->takePictures()).red(), 220, 2);
  // No new decode: the buffer now holds the light grey picture.
  view->showYUV(1280, 720);
  ASSERT_TRUE(waitUntil([&] { return centre(view->grabFramebuffer()).red() > 200; }, 20000));
  const QColor grey = centre(view->grabFramebuffer());
  EXPECT_NEAR(grey.red(), 220, 2);
  EXPECT_NEAR(grey.green(), 219, 2);
  EXPECT_NEAR(grey.blue(), 219, 2);
}

TEST_F(EAGLViewTest, DrawingAreaFollowsLayoutOnlyWhenAllowed) {
  auto view = shownView(300, 200);
  EXPECT_EQ(view->drawingWidth(), 300);
  view->setAllowSetScreen(false);
  view->resize(600, 400);
  ASSERT_TRUE(waitUntil([&] { return view->width() == 600; }, 20000));
  view->layoutSubviews();
  EXPECT_EQ(view->drawingWidth(), 300);
  view->setAllowSetScreen(true);
  view->layoutSubviews();
  EXPECT_EQ(view->drawingWidth(), 600);
  EXPECT_EQ(view->drawingHeight(), 400);
}

TEST_F(EAGLViewTest, ZoomTimerRedrawsStretched) {
  auto view = shownView(400, 400);
  showWhite(*view, 200, 100);
  EXPECT_EQ(view->grabFramebuffer().pixelColor(200, 10).red(), 51);  // fitted: bars above
  view->setScale(2.0f, 0);
  EXPECT_TRUE(view->isSingleViewScale());
  view->startVideoTimer();
  EXPECT_TRUE(
      waitUntil([&] { return view->grabFramebuffer().pixelColor(200, 10).red() > 200; }, 20000));
  view->stopVideoTimer();
}

TEST_F(EAGLViewTest, TeardownStopsEveryDraw) {
  auto view = shownView(320, 180);
  const auto writerHeld = view->getBuffer();
  view->removeFromSuperview();
  EXPECT_EQ(view->getBuffer(), nullptr);
  writerHeld->fillBlank();  // a writer that still holds the buffer may go on writing
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) view->showYUV(1280, 720);
    view->drawCleanView();
  });
  other.join();
  EXPECT_TRUE(view->takePictures().isNull());
  EXPECT_FALSE(view->capture());
  EXPECT_TRUE(platform::testing::drainMainQueue());
}

TEST_F(EAGLViewTest, DrawsFromOtherThreadsWhileSnapshotting) {
  auto view = shownView(320, 180);
  auto buffer = view->getBuffer();
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      writeGrey(*buffer, 320, 180, i & 0xff);
      view->showYUV(320, 180);
      if (i % 50 == 0) view->drawCleanView();
    }
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(view->takePictures().isNull());
    EXPECT_TRUE(platform::testing::drainMainQueue());  // the repaints the writer asked for
  }
  stop = true;
  writer.join();
}

// A display loop shows what it decoded a moment after decoding it. When a blank or a picture of
// another size replaced it in between, the late show leaves the screen as it was: the bytes it
// would copy are laid out for another size and would make a garbled picture.
TEST_F(EAGLViewTest, LateShowOfAReplacedPictureKeepsTheScreen) {
  auto view = shownView(320, 180);
  showWhite(*view, 320, 180);
  writeGrey(*view->getBuffer(), 320, 180, 0);  // decoded, not shown yet
  view->drawCleanView();
  view->showYUV(320, 180);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(centre(view->grabFramebuffer()), QColor(51, 51, 51));
  EXPECT_NEAR(centre(view->takePictures()).red(), 220, 2);

  showWhite(*view, 320, 180);
  writeGrey(*view->getBuffer(), 160, 90, 0);  // a newer picture of another size
  view->showYUV(320, 180);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_GT(centre(view->grabFramebuffer()).red(), 200);
  EXPECT_GT(centre(view->takePictures()).red(), 200);
}

// Moved to another window, the view loses its GL context and Qt makes a new one; a view made
// again in a new window after the first was destroyed starts afresh. Each draws new pictures.
TEST_F(EAGLViewTest, DrawsInNewWindowsAfterMovingAndRemaking) {
  const auto shownIn = [](QWidget& window) {
    window.resize(320, 180);
    window.show();
  };
  const auto drawsBlack = [](EAGLView& view) {
    writeGrey(*view.getBuffer(), 320, 180, 0);
    view.showYUV(320, 180);
    return waitUntil([&] { return centre(view.grabFramebuffer()).red() < 20; });
  };
  for (int round = 0; round < 2; ++round) {
    auto first = std::make_unique<QWidget>();
    auto* view = new EAGLView(first.get());
    view->setAllowSetScreen(true);
    view->resize(320, 180);
    shownIn(*first);
    ASSERT_TRUE(waitUntil([&] { return view->isValid() && view->drawingWidth() > 0; }));
    showWhite(*view, 320, 180);

    auto second = std::make_unique<QWidget>();
    view->setParent(second.get());
    view->show();
    shownIn(*second);
    ASSERT_TRUE(waitUntil([&] { return view->isValid(); }));
    EXPECT_TRUE(drawsBlack(*view)) << "round " << round;
    EXPECT_LT(centre(view->takePictures()).red(), 20);
    first.reset();
    second.reset();  // the view with it
    ASSERT_TRUE(platform::testing::drainMainQueue());
  }
}

TEST_F(EAGLViewTest, PicturesLargerThanTheBufferAreNotDrawn) {
  auto view = shownView(320, 180);
  view->showYUV(1920, 1080);
  view->showYUV(0, 100);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(view->takePictures().isNull() || view->takePictures().pixelColor(10, 10).red() == 51);
}

TEST_F(EAGLViewTest, FixedFunctionRendererDrawsTheTurningSquare) {
  auto view = shownView(200, 300, EAGLView::Pipeline::FixedFunction);
  EXPECT_FALSE(view->hasShaderRenderer());
  EXPECT_EQ(view->getBuffer(), nullptr);  // decoders skip
  view->drawCleanView();
  ASSERT_TRUE(
      waitUntil([&] { return centre(view->grabFramebuffer()) != QColor(Qt::white); }, 20000));
  const QImage first = view->grabFramebuffer();
  EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::white));
  view->drawCleanView();
  ASSERT_TRUE(waitUntil([&] { return view->grabFramebuffer() != first; }, 20000));
}

// The live road at once: the display loop decodes into the view's buffer and shows each picture
// on its own thread while the GUI thread blanks, redraws the last picture (as after a layout),
// paints and snapshots. Every picture seen is whole: one decoded frame, or the blank.
TEST_F(EAGLViewTest, DecodeDrawAndBlankOnTwoThreadsShowOnlyWholePictures) {
  constexpr int kW = 160, kH = 96;
  auto view = shownView(kW, kH);
  ASSERT_TRUE(view->hasShaderRenderer());
  ASSERT_EQ(view->devicePixelRatioF(), 1.0);
  // One key frame then P frames; a band moves 8 pixels a frame over every row, so a picture
  // made of two frames, or of a frame and the blank, matches none of them.
  const auto frames = testing::encodedFrames(kW, kH, 20);
  std::vector<QImage> decoded;
  {
    QvH264Decoder reference;
    YuvPictureBuffer picture;
    for (const auto& f : frames) {
      int w = 0, h = 0, key = 0;
      ASSERT_TRUE(reference.decodeH264Data(f.bytes.data(), &picture, w, h,
                                           static_cast<int>(f.bytes.size()), 1, key));
      decoded.push_back(referenceImage(picture.data(), w, h));
    }
  }
  const auto matches = [](const QImage& image, const auto& colourAt) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y), q = colourAt(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 12 || std::abs(qGreen(p) - qGreen(q)) > 12 ||
            std::abs(qBlue(p) - qBlue(q)) > 12) {
          return false;
        }
      }
    }
    return true;
  };
  int wholeFrames = 0;
  const auto expectWhole = [&](QImage image, const char* how) {
    image = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(kW, kH)) << how;
    for (const QRgb blank : {qRgb(51, 51, 51), qRgb(220, 219, 219)}) {
      if (matches(image, [&](int, int) { return blank; })) return;
    }
    for (const auto& frame : decoded) {
      if (matches(image, [&](int x, int y) { return frame.pixel(x, y); })) {
        ++wholeFrames;
        return;
      }
    }
    ADD_FAILURE() << how << ": a torn picture";
  };

  auto codec = AVDataCodec::create();
  codec->initCodec();
  std::atomic<int> shown = 0;
  std::atomic<bool> stop = false;
  std::thread displayLoop([&] {
    for (size_t i = 0; !stop; ++i) {
      const auto& f = frames[i % frames.size()];  // the first frame is a key frame again
      const auto buffer = view->getBuffer();
      int w = 0, h = 0, key = 0;
      if (codec->qv_decodeH264Data(f.bytes.data(), buffer.get(), w, h,
                                   static_cast<int>(f.bytes.size()), 1, key) == 1) {
        view->showYUV(w, h);
        ++shown;
      }
    }
  });
  for (int round = 0; round < 30; ++round) {
    const int before = shown;
    ASSERT_TRUE(waitUntil([&] { return shown >= before + 2; }));  // paints on the way
    if (round % 3 == 0) view->drawCleanView();
    if (round % 3 == 1) view->showYUV(kW, kH);
    expectWhole(view->takePictures(), "snapshot");
    expectWhole(view->grabFramebuffer(), "screen");
  }
  stop = true;
  displayLoop.join();
  EXPECT_GT(wholeFrames, 10);  // the loop's pictures were seen, not only the blank
}

// A blank render is the clear colour only; the snapshot is in points at the given scale.
TEST(ES2RendererTest, BlankRenderAndSnapshotSize) {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  ASSERT_TRUE(context.create());
  ASSERT_TRUE(context.makeCurrent(&surface));
  {
    auto buffer = YuvPictureBuffer::make();
    std::memset(buffer->data(), 255, buffer->capacity());  // never drawn by a blank render
    auto renderer = ES2Renderer::create(buffer);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->getBuffer(), buffer);
    QOpenGLFramebufferObject target(750, 1334);
    target.bind();
    EXPECT_TRUE(renderer->resizeFromLayer(750, 1334));
    renderer->render();
    const QImage image = renderer->snapshot(2.0);
    target.release();
    EXPECT_EQ(image.size(), QSize(750, 1334));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(375, 667));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(51, 51, 51));
    EXPECT_EQ(image.pixelColor(700, 1300), QColor(51, 51, 51));
  }
  context.doneCurrent();
}

// The square's turn adds up, 3 degrees per render: after 30 renders it stands at 90 degrees,
// which for a square looks like the unturned one with its colours moved round by one corner.
TEST(ES1RendererTest, TurnAccumulates) {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  ASSERT_TRUE(context.create());
  ASSERT_TRUE(context.makeCurrent(&surface));
  auto renderer = ES1Renderer::create();
  ASSERT_TRUE(renderer);
  QOpenGLFramebufferObject target(200, 300);
  target.bind();
  renderer->resizeFromLayer(200, 300);
  std::vector<QImage> images;
  for (int i = 1; i <= 30; ++i) {
    renderer->render();
    if (i == 1 || i == 30) images.push_back(target.toImage());
  }
  target.release();
  EXPECT_EQ(renderer->renderCount(), 30);
  // Turned by 3 degrees the square's corner near (x 150, y 75 from the top) is inside it...
  const auto inside = [](const QImage& image, int x, int y) {
    return image.pixelColor(x, y) != QColor(Qt::white);
  };
  EXPECT_TRUE(inside(images[0], 100, 150));
  // ...and at 90 degrees the figure is square-aligned again: the corners are filled.
  EXPECT_TRUE(inside(images[1], 55, 105));
  EXPECT_TRUE(inside(images[1], 145, 195));
  EXPECT_FALSE(inside(images[1], 30, 150));
  context.doneCurrent();
}

// Qt's offscreen platform has no OpenGL, as some displays have none: there the view paints the
// picture with the CPU, fitted on screen and stretched in a snapshot. The case runs itself on
// that platform in a child process.
TEST(EAGLViewWithoutOpenGL, ShowsThePictureFittedAndSnapshotsItStretched) {
  if (QGuiApplication::platformName() != "offscreen") {
    platform::testing::rerunCurrentTestWith({{"QT_QPA_PLATFORM", "offscreen"}});
    return;
  }
  QWidget window;
  window.resize(400, 400);
  auto* view = new EAGLView(&window);
  view->setAllowSetScreen(true);
  view->resize(400, 400);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return view->drawingWidth() == 400; }));
  EXPECT_FALSE(view->drawsWithOpenGL());
  const YuvPlaneLayout layout{200, 100};
  {
    auto buffer = view->getBuffer();
    ASSERT_TRUE(buffer);
    std::lock_guard hold(*buffer);
    std::memset(buffer->data(), 255, layout.lumaSize());
    std::memset(buffer->data() + layout.uOffset(), 128, 2 * layout.chromaSize());
    buffer->setPictureSize(200, 100);
  }
  view->showYUV(200, 100);
  // Fitted to the width: rows 100 to 299 show the picture, the rest the clear colour.
  ASSERT_TRUE(waitUntil([&] { return view->grabFramebuffer().pixelColor(200, 200).red() > 200; }));
  const QImage screen = window.grab().toImage();
  EXPECT_EQ(screen.pixelColor(200, 200), QColor(255, 255, 255));
  EXPECT_EQ(screen.pixelColor(200, 95), QColor(51, 51, 51));
  EXPECT_EQ(screen.pixelColor(200, 305), QColor(51, 51, 51));
  EXPECT_EQ(view->takePictures().pixelColor(200, 5), QColor(255, 255, 255));
  view->drawCleanView();
  ASSERT_TRUE(waitUntil([&] { return view->grabFramebuffer().pixelColor(200, 200).red() == 51; }));
  ASSERT_TRUE(platform::testing::drainMainQueue());
}

}  // namespace
}  // namespace media
