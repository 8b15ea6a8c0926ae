#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "media/device_av_buffer.h"
#include "media/device_process_door_bell_data.h"
#include "platform/serial_queue.h"

namespace live {

// What the live view sets up once per process and resets per session. Made on first use and
// kept for the whole run, as the threads that use it are. One session uses it at a time: the
// parser's frame callback goes to the screen whose session set it up last.
struct LivePipeline {
  static LivePipeline& shared();

  std::unique_ptr<media::DeviceProcessDoorBellData> m_DeviceProcessDoorBellData;
  media::DeviceAVBufferEx videoBufferEx;
  media::DeviceAVBuffer2 audioBufferEx;
  // Talk audio as A-law; only the audio unit's capture thread writes it.
  std::vector<char> g711Buf;
  std::atomic<int> firstview{0};

  // Held around each parser call and each parser reset.
  std::recursive_mutex monitor;
  // The P2P connect and close, in order, never on the main thread.
  platform::SerialQueue p2pQueue{"p2p"};
  // The audio unit's start and stop, in order.
  platform::SerialQueue audioQueue{"liveAudio"};
  std::atomic<int> runningLoops{0};
};

}  // namespace live
