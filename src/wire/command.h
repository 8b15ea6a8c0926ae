#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace devlink {

// The values of Command::cmd. A device's reply carries the request's code plus one.
enum CommandCode : int {
  CommandCodeRelayH264KeyFrame = 2,
  CommandCodeRelayH264Frame = 3,
  CommandCodeRelayAACFrame = 4,
  CommandCodeAccAudioData = 5,
  CommandCodeRelayNotice = 8,
  CommandCodeP2PReady = 9,
  CommandCodeLocalStopAV = 10,
  CommandCodeLocalStartAV = 11,
  CommandCodeStartAV = 20,
  CommandCodeStopAV = 21,
  CommandCodeStartAVAnswer = 22,
  CommandCodeSessionEnded = 23,
  CommandCodeSessionReset = 27,
  CommandCodeUnlock = 100,
  CommandCodeUnlockReply = 101,
  CommandCodeGetAlarmSetting = 102,
  CommandCodeGetAlarmSettingReply = 103,
  CommandCodeSetAlarmSetting = 104,
  CommandCodeSetAlarmSettingReply = 105,
  CommandCodeGetRecordSetting = 106,
  CommandCodeGetRecordSettingReply = 107,
  CommandCodeSetRecordMode = 108,
  CommandCodeSetRecordModeReply = 109,
  CommandCodeGetFirmwareVersion = 110,
  CommandCodeGetFirmwareVersionReply = 111,
  CommandCodeUpdateFirmware = 112,
  CommandCodeUpdateFirmwareReply = 113,
  CommandCodeGetBattery = 114,
  CommandCodeGetBatteryReply = 115,
  CommandCodeGetPlaybackList = 116,
  CommandCodeGetPlaybackListReply = 117,
  CommandCodeStartPlayback = 118,
  CommandCodeStartPlaybackReply = 119,
  CommandCodeStopPlayback = 120,
  CommandCodeStopPlaybackReply = 121,
  CommandCodeLockPackage = 124,
  CommandCodeLockPackageReply = 125,
  CommandCodeGetRecFile = 126,
  CommandCodeRecFileBlock = 127,
  CommandCodeSetTimeZone = 132,
  CommandCodeSetTimeZoneReply = 133,
  CommandCodeSetResolution = 134,
  CommandCodeSetResolutionReply = 135,
  CommandCodeSetRecordSetting = 136,
  CommandCodeSetRecordSettingReply = 137,
  CommandCodeGetResolution = 138,
  CommandCodeGetResolutionReply = 139,
  CommandCodeDeviceConnected = 1111,
  CommandCodeRegister = 10001,
  CommandCodeDeviceBusy = 10002,
};

// How the relay session reports to the connection managers. Any other value is the cmd of the
// message that arrived.
enum RelayEventType : int {
  RelayEventRegistered = 0,
  RelayEventH264KeyFrame = 1,
  RelayEventH264Frame = 2,
  RelayEventAACFrame = 3,
  RelayEventConnectFailed = -2,
  RelayEventIOError = -4,
  RelayEventRegisterRefused = -5,
};

// The event a device message of this code is reported as.
int relayEventForCode(int cmd);

// The device message header: u16 cmd, two bytes of padding, i32 len, then len payload bytes.
struct Command {
  static constexpr std::size_t kSize = 8;
  // The highest code the app may send; the sender's protocol has room for 8 bits only.
  static constexpr int kMaxSentCode = 255;

  uint16_t cmd = 0;
  int32_t len = 0;

  std::array<uint8_t, kSize> encode() const;
  // The padding bytes are ignored, whatever their value.
  static Command decode(std::span<const uint8_t, kSize> bytes);

  bool operator==(const Command&) const = default;
};

// One whole message as it goes on the wire: header and payload.
std::vector<uint8_t> encodeMessage(uint16_t cmd, std::span<const uint8_t> payload = {});

// A code or payload the sender refuses rather than send something else.
class CommandError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A message the app sends to a device: a code that fits 8 bits and a payload within the limit
// of the path it goes on. Throws CommandError otherwise.
std::vector<uint8_t> encodeDeviceCommand(int cmd, std::span<const uint8_t> payload,
                                         std::size_t maxPayload);

}  // namespace devlink
