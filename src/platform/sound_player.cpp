/*
 * Plays a bundled WAV through a QSoundEffect that is replaced after each stop(). The effect's
 * playingChanged signal drives the finished callback: a change from playing to silent counts as a
 * natural end unless `stopping_` is set.
 */
#include "platform/sound_player.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>

namespace platform {
QString SoundPlayer::resourcePath(const QString& name) {
  // Only the last extension is dropped: "ring.caf" gives "ring" and then ":/sounds/ring.wav".
  const QString base = QFileInfo(name).completeBaseName();
  for (const char* ext : {".wav"}) {
    const QString path = QStringLiteral(":/sounds/") + base + QLatin1String(ext);
    if (QFile::exists(path)) return path;
  }
  return {};
}

std::unique_ptr<SoundPlayer> SoundPlayer::withName(const QString& name, QString* error) {
  const QString path = resourcePath(name);
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no sound named %1").arg(name);
    return nullptr;
  }
  return std::unique_ptr<SoundPlayer>(new SoundPlayer(path));
}

SoundPlayer::SoundPlayer(const QString& path) : path_(path) { load(); }

void SoundPlayer::load() {
  effect_ = new QSoundEffect(this);
  // QSoundEffect takes a URL, so ":/sounds/ring.wav" becomes "qrc:/sounds/ring.wav".
  effect_->setSource(QUrl(QStringLiteral("qrc") + path_));
  connect(effect_, &QSoundEffect::playingChanged, this, &SoundPlayer::playingChanged);
  wasPlaying_ = false;
}

SoundPlayer::~SoundPlayer() {
  // Set before stopping, so that a signal from stop() does not run the callback during
  // destruction.
  stopping_ = true;
  effect_->stop();
}

bool SoundPlayer::prepareToPlay() {
  // The sound loads in the background; a play asked for meanwhile starts once it is in.
  if (QMediaDevices::defaultAudioOutput().isNull()) return false;
  const auto status = effect_->status();
  return status != QSoundEffect::Error && status != QSoundEffect::Null;
}

bool SoundPlayer::play() {
  if (!prepareToPlay()) return false;
  stopping_ = false;
  ++plays_;
  effect_->play();
  return true;
}

void SoundPlayer::stop() {
  stopping_ = true;
  effect_->stop();
  // A stopped effect that plays again never reports its end (Qt 6.4): the next play gets a
  // fresh one.
  effect_->disconnect(this);
  // Deleted later because stop() may be called from the finished callback, inside this effect's
  // own signal.
  effect_->deleteLater();
  load();
}

bool SoundPlayer::isPlaying() const { return effect_->isPlaying(); }

void SoundPlayer::playingChanged() {
  const bool playing = effect_->isPlaying();
  if (wasPlaying_ && !playing && !stopping_ && finished_) {
    // Cleared before the callback, which may call play() again; writing it afterwards could
    // overwrite the state of the new play.
    wasPlaying_ = false;
    finished_(true);
    return;
  }
  wasPlaying_ = playing;
}

}  // namespace platform
