#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace media {

// Where the planes of one planar YUV 4:2:0 picture lie in a buffer: Y, then U, then V, each
// plane's rows tightly packed. Decoders, renderers and the blank picture all use this layout.
struct YuvPlaneLayout {
  int width = 0;
  int height = 0;

  int chromaWidth() const { return (width + 1) / 2; }
  int chromaHeight() const { return (height + 1) / 2; }
  size_t lumaSize() const { return static_cast<size_t>(width) * height; }
  size_t chromaSize() const { return static_cast<size_t>(chromaWidth()) * chromaHeight(); }
  size_t uOffset() const { return lumaSize(); }
  size_t vOffset() const { return lumaSize() + chromaSize(); }
  size_t totalSize() const { return lumaSize() + 2 * chromaSize(); }
};

// The picture buffer decoders write into and renderers draw from. Writers keep a shared
// reference for as long as they may write, so the buffer outlives all of them.
//
// One owner at a time: whoever writes or reads the planes holds the buffer while doing so
// (`std::lock_guard hold(buffer)`), so a decoder copying a picture in, the view taking it and a
// blank never touch the same bytes at once and no picture is seen half written. A writer records
// the size of the picture it left (setPictureSize), so a reader that was told a size can tell
// whether the buffer still holds a picture of that size or something else written since (the
// blank, or a picture laid out for another size).
class YuvPictureBuffer {
 public:
  static constexpr int WIDTH = 1280;
  static constexpr int HEIGHT = 720;

  explicit YuvPictureBuffer(int maxWidth = WIDTH, int maxHeight = HEIGHT);
  static std::shared_ptr<YuvPictureBuffer> make(int maxWidth = WIDTH, int maxHeight = HEIGHT) {
    return std::make_shared<YuvPictureBuffer>(maxWidth, maxHeight);
  }

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  int maxWidth() const { return maxWidth_; }
  int maxHeight() const { return maxHeight_; }
  size_t capacity() const { return capacity_; }

  bool fits(int width, int height) const {
    return width > 0 && height > 0 && width <= maxWidth_ && height <= maxHeight_;
  }
  // The size a picture is stored at: its own when it fits, else the largest size of the same
  // shape that does (even sides, so the chroma planes stay exact halves).
  void fitSize(int width, int height, int& outWidth, int& outHeight) const;

  // A uniform light grey picture of the largest size (luma 219, chroma 128). Hold the buffer.
  void fillBlank();

  // The size of the picture the planes now hold; 0 x 0 before any. Hold the buffer.
  void setPictureSize(int width, int height) {
    pictureWidth_ = width;
    pictureHeight_ = height;
  }
  bool holdsPicture(int width, int height) const {
    return width > 0 && width == pictureWidth_ && height == pictureHeight_;
  }

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
  int maxWidth_;
  int maxHeight_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> data_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

}  // namespace media
