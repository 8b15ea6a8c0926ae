#pragma once

#include <QUrl>
#include <optional>

#include "events/device_event_model.h"

namespace media_library {

// The snapshot's address, when it is one a page may load: only http and https. None for a record
// without a snapshot, a door-lock event or any other scheme.
std::optional<QUrl> snapshotUrl(const events::DeviceEventModel& model);

}  // namespace media_library
