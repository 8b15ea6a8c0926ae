#include "platform/audio_session.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "platform/dlog.h"

namespace platform {

AudioSession& AudioSession::sharedInstance() {
  static AudioSession session;
  return session;
}

bool AudioSession::setCategory(Category category, unsigned options, QString* error) {
  if (options & ~unsigned(DefaultToSpeaker)) {
    if (error) *error = QStringLiteral("unknown category option");
    return false;
  }
  std::lock_guard lock(mutex_);
  category_ = category;
  options_ = options;
  return true;
}

bool AudioSession::setActive(bool active, unsigned options, QString* error) {
  if (options & ~unsigned(NotifyOthersOnDeactivation)) {
    if (error) *error = QStringLiteral("unknown activation option");
    return false;
  }
  if (active) {
    const bool needsInput = category() == Category::PlayAndRecord;
    if (QMediaDevices::defaultAudioOutput().isNull() ||
        (needsInput && QMediaDevices::defaultAudioInput().isNull())) {
      if (error) *error = QStringLiteral("no sound device");
      std::lock_guard lock(mutex_);
      active_ = false;
      return false;
    }
  }
  std::lock_guard lock(mutex_);
  active_ = active;
  return true;
}

AudioSession::Category AudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

unsigned AudioSession::categoryOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

bool AudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void AudioSession::setUpForVoice() {
  auto& session = sharedInstance();
  QString error;
  if (!session.setCategory(Category::PlayAndRecord, DefaultToSpeaker, &error) ||
      !session.setActive(true, NotifyOthersOnDeactivation, &error)) {
    DLOG("audio session: %s", qUtf8Printable(error));
  }
}

}  // namespace platform
