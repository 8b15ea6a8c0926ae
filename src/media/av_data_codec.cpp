/*
 * Decodes pictures and records to MP4 over a set of parts that several codecs may share.
 * initMP4Converter has to make the encoder and recorder before startRecord can open a file.
 * Pictures then go straight to the recorder, while PCM passes through the AAC encoder and comes
 * back in gotAACEncodedData on its way to the same recorder. Each start takes a new number, so
 * callbacks of an earlier recording are ignored, and whichever of stopRecord and recordingBroke
 * ends the recording takes the failure callback.
 */
#include "media/av_data_codec.h"

#include <mutex>

#include "media/file_path_manager.h"
#include "media/h264_decoder.h"
#include "media/qv_h264_covert_to_mp4.h"
#include "platform/dlog.h"

namespace media {
namespace {

// Test and creation are separate steps, so the caller holds CodecParts::mutex; the atomic lets
// other threads read the pointer without that lock.
template <class T>
T* ensure(std::atomic<T*>& part) {
  if (!part) part = new T;
  return part;
}

}  // namespace

// The caller holds this decoder's own mutex, for the creation and for as long as it uses the
// reference.
template <class Decoder>
Decoder& CodecParts::SharedDecoder<Decoder>::ensure() {
  if (!decoder) decoder = std::make_unique<Decoder>();
  return *decoder;
}

CodecParts::CodecParts() = default;

void CodecParts::end() {
  std::lock_guard lock(mutex);
  if (auto* encoder = aacEncoder.load()) encoder->end();
}

// Every AVDataCodec holds the parts by shared_ptr, so none is left to use these raw pointers.
CodecParts::~CodecParts() {
  delete aacEncoder.load();
  delete recorder.load();
}

std::shared_ptr<AVDataCodec> AVDataCodec::create(std::shared_ptr<CodecParts> parts) {
  return std::shared_ptr<AVDataCodec>(new AVDataCodec(std::move(parts)));
}

AVDataCodec::~AVDataCodec() = default;

void AVDataCodec::initCodec() {
  auto& s = *parts_;
  {
    std::lock_guard lock(s.h264Decode.mutex);
    s.h264Decode.ensure();
  }
  std::lock_guard lock(s.qvH264Decoder.mutex);
  s.qvH264Decoder.ensure();
}

void AVDataCodec::reInitDecoder() {
  auto& s = *parts_;
  {
    std::lock_guard lock(s.h264Decode.mutex);
    if (s.h264Decode.decoder) s.h264Decode.decoder->reInitDecoder(0, 0);
  }
  // While this codec records, the gathered sound belongs to its file and is kept.
  if (auto* encoder = s.aacEncoder.load(); encoder && !isStartRecord_) encoder->reset();
}

int AVDataCodec::decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height,
                                int length, int isCopy) {
  auto& s = *parts_;
  width = height = 0;
  int w = 0, h = 0;
  bool ok = false;
  {
    std::lock_guard lock(s.h264Decode.mutex);
    ok = s.h264Decode.ensure().decodeH264Data(data, yuv, w, h, length, isCopy);
  }
  // The decoder writes to locals, so a failed decode reports 0 x 0 whatever it left in them.
  if (ok) {
    width = w;
    height = h;
  }
  return ok ? 1 : 0;
}

int AVDataCodec::qv_decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height,
                                   int length, int isCopy, int& isIFrame) {
  if (!yuv) return -1;
  auto& live = parts_->qvH264Decoder;
  std::lock_guard lock(live.mutex);
  // Unlike history playback, the live path does not make its decoder: until initCodec has run it
  // returns 0.
  if (!live.decoder) return 0;
  return live.decoder->decodeH264Data(data, yuv, width, height, length, isCopy, isIFrame) ? 1 : 0;
}

void AVDataCodec::initMP4Converter() {
  auto& s = *parts_;
  std::lock_guard lock(s.mutex);
  if (!s.aacEncoder) s.aacEncoder = new AACEncoder;
  auto* encoder = s.aacEncoder.load();
  // A coordinator that has gone away leaves the encoder to the next one.
  if (s.encoderDelegate.expired()) {
    // One codec receives the sound for all that share the encoder; any of them will do, since they
    // write to the same recorder.
    s.encoderDelegate = weak_from_this();
    encoder->setDelegate(s.encoderDelegate);
  }
  ensure(s.recorder);
}

bool AVDataCodec::hasMP4Converter() const { return parts_->recorder.load() != nullptr; }

void AVDataCodec::startRecord(const std::function<void(bool)>& done,
                              std::function<void(RecordingFault)> failed,
                              std::function<void()> began) {
  auto& s = *parts_;
  auto* recorder = s.recorder.load();
  int r = 0;
  {
    // Held until isStartRecord_ and failed_ are set: a fault raised on another thread meanwhile
    // waits in recordingBroke and then finds both.
    std::lock_guard lock(recordMutex_);
    if (!recorder || isStartRecord_) return;
    const QString path = FilePathManager::getLocalRecordVideoPath();
    DLOG("filePath ==== %s", qUtf8Printable(path));
    if (auto* encoder = s.aacEncoder.load()) encoder->reset();
    // The number rises even when the opening fails. A late callback from recording 3 finds
    // recording_ at 4 and does nothing.
    const uint64_t recording = ++recording_;
    // Weak, so that the callbacks kept by the recorder do not keep this codec alive.
    const auto self = weak_from_this();
    r = recorder->qvStartCovert(
        path.toStdString(),
        [self, recording](RecordingFault fault) {
          if (auto codec = self.lock()) codec->recordingBroke(recording, fault);
        },
        [self, recording, began = std::move(began)] {
          if (auto codec = self.lock(); began && codec && codec->isCurrent(recording)) began();
        });
    isStartRecord_ = r == 0;
    failed_ = r == 0 ? std::move(failed) : nullptr;
  }
  // Called after the lock is released, so done may itself call stopRecord.
  if (done) done(r == 0);
}

std::chrono::microseconds AVDataCodec::recordedLength() const {
  const auto* recorder = parts_->recorder.load();
  return recorder ? recorder->writtenLength() : std::chrono::microseconds(0);
}

bool AVDataCodec::isCurrent(uint64_t recording) {
  std::lock_guard lock(recordMutex_);
  return recording == recording_ && isStartRecord_;
}

// A write failed on the display loop or the encoder's queue: the recorder has ended the
// recording at its last whole fragment. A stop that came first reports it instead.
void AVDataCodec::recordingBroke(uint64_t recording, RecordingFault fault) {
  std::function<void(RecordingFault)> failed;
  {
    std::lock_guard lock(recordMutex_);
    // The number is compared first, so an old fault cannot clear the flag of a newer recording.
    if (recording != recording_ || !isStartRecord_.exchange(false)) return;
    failed = std::move(failed_);
  }
  DLOG("recording ended: the file could not be written");
  if (failed) failed(fault);
}

void AVDataCodec::stopRecord() {
  auto& s = *parts_;
  std::function<void(RecordingFault)> failed;
  {
    std::lock_guard lock(recordMutex_);
    // From here convertPCMToMP4 turns new sound away, and a fault during the flush no longer
    // counts in recordingBroke; qvStopCovert's result is what gets reported.
    if (!isStartRecord_.exchange(false)) return;
    failed = std::move(failed_);
  }
  // The last packets reach the file before it closes (the encoder's callbacks may write, and
  // fail, meanwhile: no lock of ours is held).
  if (auto* encoder = s.aacEncoder.load()) encoder->flush();
  auto* recorder = s.recorder.load();
  const auto fault = recorder ? recorder->qvStopCovert() : std::nullopt;
  if (fault && failed) failed(*fault);
}

void AVDataCodec::convertH264ToMP4(const uint8_t* frame, int width, int height, int len,
                                   int isIFrame, int64_t frameTimeUs) {
  if (auto* recorder = parts_->recorder.load()) {
    recorder->qvCovertH264(frame, width, height, len, isIFrame != 0, frameTimeUs);
  }
}

void AVDataCodec::convertPCMToMP4(const int16_t* pcm, int len, int64_t timeUs) {
  // Sound outside a recording is dropped here, before the encoder can gather it, whereas pictures
  // are passed to the recorder at all times.
  if (!isStartRecord_ || !pcm || len <= 0) return;
  if (auto* encoder = parts_->aacEncoder.load()) {
    // len counts samples and createAudioSample takes bytes: 320 samples go in as 640 and are
    // halved to 320 again.
    encoder->encode(createAudioSample(pcm, static_cast<unsigned>(len) * 2, timeUs));
  }
}

void AVDataCodec::convertAudioToMP4(const uint8_t* adts, int length, int64_t timeUs) {
  if (auto* recorder = parts_->recorder.load()) recorder->qvCovertH264Audio(adts, length, timeUs);
}

void AVDataCodec::gotAACEncodedData(const std::vector<uint8_t>& data, int64_t timestampUs,
                                    const AACError* error) {
  // A failed packet is left out and the recording goes on.
  if (error) return;
  if (auto* recorder = parts_->recorder.load()) {
    recorder->qvCovertH264Audio(data.data(), static_cast<int>(data.size()), timestampUs);
  }
}

AudioSampleBuffer AVDataCodec::createAudioSample(const int16_t* pcm, unsigned byteCount,
                                                 int64_t timeUs) {
  AudioSampleBuffer buffer;
  // An odd last byte is dropped: 641 bytes give 320 samples. Rate and channels keep the defaults,
  // 8000 and 1.
  buffer.samples.assign(pcm, pcm + byteCount / 2);
  buffer.presentationTimeUs = timeUs;
  return buffer;
}

}  // namespace media
