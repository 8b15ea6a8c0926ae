#include "platform/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QSaveFile>

#include "platform/dlog.h"
#include "platform/own_files.h"

namespace platform {

std::optional<ImageFile::Fault> ImageFile::save(const QImage& image, const QString& path) {
  // Encoded in memory first: libpng leaves a failed write by a long jump past Qt's cleanup,
  // which leaks the rows it was writing and leaves the file open.
  QByteArray bytes;
  QBuffer encoded(&bytes);
  if (image.isNull() || !encoded.open(QIODevice::WriteOnly) || !image.save(&encoded, "PNG")) {
    DLOG("cannot encode a %dx%d picture", image.width(), image.height());
    return Fault::NotEncoded;
  }
  // Flushed before the commit, whose own flush (Qt 6.4) loses the error: a full disk would
  // leave an empty file that counts as saved. An unfinished QSaveFile removes what it wrote.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.setPermissions(OwnFiles::kFileMode) &&
      file.write(bytes) == bytes.size() && file.flush() && file.commit())
    return std::nullopt;
  DLOG("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
  // Qt reports a write that found no room as a resource error.
  return file.error() == QFileDevice::ResourceError ? Fault::DiskFull : Fault::NotWritten;
}

}  // namespace platform
