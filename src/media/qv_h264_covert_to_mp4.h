#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace media {

// Writes the live stream into an MP4 file: an H.264 track at time scale 90000 (one sample per
// frame, timed by the frames' own times) and an AAC-LC 8 kHz mono track at time scale 8000.
// Every call may come from any thread; one mutex covers them all.
class QvH264CovertToMP4 {
 public:
  enum State { kClosed = 0, kWaitingForKeyFrame = 1, kWriting = 2 };

  QvH264CovertToMP4();
  ~QvH264CovertToMP4();
  QvH264CovertToMP4(const QvH264CovertToMP4&) = delete;
  QvH264CovertToMP4& operator=(const QvH264CovertToMP4&) = delete;

  // 0 when the file is open; -1 before any frame or when the file cannot be created; -2 when a
  // track cannot be made (no key frame with parameter sets seen yet), and then no file is left.
  // The file's own parameter sets are those of its first key frame.
  int qvStartCovert(const std::string& path);
  // One whole H.264 frame (start codes of 3 or 4 bytes) and its time in microseconds. Every
  // decoded live frame comes here, recording or not.
  void qvCovertH264(const uint8_t* frame, int width, int height, int len, bool isKeyFrame,
                    int64_t frameTimeUs);
  // One ADTS AAC packet, header included, and the time of its first sample on the frames'
  // clock. The first packet is placed by its time against the first video frame; the rest
  // follow it without gaps.
  void qvCovertH264Audio(const uint8_t* adts, int len, int64_t timestampUs);
  // Closes the file and forgets the picture size. A file that never got its first key frame
  // holds nothing and is removed.
  void qvStopCovert();

  State state() const;

 private:
  struct ParameterSets {
    std::vector<uint8_t> sps, pps;
    bool complete() const { return !sps.empty() && !pps.empty(); }
  };
  struct PendingSample {
    std::vector<uint8_t> data;
    int64_t timeUs = 0;
    bool sync = false;
    bool present = false;
  };

  static ParameterSets parameterSetsOf(const uint8_t* frame, size_t len);
  static std::vector<uint8_t> avcConfiguration(const ParameterSets& sets);
  bool beginWriting(const ParameterSets& sets);
  void writeVideo(PendingSample& sample, int64_t durationUs);
  void writePacket(int stream, std::vector<uint8_t>& data, int64_t pts, int64_t duration,
                   bool sync);
  void closeFile(bool keep);

  mutable std::mutex mutex_;
  State state_ = kClosed;
  int width_ = 0, height_ = 0;
  ParameterSets lastKeyFrameSets_;
  AVFormatContext* file_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::string path_;
  int64_t firstVideoTimeUs_ = 0;
  int64_t lastVideoPts_ = -1;
  int64_t lastDurationUs_ = 0;
  int64_t nextAudioPts_ = -1;  // -1: no audio written yet
  PendingSample pending_;
};

}  // namespace media
