#pragma once

#include <QAudioFormat>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct AVBSFContext;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct SwrContext;

namespace events {

// A clip file as the player reads it: libavformat demuxes it, the H.264 stream goes through
// h264_mp4toannexb for our decoder, the AAC sound through libavcodec and libswresample into
// 16-bit samples of at most two channels. Times are microseconds from each stream's start. One
// thread at a time.
class ClipFile {
 public:
  struct VideoPacket {
    std::vector<uint8_t> bytes;  // Annex B
    int64_t ptsUs = 0;
  };
  // A video packet read.
  using Video = std::function<void(VideoPacket)>;
  // Sound decoded: where it ends and its samples, none for sound before the time asked for.
  using Sound = std::function<void(int64_t endUs, std::span<const uint8_t> pcm)>;

  ClipFile() = default;
  ~ClipFile();
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  // False when it is no clip with H.264 video.
  bool open(const QString& path);
  // The container's duration in seconds; 0 when it gives none.
  double duration() const { return duration_; }
  int width() const;
  int height() const;
  bool hasAudio() const { return audioCodec_ != nullptr; }
  // The decoded sound's format, with sound.
  const QAudioFormat& audioFormat() const { return audioFormat_; }

  // The next reads start at the key frame before `second`.
  void seek(int64_t second);
  // Reads one packet of the file, handing what it holds on; the sound of it only from `soundFromUs`
  // on. False at the end of the file.
  bool read(const Video& video, const Sound& sound, int64_t soundFromUs);

 private:
  void decodeAudio(const AVPacket* packet, const Sound& sound, int64_t fromUs);
  int64_t ptsUs(int64_t pts, int stream) const;

  AVFormatContext* format_ = nullptr;
  AVBSFContext* annexb_ = nullptr;
  AVCodecContext* audioCodec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* out_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  double duration_ = 0;
  QAudioFormat audioFormat_;
};

}  // namespace events
