#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace settings {

// Payloads of the settings commands, little-endian, reserved bytes sent as zero. A reply shorter
// than its record is refused whole rather than read past its end.

// The alarm window and detection values. 16 bytes on the wire.
struct AlarmSetting_t {
  static constexpr std::size_t kSize = 16;

  int motion = 0;
  int voice = 0;
  qint64 startTime = 0;  // minutes after midnight
  qint64 endTime = 0;    // minutes after midnight
  int delay = 0;

  // Low 8 bits of motion, voice and delay; low 32 bits of the times.
  std::array<uint8_t, kSize> encode() const;
  // None when the reply holds fewer than 16 bytes.
  static std::optional<AlarmSetting_t> decode(const QByteArray& payload);

  bool operator==(const AlarmSetting_t&) const = default;
};

// The record mode and clip duration. 4 bytes on the wire, or the mode byte alone.
struct RecordSetting_t {
  static constexpr std::size_t kSize = 4;
  static constexpr int kNoDuration = -1;

  int mode = 0;
  int duration = kNoDuration;  // seconds

  std::array<uint8_t, kSize> encode() const;
  static QByteArray encodeModeOnly(int mode);
  // None for an empty reply; under 4 bytes the mode alone (no duration); otherwise a duration
  // below 15 reads as 15.
  static std::optional<RecordSetting_t> decode(const QByteArray& payload);

  bool operator==(const RecordSetting_t&) const = default;
};

// The installed and the newest firmware versions: two 32-byte texts, each ended by a zero byte
// or filling its field.
struct FirmwareVersion_t {
  static constexpr std::size_t kFieldSize = 32;
  static constexpr std::size_t kSize = 2 * kFieldSize;

  QString version;
  QString newVersion;

  std::array<uint8_t, kSize> encode() const;
  // None when the reply holds fewer than 64 bytes.
  static std::optional<FirmwareVersion_t> decode(const QByteArray& payload);
};

// A command's one-byte result.
struct CmdResult_t {
  // Signed; an empty reply reads as 0, not applied.
  static int decodeSigned(const QByteArray& payload);
  // The firmware update's progress byte, unsigned; none for an empty reply.
  static std::optional<int> decodeUnsigned(const QByteArray& payload);
};

}  // namespace settings
