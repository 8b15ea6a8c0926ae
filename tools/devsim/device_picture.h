#pragma once

#include <string>

namespace devsim {

// The picture the cloud keeps of a device: a still of what its camera sees, by kind (1 a front
// door, 2 a garden gate, 3 a living room, 4 a street), varied by uid. PNG bytes.
std::string devicePicturePng(int kind, const std::string& uid);

}  // namespace devsim
