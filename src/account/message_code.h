#pragma once

#include <QString>

namespace account {

// The texts shown for the words the cloud puts in a refused registration or code reply.
class MessageCode {
 public:
  // The eight server codes become one fixed text; every other word comes back unchanged.
  static QString serviceError(const QString& word);
  // The localised text for a known server word (letter case ignored), else serviceError's.
  static QString registerResponse(const QString& word);
  static bool isCharacterEqual(const QString& value1, const QString& value2);
};

}  // namespace account
