// The device's AAC and ADPCM sound and its H.264 frames come from a peer: the decoders, the
// NAL unit splitter and the recorder, its MP4 writer included, must stay inside their input.
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/aac_decoder.h"
#include "media/adpcm_decoder.h"
#include "media/nal_units.h"
#include "media/qv_h264_covert_to_mp4.h"

namespace {

constexpr int64_t kTimeStepUs = 16667;

// The input as a recording gets it: a run of frames and sound packets, each behind a flag byte
// (bit 0 a key frame, bit 1 sound, bits 3 to 7 the time since the last in steps of a quarter
// of a 15 fps frame) and a 2-byte little-endian length. The recording starts after the first
// frame, as a live view's does once the picture shows.
void record(media::QvH264CovertToMP4& recorder, const std::string& path, const uint8_t* data,
            size_t size) {
  int64_t timeUs = 0;
  bool started = false;
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t flags = data[at];
    const size_t n = std::min<size_t>(size - at - 3, data[at + 1] | data[at + 2] << 8);
    const uint8_t* payload = data + at + 3;
    at += 3 + n;
    timeUs += (flags >> 3) * kTimeStepUs;
    if (flags & 2) {
      recorder.qvCovertH264Audio(payload, int(n), timeUs);
      continue;
    }
    recorder.qvCovertH264(payload, 640, 360, int(n), flags & 1, timeUs);
    if (!started) started = recorder.qvStartCovert(path) == 0;
  }
  (void)recorder.qvStopCovert();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static media::AACDecoder aac;
  static media::adpcmDecoder adpcm(1, 4);
  static std::vector<char> pcm(1 << 20);
  static QTemporaryDir dir;
  static const std::string path = QDir(dir.path()).filePath("recording.mp4").toStdString();

  const int len = static_cast<int>(size);
  aac.decodeAACData(data, pcm.data(), len);
  adpcm.audio_decode_example(reinterpret_cast<const char*>(data), len, pcm.data());
  volatile size_t units = 0;
  for (const auto& u : media::splitAnnexB(data, size)) units = units + u.size;
  media::QvH264CovertToMP4 recorder;
  record(recorder, path, data, size);
  return 0;
}
