#pragma once

#include <QString>

#include "media/clip_length.h"

namespace events {

// Whether a stored clip can be played: it lasts at least one second.
inline bool isPlayableClip(const QString& path) {
  return media::clipLength(path).value_or(0) >= 1.0;
}

}  // namespace events
