#pragma once

#include <QString>

namespace settings {

// The two firmware versions a device reports, and whether the newer one is worth offering.
class FirmwareVersionModel {
 public:
  QString version;     // the newest version available to the device
  QString oldVersion;  // the version installed

  void setVersion(const QString& v) { version = v; }
  void setOldVersion(const QString& v) { oldVersion = v; }

  // True when either token of the installed text sorts before the newest one's.
  bool updateOffered() const;
};

// Orders two version tokens: dot-separated parts compare as numbers when both are digits, else
// as text; a token that runs out first sorts first. Negative, zero or positive.
int compareVersionTokens(const QString& a, const QString& b);

}  // namespace settings
