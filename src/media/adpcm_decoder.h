#pragma once

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace media {

// Decodes IMA ADPCM blocks in WAV layout to interleaved 16-bit PCM.
class adpcmDecoder {
 public:
  // Throws std::runtime_error when the decoder cannot be opened with this layout.
  explicit adpcmDecoder(int channels = 1, int bitsPerSample = 4);
  ~adpcmDecoder();
  adpcmDecoder(const adpcmDecoder&) = delete;
  adpcmDecoder& operator=(const adpcmDecoder&) = delete;

  // Decodes one block; returns the bytes written to out, or -1.
  int audio_decode_example(const char* in, int len, char* out);

 private:
  void release();

  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

}  // namespace media
