/*
 * Produces a short video clip as a byte string, using the test pattern encoder for H.264 pictures
 * and FFmpeg for the AAC tone and the container. All pictures are encoded first, because the
 * container header needs the parameter sets found in the first one. Then the header is written,
 * sound and pictures are interleaved by time, and the trailer closes the file. The muxer works on
 * a file in a temporary directory, which is read back before the directory disappears.
 */
#include "clip_maker.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "test_pattern_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

namespace devsim {

namespace {

// FFmpeg reports errors as negative values; zero and positive results pass.
void checkAv(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("clip maker: ") + what);
}

// The parameter sets in front of the first key frame, as the muxer's extradata.
std::vector<uint8_t> parameterSets(const std::vector<uint8_t>& frame) {
  // Walks the NAL units of an Annex B frame. A unit runs from its start code (00 00 01 or 00 00 00
  // 01) to the next one, and is copied with the start code still in front.
  std::vector<uint8_t> sets;
  size_t i = 0;
  auto startAt = [&](size_t at) {
    return at + 3 < frame.size() && frame[at] == 0 && frame[at + 1] == 0 &&
           (frame[at + 2] == 1 || (frame[at + 2] == 0 && frame[at + 3] == 1));
  };
  while (i < frame.size()) {
    if (!startAt(i)) {
      ++i;
      continue;
    }
    const size_t code = frame[i + 2] == 1 ? 3 : 4;
    size_t end = i + code;
    while (end < frame.size() && !startAt(end)) ++end;
    // The low five bits of the first byte after the start code are the NAL type: 7 is a sequence
    // parameter set, 8 a picture parameter set. 0x67, for example, gives 7.
    const int type = frame[i + code] & 0x1f;
    if (type == 7 || type == 8)
      sets.insert(sets.end(), frame.begin() + long(i), frame.begin() + long(end));
    i = end;
  }
  return sets;
}

}  // namespace

std::string makeClip(const ClipOptions& options) {
  QTemporaryDir dir;
  const QString path = dir.filePath(options.mov ? "clip.mov" : "clip.mp4");
  AVFormatContext* format = nullptr;
  checkAv(avformat_alloc_output_context2(&format, nullptr, options.mov ? "mov" : "mp4",
                                         QFile::encodeName(path).constData()),
          "no muxer");
  TestPatternEncoder video({options.width, options.height, options.fps, 1, 1000000, options.grain});
  // 5 seconds at 15 fps make 75 pictures. The code below reads the first picture, so the product
  // has to round to at least 1.
  const int frames = int(std::lround(options.seconds * options.fps));
  std::vector<EncodedFrame> pictures;
  for (int i = 0; i < frames; ++i) pictures.push_back(video.next());

  AVStream* videoStream = avformat_new_stream(format, nullptr);
  videoStream->time_base = {1, options.fps};
  AVCodecParameters* vpar = videoStream->codecpar;
  vpar->codec_type = AVMEDIA_TYPE_VIDEO;
  vpar->codec_id = AV_CODEC_ID_H264;
  vpar->width = options.width;
  vpar->height = options.height;
  const auto sets = parameterSets(pictures.front().bytes);
  // FFmpeg requires zeroed padding behind extradata, since its readers may run past the end. The
  // stream owns the buffer and frees it with the format context.
  vpar->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  memcpy(vpar->extradata, sets.data(), sets.size());
  vpar->extradata_size = int(sets.size());
  if (options.clockwise != 0) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (!matrix) throw std::runtime_error("no room for the display matrix");
    av_display_rotation_set(matrix, double(options.clockwise));
  }

  AVCodecContext* aac = nullptr;
  AVStream* audioStream = nullptr;
  if (options.toneHz > 0) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw std::runtime_error("clip maker: no AAC encoder");
    aac = avcodec_alloc_context3(codec);
    aac->sample_rate = 48000;
    aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aac->bit_rate = 96000;
    av_channel_layout_default(&aac->ch_layout, 1);
    aac->time_base = {1, 48000};
    // Puts the AAC configuration into the codec's extradata, where the container wants it. It
    // exists only once the encoder is open, so the parameters are copied to the stream after
    // avcodec_open2.
    aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkAv(avcodec_open2(aac, codec, nullptr), "AAC encoder");
    audioStream = avformat_new_stream(format, nullptr);
    audioStream->time_base = {1, 48000};
    avcodec_parameters_from_context(audioStream->codecpar, aac);
  }
  checkAv(avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "open");
  // The muxer may replace the streams' time bases here, which is why packets are rescaled to the
  // stream's time base before they are written.
  checkAv(avformat_write_header(format, nullptr), "header");

  AVPacket* packet = av_packet_alloc();
  // Encodes whole AAC frames until samplesDone reaches samplesWanted; without an encoder it does
  // nothing. At 15 fps picture 1 wants 3200 samples, so with 1024-sample frames four are written
  // and samplesDone becomes 4096, which counts towards picture 2.
  const auto writeAudioUpTo = [&](int64_t samplesWanted, int64_t& samplesDone, AVFrame* frame) {
    while (aac && samplesDone < samplesWanted) {
      frame->nb_samples = aac->frame_size;
      frame->format = aac->sample_fmt;
      av_channel_layout_copy(&frame->ch_layout, &aac->ch_layout);
      frame->sample_rate = 48000;
      checkAv(av_frame_get_buffer(frame, 0), "audio frame");
      auto* samples = reinterpret_cast<float*>(frame->data[0]);
      // The phase comes from the absolute sample number, so the sine continues without a jump from
      // one frame to the next.
      for (int s = 0; s < frame->nb_samples; ++s)
        samples[s] =
            float(0.5 * std::sin(2 * M_PI * options.toneHz * double(samplesDone + s) / 48000.0));
      frame->pts = samplesDone;
      samplesDone += frame->nb_samples;
      checkAv(avcodec_send_frame(aac, frame), "AAC send");
      av_frame_unref(frame);
      // The encoder holds samples back, so one frame sent can yield no packet or several.
      while (avcodec_receive_packet(aac, packet) == 0) {
        av_packet_rescale_ts(packet, aac->time_base, audioStream->time_base);
        packet->stream_index = audioStream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so one packet serves
        // for the whole clip.
        checkAv(av_interleaved_write_frame(format, packet), "audio write");
      }
    }
  };
  AVFrame* frame = av_frame_alloc();
  int64_t samplesDone = 0;
  for (int i = 0; i < frames; ++i) {
    writeAudioUpTo(int64_t(i) * 48000 / options.fps, samplesDone, frame);
    const auto& bytes = pictures[size_t(i)].bytes;
    checkAv(av_new_packet(packet, int(bytes.size())), "video packet");
    memcpy(packet->data, bytes.data(), bytes.size());
    // Decoding and display order are the same, so the picture's index serves as both timestamps,
    // in units of one frame.
    packet->pts = packet->dts = i;
    packet->duration = 1;
    if (pictures[size_t(i)].keyFrame) packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet, AVRational{1, options.fps}, videoStream->time_base);
    packet->stream_index = videoStream->index;
    checkAv(av_interleaved_write_frame(format, packet), "video write");
  }
  // Covers the time of the last picture: 75 pictures at 15 fps want 240000 samples.
  writeAudioUpTo(int64_t(frames) * 48000 / options.fps, samplesDone, frame);
  if (aac) {
    // A null frame tells the encoder to give out what it still holds.
    avcodec_send_frame(aac, nullptr);
    while (avcodec_receive_packet(aac, packet) == 0) {
      av_packet_rescale_ts(packet, aac->time_base, audioStream->time_base);
      packet->stream_index = audioStream->index;
      av_interleaved_write_frame(format, packet);
    }
  }
  checkAv(av_write_trailer(format), "trailer");
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&aac);
  // Closing flushes what is still buffered, so this must come before the file is read back.
  avio_closep(&format->pb);
  avformat_free_context(format);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("clip maker: no file");
  return file.readAll().toStdString();
}

}  // namespace devsim
