#pragma once

#include <QRectF>
#include <QSize>

namespace live {

// The live screen's sizes in points. Picture sizes are the decoded picture's, in pixels; the
// two are never mixed up.
struct LiveScreenGeometry {
  // The video area's height before a picture is known, for a device type on a screen
  // `screenWidth` wide: door lock 400/720 of the width, IP cameras 9/16, anything else 576/720.
  static double defaultVideoHeight(int deviceType, double screenWidth);
  // The height of an area `width` wide with the picture's aspect, rounded to single precision;
  // 0 without a picture size.
  static float fittedVideoHeight(double width, QSize picture);
  // The picture in a bw × bh box: its whole height in landscape, its whole width in portrait,
  // centred the other way. The whole box without a picture size.
  static QRectF pictureFrame(float bw, float bh, QSize picture, bool landscape);
  // Where the snapshot flash shrinks to: 30 % of its height, into the lower left corner.
  static QRectF flashTarget(const QRectF& frame);
};

}  // namespace live
