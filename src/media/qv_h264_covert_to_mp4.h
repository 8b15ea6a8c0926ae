#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace media {

// Writes the live stream into an MP4 file: an H.264 track at time scale 90000 (one sample per
// frame, timed by the frames' own times) and an AAC-LC 8 kHz mono track at time scale 8000.
// Every call may come from any thread; one mutex covers them all. A file that cannot be written
// whole (a full disk) ends its recording and is removed, so no broken file looks like one.
class QvH264CovertToMP4 {
 public:
  enum State { kClosed = 0, kWaitingForKeyFrame = 1, kWriting = 2 };

  QvH264CovertToMP4();
  ~QvH264CovertToMP4();
  QvH264CovertToMP4(const QvH264CovertToMP4&) = delete;
  QvH264CovertToMP4& operator=(const QvH264CovertToMP4&) = delete;

  // 0 when the file is open; -1 before any frame or when the file cannot be created; -2 when a
  // track cannot be made (no key frame with parameter sets seen yet), and then no file is left.
  // The file's own parameter sets are those of its first key frame. writeFailed (when given) is
  // called once, outside the lock, if the recording breaks before qvStopCovert: on the writing
  // thread when a write fails, or in the next qvStartCovert when that cannot finish the file.
  // The recording has then ended and its file is gone.
  int qvStartCovert(const std::string& path, std::function<void()> writeFailed = {});
  // One whole H.264 frame (start codes of 3 or 4 bytes) and its time in microseconds. Every
  // decoded live frame comes here, recording or not.
  void qvCovertH264(const uint8_t* frame, int width, int height, int len, bool isKeyFrame,
                    int64_t frameTimeUs);
  // One ADTS AAC packet, header included, and the time of its first sample on the frames'
  // clock. The first packet is placed by its time against the first video frame; the rest
  // follow it without gaps.
  void qvCovertH264Audio(const uint8_t* adts, int len, int64_t timestampUs);
  // Closes the file and forgets the picture size. 0 when the file is whole (or none was open);
  // -1 when it could not be written whole, now or earlier in the recording; -2 when no key
  // frame came, so it held nothing. Only a whole file is kept.
  int qvStopCovert();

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
  int openFile(const std::string& path);
  bool beginWriting(const ParameterSets& sets);
  bool takeVideo(const uint8_t* frame, int width, int height, int len, bool isKeyFrame,
                 int64_t frameTimeUs);
  bool takeAudio(const uint8_t* adts, int len, int64_t timestampUs);
  bool writeVideo(PendingSample& sample, int64_t durationUs);
  bool writePacket(int stream, std::vector<uint8_t>& data, int64_t pts, int64_t duration,
                   bool sync);
  std::function<void()> fail();
  bool closeFile(bool keep);

  mutable std::mutex mutex_;
  State state_ = kClosed;
  int width_ = 0, height_ = 0;
  ParameterSets lastKeyFrameSets_;
  AVFormatContext* file_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::string path_;
  std::function<void()> writeFailed_;
  bool failed_ = false;  // the recording ended broken; told by the next stop
  int64_t firstVideoTimeUs_ = 0;
  int64_t lastVideoPts_ = -1;
  int64_t lastDurationUs_ = 0;
  int64_t nextAudioPts_ = -1;  // -1: no audio written yet
  PendingSample pending_;
};

}  // namespace media
