#pragma once

#include <QString>

namespace friends {

// What the add-friend screen makes of a scanned text: Base64 JSON objects are codes (a user's
// code is the shell's to open), text that decodes to nothing is a user name, the rest nothing.
enum class ScannedText { Code, Name, Other };

ScannedText readScannedText(const QString& text);

}  // namespace friends
