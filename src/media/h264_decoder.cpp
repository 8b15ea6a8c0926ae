/*
 * Turns H.264 frames into 4:2:0 pictures with FFmpeg. decode opens the codec on first use, sends
 * one frame, takes out at most one picture, asks the target buffer what size it can store, and
 * copies or scales the planes into it under the buffer's lock. The two derived classes only adapt
 * decode's arguments, one passing the key-frame mark on and the other logging.
 */
#include "media/h264_decoder.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "media/picture_size_limit.h"
#include "platform/dlog.h"

namespace media {

H264DecoderBase::H264DecoderBase() : packet_(av_packet_alloc()) {}

H264DecoderBase::~H264DecoderBase() {
  close();
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
}

bool H264DecoderBase::initDecoder(int width, int height) { return open(width, height); }

bool H264DecoderBase::reInitDecoder(int width, int height) {
  close();
  return open(width, height);
}

bool H264DecoderBase::isSizeChanged(int width, int height) const {
  return width != width_ || height != height_;
}

bool H264DecoderBase::open(int width, int height) {
  close();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec || !packet_) return false;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  if (!context_ || !frame_) {
    close();
    return false;
  }
  context_->width = width;
  context_->height = height;
  context_->codec_type = AVMEDIA_TYPE_VIDEO;
  context_->codec_id = AV_CODEC_ID_H264;
  context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context_->thread_count = 1;  // frame threads would hold pictures back
  limitPictureSize(*context_);
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    close();
    return false;
  }
  width_ = width;
  height_ = height;
  opened_ = true;
  return true;
}

// Leaves packet_ and scaler_ alone, so they survive reopening until the destructor frees them.
// Both FFmpeg calls accept a null pointer and leave null behind, so closing twice does nothing
// more.
void H264DecoderBase::close() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  opened_ = false;
}

bool H264DecoderBase::decode(const void* data, int len, YuvPictureBuffer* yuv, bool copy,
                             int& width, int& height, int* keyFrame) {
  // A size of 0 by 0 is enough to open with, because the real size comes from the stream.
  if (!opened_) initDecoder(0, 0);
  if (!context_ || !frame_) {
    DLOG("decoder error........");
    return false;
  }
  if (!data || len <= 0) return false;
  packet_->data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
  packet_->size = len;
  const int sent = avcodec_send_packet(context_, packet_);
  // The packet only borrows the caller's bytes; this clears it for the next call and does not free
  // them.
  av_packet_unref(packet_);
  // EAGAIN means a picture has to be taken out first, so go on to receive.
  if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
  // With low delay and one thread a frame yields at most one picture.
  if (avcodec_receive_frame(context_, frame_) != 0) return false;
  if (frame_->width <= 0 || frame_->height <= 0) {
    av_frame_unref(frame_);
    return false;
  }

  int storedWidth = frame_->width;
  int storedHeight = frame_->height;
  if (yuv) yuv->fitSize(frame_->width, frame_->height, storedWidth, storedHeight);
  // Stays true when no copy is asked for, so the picture's size is still reported.
  bool copied = true;
  if (copy && yuv) {
    // Held across the copy and setPictureSize, so another holder of the lock sees planes and size
    // that belong together.
    std::lock_guard hold(*yuv);
    copied = copyAVFrameYUVDataToBuf(frame_, *yuv, storedWidth, storedHeight);
    if (copied) yuv->setPictureSize(storedWidth, storedHeight);
  }
  if (copied) {
    // width_ and height_ follow the stored picture, so after scaling down isSizeChanged compares
    // with the scaled size.
    width_ = width = storedWidth;
    height_ = height = storedHeight;
    if (keyFrame) *keyFrame = frame_->key_frame ? 1 : 0;
  }
  av_frame_unref(frame_);
  return copied;
}

bool H264DecoderBase::copyAVFrameYUVDataToBuf(const AVFrame* frame, YuvPictureBuffer& buf,
                                              int& width, int& height) {
  const YuvPlaneLayout layout{width, height};
  if (!buf.fits(width, height) || layout.totalSize() > buf.capacity()) return false;
  uint8_t* dst[4] = {buf.data(), buf.data() + layout.uOffset(), buf.data() + layout.vOffset(),
                     nullptr};
  int dstStride[4] = {layout.width, layout.chromaWidth(), layout.chromaWidth(), 0};
  auto format = static_cast<AVPixelFormat>(frame->format);
  // Full-range 4:2:0 has the same planes; its values are kept as they are.
  if (format == AV_PIX_FMT_YUVJ420P) format = AV_PIX_FMT_YUV420P;
  if (format == AV_PIX_FMT_YUV420P && width == frame->width && height == frame->height) {
    // The target rows have no padding while FFmpeg's linesize may be wider than the picture, so
    // the planes cannot be copied as one block.
    av_image_copy_plane(dst[0], dstStride[0], frame->data[0], frame->linesize[0], width, height);
    for (int plane = 1; plane < 3; ++plane) {
      av_image_copy_plane(dst[plane], dstStride[plane], frame->data[plane], frame->linesize[plane],
                          layout.chromaWidth(), layout.chromaHeight());
    }
    return true;
  }
  // Reuses the scaler while sizes and format stay the same and builds a new one when they change.
  scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, format, width, height,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  // sws_scale returns the number of rows written; anything but the full height counts as a
  // failure.
  return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) ==
         height;
}

bool QvH264Decoder::decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height,
                                   int len, int copy, int& keyFrame) {
  return decode(data, len, yuv, copy != 0, width, height, &keyFrame);
}

bool H264Decoder::decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height,
                                 int len, int copy) {
  const bool got = decode(data, len, yuv, copy != 0, width, height, nullptr);
  // The 1 and 0 are constants; the other three values belong to this picture.
  if (got) DLOG("avcodec_decode_video2 %d  %d  %d  %d  %d", 1, 0, len, width, height);
  return got;
}

}  // namespace media
