#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSoundEffect;

namespace platform {

// Plays one of the app's sounds by the name the screens use ("ring.caf", "shoot.mp3"): the
// resource of that base name (our sounds are WAV files). Once per play(); a caller that wants a
// loop plays again from the finished callback, as long as it likes. Main thread.
class SoundPlayer : public QObject {
  Q_OBJECT

 public:
  // Null with a reason in `error` when the app has no such sound.
  static std::unique_ptr<SoundPlayer> withName(const QString& name, QString* error = nullptr);
  ~SoundPlayer() override;

  // Loads the sound; false when it cannot be read or no sound output is there.
  bool prepareToPlay();
  bool play();
  void stop();
  bool isPlaying() const;
  // Plays started so far, for callers counting a loop.
  int plays() const { return plays_; }
  // Runs when a play reaches its end by itself (not after stop()); the flag tells whether it
  // played through.
  void setFinished(std::function<void(bool successfully)> finished) {
    finished_ = std::move(finished);
  }

  static QString resourcePath(const QString& name);

 private:
  explicit SoundPlayer(const QString& path);
  void load();
  void playingChanged();

  const QString path_;
  QSoundEffect* effect_ = nullptr;
  std::function<void(bool)> finished_;
  bool stopping_ = false;
  bool wasPlaying_ = false;
  int plays_ = 0;
};

}  // namespace platform
