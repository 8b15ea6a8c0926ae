/*
 * Converts the settings records to and from the bytes exchanged with the device. Encoders start
 * from a zeroed array, so the bytes they skip go out as zero; decoders check the length before
 * they touch a byte. The one-byte alarm and record fields are cut to 8 bits on the way out and
 * sign-extended on the way in, so -3 travels as 0xFD and comes back as -3.
 */
#include "settings/settings_payloads.h"

#include <algorithm>
#include <cstring>

#include "wire/little_endian.h"

namespace settings {

namespace {

const uint8_t* bytes(const QByteArray& payload) {
  return reinterpret_cast<const uint8_t*>(payload.constData());
}

QString fieldText(const uint8_t* field) {
  // With no zero byte in the field, find gives the field's end and all 32 bytes are text.
  const auto* end = std::find(field, field + FirmwareVersion_t::kFieldSize, uint8_t{0});
  return QString::fromUtf8(reinterpret_cast<const char*>(field), end - field);
}

void putFieldText(uint8_t* field, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // Writes no terminator of its own: a shorter text is ended by the zeros the caller's array
  // started with.
  std::memcpy(
      field, utf8.constData(),
      std::min<std::size_t>(static_cast<std::size_t>(utf8.size()), FirmwareVersion_t::kFieldSize));
}

}  // namespace

std::array<uint8_t, AlarmSetting_t::kSize> AlarmSetting_t::encode() const {
  std::array<uint8_t, kSize> out{};
  out[0] = static_cast<uint8_t>(motion);
  out[1] = static_cast<uint8_t>(voice);
  // Bytes 2 and 3 stay zero, so the times begin at offset 4: 480 goes out as E0 01 00 00.
  devlink::putLittleEndian(&out[4], static_cast<int32_t>(startTime));
  devlink::putLittleEndian(&out[8], static_cast<int32_t>(endTime));
  out[12] = static_cast<uint8_t>(delay);
  return out;
}

std::optional<AlarmSetting_t> AlarmSetting_t::decode(const QByteArray& payload) {
  if (static_cast<std::size_t>(payload.size()) < kSize) return std::nullopt;
  const uint8_t* in = bytes(payload);
  AlarmSetting_t s;
  s.motion = static_cast<int8_t>(in[0]);
  s.voice = static_cast<int8_t>(in[1]);
  s.startTime = devlink::getLittleEndian<int32_t>(in + 4);
  s.endTime = devlink::getLittleEndian<int32_t>(in + 8);
  s.delay = static_cast<int8_t>(in[12]);
  return s;
}

std::array<uint8_t, RecordSetting_t::kSize> RecordSetting_t::encode() const {
  std::array<uint8_t, kSize> out{};
  out[0] = static_cast<uint8_t>(mode);
  devlink::putLittleEndian(&out[2], static_cast<int16_t>(duration));
  return out;
}

QByteArray RecordSetting_t::encodeModeOnly(int mode) {
  return QByteArray(1, static_cast<char>(static_cast<uint8_t>(mode)));
}

std::optional<RecordSetting_t> RecordSetting_t::decode(const QByteArray& payload) {
  if (payload.isEmpty()) return std::nullopt;
  const uint8_t* in = bytes(payload);
  RecordSetting_t s;
  s.mode = static_cast<int8_t>(in[0]);
  // A duration of 5 is raised to 15 and 60 stays 60; a shorter reply leaves kNoDuration in place.
  if (static_cast<std::size_t>(payload.size()) >= kSize)
    s.duration = std::max<int>(15, devlink::getLittleEndian<int16_t>(in + 2));
  return s;
}

std::array<uint8_t, FirmwareVersion_t::kSize> FirmwareVersion_t::encode() const {
  std::array<uint8_t, kSize> out{};
  putFieldText(out.data(), version);
  putFieldText(out.data() + kFieldSize, newVersion);
  return out;
}

std::optional<FirmwareVersion_t> FirmwareVersion_t::decode(const QByteArray& payload) {
  if (static_cast<std::size_t>(payload.size()) < kSize) return std::nullopt;
  FirmwareVersion_t v;
  v.version = fieldText(bytes(payload));
  v.newVersion = fieldText(bytes(payload) + kFieldSize);
  return v;
}

int CmdResult_t::decodeSigned(const QByteArray& payload) {
  // The byte 0xFF is -1 here but 255 in decodeUnsigned.
  return payload.isEmpty() ? 0 : static_cast<int8_t>(payload[0]);
}

std::optional<int> CmdResult_t::decodeUnsigned(const QByteArray& payload) {
  if (payload.isEmpty()) return std::nullopt;
  return static_cast<uint8_t>(payload[0]);
}

}  // namespace settings
