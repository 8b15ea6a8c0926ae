#pragma once

#include <QString>
#include <optional>

namespace media {

// A clip's playing time in seconds, read from its container without decoding: the header's
// time or, for a fragmented file whose header gives none (the recordings, a recording cut
// short by a crash included), its longest track as the fragments give it. Nothing for a file
// that cannot be read as a clip.
std::optional<double> clipLength(const QString& path);

}  // namespace media
