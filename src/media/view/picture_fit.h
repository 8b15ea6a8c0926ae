#pragma once

namespace media {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// Where a picture is drawn in the drawing area (device pixels): in portrait it fills the
// area's width, in landscape its height, centred; a picture wider than the area's shape
// overhangs both sides equally.
inline PictureRect fitPicture(int viewWidth, int viewHeight, int videoWidth, int videoHeight,
                              bool landscape) {
  if (videoWidth < 1 || videoHeight < 1) return {};
  const double factor = landscape ? static_cast<double>(viewHeight) / videoHeight
                                  : static_cast<double>(viewWidth) / videoWidth;
  const int w = static_cast<int>(videoWidth * factor);
  const int h = static_cast<int>(videoHeight * factor);
  return {(viewWidth - w) / 2, (viewHeight - h) / 2, w, h};
}

}  // namespace media
