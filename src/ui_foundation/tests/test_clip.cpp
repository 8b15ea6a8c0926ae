/*
 * Makes a tiny MP4 with FFmpeg for tests that need a video with a known picture and rotation.
 * writeTestClip sets up the container, stream and encoder, writes the header, then passes three
 * identical frames through fillHalves, the encoder and drain() into the file. Each step runs only
 * if `ok` still holds, and the cleanup at the end runs either way.
 */
#include "test_clip.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

// The chroma planes have half the rows and columns of the luma plane, so each plane switches
// colour at its own middle: at a height of 120, luma at row 60 and chroma at row 30. Rows are
// filled one by one because linesize can be larger than the visible width.
void fillHalves(AVFrame* frame) {
  // Red and blue in BT.601 limited range.
  const uint8_t red[3] = {81, 90, 240};
  const uint8_t blue[3] = {41, 240, 110};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? frame->height : frame->height / 2;
    for (int y = 0; y < rows; ++y) {
      const uint8_t value = y < rows / 2 ? red[plane] : blue[plane];
      std::memset(frame->data[plane] + y * frame->linesize[plane], value,
                  plane == 0 ? frame->width : frame->width / 2);
    }
  }
}

bool drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet) {
  int r;
  while ((r = avcodec_receive_packet(codec, packet)) == 0) {
    // The encoder counts in 1/25 s, but writing the header may give the stream a finer unit. With
    // 1/12800, timestamp 1 becomes 512.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(output, packet) < 0) return false;
  }
  // EAGAIN means the encoder wants another frame, and EOF that it has been flushed. Both are
  // normal ends.
  return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

}  // namespace

bool writeTestClip(const QString& path, int width, int height, int clockwise) {
  const QByteArray file = path.toUtf8();
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, "mp4", file.constData()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVStream* stream = avformat_new_stream(output, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = encoder && stream && codec && frame && packet;
  if (ok) {
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = {1, 25};
    // QSCALE makes the encoder work at the fixed global_quality. GLOBAL_HEADER puts the codec
    // headers in extradata, where MP4 expects them, and must be set before the encoder is opened.
    codec->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER;
    codec->global_quality = FF_QP2LAMBDA * 2;
    ok = avcodec_open2(codec, encoder, nullptr) == 0 &&
         avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
  }
  // The matrix has to be on the stream before the header is written. At 0 degrees none is
  // attached.
  if (ok && clockwise != 0) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    ok = matrix != nullptr;
    if (ok) av_display_rotation_set(matrix, clockwise);
  }
  stream->time_base = codec ? codec->time_base : AVRational{1, 25};
  ok = ok && avio_open(&output->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
       avformat_write_header(output, nullptr) >= 0;
  if (ok) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    ok = av_frame_get_buffer(frame, 0) == 0;
  }
  for (int i = 0; ok && i < 3; ++i) {
    fillHalves(frame);
    frame->pts = i;
    ok = avcodec_send_frame(codec, frame) == 0 && drain(codec, output, stream, packet);
  }
  // A null frame flushes the encoder, so that pictures it still holds are written before the
  // trailer.
  ok = ok && avcodec_send_frame(codec, nullptr) == 0 && drain(codec, output, stream, packet) &&
       av_write_trailer(output) == 0;
  if (output->pb) avio_closep(&output->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(output);
  return ok;
}
