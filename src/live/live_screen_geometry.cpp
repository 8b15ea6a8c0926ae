/*
 * Pure arithmetic that turns widths, boxes and a picture's pixel size into heights and frames; it
 * stores nothing, and a picture without a positive size is answered before any division by it.
 */
#include "live/live_screen_geometry.h"

namespace live {

double LiveScreenGeometry::defaultVideoHeight(int deviceType, double screenWidth) {
  switch (deviceType) {
    case 2:
      return screenWidth * 400 / 720;
    case 3:
    case 4:
      return screenWidth * 9 / 16;
    default:
      return screenWidth * 576 / 720;
  }
}

float LiveScreenGeometry::fittedVideoHeight(double width, QSize picture) {
  if (picture.width() <= 0 || picture.height() <= 0) return 0;
  return float(width * picture.height() / picture.width());
}

QRectF LiveScreenGeometry::pictureFrame(float bw, float bh, QSize picture, bool landscape) {
  if (picture.width() <= 0 || picture.height() <= 0) return {0, 0, bw, bh};
  const float pw = float(picture.width());
  const float ph = float(picture.height());
  // A 1280 by 720 picture in an 800 by 360 landscape box scales by 0.5 to 640 by 360, which leaves
  // 80 on either side.
  const float s = landscape ? bh / ph : bw / pw;
  return {(bw - s * pw) / 2, (bh - s * ph) / 2, s * pw, s * ph};
}

QRectF LiveScreenGeometry::flashTarget(const QRectF& frame) {
  const double h = frame.height();
  const double w = h > 0 ? 0.3 * h * frame.width() / h : 0;
  return {frame.x(), frame.y() + 0.7 * h, w, 0.3 * h};
}

}  // namespace live
