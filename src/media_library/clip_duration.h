#pragma once

#include <QString>
#include <optional>

namespace media_library {

// A clip's playing time in seconds as its container's header gives it (no decoding, no stream
// probing); nothing for a file that is no media file or whose header gives no time.
std::optional<double> clipDuration(const QString& path);

}  // namespace media_library
