/*
 * Opens a video with FFmpeg, decodes until the first picture comes out, converts it to a QImage
 * and then corrects its shape and orientation. Each FFmpeg object sits in a unique_ptr with its
 * own deleter, so an early return frees what was acquired so far. A failure to open, decode or
 * convert gives a null image.
 */
#include "ui_foundation/video_first_frame.h"

#include <QTransform>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include "media/picture_size_limit.h"

namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

// Clockwise degrees that show the stored picture upright.
double uprightRotation(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double counterClockwise = av_display_rotation_get(matrix);
  // FFmpeg gives the angle counter-clockwise, and NaN for a matrix that has no usable rotation;
  // QTransform turns clockwise for positive angles, hence the sign. A result of 90 becomes -90.
  return std::isnan(counterClockwise) ? 0 : -std::round(counterClockwise);
}

// Asks the decoder for a picture first and feeds it one packet when it answers EAGAIN, since a
// decoder may need several packets before the first picture. Empty on failure or when the stream
// ends without one.
Frame decodeFirstFrame(AVFormatContext* input, int streamIndex, AVCodecContext* codec) {
  Packet packet(av_packet_alloc());
  Frame frame(av_frame_alloc());
  if (!packet || !frame) return {};
  bool draining = false;
  while (true) {
    const int received = avcodec_receive_frame(codec, frame.get());
    if (received == 0) return frame;
    if (received != AVERROR(EAGAIN) || draining) return {};
    if (av_read_frame(input, packet.get()) < 0) {
      // The null packet tells the decoder that input is over, so it releases pictures it still
      // holds back.
      draining = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    const bool ours = packet->stream_index == streamIndex;
    const int sent = ours ? avcodec_send_packet(codec, packet.get()) : 0;
    av_packet_unref(packet.get());
    // A damaged packet is skipped and the search goes on; other send errors end it.
    if (sent < 0 && sent != AVERROR_INVALIDDATA) return {};
  }
}

QImage toImage(const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  std::unique_ptr<SwsContext, ScalerFreer> scaler(
      sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                     AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return {};
  QImage image(frame->width, frame->height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  // QImage may pad its rows, so the stride comes from the image and not from the width.
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) !=
      frame->height) {
    return {};
  }
  return image;
}

}  // namespace

QImage videoFirstFrame(const QString& path) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr) < 0) return {};
  // Owned only from here: avformat_open_input frees the context itself when it fails.
  Input input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return {};
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) return {};
  const AVStream* stream = input->streams[index];
  Codec codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return {};
  media::limitPictureSize(*codec);
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return {};
  const Frame frame = decodeFirstFrame(input.get(), index, codec.get());
  if (!frame) return {};
  QImage image = toImage(frame.get());
  if (image.isNull()) return {};

  const AVRational aspect =
      av_guess_sample_aspect_ratio(input.get(), const_cast<AVStream*>(stream), frame.get());
  // Pixels wider or narrower than eightfold are a broken header, not a picture to honour.
  const double pixelAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1;
  if (pixelAspect != 1 && pixelAspect >= 0.125 && pixelAspect <= 8) {
    // Only the width changes: 720 by 576 with a pixel aspect of 16:15 becomes 768 by 576. This
    // precedes the turn because the aspect belongs to the stored axes.
    const int width = qRound(image.width() * pixelAspect);
    image = image.scaled(width, image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (const double degrees = uprightRotation(stream); std::fmod(degrees, 360) != 0) {
    image = image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
  }
  return image;
}
