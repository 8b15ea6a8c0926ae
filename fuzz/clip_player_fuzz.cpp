// The clip player opens a card's file, demuxes it and decodes its pictures and sound. The file is
// read to its end as the player's reading and picture threads read it, then played by the player
// itself for a moment, from the start and from a second on: its threads, its clock and the copy
// of each picture into the view.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstddef>
#include <cstdint>

#include "events/clip_file.h"
#include "events/clip_player.h"
#include "fuzz_application.h"
#include "input_file.h"
#include "media/h264_decoder.h"
#include "media/view/eagl_view.h"
#include "media/yuv_picture_buffer.h"

namespace {

// How long the player plays each input from each place: its pictures follow the wall clock.
constexpr int kPlayMs = 50;

// The view and the player, made once with the application; no window shows them.
struct Screen {
  media::EAGLView view;
  events::ClipPlayer player{&view};
};

Screen& screen() {
  static Screen* made = [] {
    startApplication<QApplication>("clip_player_fuzz");
    return new Screen;
  }();
  return *made;
}

// Reads the file to its end as a play from `second` does.
void read(events::ClipFile& file, int64_t second) {
  static media::YuvPictureBuffer picture;  // the player's, as large as the view's
  static media::H264Decoder decoder;
  file.seek(second);
  decoder.reInitDecoder(file.width(), file.height());
  const size_t frameBytes = 2 * size_t(file.audioFormat().channelCount());
  const auto video = [&](events::ClipFile::VideoPacket packet) {
    int width = 0, height = 0;
    if (decoder.decodeH264Data(packet.bytes.data(), &picture, width, height,
                               int(packet.bytes.size()), 1) &&
        media::YuvPlaneLayout{width, height}.totalSize() > picture.capacity())
      __builtin_trap();
  };
  const auto sound = [&](int64_t, std::span<const uint8_t> pcm) {
    if (!file.hasAudio() || (frameBytes && pcm.size() % frameBytes)) __builtin_trap();
  };
  while (file.read(video, sound, second * 1000000)) {
  }
}

// Plays from `second` until the clip ends or the time is up; a picture before the second asked
// for is never shown.
void play(events::ClipPlayer& player, int second) {
  QEventLoop loop;
  int finished = 0;
  const auto ended = QObject::connect(&player, &events::ClipPlayer::finished, &loop, [&] {
    ++finished;
    loop.quit();
  });
  QTimer::singleShot(kPlayMs, &loop, &QEventLoop::quit);
  player.play(second);
  if (player.isPlaying()) loop.exec();
  player.pause();
  QObject::disconnect(ended);
  if (finished > 1) __builtin_trap();
  if (player.picturesShown() > 0 && player.lastShownUs() < int64_t(second) * 1000000)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString path = QDir(dir.path()).filePath("clip.mp4");
  auto& player = screen().player;
  if (!writeInput(path, data, size)) return 0;
  {
    events::ClipFile file;
    if (!file.open(path)) return 0;
    read(file, 0);
    read(file, 1);
  }
  if (!player.open(path)) return 0;
  play(player, 0);
  play(player, 1);
  return 0;
}
