#pragma once

#include <string>

namespace devsim {

// The picture the cloud keeps of a device: a still of what its camera sees, by kind (1 a front
// door, 2 a garden gate, 3 a living room, 4 a street), varied by uid. PNG bytes.
std::string devicePicturePng(int kind, const std::string& uid);

}  // namespace devsim

namespace devsim {

// An event's snapshot: the picture of the device's kind (by its uid's prefix) with marks for
// the record id in a corner. JPEG bytes.
std::string eventSnapshotJpeg(const std::string& uid, const std::string& id);

}  // namespace devsim
