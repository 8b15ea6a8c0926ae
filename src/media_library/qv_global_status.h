#pragma once

namespace media_library {

// The snapshot browser's word to its pages that it has just opened: the first page to show a
// picture, or a failed download's placeholder, lets it grow out of the tapped thumbnail once.
// Main thread.
struct QvGlobalStatus {
  static QvGlobalStatus& shareManager() {
    static QvGlobalStatus status;
    return status;
  }
  bool isFirstOpen = false;
  bool isPlaceholderFirstOpen = false;
};

}  // namespace media_library
