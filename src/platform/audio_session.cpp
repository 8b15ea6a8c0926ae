/*
 * Records the audio category and options the app wants and whether the session is active, and
 * turns Qt's device signals into notifications. The category has to be set before activation,
 * which reads it to decide whether an input device is needed. A mutex guards the recorded values,
 * while the device watcher keeps its own static state.
 */
#include "platform/audio_session.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "platform/dlog.h"
#include "platform/notification_center.h"

namespace platform {

AudioSession& AudioSession::sharedInstance() {
  static AudioSession session;
  return session;
}

bool AudioSession::setCategory(Category category, unsigned options, QString* error) {
  // Bits other than DefaultToSpeaker are refused before anything is stored: 8 leaves 0 and passes,
  // 9 leaves 1 and fails.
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
  // Only activation looks for devices; deactivating succeeds without any.
  if (active) {
    // category() locks the mutex itself and the mutex is not recursive, so this read must come
    // before the locks below.
    const bool needsInput = category() == Category::PlayAndRecord;
    if (QMediaDevices::defaultAudioOutput().isNull() ||
        (needsInput && QMediaDevices::defaultAudioInput().isNull())) {
      if (error) *error = QStringLiteral("no sound device");
      std::lock_guard lock(mutex_);
      // A failed activation also ends an earlier active state.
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
  // The || stops at the first failure, so activation is not tried after a refused category, and
  // error holds the reason of the step that failed.
  if (!session.setCategory(Category::PlayAndRecord, DefaultToSpeaker, &error) ||
      !session.setActive(true, NotifyOthersOnDeactivation, &error)) {
    DLOG("audio session: %s", qUtf8Printable(error));
  }
}

}  // namespace platform

namespace platform {

void AudioSession::postInterruption(InterruptionType type) {
  NotificationCenter::defaultCenter().post(kInterruptionNotification, this,
                                           {{kInterruptionTypeKey, int(type)}});
}

void AudioSession::observeDeviceChanges() {
  static QMediaDevices* devices = nullptr;
  // Later calls return here, so the signals are connected once.
  if (devices) return;
  devices = new QMediaDevices;  // kept for the whole run
  struct Seen {
    qsizetype inputs, outputs;
    bool server;
  };
  // The baseline is taken before the signals are connected; the first change is judged against it.
  static Seen seen{QMediaDevices::audioInputs().size(), QMediaDevices::audioOutputs().size(),
                   !QMediaDevices::defaultAudioOutput().isNull()};
  auto changed = [this] {
    const Seen now{QMediaDevices::audioInputs().size(), QMediaDevices::audioOutputs().size(),
                   !QMediaDevices::defaultAudioOutput().isNull()};
    // Inputs and outputs are counted together: from 1+1 to 1+2 the sum goes from 2 to 3, a new
    // device. Swapping one device for another leaves the sum equal and reports
    // RouteConfigurationChange.
    const qsizetype before = seen.inputs + seen.outputs, after = now.inputs + now.outputs;
    const RouteChangeReason reason = after > before   ? NewDeviceAvailable
                                     : after < before ? OldDeviceUnavailable
                                                      : RouteConfigurationChange;
    // A default output appearing where there was none counts as the server's return; a change from
    // one output to another does not.
    const bool serverBack = !seen.server && now.server;
    // Stored before posting, so a change arriving while observers run is compared with these
    // counts.
    seen = now;
    auto& center = NotificationCenter::defaultCenter();
    center.post(kRouteChangeNotification, this, {{kRouteChangeReasonKey, int(reason)}});
    if (serverBack) center.post(kMediaServicesWereResetNotification, this);
  };
  QObject::connect(devices, &QMediaDevices::audioInputsChanged, changed);
  QObject::connect(devices, &QMediaDevices::audioOutputsChanged, changed);
}

}  // namespace platform
