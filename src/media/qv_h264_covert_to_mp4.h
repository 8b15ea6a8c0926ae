#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/recording_fault.h"

struct AVFormatContext;
struct AVPacket;

namespace media {

// Writes the live stream into a fragmented MP4 file: an H.264 track at time scale 90000 (one
// sample per frame, timed by the frames' own times) and an AAC-LC 8 kHz mono track at time scale
// 8000. The index goes out with every fragment (from each key frame, at most a second long), so
// a process that dies while recording leaves a file that plays up to its last whole fragment.
// A write that fails (a full disk) ends the recording and cuts the file back to its last whole
// fragment, or removes it when none was written. Every call may come from any thread; one mutex
// covers them all.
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
  // The recording has then ended, its file cut back to what was whole. began (when given) is
  // called once, outside the lock, on the thread that brought the key frame the file starts
  // with: the file's length counts from that picture.
  int qvStartCovert(const std::string& path, std::function<void(RecordingFault)> writeFailed = {},
                    std::function<void()> began = {});
  // One whole H.264 frame (start codes of 3 or 4 bytes) and its time in microseconds. Every
  // decoded live frame comes here, recording or not.
  void qvCovertH264(const uint8_t* frame, int width, int height, int len, bool isKeyFrame,
                    int64_t frameTimeUs);
  // One ADTS AAC packet, header included, and the time of its first sample on the frames'
  // clock. The first packet is placed by its time against the first video frame; the rest
  // follow it without gaps.
  void qvCovertH264Audio(const uint8_t* adts, int len, int64_t timestampUs);
  // Closes the file and forgets the picture size. Nothing when the file is whole (or none was
  // open), else why it is not: a write that failed, now or earlier in the recording (the file
  // keeps its whole fragments), or no key frame came (the file is removed).
  std::optional<RecordingFault> qvStopCovert();

  State state() const;
  // How long the file plays as far as it is written: from its first picture's start to the end
  // of its latest one, which lasts as long as the one before it until the next comes (as the
  // close writes it). Zero until the first key frame; kept after the close until the next open.
  // Any thread, lock-free.
  std::chrono::microseconds writtenLength() const {
    return std::chrono::microseconds(writtenUs_.load(std::memory_order_relaxed));
  }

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
  int64_t ptsOf(const PendingSample& sample) const;
  bool writeVideo(PendingSample& sample, int64_t durationUs);
  bool writePacket(int stream, std::vector<uint8_t>& data, int64_t pts, int64_t duration,
                   bool sync);
  bool written(int result, const char* what);
  std::function<void()> fail();
  std::optional<RecordingFault> endFile();
  void cutShort();
  void closeFile();

  mutable std::mutex mutex_;
  State state_ = kClosed;
  int width_ = 0, height_ = 0;
  ParameterSets lastKeyFrameSets_;
  AVFormatContext* file_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::string path_;
  std::function<void(RecordingFault)> writeFailed_;
  std::function<void()> began_;
  std::optional<RecordingFault> fault_;  // the recording ended broken; told by the next stop
  int lastError_ = 0;                    // the first write error of the open file
  int64_t headerSize_ = -1;              // -1 until the header is on disk
  int64_t wholeSize_ = 0;                // the bytes on disk that end with a whole fragment
  int64_t firstVideoTimeUs_ = 0;
  int64_t lastVideoPts_ = -1;
  int64_t lastDurationUs_ = 0;
  int64_t nextAudioPts_ = -1;  // -1: no audio written yet
  std::atomic<int64_t> writtenUs_{0};
  PendingSample pending_;
};

}  // namespace media
