#include "png_drawing_chunks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
// Each is read into a buffer of its own fixed size or within the image's own size.
constexpr std::array<std::string_view, 11> kDrawing = {
    "IHDR", "PLTE", "tRNS", "IDAT", "IEND", "gAMA", "cHRM", "sRGB", "sBIT", "bKGD", "pHYs"};

uint32_t bigEndian(const char* at) {
  const auto* b = reinterpret_cast<const uint8_t*>(at);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

}  // namespace

QByteArray pngDrawingChunks(const QByteArray& file) {
  if (!file.startsWith(QByteArray::fromRawData(kSignature.data(), qsizetype(kSignature.size()))))
    return file;
  QByteArray kept = file.left(qsizetype(kSignature.size()));
  // Length, type, data and a checksum of four bytes.
  constexpr qsizetype kFrame = 12;
  for (qsizetype at = kept.size(); file.size() - at >= kFrame;) {
    const uint32_t length = bigEndian(file.constData() + at);
    if (length > uint64_t(file.size() - at - kFrame)) break;
    const std::string_view type(file.constData() + at + 4, 4);
    const qsizetype whole = kFrame + qsizetype(length);
    if (std::find(kDrawing.begin(), kDrawing.end(), type) != kDrawing.end())
      kept.append(file.constData() + at, whole);
    if (type == "IEND") return kept;
    at += whole;
  }
  // A file cut short still ends, so that what came whole is drawn.
  kept.append(kEnd.data(), qsizetype(kEnd.size()));
  return kept;
}

}  // namespace platform
