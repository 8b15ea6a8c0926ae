#pragma once

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace media {

// Decodes one AAC packet (ADTS framed or raw) at a time to 16-bit mono PCM.
class AACDecoder {
 public:
  // Throws std::runtime_error when FFmpeg's AAC decoder cannot be opened.
  AACDecoder();
  ~AACDecoder();
  AACDecoder(const AACDecoder&) = delete;
  AACDecoder& operator=(const AACDecoder&) = delete;

  // Returns the bytes of one channel's samples (2 per sample), or -1 when no samples came out.
  // Only a mono frame is written to out; out must hold 2 x 2048 bytes.
  int decodeAACData(const void* in, void* out, int len);

 private:
  void release();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace media
