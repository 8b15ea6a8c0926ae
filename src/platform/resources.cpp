#include "platform/resources.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace platform {

QString Resources::imagePath(const QString& name) {
  const QString base = QFileInfo(name).completeBaseName().isEmpty() ? name
                                                                    : QFileInfo(name).completeBaseName();
  for (const char* ext : {".svg", ".png", ".jpg"}) {
    const QString path = QStringLiteral(":/images/") + base + QLatin1String(ext);
    if (QFile::exists(path)) return path;
  }
  return {};
}

QImage Resources::image(const QString& name, QSize size) {
  const QString path = imagePath(name);
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  if (size.isValid()) reader.setScaledSize(size);
  return reader.read();
}

}  // namespace platform
