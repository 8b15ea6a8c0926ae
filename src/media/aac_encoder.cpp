/*
 * Converts 16-bit audio to 8 kHz mono float, cuts it into 1024-sample frames and encodes them as
 * AAC-LC, putting an ADTS header before each packet. encode posts to the encoder queue, where the
 * first buffer opens the codec, gather resamples into pending_ and encodeFrame sends full frames.
 * drain then collects the packets, and deliver passes them to the delegate on the callback queue.
 * Codec state is touched only on the encoder queue, so it needs no lock. A flush, reset or failure
 * closes the codec, and the next buffer starts a new stream with its own format and start time.
 */
#include "media/aac_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "platform/dlog.h"

namespace media {
namespace {

constexpr int kBitRate = 32000;
constexpr int64_t kUsPerSample = 1000000 / AACEncoder::kSampleRate;

std::string errorText(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

}  // namespace

struct AACEncoder::Codec {
  AVCodecContext* context = nullptr;
  SwrContext* converter = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int inputRate = 0;
  int inputChannels = 0;

  ~Codec() {
    avcodec_free_context(&context);
    swr_free(&converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

AACEncoder::AACEncoder() = default;

AACEncoder::~AACEncoder() = default;

void AACEncoder::end() {
  encoderQueue_.end();
  callbackQueue_.end();
}

void AACEncoder::setDelegate(std::weak_ptr<AACEncoderDelegate> delegate) {
  delegate_.set(std::move(delegate));
}

// The length includes the 7 header bytes and has 13 bits across bytes 3 to 5, so it must not
// exceed 8191. A 200-byte packet gives 207: 0x40, 207 >> 3 = 0x19 and (7 << 5) + 0x1F = 0xFF. The
// fixed bits state AAC-LC, 8000 Hz and mono, so they must change along with the encoder settings.
std::array<uint8_t, 7> AACEncoder::adtsDataForPacketLength(int packetLength) {
  const int length = packetLength + 7;
  return {0xFF,
          0xF1,
          0x6C,
          static_cast<uint8_t>(0x40 + (length >> 11)),
          static_cast<uint8_t>((length >> 3) & 0xFF),
          static_cast<uint8_t>(((length & 7) << 5) + 0x1F),
          0xFC};
}

void AACEncoder::encode(AudioSampleBuffer buffer) {
  encoderQueue_.async([this, buffer = std::move(buffer)] {
    if (!codec_ && !setupEncoderFromSampleBuffer(buffer)) return;
    gather(buffer);
    size_t done = 0;
    while (pending_.size() - done >= kFrameSamples) {
      encodeFrame(pending_.data() + done, kFrameSamples);
      done += kFrameSamples;
      // A failed frame has closed the codec and cleared pending_, so the erase below would run
      // past its end.
      if (!codec_) return;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(done));
  });
}

void AACEncoder::flush() {
  encoderQueue_.sync([this] {
    if (!codec_) return;
    if (codec_->converter) {
      // Samples the resampler still holds.
      const int held = swr_get_out_samples(codec_->converter, 0);
      if (held > 0) {
        const size_t at = pending_.size();
        pending_.resize(at + static_cast<size_t>(held));
        auto* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
        const int got = swr_convert(codec_->converter, &out, held, nullptr, 0);
        pending_.resize(at + static_cast<size_t>(std::max(got, 0)));
      }
    }
    size_t done = 0;
    while (codec_ && done < pending_.size()) {
      const int n = static_cast<int>(std::min<size_t>(kFrameSamples, pending_.size() - done));
      encodeFrame(pending_.data() + done, n);
      done += static_cast<size_t>(n);
    }
    // A null frame starts draining, after which the codec takes no more input; hence the close
    // that follows.
    if (codec_ && avcodec_send_frame(codec_->context, nullptr) >= 0) drain();
    closeCodec();
  });
  // This empty task returns only after the deliveries queued before it have run.
  callbackQueue_.sync([] {});
}

// Packets already handed to the callback queue still reach the delegate.
void AACEncoder::reset() {
  encoderQueue_.sync([this] { closeCodec(); });
}

bool AACEncoder::setupEncoderFromSampleBuffer(const AudioSampleBuffer& buffer) {
  // Built in a local, so a failed setup leaves codec_ null and the next buffer tries again.
  auto codec = std::make_unique<Codec>();
  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!aac) {
    fail(AVERROR_ENCODER_NOT_FOUND, "no AAC encoder");
    return false;
  }
  codec->context = avcodec_alloc_context3(aac);
  codec->frame = av_frame_alloc();
  codec->packet = av_packet_alloc();
  if (!codec->context || !codec->frame || !codec->packet) {
    fail(AVERROR(ENOMEM), "out of memory");
    return false;
  }
  AVCodecContext* c = codec->context;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = kSampleRate;
  av_channel_layout_default(&c->ch_layout, 1);
  c->bit_rate = kBitRate;
  c->profile = FF_PROFILE_AAC_LOW;
  c->time_base = AVRational{1, kSampleRate};
  if (const int r = avcodec_open2(c, aac, nullptr); r < 0) {
    fail(r, "cannot open the AAC encoder");
    return false;
  }

  AVChannelLayout inLayout;
  av_channel_layout_default(&inLayout, std::max(buffer.channels, 1));
  // A single channel of packed float has the same layout as planar float, so encodeFrame can copy
  // it straight into plane 0.
  const int r =
      swr_alloc_set_opts2(&codec->converter, &c->ch_layout, AV_SAMPLE_FMT_FLT, kSampleRate,
                          &inLayout, AV_SAMPLE_FMT_S16, buffer.sampleRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (r < 0 || swr_init(codec->converter) < 0) {
    fail(r < 0 ? r : AVERROR(EINVAL), "cannot convert the input format");
    return false;
  }
  codec->inputRate = buffer.sampleRate;
  codec->inputChannels = buffer.channels;
  codec_ = std::move(codec);
  pending_.clear();
  // Later buffers' times are not read; packet times follow from this start and the sample count.
  streamStartUs_ = buffer.presentationTimeUs;
  samplesIn_ = 0;
  return true;
}

void AACEncoder::gather(const AudioSampleBuffer& buffer) {
  const int inFrames = buffer.frames();
  if (inFrames <= 0) return;
  // The converter is set up for the first buffer's format, so other formats are dropped until the
  // stream closes.
  if (buffer.sampleRate != codec_->inputRate || buffer.channels != codec_->inputChannels) {
    DLOG("AAC input format changed (%d Hz x %d), dropped", buffer.sampleRate, buffer.channels);
    return;
  }
  // This is an upper bound, so pending_ is cut back below to what was really converted, or to its
  // old size on an error.
  const int room = swr_get_out_samples(codec_->converter, inFrames);
  const size_t at = pending_.size();
  pending_.resize(at + static_cast<size_t>(std::max(room, 0)));
  auto* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
  const auto* in = reinterpret_cast<const uint8_t*>(buffer.samples.data());
  const int got = swr_convert(codec_->converter, &out, room, &in, inFrames);
  pending_.resize(at + static_cast<size_t>(std::max(got, 0)));
}

void AACEncoder::encodeFrame(const float* samples, int count) {
  AVFrame* frame = codec_->frame;
  // The codec may still hold the previous buffer, so this reference is dropped and a new buffer
  // allocated.
  av_frame_unref(frame);
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->sample_rate = kSampleRate;
  frame->nb_samples = count;
  av_channel_layout_default(&frame->ch_layout, 1);
  if (const int r = av_frame_get_buffer(frame, 0); r < 0) {
    fail(r, "cannot allocate a frame");
    return;
  }
  std::copy_n(samples, count, reinterpret_cast<float*>(frame->data[0]));
  frame->pts = samplesIn_;
  samplesIn_ += count;
  if (const int r = avcodec_send_frame(codec_->context, frame); r < 0) {
    fail(r, "cannot encode");
    return;
  }
  // Emptying the codec after each frame leaves it ready to accept the next one.
  drain();
}

// Takes every packet the codec has ready; after a null frame that is all of them.
void AACEncoder::drain() {
  AVCodecContext* c = codec_->context;
  for (;;) {
    const int r = avcodec_receive_packet(c, codec_->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) {
      fail(r, "cannot take an AAC packet");
      return;
    }
    const auto header = adtsDataForPacketLength(codec_->packet->size);
    std::vector<uint8_t> data(header.begin(), header.end());
    data.insert(data.end(), codec_->packet->data, codec_->packet->data + codec_->packet->size);
    // pts counts samples, so 1024 gives 1024 * 125 = 128000 us after the start. It must be read
    // before av_packet_unref resets it.
    const int64_t timestampUs = streamStartUs_ + codec_->packet->pts * kUsPerSample;
    av_packet_unref(codec_->packet);
    deliver(std::move(data), timestampUs, nullptr);
  }
}

void AACEncoder::deliver(std::vector<uint8_t> data, int64_t timestampUs,
                         std::unique_ptr<AACError> error) {
  // The shared_ptr keeps the lambda copyable. The task owns data and error, so a delegate that
  // needs them later must copy them.
  callbackQueue_.async([this, data = std::move(data), timestampUs,
                        error = std::shared_ptr<AACError>(std::move(error))] {
    auto delegate = delegate_.lock();
    if (delegate) delegate->gotAACEncodedData(data, timestampUs, error.get());
  });
}

// Frees codec_ and empties pending_, so callers must return or test codec_ before touching either
// again.
void AACEncoder::fail(int status, const char* what) {
  DLOG("AAC encoder: %s (%s)", what, errorText(status).c_str());
  deliver({}, 0, std::make_unique<AACError>(AACError{status, what}));
  closeCodec();
}

void AACEncoder::closeCodec() {
  codec_.reset();
  pending_.clear();
  samplesIn_ = 0;
}

}  // namespace media
