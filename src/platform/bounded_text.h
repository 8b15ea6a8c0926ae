#pragma once

#include <QString>

namespace platform {

// A name a peer sends (a device's, a caller's), in UTF-16 units: twice what the rename screen
// lets a user type.
inline constexpr qsizetype kMaxPeerNameLength = 64;
// A message a peer sends to be shown in an alert: a few lines.
inline constexpr qsizetype kMaxPeerMessageLength = 256;

// `text` when it is at most `limit` UTF-16 units long, else its start cut to that many, the last
// being "…"; never half a character. `what` names the text in the log line of a cut.
QString boundedText(const QString& text, qsizetype limit, const char* what);

}  // namespace platform
