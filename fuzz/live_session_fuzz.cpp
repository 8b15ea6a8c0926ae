// What reaches a running live session besides the P2P stream: the device's raw-channel sound
// datagrams, which the sound endpoint cuts and the session decodes into the voice unit's queue,
// and the relay's video frames, which go into the video ring as the display loop reads it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/device_event_dispatch.h"
#include "link/p2p_helper.h"
#include "live/session/live_engines.h"
#include "live/session/live_session.h"
#include "media/device_av_buffer.h"
#include "media/my_recoder.h"
#include "media/playback_queue.h"
#include "wire/command.h"

namespace {

class Device : public live::LiveSessionDevice {
 public:
  QString deviceUid() const override { return QStringLiteral("PLDEVFUZZ00000000001"); }
  QString deviceAccessToken() const override { return {}; }
  void requestDeviceAccessToken(TokenCompletion) override {}
};

class NoPictures : public live::PictureSink {
 public:
  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return nullptr; }
  void showYUV(int, int) override {}
  void drawCleanView() override {}
};

// One session on engines of its own, whose servers nobody answers: it is never started, only
// handed what its link would hand it.
struct Live {
  Device device;
  NoPictures pictures;
  std::shared_ptr<live::LiveSession> session;
  devlink::P2PHelper::Output rawSound;

  Live() {
    const live::LiveEngines::Servers nobody{{"127.0.0.1", 9}, {"127.0.0.1", 9}, {"127.0.0.1", 9}};
    session =
        live::LiveSession::create(std::make_shared<live::LiveEngines>(nobody), device, pictures);
    session->avDataCodec()->initCodec();
    rawSound = session->p2pHelper()->p2p_Output();
  }
};

// The ring as the display loop reads it: every frame is one the relay sent, in the order sent.
void drainRing(live::LiveSession& session, const std::vector<std::span<const uint8_t>>& sent) {
  static std::vector<uint8_t> frame(media::DeviceAVBufferEx::kSlotSize);
  size_t next = 0;
  for (;;) {
    const int len = media::getOneFrameEx_(&session.engines().videoBufferEx, frame.data());
    if (len < 0) break;
    while (next < sent.size() && (sent[next].size() != size_t(len) ||
                                  !std::equal(sent[next].begin(), sent[next].end(), frame.begin())))
      ++next;
    if (next == sent.size()) __builtin_trap();
    ++next;
  }
}

// The voice unit's render callback, until the queue has nothing left to play.
void drainSound(media::MyRecoder& unit) {
  char period[320];
  while (unit.dealPlayBackAudioData(period, sizeof period)) {
  }
  unit.releaseAudioData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Live* live = new Live;
  auto& session = *live->session;
  session.loops().setUpPipeline();
  session.loops().setPlayAudioCount(0);
  bool keyFrameSeen = false;
  std::vector<std::span<const uint8_t>> sent;
  // A run of records, each a kind byte and a 2-byte little-endian length: kind bit 0 set is a
  // relay frame (bit 1: a key frame), clear a raw datagram.
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t kind = data[at];
    const size_t n = std::min<size_t>(size - at - 3, data[at + 1] | data[at + 2] << 8);
    const std::span<const uint8_t> bytes(data + at + 3, n);
    at += 3 + n;
    if (kind & 1) {
      const int code =
          kind & 2 ? devlink::CommandCodeRelayH264KeyFrame : devlink::CommandCodeRelayH264Frame;
      devlink::dispatchDeviceEvent(devlink::LinkEvent::received(code, bytes), session,
                                   keyFrameSeen);
      sent.push_back(bytes);
    } else {
      live->rawSound(reinterpret_cast<const char*>(bytes.data()), int(n), nullptr);
      if (session.engines().audioUnit().queuedBytes() > media::PlaybackQueue::kCapacity)
        __builtin_trap();
    }
  }
  drainRing(session, sent);
  drainSound(session.engines().audioUnit());
  return 0;
}
