// The sound path: device sound, talk and the audio session.
#include <vector>

#include "live/live_pipeline.h"
#include "live/live_sound_endpoint.h"
#include "live/living_room_base_vc.h"
#include "media/g711.h"
#include "media/my_recoder.h"
#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"

namespace live {
namespace {

constexpr int kALaw = 0;
// The count of the block at which playback is started; the blocks before it are already inserted
// by then.
constexpr int kPlayFromBlock = 3;

}  // namespace

void LivingRoomBaseVC::dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) {
  // A negative length would become a huge size in the allocation below.
  if (len < 0) return;
  // One buffer per block, sized from it: the two sources may decode at the same time.
  std::vector<int16_t> pcm(size_t(len) + 1);
  // Each A-law byte decodes to one 16-bit sample, so 160 bytes fill 160 samples. The spare element
  // keeps the buffer real when len is 0.
  media::G711Decoder(pcm.data(), data, len, kALaw);
  audioCountLength_ += len;
  auto& unit = media::MyRecoder::sharedAudioManager();
  // After the unit's start, which turns playback off: both go through the audio queue.
  if (++playAudioCount_ == kPlayFromBlock) {
    // The test is for equality, so later blocks do not queue another start unless the counter
    // begins again.
    LivePipeline::shared().audioQueue.async(
        [] { media::MyRecoder::sharedAudioManager().startPlay(); });
  }
  // This length is in bytes, two per sample: 320 for a block of 160. The codec below takes samples
  // instead.
  unit.insertAudioData(reinterpret_cast<const char*>(pcm.data()), len * 2);
  // The local copy of the pointer keeps the codec alive until the conversion returns.
  if (const auto codec = avDataCodec_) codec->convertPCMToMP4(pcm.data(), len, timeUs);
}

void LivingRoomBaseVC::recordAudioData(const char* data, int len) {
  auto& pipeline = LivePipeline::shared();
  // The input is 16-bit sound with its length in bytes: 320 bytes are 160 samples, and an odd last
  // byte is ignored.
  const int samples = len / 2;
  // A block larger than the shared buffer is dropped whole, not cut to fit.
  if (samples <= 0 || size_t(samples) > pipeline.g711Buf.size()) return;
  media::G711Encoder(reinterpret_cast<const short*>(data), pipeline.g711Buf.data(), samples, kALaw);
  // One byte per encoded sample, so the sample count is also the byte count. Without a helper the
  // block is dropped.
  if (const auto helper = p2pHelper_) helper->P2P_Write(pipeline.g711Buf.data(), samples);
}

void LivingRoomBaseVC::getPlayBackAudioData(char* data, int* len) {
  *len = media::getOneFrame3(&LivePipeline::shared().audioBufferEx, data);
}

void LivingRoomBaseVC::startAudioUnit() {
  // The voice session is set up before the unit starts, and the delegate is in place before sound
  // can flow. The endpoint is captured weakly, so queued work does not keep it alive.
  LivePipeline::shared().audioQueue.async(
      [endpoint = std::weak_ptr<media::MyRecoderDelegate>(soundEndpoint_)] {
        platform::AudioSession::setUpForVoice();
        auto& unit = media::MyRecoder::sharedAudioManager();
        unit.setDelegate(endpoint);
        unit.startAudioUnit();
      });
}

void LivingRoomBaseVC::addAudioSessionNotification() {
  auto& session = platform::AudioSession::sharedInstance();
  session.observeDeviceChanges();
  auto& center = platform::NotificationCenter::defaultCenter();
  using platform::AudioSession;
  // All three observers are registered under this screen, so removeObserver(this) drops them
  // together, and they listen to the shared session alone.
  center.addObserver(
      this, AudioSession::kInterruptionNotification,
      [](const platform::Notification& note) {
        const int type = note.userInfo.value(AudioSession::kInterruptionTypeKey).toInt();
        DLOG(type == AudioSession::InterruptionBegan ? "Begin Interruption" : "End Interruption");
        // The voice setup is applied again once an interruption ends; its beginning is just
        // logged.
        if (type == AudioSession::InterruptionEnded) AudioSession::setUpForVoice();
      },
      &session);
  center.addObserver(
      this, AudioSession::kRouteChangeNotification,
      [](const platform::Notification& note) {
        DLOG("route change reason %d",
             note.userInfo.value(AudioSession::kRouteChangeReasonKey).toInt());
      },
      &session);
  center.addObserver(
      this, AudioSession::kMediaServicesWereResetNotification,
      [](const platform::Notification&) { DLOG("media services were reset"); }, &session);
}

}  // namespace live
