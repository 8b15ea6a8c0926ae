#pragma once

#include <cstdint>

#include "live/living_room_base_vc.h"

namespace live {

// The live screen. What exists of it so far: the device commands it sends (its Instruction
// part); each goes through the relay session and returns the send's result: 0 once handed to
// the relay worker, RelaySession::NotRegistered without a registered session, or
// RelaySession::Refused.
class LiveRoomViewController : public LivingRoomBaseVC {
  Q_OBJECT

 public:
  // Instruction.
  int sendBatteryInstruction() override;
  int sendUnlockInstruction();
  // value 1 or 2, the two picture qualities.
  int sendSetResolutionInstruction(uint8_t value);
  int sendGetResolutionInstruction();
  int sendStopPlaybackInstruction();
  // Times in microseconds since 1970.
  int sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime);
  int sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime);
};

}  // namespace live
