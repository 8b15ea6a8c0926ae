/*
 * Turns a name, a key and optional free data into a list of numbers, built in the constructor and
 * read through getPackets. Each field goes in as a marker, a length entry and then two entries per
 * byte; the key's marker depends on the encryption flag.
 */
#include "onboarding/ftc20.h"

namespace onboarding {

FtcEncode::FtcEncode(QByteArray ssid, QByteArray key, QByteArray freeData, bool encryption)
    : mSsid(std::move(ssid)),
      mKey(std::move(key)),
      mFree(std::move(freeData)),
      mEncryption(encryption) {}

Ftc20::Ftc20(QByteArray ssid, QByteArray key, QByteArray freeData, bool encryption)
    : FtcEncode(std::move(ssid), std::move(key), std::move(freeData), encryption) {
  encodePackets();
}

std::vector<uint32_t> Ftc20::writeBytes(const QByteArray& bytes) {
  std::vector<uint32_t> out;
  out.reserve(size_t(bytes.size()) * 2);
  uint32_t position = 0;
  uint32_t previous = 0;
  for (const char c : bytes) {
    const auto unit = uint8_t(c);
    for (const uint32_t nibble : {uint32_t(unit >> 4), uint32_t(unit & 15)}) {
      // For a byte 0x61 at the start of a field the entries are 593 + 6 = 599 and 593 + ((6 ^ 1)
      // << 4 | 1) = 706. The sum stays within 593 to 848.
      out.push_back(kEntryBase + (((previous ^ position) << 4) | nibble));
      position = (position + 1) & 15;
      previous = nibble;
    }
  }
  return out;
}

void Ftc20::encodePackets() {
  mData.clear();
  mData.push_back(kSsidMarker);
  writeSsid();
  mData.push_back(mEncryption ? kEncryptedKeyMarker : kKeyMarker);
  writeKey();
  // Free data of a single byte is left out like an empty block, marker and length included.
  if (mFree.size() > 1) {
    mData.push_back(kFreeMarker);
    writeFree();
  }
}

namespace {

void appendField(std::vector<uint32_t>& data, const QByteArray& field) {
  data.push_back(uint32_t(field.size()) + Ftc20::kLengthOffset);
  const std::vector<uint32_t> coded = Ftc20::writeBytes(field);
  data.insert(data.end(), coded.begin(), coded.end());
}

}  // namespace

void Ftc20::writeSsid() { appendField(mData, mSsid); }
void Ftc20::writeKey() { appendField(mData, mKey); }
void Ftc20::writeFree() { appendField(mData, mFree); }

}  // namespace onboarding
