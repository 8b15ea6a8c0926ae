#pragma once

#include "media/yuv_picture_buffer.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace media {

// FFmpeg's H.264 decoder for whole frames (byte stream with start codes), one thread and low
// delay, so every frame that can be shown comes out of the call that fed it. The picture goes
// into a `YuvPictureBuffer` at its own size, or scaled down to fit when it is larger, holding
// the buffer while it writes; pictures that are not 4:2:0 are converted. Used from one thread at
// a time.
class H264DecoderBase {
 public:
  H264DecoderBase(const H264DecoderBase&) = delete;
  H264DecoderBase& operator=(const H264DecoderBase&) = delete;

  bool initDecoder(int width, int height);
  bool reInitDecoder(int width, int height);
  bool isSizeChanged(int width, int height) const;
  bool isOpened() const { return opened_; }

 protected:
  H264DecoderBase();
  ~H264DecoderBase();

  // Decodes one frame. On a picture: width and height are the stored picture's size, keyFrame
  // (when given) its key-frame mark, and the picture is copied into yuv when copy is set.
  // Without a picture nothing is changed.
  bool decode(const void* data, int len, YuvPictureBuffer* yuv, bool copy, int& width, int& height,
              int* keyFrame);

 private:
  bool open(int width, int height);
  void close();
  bool copyAVFrameYUVDataToBuf(const AVFrame* frame, YuvPictureBuffer& buf, int& width,
                               int& height);

  bool opened_ = false;
  int width_ = 0;
  int height_ = 0;
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
};

// The live picture's decoder; also tells whether the picture is a key frame.
class QvH264Decoder : public H264DecoderBase {
 public:
  bool decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height, int len,
                      int copy, int& keyFrame);
};

// History playback's decoder; logs each picture.
class H264Decoder : public H264DecoderBase {
 public:
  bool decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height, int len,
                      int copy);
};

}  // namespace media
