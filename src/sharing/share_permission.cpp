/*
 * Looks up each permission word as its own string key and joins the texts with a comma and a
 * blank.
 */
#include "sharing/share_permission.h"

#include "platform/strings.h"

namespace sharing {

QStringList SharePermission::all() {
  return {See_video, Replay_theater, Video_intercom, Alarm_push};
}

QString SharePermission::textOf(const QStringList& words) {
  QStringList texts;
  texts.reserve(words.size());
  for (const QString& word : words) texts << platform::Strings::get(word);
  return texts.join(QStringLiteral(", "));
}

}  // namespace sharing
