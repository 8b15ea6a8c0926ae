#pragma once

#include <QString>
#include <optional>

namespace account {

// Text from outside (a uid, a name) as one segment of a request path: percent-encoded, so that
// "/", "?", "#" or "%" in it stay inside the segment. Nothing for "", "." and "..", which no
// encoding keeps in place: URL parsers decode "%2E" and resolve dot segments, so the request
// would leave for another path of the host with the user's token.
std::optional<QString> pathSegment(const QString& text);

}  // namespace account
