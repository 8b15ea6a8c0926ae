#pragma once

#include <QString>
#include <optional>

namespace events {

// A clip's playing time in seconds as its container's header gives it (no decoding, no stream
// probing); nothing for a file that is no media file or whose header gives no time.
std::optional<double> clipDuration(const QString& path);

// Whether a stored clip can be played: it lasts at least one second.
inline bool isPlayableClip(const QString& path) { return clipDuration(path).value_or(0) >= 1.0; }

}  // namespace events
