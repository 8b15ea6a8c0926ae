/*
 * Finds the app's built-in images by name and decodes them, giving a null image when none matches.
 */
#include "platform/resources.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace platform {

QString Resources::imagePath(const QString& name) {
  QString base =
      QFileInfo(name).completeBaseName().isEmpty() ? name : QFileInfo(name).completeBaseName();
  // A scale suffix ("@2x") names the same drawing: ours are vectors.
  static const QRegularExpression scale(QStringLiteral("@[1-9]x$"));
  base.remove(scale);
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
  // Set before reading, so a vector is drawn at this size; proportions are not kept.
  if (size.isValid()) reader.setScaledSize(size);
  return reader.read();
}

}  // namespace platform
