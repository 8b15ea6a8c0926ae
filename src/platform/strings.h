#pragma once

#include <QString>

namespace platform {

// The app's string tables: every user-visible text is looked up by key; an unknown key reads
// as itself so a missing entry shows up on screen instead of an empty label.
class Strings {
 public:
  static QString get(const char* key);
  static QString get(const QString& key);
};

}  // namespace platform
