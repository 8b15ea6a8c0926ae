/*
 * Finds the app's icon by name and encodes it as PNG in memory, giving empty bytes without an
 * icon.
 */
#include "shell/call_icon_template.h"

#include <QBuffer>
#include <QImage>

#include "platform/ui/image.h"

namespace shell {

QByteArray callIconTemplate() {
  const QImage icon = ui::Image::named("AppIcon40x40").toImage();
  if (icon.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  return png;
}

}  // namespace shell
