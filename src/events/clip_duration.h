#pragma once

#include <QString>
#include <cstdint>

namespace events {

// A clip's length in whole seconds as its container's header gives it (no decoding, no
// stream probing); 0 for a file that is no media file or whose header gives none.
int64_t clipDurationSeconds(const QString& path);

// Whether a stored clip can be played: it lasts at least one whole second.
inline bool isPlayableClip(const QString& path) { return clipDurationSeconds(path) != 0; }

}  // namespace events
