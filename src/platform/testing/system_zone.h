#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace platform::testing {

// Sets the process's time zone for as long as it lives, as the code under test reads the
// system's zone; then puts back the one before, unset if it was unset.
class SystemZone {
 public:
  explicit SystemZone(const char* zone) : old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~SystemZone() {
    if (old_.isNull())
      qunsetenv("TZ");
    else
      qputenv("TZ", old_);
    tzset();
  }
  SystemZone(const SystemZone&) = delete;
  SystemZone& operator=(const SystemZone&) = delete;

 private:
  QByteArray old_;
};

}  // namespace platform::testing
