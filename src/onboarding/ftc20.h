#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace onboarding {

// The datagram-length coding of a Wi-Fi name, its key and a block of free data: markers, field
// lengths and two entries per byte, each entry carrying a nibble and the previous nibble mixed
// with its position.
class FtcEncode {
 public:
  // What one datagram can carry: the filler buffer is 1600 bytes and a length entry is the
  // field's size plus 28.
  static constexpr int kMaxFieldBytes = 1572;

  FtcEncode(QByteArray ssid, QByteArray key, QByteArray freeData, bool encryption);
  virtual ~FtcEncode() = default;

  const std::vector<uint32_t>& getPackets() const { return mData; }

 protected:
  QByteArray mSsid;
  QByteArray mKey;
  QByteArray mFree;
  bool mEncryption;
  std::vector<uint32_t> mData;
};

class Ftc20 : public FtcEncode {
 public:
  static constexpr uint32_t kSsidMarker = 1099;
  static constexpr uint32_t kKeyMarker = 1199;
  static constexpr uint32_t kEncryptedKeyMarker = 1200;
  static constexpr uint32_t kFreeMarker = 1149;
  static constexpr uint32_t kLengthOffset = 28;
  static constexpr uint32_t kEntryBase = 593;

  // The SSID is coded as its UTF-8 bytes, so S is a byte count. Fields longer than
  // kMaxFieldBytes are the caller's to refuse (FirstTimeConfig does).
  Ftc20(QByteArray ssid, QByteArray key, QByteArray freeData, bool encryption);

  // The coded entries of one field, with a fresh coding state.
  static std::vector<uint32_t> writeBytes(const QByteArray& bytes);

 private:
  void encodePackets();
  void writeSsid();
  void writeKey();
  void writeFree();
};

}  // namespace onboarding
