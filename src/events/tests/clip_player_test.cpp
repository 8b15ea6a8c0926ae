/*
 * Plays generated clips through the player screen and checks what reaches the view, the controls
 * and the sound server. Most cases go through one fixture: it writes the clip into a temporary
 * folder, shows the screen in a real window and waits until play starts or an alert appears, so a
 * test body begins with a live player. The bars' hide timers are captured rather than run, and a
 * test fires them by hand. Pictures are compared with a separate libavcodec decode, and sound is
 * followed by the microseconds the player says were played, or by asking a private PulseAudio
 * server for its streams.
 */
#include "events/clip_player.h"

#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "clip_maker.h"
#include "clip_server.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/clip_files.h"
#include "events/event_list1_view_controller.h"
#include "events/event_list_table_view_cell.h"
#include "events/play_rec_video_view_controller.h"
#include "events/playable_clip.h"
#include "events_world.h"
#include "link/connect_sever_manager.h"
#include "media/view/eagl_view.h"
#include "media/view/tests/psnr.h"
#include "platform/application.h"
#include "platform/photos_manager.h"
#include "platform/share_sheet.h"
#include "platform/testing/own_sound_server.h"
#include "platform/testing/pipe_in_place.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/slider.h"
#include "platform/ui/window.h"
#include "ui_foundation/circle_progress_view.h"
#include "ui_foundation/select_mask_view.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace events {
namespace {

using media::testing::psnr;
using platform::PhotosManager;
using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

// The picture at `timeUs` as libavcodec decodes the file, in RGB at the clip's size.
QImage decodedPictureAt(const QString& path, int64_t timeUs) {
  // A null image comes back when the file does not open or when no frame carries exactly the time
  // asked for. The file must hold a video stream, because the stream index found below is used
  // directly as an array index.
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return {};
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
  avcodec_open2(context, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  QImage found;
  const AVRational base = format->streams[stream]->time_base;
  // One packet can yield no frame or several, so this drains the decoder until it wants more
  // input. It leaves at once when the picture has been found, which also makes a further call
  // harmless.
  auto take = [&] {
    while (found.isNull() && avcodec_receive_frame(context, frame) == 0) {
      // Frame times are in the stream's own time base, so they are converted before comparing.
      // With a base of 1/12800, a pts of 1280 becomes 100000 us. The match is exact, so the caller
      // has to pass a real frame's time and not a rounded one.
      if (av_rescale_q(frame->pts, base, {1, 1000000}) != timeUs) continue;
      // With the view's own YUV to RGB formula, so only the pictures can differ.
      found = QImage(frame->width, frame->height, QImage::Format_RGB32);
      for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x) {
          const double Y = frame->data[0][y * frame->linesize[0] + x] / 255.0;
          // The chroma planes have half the width and height, so the pixel at x 5, y 3 takes its
          // colour from the sample at 2, 1. Rows are stepped by linesize because a decoder may pad
          // them beyond the picture's width.
          const double U = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] / 255.0 - 0.5;
          const double V = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] / 255.0 - 0.5;
          // The formula can leave the range of a byte, so the result is clamped: 1.2 becomes 306
          // and then 255, where a plain cast to a byte would wrap round to a dark value.
          auto c = [](double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); };
          found.setPixel(
              x, y, qRgb(c(Y + 1.13983 * V), c(Y - 0.39465 * U - 0.58060 * V), c(Y + 2.03211 * U)));
        }
      }
    }
  };
  while (found.isNull() && av_read_frame(format, packet) >= 0) {
    // The clip may carry a sound stream as well; its packets must not reach the video decoder.
    if (packet->stream_index == stream) avcodec_send_packet(context, packet);
    av_packet_unref(packet);
    take();
  }
  // A null packet tells the decoder that the input has ended, so it hands out the frames it still
  // holds back. Without it a picture near the end of the clip could be missed.
  avcodec_send_packet(context, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return found;
}

// Stands in for the system's share sheet. It notes each request as "activity:path" and reports
// success at once, so a test can compare the whole list of shares in order.
struct FakeShareSheet : platform::ShareSheet {
  QStringList shared;
  void share(const QString& filePath, const QString& activity, Completion completion) override {
    shared << activity + ":" + filePath;
    // The completion is optional, and calling an empty std::function would throw.
    if (completion) completion(true, activity);
  }
};

// Owns the clip file, the screen and its window for one test. The tests drive the screen directly
// and read the player through it.
class ClipPlayerScreen : public ::testing::Test {
 protected:
  // Builds the clip from the options and passes its bytes to the overload below, with the file
  // ending that matches the container.
  void open(const devsim::ClipOptions& options,
            std::optional<LocalVideoModel> model = std::nullopt) {
    open(QByteArray::fromStdString(devsim::makeClip(options)),
         options.mov ? "clip.mov" : "clip.mp4", std::move(model));
  }
  void open(const QByteArray& bytes, const char* name,
            std::optional<LocalVideoModel> model = std::nullopt) {
    // The path lies in this test's own folder, so a second open with the same name overwrites the
    // earlier clip. The file is closed before the screen learns of it, so the player finds the
    // bytes written out.
    path_ = dir_.filePath(name);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    screen_ = std::make_shared<PlayRecVideoViewController>();
    if (model) {
      // The model's path is replaced by the file just written, so a test fills in only the fields
      // it wants to check, such as the duration.
      model->filePath = path_;
      screen_->setVideoFileModel(*model);
    } else {
      screen_->setVideoPath(path_);
    }
    // No real timer runs. Each callback is kept in the order it was asked for, and the delay is
    // checked here, so a test decides when three seconds have passed.
    screen_->setTimer([this](int ms, std::function<void()> fire) {
      EXPECT_EQ(ms, 3000);
      hideTimers_.push_back(std::move(fire));
    });
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(std::make_shared<ui::NavigationController>(screen_));
    window_->show();
    // A clip plays, or the player says it cannot.
    ASSERT_TRUE(
        waitUntil([&] { return screen_->playerStatus() || screen_->presentedViewController(); }));
  }
  void TearDown() override {
    // The window goes before the fixture lets go of its own reference to the screen, so the screen
    // outlives the window that shows it.
    window_.reset();
    screen_.reset();
  }

  // Declared first and therefore destroyed last: the folder with the clip is removed only after
  // the members that may still use it.
  QTemporaryDir dir_;
  QString path_;
  std::shared_ptr<PlayRecVideoViewController> screen_;
  std::unique_ptr<ui::Window> window_;
  std::vector<std::function<void()>> hideTimers_;
};

// Seconds are cut and not rounded, so 59.9 gives 00:59. Type 0 lets the minutes run on to 60:00 at
// 3600 seconds, type 1 adds hours, and type 2 yields an empty text.
TEST(ClipPlayerTimes, WholeSecondsInMinutesOrHours) {
  const std::tuple<double, int, const char*> cases[] = {
      {59.9, 0, "00:59"}, {3600, 0, "60:00"}, {3601, 1, "01:00:01"},
      {0, 1, "00:00:00"}, {12.7, 0, "00:12"}, {5, 2, ""},
  };
  for (const auto& [seconds, type, text] : cases)
    EXPECT_EQ(PlayRecVideoViewController::timeText(seconds, type), text) << seconds;
}

TEST_F(ClipPlayerScreen, ShowsThePictureAsAvcodecDecodesItAndEndsAtTheStart) {
  open({.seconds = 2, .width = 320, .height = 240, .fps = 10});
  EXPECT_EQ(screen_->totalLabel()->text(), "00:02");
  EXPECT_FALSE(screen_->barsShown()) << "the bars fade out as play starts";
  ClipPlayer* player = screen_->player();
  ASSERT_TRUE(player->hasAudio());
  // Waiting for several pictures makes sure that the time of the last one shown is that of a real
  // frame before play is stopped.
  ASSERT_TRUE(waitUntil([&] { return player->picturesShown() >= 5; }));
  // The pictures may run ahead of a sound server slow to start playing.
  EXPECT_TRUE(waitUntil([&] { return player->soundPlayedUs() > 0; }))
      << "the tone reaches the sound server";
  screen_->stopPlayer();
  EXPECT_TRUE(screen_->barsShown());
  // Drawn at the clip's own size, the picture is the decoder's.
  screen_->videoView()->setGeometry(0, 0, 320, 240);
  // Laying out by hand applies the new size now, without waiting for the event loop to do it.
  screen_->videoView()->layoutSubviews();
  QImage shown;
  ASSERT_TRUE(waitUntil([&] {
    shown = screen_->videoView()->takePictures();
    return shown.size() == QSize(320, 240);
  }));
  // Play has been stopped, so the time of the last picture no longer moves on and names the same
  // frame that the view still holds.
  const QImage expected = decodedPictureAt(path_, player->lastShownUs());
  // At 40 dB the mean squared error is about 6.5 on the 0 to 255 scale (255 squared divided by
  // 10000). That leaves room for rounding in the colour conversion, but not for a neighbouring
  // frame with visibly different content.
  EXPECT_GT(psnr(shown.convertToFormat(QImage::Format_RGB32), expected), 40.0);
  screen_->startPlayer();  // from the slider's place
  // The rest of the clip has to play out here, so the limit is far above the clip's two seconds.
  // The checks after it cover the reset that the end of play makes, unlike the earlier stop, which
  // kept its place.
  ASSERT_TRUE(waitUntil([&] { return !screen_->playerStatus(); }, 20000));
  EXPECT_EQ(screen_->currentLabel()->text(), "00:00");
  EXPECT_EQ(screen_->progressSlider()->value(), 0);
  EXPECT_TRUE(screen_->barsShown());
  EXPECT_FALSE(screen_->playButton()->isSelected());
}

TEST_F(ClipPlayerScreen, APictureLargerThanTheViewIsScaledDownToIt) {
  open({.seconds = 1, .width = 1920, .height = 1080, .fps = 5, .toneHz = 0});
  ASSERT_TRUE(waitUntil([&] { return screen_->player()->picturesShown() > 0; }));
  const auto shown = screen_->videoView()->getBuffer();
  ASSERT_TRUE(shown);
  // The buffer serves as its own lock; holding it keeps the picture from being replaced while its
  // size is checked.
  std::lock_guard hold(*shown);
  EXPECT_TRUE(shown->holdsPicture(1280, 720));
}

TEST_F(ClipPlayerScreen, AFileWithoutH264VideoIsNotPlayed) {
  // A second of silence in a WAV file: a file libavformat reads, with no picture in it.
  QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
  // WAV numbers are little-endian, so the lowest byte goes first: 16000, which is 0x3E80, is
  // written in two bytes as 0x80 and 0x3E.
  const auto add = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.append(char(value >> (8 * i)));
  };
  // The format chunk in order: its size of 16, PCM, one channel, 8000 samples a second, 16000
  // bytes a second, 2 bytes a sample frame and 16 bits a sample. The 16000 data bytes that follow
  // are therefore one second.
  for (auto [value, bytes] :
       {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}})
    add(value, bytes);
  wav.append("data");
  add(16000, 4);
  wav.append(QByteArray(16000, '\0'));
  // The name says mp4 while the content is WAV, so the refusal has to come from what the file
  // holds and not from its ending.
  open(wav, "clip.mp4");
  EXPECT_FALSE(screen_->player()->isPlaying());
  EXPECT_EQ(screen_->player()->picturesShown(), 0);
  // Being presented is not enough for a click: the alert must also have finished appearing before
  // its button is pressed.
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    alert = dynamic_cast<ui::AlertController*>(screen_->presentedViewController());
    return alert && alert->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  EXPECT_EQ(alert->message(), "This clip could not be played.");
  QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen_->presentedViewController(); }));
  EXPECT_FALSE(screen_->playerStatus());
}

TEST_F(ClipPlayerScreen, ASliderDraggedTo12Point7PausesAndPlaysFromTwelve) {
  open({.seconds = 14, .width = 160, .height = 120, .fps = 5, .toneHz = 0});
  // The pointer is aimed by calculation, so the test depends on the slider's geometry: the track
  // starts 8 pixels in and ends 8 pixels before the right edge.
  ui::Slider* slider = screen_->progressSlider();
  screen_->showNavBarAndStatusBar();
  // A finger waits for the bars to fade in: until then their picture takes the touch.
  ui::finishAnimations(screen_->navigationController()->navigationBar());
  ui::finishAnimations(screen_->playerControlView());
  const qreal track = slider->width() - 16;
  // For a slider 316 wide the track is 300, and 8 + 12.7 / 14 * 300 rounds to 280. Read back, that
  // pixel means about 12.69 seconds, which is why the value is checked with a tolerance.
  const int x = int(std::lround(8 + 12.7 / 14.0 * track));
  mouse::press(slider, {x, slider->height() / 2});
  EXPECT_FALSE(screen_->playerStatus()) << "touching the slider pauses";
  mouse::release(slider, {x, slider->height() / 2});
  EXPECT_NEAR(slider->value(), 12.7, 0.1);
  EXPECT_EQ(screen_->currentLabel()->text(), "00:12");
  screen_->startPlayer();
  ASSERT_TRUE(waitUntil([&] { return screen_->player()->picturesShown() > 0; }));
  // Play resumes from the whole second that the label shows, so the first pictures lie from 12 up
  // to 13 seconds. The upper bound also catches a start at the wrong second.
  EXPECT_GE(screen_->player()->lastShownUs(), 12000000);
  EXPECT_LT(screen_->player()->lastShownUs(), 13000000);
}

TEST_F(ClipPlayerScreen, TheButtonOffersPauseAndTheTimeStepsWithThePictureAndTheSound) {
  open({.seconds = 8, .width = 160, .height = 120, .fps = 10});
  ui::Button* button = screen_->playButton();
  EXPECT_EQ(button->currentImage(), ui::Image::named("ic_pause")) << "playing";
  // What the screen showed at the moment a second was reported. The values are copied then and
  // checked after the clip, when the live controls have moved on.
  struct Step {
    double seconds;
    float slider;
    QString label;
    int64_t shownUs;
  };
  std::vector<Step> steps;
  ClipPlayer* player = screen_->player();
  // Sampled while it plays: the end stops the sound output, which forgets what it played. Also
  // as each second shows: a main thread held up on a loaded machine still tells the last second
  // before it tells the end.
  int64_t soundPlayedUs = 0;
  // The checks below want the slider and label already set when this runs. Qt calls directly
  // connected slots in the order they were connected, and this one is added only after the screen
  // is open.
  QObject::connect(player, &ClipPlayer::secondReached, screen_.get(), [&](double seconds) {
    steps.push_back({seconds, screen_->progressSlider()->value(), screen_->currentLabel()->text(),
                     player->lastShownUs()});
    soundPlayedUs = std::max(soundPlayedUs, player->soundPlayedUs());
  });
  bool ended = false;
  QObject::connect(player, &ClipPlayer::finished, screen_.get(), [&] { ended = true; });
  ASSERT_TRUE(waitUntil(
      [&] {
        // Sampling stops once the end is known, and the maximum is kept, so a counter that falls
        // back to zero cannot spoil the figure.
        if (!ended) soundPlayedUs = std::max(soundPlayedUs, player->soundPlayedUs());
        return ended;
      },
      30000));
  // A main thread held up for a second by a loaded machine may skip a step, never the last one.
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(std::floor(steps.back().seconds), 7) << "the clip's last second shows";
  // Starts below zero so that a step in second 0 counts as an advance.
  double second = -1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.seconds);
    // The whole second must grow strictly: going from 2 to 4 passes as a skipped step, while
    // reporting 2 twice fails.
    EXPECT_GT(std::floor(step.seconds), second) << "a step as a second begins";
    second = std::floor(step.seconds);
    EXPECT_EQ(step.slider, float(step.seconds));
    EXPECT_EQ(step.label, PlayRecVideoViewController::timeText(step.seconds, 0));
    // At 10 pictures a second the tolerance of 0.2 is two pictures.
    EXPECT_NEAR(step.shownUs / 1e6, step.seconds, 0.2) << "the picture on screen";
  }
  // The clip ends with its sound: none of it was decoded so early that it had to be dropped,
  // and what did not play was skipped only for a sound server starved on a loaded machine.
  EXPECT_LT(player->soundDecodedAheadUs() / 1e6, 2 + 0.5);
  // Played and skipped sound together must account for more than 7 of the 8 seconds. For example,
  // 6.2 played and 1.1 skipped passes, while 6.2 played with nothing skipped means that sound was
  // lost.
  EXPECT_GT((soundPlayedUs + player->soundSkippedUs()) / 1e6, 8 - 1.0);
  screen_->stopPlayer();
  EXPECT_EQ(button->currentImage(), ui::Image::named("ic_play"));
  button->click();
  EXPECT_TRUE(screen_->playerStatus());
  EXPECT_EQ(button->currentImage(), ui::Image::named("ic_pause"));
}

// A process of its own: each case points the process at a sound server of its own, gone after it.
class ClipPlayerSoundServer : public ClipPlayerScreen {
 protected:
  // The streams playing on the server, as it lists them: its sink inputs that are not corked;
  // -1 when it does not list them.
  static int playingStreamsOn(const platform::testing::OwnSoundServer& server) {
    // Filled in by the server's callback. The end field tells the loop below when to stop and
    // whether the count can be used.
    struct Listing {
      int playing = 0;
      int end = 0;  // 1 listed, -1 refused
    } listing;
    // The query has a loop and a connection of its own, so it sees the server from outside and
    // does not rely on the player's account of its stream.
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "clip player test");
    pa_operation* asked = nullptr;
    QElapsedTimer clock;
    clock.start();
    // Without the no-autospawn flag libpulse may start a server itself when none answers, and the
    // streams would then be counted on the wrong one.
    if (pa_context_connect(context, server.address().toUtf8().constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) >= 0) {
      // Three things end the wait: a finished listing, a context that has failed or closed, and
      // ten seconds gone by. A server that has been stopped thus gives -1 and does not hang the
      // test.
      while (listing.end == 0 && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) &&
             clock.elapsed() < 10000) {
        // The list can be requested only once the context is ready, and a single time, or streams
        // would be counted twice.
        if (!asked && pa_context_get_state(context) == PA_CONTEXT_READY) {
          const auto listed = [](pa_context*, const pa_sink_input_info* input, int end, void* to) {
            auto* listing = static_cast<Listing*>(to);
            // The callback runs once for each stream with end at 0, then a last time with end
            // non-zero and no stream info. So end is tested before the input pointer is touched.
            if (end) {
              listing->end = end > 0 ? 1 : -1;
            } else if (!input->corked) {
              ++listing->playing;
            }
          };
          asked = pa_context_get_sink_input_info_list(context, listed, &listing);
        }
        // The time-out is in microseconds, so each poll waits at most 100 ms before the conditions
        // of the loop are looked at again.
        pa_mainloop_prepare(loop, 100000);  // a guard: the server answers at once
        pa_mainloop_poll(loop);
        pa_mainloop_dispatch(loop);
      }
    }
    if (asked) pa_operation_unref(asked);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // A count from an unfinished listing is thrown away, so a caller waiting for exactly one
    // stream cannot be satisfied by a partial answer.
    return listing.end == 1 ? listing.playing : -1;
  }
  // Does in the middle of a test what TearDown does at its end, so that a second clip can be
  // opened with the first player released.
  void close() {
    window_.reset();
    screen_.reset();
  }
};

// The sound server going away under a clip: the clip plays on, silent, to its end, where the
// button offers play again.
TEST_F(ClipPlayerSoundServer, GoingAwayLetsTheClipPlayOnSilentToItsEnd) {
  platform::testing::OwnSoundServer server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  // The process must be pointed at this server before the clip opens, because the sound output is
  // set up as play starts.
  server.use();
  open({.seconds = 6, .width = 160, .height = 120, .fps = 10});
  ClipPlayer* player = screen_->player();
  bool ended = false;
  QObject::connect(player, &ClipPlayer::finished, screen_.get(), [&] { ended = true; });
  // The server is taken away only after 0.3 seconds were heard, so the loss hits a working output
  // and not one still connecting.
  ASSERT_TRUE(waitUntil([&] { return player->soundPlayedUs() > 300000; }));
  server.stop();
  ASSERT_TRUE(waitUntil([&] { return ended; }, 30000))
      << "the clip stalled at " << player->lastShownUs() << " us";
  // The clip lasts 6 seconds, so its last one begins at 5000000 us. This tells playing through to
  // the end from giving up early.
  EXPECT_GE(player->lastShownUs(), 5000000) << "the clip's last second shows";
  EXPECT_EQ(screen_->playButton()->currentImage(), ui::Image::named("ic_play"));
}

// The sound server stopping and starting again between two clips: the next clip plays on it.
// The clips outlast the wait: on a loaded machine one listing of the server's streams can take
// seconds, and a short clip's stream may be gone before it is listed.
TEST_F(ClipPlayerSoundServer, TheNextClipAfterTheServerCameBackPlaysOnIt) {
  platform::testing::OwnSoundServer server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  server.use();
  open({.seconds = 30, .width = 160, .height = 120, .fps = 10});
  ASSERT_TRUE(waitUntil([&] { return playingStreamsOn(server) == 1; }));
  // The first clip is still open while the server goes and returns, so whatever the process keeps
  // about its sound connection has lived through the loss before the next clip starts.
  server.stop();
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  // With the first player gone, the single stream awaited below has to belong to the second clip.
  close();

  open({.seconds = 30, .width = 160, .height = 120, .fps = 10});
  EXPECT_TRUE(waitUntil([&] { return playingStreamsOn(server) == 1; }))
      << "no stream of the clip on the server";
  EXPECT_TRUE(waitUntil([&] { return screen_->player()->soundPlayedUs() > 300000; }));
}

// The sound server stopping and starting again under a long clip: the clip plays on silent, and
// its sound comes back on the server before the clip ends.
TEST_F(ClipPlayerSoundServer, ComingBackUnderAPlayingClipBringsItsSoundBack) {
  platform::testing::OwnSoundServer server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  server.use();
  open({.seconds = 30, .width = 160, .height = 120, .fps = 10});
  ClipPlayer* player = screen_->player();
  ASSERT_TRUE(waitUntil([&] { return player->soundPlayedUs() > 300000; }));
  server.stop();
  // Ten more pictures are one second of this clip, enough to show that the pictures run on without
  // the sound.
  const int shownWhenGone = player->picturesShown();
  EXPECT_TRUE(waitUntil([&] { return player->picturesShown() > shownWhenGone + 10; }))
      << "the pictures stopped with the sound";
  ASSERT_TRUE(server.start()) << server.log().toStdString();

  EXPECT_TRUE(waitUntil([&] { return playingStreamsOn(server) == 1; }))
      << "no stream of the clip on the server";
  // The count is taken anew once the stream is listed, so sound played before the loss cannot pass
  // for sound that came back.
  const int64_t playedWhenBack = player->soundPlayedUs();
  EXPECT_TRUE(waitUntil([&] { return player->soundPlayedUs() > playedWhenBack + 500000; }));
  EXPECT_TRUE(player->isPlaying()) << "the sound came back after the clip's end";
}

TEST_F(ClipPlayerScreen, TheBarsFadeOutAndInOverAThirdOfASecond) {
  open({.seconds = 6, .width = 160, .height = 120, .fps = 5, .toneHz = 0});
  auto* navigation = screen_->navigationController();
  QWidget* bars[] = {navigation->navigationBar(), screen_->playerControlView()};
  // One direction of the fade: what starts it, the opacity at both ends, and whether the bars are
  // on screen afterwards.
  struct Case {
    const char* name;
    std::function<void()> act;
    qreal from, to;
    bool shownAfter;
  };
  const Case cases[] = {
      {"show", [&] { screen_->showNavBarAndStatusBar(); }, 0, 1, true},
      {"hide", [&] { screen_->hiddenNavBarAndStatusBar(); }, 1, 0, false},
  };
  for (QWidget* bar : bars) ui::finishAnimations(bar);  // the fade-out as play started
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    for (QWidget* bar : bars) {
      const auto fade = ui::runningLookAnimation(bar);
      // A missing animation would mean that the bar jumped. The test stops here because the next
      // lines read the animation's fields.
      ASSERT_TRUE(fade);
      EXPECT_EQ(fade->ms, 300);
      EXPECT_EQ(fade->from.alpha, c.from);
      EXPECT_EQ(fade->to.alpha, c.to);
    }
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the bar goes once it has faded";
    for (QWidget* bar : bars) ui::finishAnimations(bar);
    // Finishing the animations runs what was put off until their end, so only now may the hidden
    // flag and the visibility have changed.
    EXPECT_EQ(navigation->isNavigationBarHidden(), !c.shownAfter);
    for (QWidget* bar : bars) EXPECT_EQ(bar->isVisible(), c.shownAfter);
  }
  // Shown again while fading out: the bar stays.
  screen_->hiddenNavBarAndStatusBar();
  // The fade-out's ending must not hide bars that were asked for again in the meantime; finishing
  // the animations brings such a late hide to light.
  screen_->showNavBarAndStatusBar();
  for (QWidget* bar : bars) ui::finishAnimations(bar);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  EXPECT_TRUE(screen_->playerControlView()->isVisible());
}

TEST_F(ClipPlayerScreen, TapsToggleTheBarsOnlyWhilePlayingAndTheTimerHidesThem) {
  open({.seconds = 6, .width = 160, .height = 120, .fps = 5, .toneHz = 0});
  screen_->clickTap();
  EXPECT_TRUE(screen_->barsShown());
  ASSERT_FALSE(hideTimers_.empty());
  // The newest callback is the one that belongs to the tap just made.
  hideTimers_.back()();
  EXPECT_FALSE(screen_->barsShown());
  screen_->stopPlayer();
  screen_->clickTap();
  EXPECT_TRUE(screen_->barsShown()) << "a tap while paused changes nothing";
  // Firing the older callbacks too shows that none left over from play hides the bars of a paused
  // player.
  for (auto& fire : hideTimers_) fire();
  EXPECT_TRUE(screen_->barsShown()) << "paused: the timers were frozen";
}

TEST_F(ClipPlayerScreen, AModelsDurationIsCutAndItsMenuSharesAndSaves) {
  open({.seconds = 3, .width = 160, .height = 120, .fps = 5, .toneHz = 0},
       LocalVideoModel{.fileName = {}, .date = {}, .filePath = {}, .duration = 59.9});
  // The clip itself lasts 3 seconds, so this text can come only from the model's duration, cut and
  // not rounded up to a minute.
  EXPECT_EQ(screen_->totalLabel()->text(), "00:59");
  auto sheet = std::make_shared<FakeShareSheet>();
  platform::ShareSheet::setShared(sheet);
  // Sharing offers every target the system has, then Cancel; each button is tapped once.
  const QStringList targets = sheet->activities();
  // The loop runs one past the last target on purpose, since that index is the Cancel button. With
  // two targets there are three rounds and two shares.
  for (int button = 0; button <= targets.size(); ++button) {
    SCOPED_TRACE(button);
    screen_->didSelectedMenuItem(0);
    ui::AlertController* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      chooser = dynamic_cast<ui::AlertController*>(screen_->presentedViewController());
      return chooser && chooser->appearance() == ui::ViewController::Appearance::Appeared;
    }));
    ASSERT_EQ(chooser->actions().size(), size_t(targets.size() + 1));
    for (int i = 0; i < targets.size(); ++i)
      EXPECT_EQ(chooser->actions()[size_t(i)].title, ui::shareActivityTitle(targets[i]));
    QTest::mouseClick(chooser->buttonAt(button), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen_->presentedViewController(); }));
  }
  // The fake is taken out again so that later tests do not share into it; the local pointer keeps
  // its list readable below.
  platform::ShareSheet::setShared(nullptr);
  EXPECT_EQ(sheet->shared, (QStringList{QString(platform::ShareSheet::kOpenFolder) + ":" + path_,
                                        QString(platform::ShareSheet::kCopyPath) + ":" + path_}))
      << "Cancel shares nothing";
  screen_->didSelectedMenuItem(1);
  // Saving may end later than the menu call, so the test waits for the path before it compares the
  // copy with the source byte for byte.
  ASSERT_TRUE(waitUntil([] { return !PhotosManager::shareManager().lastSavedPath().isEmpty(); }));
  QFile saved(PhotosManager::shareManager().lastSavedPath());
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  QFile source(path_);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), source.readAll());
}

TEST_F(ClipPlayerScreen, TurnsWhileShownAndIsPortraitAgainOnLeaving) {
  open({.seconds = 3, .width = 160, .height = 120, .fps = 5, .toneHz = 0});
  // Rotation is a setting of the whole application, so the screen has to take it back when it is
  // left, or other screens would turn as well.
  EXPECT_TRUE(platform::Application::shared().allowRotation());
  screen_->clickBaseBackButton();
  EXPECT_FALSE(platform::Application::shared().allowRotation());
}

// From the messages tab: play fetches the newest event's clip while its ring shows; play on the
// stored clip then presents the player, which plays that file.
TEST(EventToPlayer, PlayFetchesWithTheRingThenPlayOpensThePlayerOnTheStoredClip) {
  testing::signInDemoWithDevices();
  // A stand-in library page: the clip library itself sits above this folder.
  auto tab = std::make_shared<AlarmLogManagerViewController>(
      [](std::weak_ptr<LocalVideoManagerViewControllerDelegate>) {
        return std::make_shared<BaseViewController>();
      });
  auto window = std::make_unique<ui::Window>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(tab));
  window->show();
  auto list = tab->eventListVC();
  // The list loads by itself after the window shows, so the first row can be used only once the
  // refresh is over and the model has rows.
  ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing() && !list->model().isEmpty(); }));
  const auto event = list->model().eventAt(0, 0);
  ASSERT_TRUE(event && event->clipName());
  const std::string clip = devsim::makeClip({.seconds = 2, .width = 320, .height = 240, .fps = 10});
  // The clip is registered under the event's own device and start time, so the fetch below gets
  // these bytes.
  testing::eventsWorld().clips().setClip(event->uid.toStdString(), event->starttime, {clip, false});

  list->clickPlayButtonWithIndexPath(ui::IndexPath{0, 0});
  EXPECT_TRUE(list->cellAt({0, 0})->progressView()->isVisible()) << "the ring while it fetches";
  ASSERT_TRUE(waitUntil([&] {
    // The cell is looked up anew on each pass, because the row may be missing for a moment or be
    // another object after the list updates.
    auto* row = list->cellAt({0, 0});
    return row && row->playButton()->isVisible() && row->playButton()->isSelected();
  }));
  const auto stored = ClipFiles::getLocalVideoPathWithFileName(*event->clipName());
  ASSERT_TRUE(stored);

  list->clickPlayButtonWithIndexPath(ui::IndexPath{0, 0});
  std::shared_ptr<PlayRecVideoViewController> player;
  ASSERT_TRUE(waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(tab->presentedViewController());
    // The player comes wrapped in a navigation controller of its own, so it is the first
    // controller in there and not the presented one.
    player =
        nav ? std::dynamic_pointer_cast<PlayRecVideoViewController>(nav->viewControllers().front())
            : nullptr;
    return player && player->playerStatus();
  }));
  EXPECT_EQ(player->videoPath(), *stored);
  ASSERT_TRUE(waitUntil([&] { return player->player()->picturesShown() >= 5; }));
  EXPECT_TRUE(waitUntil([&] { return player->player()->soundPlayedUs() > 0; }));

  player->clickBaseBackButton();
  ASSERT_TRUE(waitUntil([&] { return !tab->presentedViewController(); }));
  // Drops the test's own reference, which would otherwise keep the player alive after its screen
  // was closed.
  player.reset();
  // Leaving the tab hands the device link back.
  tab->beginAppearanceTransition(false, false);
  tab->endAppearanceTransition();
  // Lets queued download work finish before the link is expected to be down.
  DownloadFileManager::shareManager()->drain();
  ASSERT_TRUE(
      waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
  window.reset();
  // The clip folder is outside any temporary folder of this test, so it is emptied here, or a
  // later test could find this clip already stored.
  QDir(ClipFiles::folder()).removeRecursively();
}

TEST(ClipDuration, PlayableFromOneSecond) {
  QTemporaryDir dir;
  // The limit itself counts as playable: 1.0 passes and 0.5 does not.
  const std::pair<double, bool> cases[] = {{0.5, false}, {1.0, true}, {2.5, true}};
  for (const auto& [seconds, playable] : cases) {
    const QString path = dir.filePath(QString::number(seconds) + ".mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        devsim::makeClip({.seconds = seconds, .width = 160, .height = 120, .fps = 10})));
    file.close();
    // The fallback of -1 turns a missing length into a failed comparison. The tolerance of 0.05 is
    // half a picture at 10 a second.
    EXPECT_NEAR(media::clipLength(path).value_or(-1), seconds, 0.05) << seconds;
    EXPECT_EQ(isPlayableClip(path), playable) << seconds;
  }
  const QString junk = dir.filePath("junk.mp4");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a clip");
  file.close();
  EXPECT_FALSE(media::clipLength(junk));
  EXPECT_FALSE(isPlayableClip(junk));
}

// A pipe where a clip should be is no clip: nothing waits on it for a writer.
TEST(ClipDuration, APipeInAClipsPlaceIsRefusedWithoutWaiting) {
  QTemporaryDir dir;
  const platform::testing::PipeInPlace pipe(dir.filePath("1797067210_A1.mp4"));
  ASSERT_TRUE(pipe.made());
  EXPECT_FALSE(media::clipLength(dir.filePath("1797067210_A1.mp4")));
  EXPECT_FALSE(isPlayableClip(dir.filePath("1797067210_A1.mp4")));
  // The player is tried as well as the two helpers, since it opens the file by itself; the pipe's
  // check comes last and so covers the three.
  ClipPlayer player(nullptr);
  EXPECT_FALSE(player.open(dir.filePath("1797067210_A1.mp4")));
  EXPECT_FALSE(pipe.rescued()) << "an open waited on the pipe";
}

}  // namespace
}  // namespace events
