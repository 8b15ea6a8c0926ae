/*
 * Demuxes a clip and hands its contents to callbacks, video as Annex B packets and sound as 16-bit
 * samples. open() has to succeed before seek() or read() is called; each read() then takes one
 * packet from the file and sends it through the bitstream filter or the audio decoder and
 * resampler. Both paths convert their times with ptsUs(). packet_ and out_ are reused from one
 * read to the next.
 */
#include "events/clip_file.h"

#include <algorithm>

#include "media/clip_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace events {

// Each of these calls accepts a pointer that is still null, so open() can return false halfway and
// leave the cleanup to this destructor.
ClipFile::~ClipFile() {
  av_packet_free(&packet_);
  av_packet_free(&out_);
  av_bsf_free(&annexb_);
  avcodec_free_context(&audioCodec_);
  swr_free(&resampler_);
  avformat_close_input(&format_);
}

bool ClipFile::open(const QString& path) {
  if (media::openClipInput(&format_, path) < 0) return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  // An unknown duration is AV_NOPTS_VALUE, which is negative and so becomes 0 here.
  duration_ = format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0;
  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoStream_ < 0 || format_->streams[videoStream_]->codecpar->codec_id != AV_CODEC_ID_H264)
    return false;
  const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
  if (!filter || av_bsf_alloc(filter, &annexb_) < 0) return false;
  // The filter reads its parameters and time base in av_bsf_init(), so both have to be set before
  // it.
  avcodec_parameters_copy(annexb_->par_in, format_->streams[videoStream_]->codecpar);
  annexb_->time_base_in = format_->streams[videoStream_]->time_base;
  if (av_bsf_init(annexb_) < 0) return false;
  packet_ = av_packet_alloc();
  out_ = av_packet_alloc();
  if (!packet_ || !out_) return false;

  // Sound is optional: from here on a failure leaves the clip silent and open() still returns
  // true.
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
    // Six channels are mixed down to two, while mono stays at one.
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
  // No packet has stream index -1, so read() never reaches decodeAudio() without a decoder.
  if (!audioCodec_) audioStream_ = -1;
  return true;
}

int ClipFile::width() const { return format_->streams[videoStream_]->codecpar->width; }

int ClipFile::height() const { return format_->streams[videoStream_]->codecpar->height; }

int64_t ClipFile::ptsUs(int64_t pts, int stream) const {
  if (pts == AV_NOPTS_VALUE) return 0;
  const AVRational base = format_->streams[stream]->time_base;
  int64_t start = format_->streams[stream]->start_time;
  if (start == AV_NOPTS_VALUE) start = 0;
  // With a time base of 1/90000, a pts of 93600 in a stream that starts at 3600 gives 90000 ticks,
  // or 1000000 microseconds.
  return av_rescale_q(pts - start, base, AVRational{1, 1000000});
}

void ClipFile::seek(int64_t second) {
  av_seek_frame(format_, -1, second * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD);
  // The filter and the decoder may still hold data from the old position, which must not mix with
  // what is read next.
  av_bsf_flush(annexb_);
  if (audioCodec_) avcodec_flush_buffers(audioCodec_);
}

bool ClipFile::read(const Video& video, const Sound& sound, int64_t soundFromUs) {
  // A read error ends the clip just as the end of the file does.
  if (av_read_frame(format_, packet_) < 0) return false;
  if (packet_->stream_index == audioStream_) {
    decodeAudio(packet_, sound, soundFromUs);
  } else if (packet_->stream_index == videoStream_ && av_bsf_send_packet(annexb_, packet_) == 0) {
    while (av_bsf_receive_packet(annexb_, out_) == 0) {
      // The bytes are copied and the time is taken before av_packet_unref(), which releases the
      // data and resets the fields.
      VideoPacket packet{{out_->data, out_->data + out_->size}, ptsUs(out_->pts, videoStream_)};
      av_packet_unref(out_);
      video(std::move(packet));
    }
  }
  // A packet the filter accepted is already blank here; this releases the others, including those
  // of streams nobody reads.
  av_packet_unref(packet_);
  return true;
}

void ClipFile::decodeAudio(const AVPacket* packet, const Sound& sound, int64_t fromUs) {
  if (avcodec_send_packet(audioCodec_, packet) < 0) return;
  AVFrame* frame = av_frame_alloc();
  while (avcodec_receive_frame(audioCodec_, frame) == 0) {
    const int64_t at = ptsUs(frame->pts, audioStream_);
    const int64_t length = int64_t(frame->nb_samples) * 1000000 / std::max(1, frame->sample_rate);
    std::vector<uint8_t> pcm;
    // A frame is kept whole if any of it lies after fromUs. At 48000 Hz, 1024 samples last 21333
    // microseconds: for fromUs 5000000, a frame at 4990000 is converted and one at 4970000 is not.
    if (at + length > fromUs) {
      pcm.resize(size_t(frame->nb_samples) * 2 * size_t(audioFormat_.channelCount()) + 64);
      uint8_t* planes[] = {pcm.data()};
      const int got =
          swr_convert(resampler_, planes, frame->nb_samples,
                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      pcm.resize(got > 0 ? size_t(got) * 2 * size_t(audioFormat_.channelCount()) : 0);
    }
    av_frame_unref(frame);
    // Called even with no samples, so the receiver still learns how far the sound has been read.
    sound(at + length, pcm);
  }
  av_frame_free(&frame);
}

}  // namespace events
