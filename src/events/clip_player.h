#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "events/clip_file.h"

namespace media {
class EAGLView;
class H264Decoder;
class PulsePlayback;
class YuvPictureBuffer;
}  // namespace media

namespace events {

// Plays a clip file into a video view and the sound server: the file's H.264 stream goes into
// our decoder and view, its sound into a stream on the sound server whose played position is the
// clock the pictures follow (a clip without sound follows the wall clock). When the server goes
// away the clip plays on by the wall clock, silent, and its sound comes back with the server.
// Seeks go to whole seconds: decoding starts at the key frame before and pictures show from the
// second on. Main thread, but for its own reader and picture threads.
class ClipPlayer : public QObject {
  Q_OBJECT

 public:
  explicit ClipPlayer(media::EAGLView* view, QObject* parent = nullptr);
  ~ClipPlayer() override;

  // Opens the file; false when it is no clip this player can show.
  bool open(const QString& path);
  // The container's duration in seconds; 0 when it gives none.
  double duration() const { return file_ ? file_->duration() : 0; }
  bool isOpen() const { return file_ != nullptr; }
  bool hasAudio() const { return file_ && file_->hasAudio(); }
  // Plays from `second` (cut to a whole second); nothing when no clip is open.
  void play(double second);
  void pause();
  bool isPlaying() const { return playing_; }
  // The clock, in seconds.
  double currentTime() const { return clockUs_.load() / 1e6; }
  // Pictures shown since the last play.
  int picturesShown() const { return shown_.load(); }
  // The time in the clip of the picture last shown since the last play, in microseconds; -1
  // before the first.
  int64_t lastShownUs() const { return lastShownUs_.load(); }
  // Sound the server has played since the last play, in microseconds.
  int64_t soundPlayedUs() const { return soundPlayedBeforeUs_ + soundPlayedUs_; }
  // Sound skipped since the last play because the sound server fell behind, in microseconds.
  int64_t soundSkippedUs() const { return soundSkippedUs_; }
  // The most sound decoded ahead of the clock since the last play, in microseconds.
  int64_t soundDecodedAheadUs() const { return soundAheadUs_.load(); }

 signals:
  void finished();
  // The picture on screen reached a new whole second of the clip while playing, the first
  // picture of a play included: `seconds` is that picture's time.
  void secondReached(double seconds);

 private:
  class PcmSource;
  using VideoPacket = ClipFile::VideoPacket;

  void stopThreads();
  // Opens the sound's stream when a look for the server is due, and follows where it stands.
  void followSound();
  void closeSound();
  void readLoop();
  void pictureLoop();
  void tick();

  media::EAGLView* const view_;  // outlives the player
  std::shared_ptr<media::YuvPictureBuffer> picture_;
  std::unique_ptr<ClipFile> file_;  // once open
  std::unique_ptr<media::H264Decoder> decoder_;
  std::unique_ptr<PcmSource> source_;  // with sound
  // The sound's stream, while it plays or is being opened; main thread, as all below.
  std::unique_ptr<media::PulsePlayback> sound_;
  bool soundOnServer_ = false;
  bool waitingForSound_ = false;     // the play's first stream is being opened: the clock waits
  int64_t soundBaseUs_ = 0;          // the clip's time where the stream's sound begins
  int64_t soundPlayedUs_ = 0;        // on the stream
  int64_t soundPlayedBeforeUs_ = 0;  // on the play's earlier streams
  int64_t nextSoundLookUs_ = 0;
  int64_t soundLookWaitUs_ = 0;
  QTimer clockTimer_;

  std::thread reader_, pictures_;
  std::atomic<bool> running_{false};
  std::atomic<bool> playing_{false};
  std::atomic<int64_t> clockUs_{0};
  std::atomic<int64_t> audioEndUs_{0};  // where the decoded sound reaches
  std::atomic<int64_t> soundAheadUs_{0};
  int64_t soundSkippedUs_ = 0;  // main thread
  std::atomic<int> shown_{0};
  std::atomic<int64_t> lastShownUs_{-1};
  int64_t startUs_ = 0;     // where this play began
  int64_t wallBaseUs_ = 0;  // the wall clock's reading at startUs_ (no sound)
  int64_t pausedAtUs_ = -1;
  int64_t reportedSecond_ = -1;  // main thread

  std::mutex mutex_;  // the queues and the flags below
  std::condition_variable wake_;
  std::deque<VideoPacket> videoQueue_;
  bool readerDone_ = false;
  bool picturesDone_ = false;
  bool endReported_ = false;
};

}  // namespace events
