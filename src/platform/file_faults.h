#pragma once

#include <QString>
#include <functional>

namespace platform {

// The app's own files it could not read back (a configuration, a kept list): the user hears of
// each such file once a run, through the teller the app sets at start. What is reported before
// a teller is set waits for it.
class FileFaults {
 public:
  // `message` is the user's words for it, naming the file.
  static void report(const QString& path, const QString& message);
  // Called on the reporting thread, outside any lock; nullptr keeps what follows for the next.
  static void setTeller(std::function<void(const QString& message)> teller);
};

}  // namespace platform
