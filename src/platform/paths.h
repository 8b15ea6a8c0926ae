#pragma once

#include <QString>

namespace platform {

// The app's folders. PORCHLIGHT_HOME, when set, puts all of them under one root, so tests and
// the demo never touch a user's own data.
class Paths {
 public:
  // The app's own folders, made for the user alone (OwnFiles).
  static QString documents();
  static QString caches();
  static QString config();
  // The user's pictures folder (the photo library's stand-in).
  static QString pictures();
  // The user's videos folder (where saved clips go).
  static QString videos();
};

}  // namespace platform
