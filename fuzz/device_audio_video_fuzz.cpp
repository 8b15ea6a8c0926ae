// The device's AAC and ADPCM sound and its H.264 frames come from a peer: the decoders, the
// NAL unit splitter and the recorder's frame intake must stay inside their input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/aac_decoder.h"
#include "media/adpcm_decoder.h"
#include "media/nal_units.h"
#include "media/qv_h264_covert_to_mp4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static media::AACDecoder aac;
  static media::adpcmDecoder adpcm(1, 4);
  static media::QvH264CovertToMP4 recorder;
  static std::vector<char> pcm(1 << 20);

  const int len = static_cast<int>(size);
  aac.decodeAACData(data, pcm.data(), len);
  adpcm.audio_decode_example(reinterpret_cast<const char*>(data), len, pcm.data());
  volatile size_t units = 0;
  for (const auto& u : media::splitAnnexB(data, size)) units = units + u.size;
  recorder.qvCovertH264(data, 640, 360, len, size > 0 && (data[0] & 1), 0);
  return 0;
}
