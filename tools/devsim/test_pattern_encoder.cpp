/*
 * Draws a synthetic camera picture and encodes it as H.264 with libx264 through libavcodec. The
 * constructor opens the encoder and allocates one frame and one packet, which next() uses again
 * for every picture. next() derives the time from the picture's index, has drawPicture() fill the
 * frame, submits it and gathers the bytes. Times therefore advance evenly at the set rate, however
 * fast next() is called.
 */
#include "test_pattern_encoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace devsim {
namespace {

// Seven-segment digits: bit i lights segment i (top, top right, bottom right, bottom,
// bottom left, top left, middle).
constexpr uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

// Clips at the right and bottom edges: in a 640-wide frame, x 630 with w 20 fills 10 pixels. Rows
// are stepped by linesize, which may exceed the width because of padding.
void fillRect(AVFrame* f, int x, int y, int w, int h, uint8_t luma) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  w = std::min(w, f->width - x);
  h = std::min(h, f->height - y);
  for (int row = y; row < y + h; ++row)
    std::memset(f->data[0] + row * f->linesize[0] + x, luma, std::max(w, 0));
}

// A digit is 6s wide and 11s high, so a step of 7s leaves a gap of s. Digit 1 is 0x06: bits 1 and
// 2 light the two bars on the right.
void drawDigit(AVFrame* f, int digit, int x, int y, int s) {
  const int len = 4 * s;
  const int segs = digit < 0 ? 0x40 : kSegments[digit];  // negative: a dash
  const int rects[7][4] = {{s, 0, len, s},
                           {len + s, s, s, len},
                           {len + s, 2 * s + len, s, len},
                           {s, 2 * len + 2 * s, len, s},
                           {0, 2 * s + len, s, len},
                           {0, s, s, len},
                           {s, len + s, len, s}};
  for (int i = 0; i < 7; ++i) {
    if (segs & (1 << i))
      fillRect(f, x + rects[i][0], y + rects[i][1], rects[i][2], rects[i][3], 235);
  }
}

}  // namespace

TestPatternEncoder::TestPatternEncoder(Options options) : options_(options) {
  // Written back into the options, so options() reports the start time really used.
  if (!options_.startTimeUs) {
    options_.startTimeUs =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
  }
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) throw std::runtime_error("devsim: libavcodec has no libx264 encoder");
  context_ = avcodec_alloc_context3(codec);
  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !picture_ || !packet_) throw std::runtime_error("devsim: out of memory");
  context_->width = options_.width;
  context_->height = options_.height;
  // One tick is one picture, which lets next() use the plain index as pts.
  context_->time_base = {1, options_.fps};
  context_->framerate = {options_.fps, 1};
  context_->pix_fmt = AV_PIX_FMT_YUV420P;
  // At 15 fps and 2 seconds this is a key frame every 30 pictures; scenecut=0 below keeps libx264
  // from adding others at picture changes.
  context_->gop_size = options_.fps * options_.keyFrameSeconds;
  context_->keyint_min = context_->gop_size;
  context_->max_b_frames = 0;
  context_->thread_count = 1;
  av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
  av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
  // repeat-headers lets a decoder begin at any key frame, not just at the first.
  av_opt_set(context_->priv_data, "x264-params", "scenecut=0:repeat-headers=1:log=-1", 0);
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    throw std::runtime_error("devsim: cannot open libx264");
  }
  picture_->width = options_.width;
  picture_->height = options_.height;
  picture_->format = AV_PIX_FMT_YUV420P;
  // Sizes the planes from the width, height and format, which must be set by now.
  if (av_frame_get_buffer(picture_, 0) < 0) throw std::runtime_error("devsim: out of memory");
}

TestPatternEncoder::~TestPatternEncoder() {
  avcodec_free_context(&context_);
  av_frame_free(&picture_);
  av_packet_free(&packet_);
}

void TestPatternEncoder::drawPicture(int index, uint64_t timeUs) {
  const int w = options_.width;
  const int h = options_.height;
  // Moves 8 pixels a picture and wraps: at width 640, picture 80 starts at the left again.
  const int band = (index * 8) % w;
  // Seeded from the index, so a given picture has the same grain in every run.
  uint32_t noise = 2654435761u * static_cast<uint32_t>(index + 1);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture_->data[0] + y * picture_->linesize[0];
    for (int x = 0; x < w; ++x) {
      const bool inBand = x >= band && x < band + w / 16;
      // The gradient stays between 32 and 222; at 640x360 the middle pixel gets 32 + 80 + 16 =
      // 128.
      int luma = inBand ? 16 : 32 + (x * 160 / w + y * 32 / h);
      if (options_.grain) {
        noise = noise * 1664525u + 1013904223u;
        // With grain 4 this adds -4 to 4.
        luma += static_cast<int>(noise >> 24) % (2 * options_.grain + 1) - options_.grain;
      }
      row[x] = static_cast<uint8_t>(std::clamp(luma, 0, 255));
    }
  }
  for (int plane = 1; plane < 3; ++plane) {
    for (int y = 0; y < (h + 1) / 2; ++y) {
      uint8_t* row = picture_->data[plane] + y * picture_->linesize[plane];
      for (int x = 0; x < (w + 1) / 2; ++x) {
        const int bar = x * 8 / ((w + 1) / 2);  // eight colour bars
        // Stays within a byte: 64 to 176 in plane 1, 108 to 223 in plane 2.
        const int value = plane == 1 ? 64 + bar * 16 : 192 - bar * 12 + (index % 32);
        row[x] = static_cast<uint8_t>(value);
      }
    }
  }
  // The clock: seconds of the day and the frame count, in large digits.
  const uint64_t ms = (timeUs / 1000) % 86'400'000;
  const int s = std::max(2, h / 72);
  // 45,296,000 ms shows as 12-34-56, in UTC. The last three digits are the index modulo 1000.
  const int hours = static_cast<int>(ms / 3'600'000);
  const int minutes = static_cast<int>(ms / 60'000 % 60);
  const int seconds = static_cast<int>(ms / 1000 % 60);
  const int digits[] = {
      hours / 10,   hours % 10,   -1, minutes / 10,     minutes % 10,    -1,
      seconds / 10, seconds % 10, -1, index / 100 % 10, index / 10 % 10, index % 10};
  fillRect(picture_, 0, 0, 12 * 7 * s + 2 * s, 12 * s, 16);
  for (int i = 0; i < 12; ++i) drawDigit(picture_, digits[i], s + i * 7 * s, s, s);
}

EncodedFrame TestPatternEncoder::next() {
  EncodedFrame out;
  // Multiplies before dividing, so rounding does not add up: at 15 fps picture 1 is at 66,666 us
  // and picture 15 at exactly 1,000,000.
  out.timeUs = options_.startTimeUs + static_cast<uint64_t>(index_) * 1'000'000 / options_.fps;
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame its
  // own copy in that case, before it is drawn over.
  if (av_frame_make_writable(picture_) < 0) throw std::runtime_error("devsim: frame busy");
  drawPicture(index_, out.timeUs);
  picture_->pts = index_++;
  if (avcodec_send_frame(context_, picture_) < 0) {
    throw std::runtime_error("devsim: libx264 refused a picture");
  }
  // Zero latency: one packet comes out for every picture.
  while (avcodec_receive_packet(context_, packet_) == 0) {
    out.bytes.insert(out.bytes.end(), packet_->data, packet_->data + packet_->size);
    out.keyFrame = out.keyFrame || (packet_->flags & AV_PKT_FLAG_KEY);
    av_packet_unref(packet_);
  }
  if (out.bytes.empty()) throw std::runtime_error("devsim: libx264 held a picture back");
  return out;
}

}  // namespace devsim
