/*
 * Builds the request frames sent to the camera and takes its replies apart. Incoming values go
 * through BleReassembler::append(), which cuts out frames by marker and length; read() then checks
 * length, checksum and pid, and wifiEntry(), configResult() or stopResult() decodes the payload by
 * type. Each step returns nothing for input it does not accept. Outgoing frames all pass through
 * frame().
 */
#include "onboarding/ble_package.h"

#include <QStringDecoder>

namespace onboarding {
namespace {

constexpr char kStart[] = {char(0xAB), char(0xCD)};
constexpr char kEnd[] = {char(0x0A), char(0x0D)};

// Both bytes must exist; callers check the size first. The casts stop bytes of 0x80 and above from
// being sign-extended: 31 00 reads as 49.
uint16_t readLe16(const QByteArray& bytes, qsizetype at) {
  return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

void appendLe16(QByteArray& bytes, uint16_t value) {
  bytes.append(char(value & 0xFF));
  bytes.append(char(value >> 8));
}

// The text's UTF-8 bytes and its terminating zero, zero-filled to the field; none when they do
// not fit.
std::optional<QByteArray> field(const QString& text, int width) {
  QByteArray bytes = text.toUtf8();
  if (bytes.size() + 1 > width) return std::nullopt;
  bytes.append(QByteArray(width - bytes.size(), '\0'));
  return bytes;
}

// Stateless makes a character cut off at the end count as an error. The decoding happens on
// conversion to QString, so hasError() is asked only afterwards.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

// Adds the bytes as unsigned values and wraps at 65536.
uint16_t BlePackage::sum(const char* bytes, qsizetype size) {
  uint16_t total = 0;
  for (qsizetype i = 0; i < size; ++i) total = uint16_t(total + uint8_t(bytes[i]));
  return total;
}

// The length counts type, payload and checksum, hence the 3. The checksum runs from the pid to the
// payload's end, without the start marker. An empty payload with pid 01 and type AA gives AB CD 01
// 03 00 AA AE 00 0A 0D.
QByteArray BlePackage::frame(uint8_t pid, uint8_t type, const QByteArray& payload) {
  QByteArray out(kStart, 2);
  out.append(char(pid));
  appendLe16(out, uint16_t(payload.size() + 3));
  out.append(char(type));
  out.append(payload);
  appendLe16(out, sum(out.constData() + 2, out.size() - 2));
  out.append(kEnd, 2);
  return out;
}

QByteArray BlePackage::wifiListRequest() { return frame(kPidOut, kTypeWifiList, {}); }

QByteArray BlePackage::stopRequest() { return frame(kPidOut, kTypeStop, {}); }

// The payload is 32 + 1 + 16 = 49 bytes, so packageLen is 52; kMaxPackageLen limits only incoming
// frames. A missing password becomes a field of zeros and a missing sec_type becomes 0.
std::optional<QByteArray> BlePackage::configRequest(const QVariantMap& info) {
  if (!info.contains("ssid")) return std::nullopt;
  const auto ssid = field(info.value("ssid").toString(), kSsidField);
  const auto password = field(info.value("password").toString(), kPasswordField);
  if (!ssid || !password) return std::nullopt;
  QByteArray payload = *ssid;
  payload.append(char(info.value("sec_type").toULongLong() & 0xFF));
  payload.append(*password);
  return frame(kPidOut, kTypeConfig, payload);
}

std::optional<BleFrame> BlePackage::read(const QByteArray& bytes) {
  // Ten bytes is a frame with an empty payload: five of header, then type, checksum and end
  // marker. This minimum keeps the fixed offsets below in range.
  if (bytes.size() < kHeaderSize + 5 || !bytes.startsWith(QByteArray(kStart, 2)) ||
      !bytes.endsWith(QByteArray(kEnd, 2)))
    return std::nullopt;
  BleFrame out;
  out.packageLen = readLe16(bytes, 3);
  // The 7 bytes outside packageLen are the two markers, the pid and the length field itself.
  if (out.packageLen + 7 != bytes.size()) return std::nullopt;
  const qsizetype sumAt = bytes.size() - 4;
  if (sum(bytes.constData() + 2, sumAt - 2) != readLe16(bytes, sumAt)) return std::nullopt;
  if (uint8_t(bytes[2]) != kPidIn) return std::nullopt;
  out.type = uint8_t(bytes[5]);
  out.payload = bytes.mid(6, sumAt - 6);
  return out;
}

// Payload layout: count, index, 32 bytes of SSID, its length at 34, security type at 35, signal at
// 42. The 46 bytes plus 3 make the packageLen of 49.
std::optional<BleWifiEntry> BlePackage::wifiEntry(const BleFrame& frame) {
  if (frame.type != kTypeWifiList || frame.packageLen != 49 || frame.payload.size() != 46)
    return std::nullopt;
  const QByteArray& p = frame.payload;
  BleWifiEntry entry;
  entry.wifiNum = uint8_t(p[0]);
  entry.wifiIdx = uint8_t(p[1]);
  const int ssidLength = uint8_t(p[2 + 32]);
  // A length above 32 leaves ssid unset but still returns the entry.
  if (ssidLength <= kSsidField) entry.ssid = strictUtf8(p.mid(2, ssidLength));
  entry.secType = uint8_t(p[2 + 33]);
  // Read as signed: 0xC4 is -60.
  entry.rssi = int8_t(p[2 + 40]);
  return entry;
}

std::optional<BleConfigResult> BlePackage::configResult(const BleFrame& frame) {
  if (frame.type != kTypeConfig || frame.packageLen != 24 || frame.payload.size() != 21)
    return std::nullopt;
  return BleConfigResult{frame.payload.left(20), uint8_t(frame.payload[20])};
}

std::optional<uint8_t> BlePackage::stopResult(const BleFrame& frame) {
  if (frame.type != kTypeStop || frame.packageLen != 4 || frame.payload.size() != 1)
    return std::nullopt;
  return uint8_t(frame.payload[0]);
}

std::optional<QString> BlePackage::usableUid(const QByteArray& uid) {
  if (uid.size() != 20 || uid[0] == '\0') return std::nullopt;
  for (char c : uid)
    if (uint8_t(c) >= 0x80) return std::nullopt;
  return QString::fromLatin1(uid);
}

// Loops because one value can complete a frame and begin another. A 56-byte frame arriving as 20,
// 20 and 16 bytes is returned by the third call. The checksum is left to read().
std::vector<QByteArray> BleReassembler::append(const QByteArray& value) {
  std::vector<QByteArray> frames;
  buffer_.append(value);
  while (!buffer_.isEmpty()) {
    // With a single byte buffered only the first marker can be tested. On a mismatch the whole
    // buffer goes, but frames already cut out are still returned.
    if (uint8_t(buffer_[0]) != 0xAB || (buffer_.size() >= 2 && uint8_t(buffer_[1]) != 0xCD)) {
      buffer_.clear();
      break;
    }
    if (buffer_.size() < BlePackage::kHeaderSize) break;
    const int packageLen = readLe16(buffer_, 3);
    // Below 3 there is no room for type and checksum; the upper bound keeps a corrupt length from
    // making the buffer wait for bytes that never come.
    if (packageLen < 3 || packageLen > BlePackage::kMaxPackageLen) {
      buffer_.clear();
      break;
    }
    const qsizetype size = packageLen + 7;
    if (buffer_.size() < size) break;
    if (buffer_[size - 2] != kEnd[0] || buffer_[size - 1] != kEnd[1]) {
      buffer_.clear();
      break;
    }
    frames.push_back(buffer_.left(size));
    buffer_.remove(0, size);
  }
  return frames;
}

}  // namespace onboarding
