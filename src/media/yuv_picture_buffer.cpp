/*
 * Allocates one block big enough for the largest picture, works out the size at which a larger one
 * is stored, and paints the blank.
 */
#include "media/yuv_picture_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace media {

YuvPictureBuffer::YuvPictureBuffer(int maxWidth, int maxHeight)
    : maxWidth_(maxWidth), maxHeight_(maxHeight) {
  // fitSize never answers less than 2 a side, so a smaller buffer could not hold its result.
  if (maxWidth < 2 || maxHeight < 2) throw std::invalid_argument("YuvPictureBuffer: bad size");
  capacity_ = YuvPlaneLayout{maxWidth, maxHeight}.totalSize();
  data_ = std::make_unique<uint8_t[]>(capacity_);  // zero-filled
}

void YuvPictureBuffer::fitSize(int width, int height, int& outWidth, int& outHeight) const {
  if (fits(width, height)) {
    outWidth = width;
    outHeight = height;
    return;
  }
  // The tighter side decides: 2560 x 1002 in 1280 x 720 scales by 0.5 to 1280 x 501, stored as
  // 1280 x 500.
  const double scale = std::min(static_cast<double>(maxWidth_) / std::max(width, 1),
                                static_cast<double>(maxHeight_) / std::max(height, 1));
  outWidth = std::max(2, static_cast<int>(width * scale) & ~1);
  outHeight = std::max(2, static_cast<int>(height * scale) & ~1);
}

void YuvPictureBuffer::fillBlank() {
  const YuvPlaneLayout layout{maxWidth_, maxHeight_};
  std::memset(data_.get(), 219, layout.lumaSize());
  // U and V lie back to back, so one fill covers both.
  std::memset(data_.get() + layout.uOffset(), 128, 2 * layout.chromaSize());
  setPictureSize(maxWidth_, maxHeight_);
}

}  // namespace media
