// The clip player opens a card's file, demuxes it and decodes its pictures and sound: what the
// player's reading thread and picture thread do with it, without the clock that paces them.
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "events/clip_file.h"
#include "input_file.h"
#include "media/h264_decoder.h"
#include "media/yuv_picture_buffer.h"

namespace {

// Reads the file to its end as a play from `second` does.
void play(events::ClipFile& file, int64_t second) {
  static media::YuvPictureBuffer picture;  // the player's, as large as the view's
  file.seek(second);
  media::H264Decoder decoder;
  decoder.initDecoder(file.width(), file.height());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString path = QDir(dir.path()).filePath("clip.mp4");
  if (!writeInput(path, data, size)) return 0;
  events::ClipFile file;
  if (!file.open(path)) return 0;
  play(file, 0);
  play(file, 1);
  return 0;
}
