#pragma once

#include <QString>
#include <QStringList>

namespace sharing {

// The rights a share group grants its members. Each word is also the key of its own display
// text, and words compare as exact text.
struct SharePermission {
  static constexpr const char* See_video = "See_video";
  static constexpr const char* Replay_theater = "Replay_theater";
  static constexpr const char* Video_intercom = "Video_intercom";
  static constexpr const char* Alarm_push = "Alarm_push";

  // The four words in the order the checklist shows them.
  static QStringList all();
  // The display texts of `words`, in their order, joined by single spaces.
  static QString textOf(const QStringList& words);
};

}  // namespace sharing
