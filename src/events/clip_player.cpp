#include "clip_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <chrono>

#include "media/h264_decoder.h"
#include "media/view/eagl_view.h"
#include "media/yuv_picture_buffer.h"
#include "platform/dlog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace events {

namespace {

constexpr int64_t kAudioAheadUs = 2000000;  // decoded sound kept ahead of the clock
constexpr size_t kVideoQueued = 240;        // packets read ahead of the pictures
constexpr int64_t kSoundLagUs = 250000;     // the most the pictures wait for the sound

int64_t nowUs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.nsecsElapsed() / 1000;
}

}  // namespace

// The decoded sound, pulled by the sink.
class ClipPlayer::PcmSource {
 public:
  void append(const char* data, qint64 size) {
    std::lock_guard lock(mutex_);
    bytes_.append(data, size);
  }
  qint64 queued() const {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  // Keeps at most `maxSize` bytes, the newest: a sound server that falls behind skips.
  void trim(qint64 maxSize) {
    std::lock_guard lock(mutex_);
    if (bytes_.size() > maxSize) bytes_.remove(0, bytes_.size() - maxSize);
  }
  QByteArray take(qint64 maxSize) {
    std::lock_guard lock(mutex_);
    const QByteArray head = bytes_.left(std::max<qint64>(0, maxSize));
    bytes_.remove(0, head.size());
    return head;
  }

 private:
  mutable std::mutex mutex_;
  QByteArray bytes_;
};

ClipPlayer::ClipPlayer(media::EAGLView* view, QObject* parent)
    : QObject(parent), view_(view), picture_(media::YuvPictureBuffer::make(1920, 1088)) {
  clockTimer_.setInterval(10);
  connect(&clockTimer_, &QTimer::timeout, this, &ClipPlayer::tick);
}

ClipPlayer::~ClipPlayer() {
  stopThreads();
  if (sink_) sink_->stop();
  delete sink_;
  delete source_;
  av_bsf_free(&annexb_);
  avcodec_free_context(&audioCodec_);
  swr_free(&resampler_);
  avformat_close_input(&format_);
}

bool ClipPlayer::open(const QString& path) {
  if (avformat_open_input(&format_, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  duration_ = format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0;
  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoStream_ < 0 || format_->streams[videoStream_]->codecpar->codec_id != AV_CODEC_ID_H264)
    return false;
  const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
  if (!filter || av_bsf_alloc(filter, &annexb_) < 0) return false;
  avcodec_parameters_copy(annexb_->par_in, format_->streams[videoStream_]->codecpar);
  annexb_->time_base_in = format_->streams[videoStream_]->time_base;
  if (av_bsf_init(annexb_) < 0) return false;
  const AVCodecParameters* par = format_->streams[videoStream_]->codecpar;
  decoder_ = std::make_unique<media::H264Decoder>();
  if (!decoder_->initDecoder(par->width, par->height)) return false;

  audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* aac =
      audioStream_ >= 0 ? avcodec_find_decoder(format_->streams[audioStream_]->codecpar->codec_id)
                        : nullptr;
  if (aac) {
    audioCodec_ = avcodec_alloc_context3(aac);
    avcodec_parameters_to_context(audioCodec_, format_->streams[audioStream_]->codecpar);
    if (avcodec_open2(audioCodec_, aac, nullptr) < 0) avcodec_free_context(&audioCodec_);
  }
  if (audioCodec_) {
    const int channels = std::min(2, audioCodec_->ch_layout.nb_channels);
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    if (swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, audioCodec_->sample_rate,
                            &audioCodec_->ch_layout, audioCodec_->sample_fmt,
                            audioCodec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      avcodec_free_context(&audioCodec_);
    }
    audioFormat_.setSampleRate(audioCodec_ ? audioCodec_->sample_rate : 0);
    audioFormat_.setChannelCount(channels);
    audioFormat_.setSampleFormat(QAudioFormat::Int16);
  }
  if (!audioCodec_) audioStream_ = -1;
  return true;
}

int64_t ClipPlayer::ptsUs(int64_t pts, int stream) const {
  if (pts == AV_NOPTS_VALUE) return 0;
  const AVRational base = format_->streams[stream]->time_base;
  int64_t start = format_->streams[stream]->start_time;
  if (start == AV_NOPTS_VALUE) start = 0;
  return av_rescale_q(pts - start, base, AVRational{1, 1000000});
}

void ClipPlayer::play(double second) {
  if (!format_) return;
  stopThreads();
  const int64_t whole = int64_t(std::max(0.0, second));
  startUs_ = whole * 1000000;
  av_seek_frame(format_, -1, whole * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD);
  av_bsf_flush(annexb_);
  if (audioCodec_) avcodec_flush_buffers(audioCodec_);
  decoder_ = std::make_unique<media::H264Decoder>();
  const AVCodecParameters* par = format_->streams[videoStream_]->codecpar;
  decoder_->initDecoder(par->width, par->height);
  {
    std::lock_guard lock(mutex_);
    videoQueue_.clear();
    readerDone_ = picturesDone_ = endReported_ = false;
  }
  if (sink_) {
    sink_->stop();
    delete sink_;
    sink_ = nullptr;
  }
  pushed_ = nullptr;
  delete source_;
  source_ = nullptr;
  if (hasAudio()) {
    source_ = new PcmSource;
    sink_ = new QAudioSink(QMediaDevices::defaultAudioOutput(), audioFormat_);
    sink_->setBufferSize(audioFormat_.bytesForDuration(200000));
  }
  clockUs_ = startUs_;
  audioEndUs_ = startUs_;
  shown_ = 0;
  lastShownUs_ = -1;
  reportedSecond_ = -1;
  running_ = true;
  playing_ = true;
  reader_ = std::thread([this] { readLoop(); });
  pictures_ = std::thread([this] { pictureLoop(); });
  if (sink_) pushed_ = sink_->start();
  // The sound server may take a while to start: the wall clock counts from when it has.
  wallBaseUs_ = nowUs();
  clockTimer_.start();
}

int64_t ClipPlayer::soundPlayedUs() const { return sink_ ? sink_->processedUSecs() : 0; }

void ClipPlayer::pause() {
  if (!playing_) return;
  playing_ = false;
  clockTimer_.stop();
  stopThreads();
  if (sink_) sink_->stop();
  pushed_ = nullptr;
}

void ClipPlayer::stopThreads() {
  running_ = false;
  wake_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (pictures_.joinable()) pictures_.join();
}

void ClipPlayer::tick() {
  if (!playing_) return;
  bool soundLeft = false;
  if (sink_ && source_) {
    std::lock_guard lock(mutex_);
    soundLeft = !readerDone_ || source_->queued() > 0;
  }
  // Feeds the sink what it has room for.
  if (sink_ && pushed_) {
    source_->trim(audioFormat_.bytesForDuration(2 * kAudioAheadUs));
    const QByteArray pcm = source_->take(sink_->bytesFree());
    if (!pcm.isEmpty()) pushed_->write(pcm);
  }
  const int64_t wall = startUs_ + (nowUs() - wallBaseUs_);
  if (sink_ && soundLeft && sink_->state() != QAudio::StoppedState) {
    // The sound played is the clock; a sound server falling far behind does not hold the
    // pictures back.
    clockUs_ = std::max<int64_t>(startUs_ + sink_->processedUSecs(), wall - kSoundLagUs);
  } else {
    clockUs_ = wall;
  }
  wake_.notify_all();
  const int64_t shown = lastShownUs_;
  if (shown >= 0 && shown / 1000000 != reportedSecond_) {
    reportedSecond_ = shown / 1000000;
    emit secondReached(double(shown) / 1e6);
  }
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    ended = picturesDone_ && !soundLeft && !endReported_;
    if (ended) endReported_ = true;
  }
  if (ended) {
    pause();
    emit finished();
  }
}

void ClipPlayer::readLoop() {
  AVPacket* packet = av_packet_alloc();
  AVPacket* out = av_packet_alloc();
  while (running_) {
    if (av_read_frame(format_, packet) < 0) break;
    if (packet->stream_index == audioStream_) {
      decodeAudio(packet);
    } else if (packet->stream_index == videoStream_ && av_bsf_send_packet(annexb_, packet) == 0) {
      while (av_bsf_receive_packet(annexb_, out) == 0) {
        VideoPacket video{{out->data, out->data + out->size}, ptsUs(out->pts, videoStream_)};
        av_packet_unref(out);
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !running_ || videoQueue_.size() < kVideoQueued; });
        videoQueue_.push_back(std::move(video));
        wake_.notify_all();
      }
    }
    av_packet_unref(packet);
    // Sound far ahead of the clock: let the clock catch up first.
    if (source_) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !running_ || audioEndUs_ - clockUs_ < kAudioAheadUs; });
    }
  }
  av_packet_free(&packet);
  av_packet_free(&out);
  std::lock_guard lock(mutex_);
  readerDone_ = true;
  wake_.notify_all();
}

void ClipPlayer::decodeAudio(const AVPacket* packet) {
  if (avcodec_send_packet(audioCodec_, packet) < 0) return;
  AVFrame* frame = av_frame_alloc();
  while (avcodec_receive_frame(audioCodec_, frame) == 0) {
    const int64_t at = ptsUs(frame->pts, audioStream_);
    const int64_t length = int64_t(frame->nb_samples) * 1000000 / std::max(1, frame->sample_rate);
    audioEndUs_ = at + length;
    if (at + length > startUs_) {
      std::vector<uint8_t> pcm(size_t(frame->nb_samples) * 2 * size_t(audioFormat_.channelCount()) +
                               64);
      uint8_t* planes[] = {pcm.data()};
      const int got =
          swr_convert(resampler_, planes, frame->nb_samples,
                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      if (got > 0)
        source_->append(reinterpret_cast<const char*>(pcm.data()),
                        qint64(got) * 2 * audioFormat_.channelCount());
    }
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
}

void ClipPlayer::pictureLoop() {
  while (running_) {
    VideoPacket packet;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !running_ || !videoQueue_.empty() || readerDone_; });
      if (!running_) return;
      if (videoQueue_.empty()) break;
      packet = std::move(videoQueue_.front());
      videoQueue_.pop_front();
      wake_.notify_all();
    }
    int width = 0, height = 0;
    bool got = false;
    // The decoder holds the picture buffer while it writes.
    got = decoder_->decodeH264Data(packet.bytes.data(), picture_.get(), width, height,
                                   int(packet.bytes.size()), 1);
    if (!got || packet.ptsUs < startUs_) continue;  // before the second asked for
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(500),
                     [&] { return !running_ || clockUs_ >= packet.ptsUs; });
      while (running_ && clockUs_ < packet.ptsUs)
        wake_.wait_for(lock, std::chrono::milliseconds(20));
      if (!running_) return;
    }
    if (auto target = view_ ? view_->getBuffer() : nullptr) {
      {
        // Always this order: the decoder takes only the first, the view only the second.
        std::lock_guard ours(*picture_);
        std::lock_guard theirs(*target);
        const media::YuvPlaneLayout layout{width, height};
        memcpy(target->data(), picture_->data(), layout.totalSize());
        target->setPictureSize(width, height);
      }
      view_->showYUV(width, height);
      lastShownUs_ = packet.ptsUs;
      ++shown_;
    }
  }
  std::lock_guard lock(mutex_);
  picturesDone_ = true;
}

}  // namespace events
