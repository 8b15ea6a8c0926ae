#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <vector>

namespace onboarding {

// One frame the camera sent, checked: markers, length, checksum and the camera's pid.
struct BleFrame {
  uint16_t packageLen = 0;
  uint8_t type = 0;
  QByteArray payload;
};

// One network of the camera's scan list. `ssid` is empty when its bytes are no text.
struct BleWifiEntry {
  uint8_t wifiNum = 0;
  uint8_t wifiIdx = 0;
  std::optional<QString> ssid;
  uint8_t secType = 0;
  int8_t rssi = 0;
};

struct BleConfigResult {
  QByteArray uid;  // the 20 raw bytes
  uint8_t state = 0;
};

// The provisioning frames on the camera's FFF1 (ours) and FFF4 (the camera's):
// AB CD | pid | packageLen u16 LE (= payload + 3) | type | payload | sum u16 LE | 0A 0D.
class BlePackage {
 public:
  static constexpr uint8_t kPidOut = 0x01;
  static constexpr uint8_t kPidIn = 0x07;
  static constexpr uint8_t kTypeWifiList = 0xAA;
  static constexpr uint8_t kTypeConfig = 0xA2;
  static constexpr uint8_t kTypeStop = 0xAC;
  static constexpr int kHeaderSize = 5;  // markers, pid, packageLen
  static constexpr int kMaxPackageLen = 49;
  static constexpr int kSsidField = 32;
  static constexpr int kPasswordField = 16;
  static constexpr uint8_t kConfigAccepted = 0x00;
  static constexpr uint8_t kConfigFailed = 0x01;
  static constexpr uint8_t kConfigChecksumError = 0xF0;

  static QByteArray frame(uint8_t pid, uint8_t type, const QByteArray& payload);
  static uint16_t sum(const char* bytes, qsizetype size);

  static QByteArray wifiListRequest();
  static QByteArray stopRequest();
  // The configure frame from {"ssid", "password", "sec_type"}; none without "ssid" or when a
  // text and its terminating zero do not fit its field (31 and 15 UTF-8 bytes at most).
  static std::optional<QByteArray> configRequest(const QVariantMap& info);

  // A whole frame as the reassembler hands it; none unless it is a sound frame of the camera.
  static std::optional<BleFrame> read(const QByteArray& frame);
  static std::optional<BleWifiEntry> wifiEntry(const BleFrame& frame);
  static std::optional<BleConfigResult> configResult(const BleFrame& frame);
  static std::optional<uint8_t> stopResult(const BleFrame& frame);
  // The uid as text when it is 20 ASCII characters not starting with NUL.
  static std::optional<QString> usableUid(const QByteArray& uid);
};

// Joins the camera's notification values into frames. A value may hold part of a frame, one
// frame, or the end of one and the start of the next.
class BleReassembler {
 public:
  // The frames the value completed, oldest first, markers included.
  std::vector<QByteArray> append(const QByteArray& value);
  // Forgets a partial frame (a new link starts clean).
  void reset() { buffer_.clear(); }
  qsizetype buffered() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
};

}  // namespace onboarding
