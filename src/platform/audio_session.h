#pragma once

#include <QString>
#include <mutex>
#include <string>

namespace platform {

// The shared audio session: what the app wants of the sound hardware (capture and playback at
// once, to the speaker) and whether it holds it. Voice components set it up before they start.
class AudioSession {
 public:
  enum class Category { Ambient, PlayAndRecord };
  enum CategoryOption : unsigned { DefaultToSpeaker = 8 };
  enum ActivationOption : unsigned { NotifyOthersOnDeactivation = 1 };

  static AudioSession& sharedInstance();

  // False with a reason when the request cannot be met.
  bool setCategory(Category category, unsigned options, QString* error = nullptr);
  // Activation needs a sound server with an output device, and an input one for play-and-record.
  bool setActive(bool active, unsigned options = 0, QString* error = nullptr);

  Category category() const;
  unsigned categoryOptions() const;
  bool isActive() const;

  // Play-and-record to the speaker, then active; the caller ignores failures as the voice path
  // does (it falls back to silence).
  static void setUpForVoice();

  // Posted on the default NotificationCenter with this session as object. Interruption carries
  // kInterruptionTypeKey (1 began, 0 ended), route change kRouteChangeReasonKey.
  static inline const std::string kInterruptionNotification =
      "AVAudioSessionInterruptionNotification";
  static inline const std::string kRouteChangeNotification =
      "AVAudioSessionRouteChangeNotification";
  static inline const std::string kMediaServicesWereResetNotification =
      "AVAudioSessionMediaServicesWereResetNotification";
  static constexpr const char* kInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
  static constexpr const char* kRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
  enum InterruptionType { InterruptionEnded = 0, InterruptionBegan = 1 };
  enum RouteChangeReason {
    NewDeviceAvailable = 1,
    OldDeviceUnavailable = 2,
    RouteConfigurationChange = 8
  };

  // Main thread, once is enough: follows the sound server's device events and posts route
  // changes, and a media services reset when the server comes back after going away.
  void observeDeviceChanges();
  // No phone call can interrupt us here: tests and the shell post interruptions through this.
  void postInterruption(InterruptionType type);

 private:
  AudioSession() = default;

  mutable std::mutex mutex_;
  Category category_ = Category::Ambient;
  unsigned options_ = 0;
  bool active_ = false;
};

}  // namespace platform
