#pragma once

#include <QString>
#include <mutex>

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

 private:
  AudioSession() = default;

  mutable std::mutex mutex_;
  Category category_ = Category::Ambient;
  unsigned options_ = 0;
  bool active_ = false;
};

}  // namespace platform
