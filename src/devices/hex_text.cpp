/*
 * Turns hex text into a number by shifting each digit according to its distance from the text's
 * end: "2A" gives (2 << 4) + 10 = 42.
 */
#include "hex_text.h"

namespace devices {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint64_t numberWithHexString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const qsizetype n = text.size();
  uint64_t sum = 0;
  for (qsizetype i = 0; i < n && i < bytes.size(); ++i) {
    const int digit = hexDigit(bytes[i]);
    if (digit < 0) break;
    const qsizetype power = n - 1 - i;
    // Shifting a 64-bit value by 64 or more is undefined, so higher digits are skipped.
    if (power < 16) sum += static_cast<uint64_t>(digit) << (4 * power);
  }
  return sum;
}

}  // namespace devices
