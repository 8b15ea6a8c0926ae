#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace platform {

// Saves a picture to a file whole or not at all: a write that fails leaves no file behind and
// says why, so nothing half written ever counts as saved. The file is the user's alone.
class ImageFile {
 public:
  enum class Fault {
    NotEncoded,  // a null picture
    DiskFull,    // no room left (ENOSPC)
    NotWritten,  // any other reason the file could not be written
  };

  // Writes `image` to `path` as a PNG; no fault: the file holds the picture.
  [[nodiscard]] static std::optional<Fault> save(const QImage& image, const QString& path);
};

}  // namespace platform
