/*
 * Checks the filter that reduces a PNG to the chunks needed to draw it and gives it a proper end.
 * The inputs are put together from small chunk builders, so lengths can be false and files cut
 * short. Nothing here is decoded as a picture; the tests compare bytes.
 */
#include "platform/png_drawing_chunks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace platform {
namespace {

const QByteArray kSignature = QByteArray::fromHex("89504e470d0a1a0a");

// Follows the PNG layout: a big-endian length, four letters of type, the data, then four bytes for
// the checksum. A 13-byte header thus starts with 00 00 00 0d. The checksum is filler, so these
// cases also rely on chunks being kept without checking it.
QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  const auto n = uint32_t(data.size());
  out += char(n >> 24);
  out += char(n >> 16);
  out += char(n >> 8);
  out += char(n);
  return out + type + data + QByteArray(4, '\x5a');
}

// A chunk that says it holds `declared` bytes, followed by only a few.
QByteArray lyingChunk(const char* type, uint32_t declared) {
  QByteArray out;
  for (int shift : {24, 16, 8, 0}) out += char(declared >> shift);
  return out + type + "a few bytes";
}

const QByteArray kHeader = chunk("IHDR", QByteArray::fromHex("00000008000000060403000000"));
const QByteArray kPalette = chunk("PLTE", QByteArray(6, '\x10'));
const QByteArray kData = chunk("IDAT", QByteArray(28, '\x78'));
// The end chunk carries its real checksum in place of the filler, because the filter has to add
// this chunk itself where a file has none, and the bytes must then be equal.
const QByteArray kEnd = chunk("IEND", {}).left(8) + QByteArray::fromHex("ae426082");

struct Case {
  const char* what;
  QByteArray file;
  QByteArray kept;
};

TEST(PngDrawingChunks, KeepsWhatDrawsThePictureUpToItsOwnEnd) {
  const QByteArray drawing = kSignature + kHeader + kPalette + kData;
  // A chunk whose length runs past the file is dropped, and the end is added after what came
  // before. In the IDAT case 40 bytes are declared, but only 23 follow: 11 of text and the 12 of
  // the end chunk.
  const QList<Case> cases = {
      {"a whole picture", drawing + kEnd, drawing + kEnd},
      {"text, a profile and an unknown chunk",
       kSignature + kHeader + chunk("tEXt", "Title x") + chunk("iCCP", "p xyz") + kPalette +
           chunk("zTXt", "C xyz") + kData + chunk("teST", "?") + chunk("iTXt", "t") + kEnd,
       drawing + kEnd},
      {"the colour and size notes stay",
       kSignature + kHeader + chunk("gAMA", "0000") + chunk("sRGB", "0") + kPalette + kData + kEnd,
       kSignature + kHeader + chunk("gAMA", "0000") + chunk("sRGB", "0") + kPalette + kData + kEnd},
      {"a text of 1.2 GB in a few bytes, after the data",
       drawing + lyingChunk("tEXt", 0x4b000025) + kEnd, drawing + kEnd},
      {"data that says it is longer than the file",
       kSignature + kHeader + kPalette + lyingChunk("IDAT", 40) + kEnd,
       kSignature + kHeader + kPalette + kEnd},
      {"the largest length a chunk can have", drawing + lyingChunk("IDAT", 0xffffffff),
       drawing + kEnd},
      {"cut inside a chunk's frame", drawing + kEnd.left(7), drawing + kEnd},
      {"chunks after the end", drawing + kEnd + kData + kEnd, drawing + kEnd},
      {"a signature alone", kSignature, kSignature + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared as hex, so that a failure prints readable bytes.
    EXPECT_EQ(pngDrawingChunks(c.file).toHex(), c.kept.toHex());
  }
}

TEST(PngDrawingChunks, OtherFilesComeBackAsTheyAre) {
  // Seven of the eight signature bytes don't make a PNG, so even that piece comes back unchanged,
  // without an added end.
  for (const QByteArray& file : {QByteArray::fromHex("ffd8ffe000104a464946"), QByteArray("GIF89a"),
                                 QByteArray(), kSignature.left(7)})
    EXPECT_EQ(pngDrawingChunks(file), file);
}

}  // namespace
}  // namespace platform
