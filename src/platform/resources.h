#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Our own pictures, looked up by the names the screens use ("back_btn_w"); a name may carry
// an extension of the original artwork ("ic_unfinish.jpg"), which is ignored.
class Resources {
 public:
  // Resource path of the picture, or empty when there is none.
  static QString imagePath(const QString& name);
  // The picture at its natural size (SVGs at their own size, or at `size` points when given).
  static QImage image(const QString& name, QSize size = {});
};

}  // namespace platform
