#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/session/live_session_position.h"
#include "media/device_av_buffer.h"
#include "media/device_process_door_bell_data.h"
#include "platform/config.h"
#include "platform/serial_queue.h"

namespace devlink {
class AccessData;
class P2PLibrary;
}  // namespace devlink
namespace media {
class CodecParts;
class MyRecoder;
}  // namespace media

namespace live {

class LiveSession;

// What the live view makes once and keeps for every session it runs: the P2P library, the relay
// link, the frame parser and the rings, the talk buffer, the decoders and the recorder, the voice
// audio unit, and the serial queues of the P2P connect and of the audio unit. Whoever runs live
// sessions makes one at its start (the app's root, livectl, a benchmark, a test) and hands it to
// each session; the sessions hold it. Its threads and queues live as long as it does.
//
// It also holds the rule that one session runs at a time: the phase of the running session,
// which a new session waits on while an earlier one lies between RelayConnected and Failed, and
// the session the parser's frames go to, which is the one that set the pipeline up last.
class LiveEngines {
 public:
  // Where the device's servers are: the relay and the two rendezvous servers.
  struct Servers {
    platform::Endpoint relay;
    platform::Endpoint rendezvous1;
    platform::Endpoint rendezvous2;
    // As the configuration in force names them.
    static Servers configured();
  };

  // The app's: on the process's P2P library and relay link, which the clip download and the
  // settings share, at the configured servers.
  static std::shared_ptr<LiveEngines> ofProcess();
  // A P2P library and relay link of their own, at `servers` (a world of the caller's own).
  explicit LiveEngines(const Servers& servers);
  // Sessions have gone: the queues run out and the audio unit's thread ends.
  ~LiveEngines();
  LiveEngines(const LiveEngines&) = delete;
  LiveEngines& operator=(const LiveEngines&) = delete;

  const std::shared_ptr<devlink::P2PLibrary>& p2pLibrary() const { return p2pLibrary_; }
  devlink::AccessData& relay() { return relay_; }
  const std::shared_ptr<media::CodecParts>& codecParts() const { return codecParts_; }
  media::MyRecoder& audioUnit() { return *audioUnit_; }

  // The one-session rule, any thread.
  LiveSessionPosition position() const { return LiveSessionPosition(POSITION.load()); }
  void setPosition(LiveSessionPosition position);
  // Whether a session starting now must wait for an earlier one to end.
  bool earlierSessionRuns() const;

  // Main thread: the sessions alive on these engines, and the app's end of them all: every
  // session's threads end, then what they queued for the P2P link and the sound runs.
  void add(LiveSession* session);
  void remove(LiveSession* session);
  void endForExit();
  // Waits until what was queued for the P2P link and the sound so far has run.
  void drainQueues();

  // The pipeline: made by the first session, reset by each later one.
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
  // Loop threads of the sessions running on these engines.
  std::atomic<int> runningLoops{0};

 private:
  // On `processRelay` unless a relay link of their own is given.
  LiveEngines(std::shared_ptr<devlink::P2PLibrary> p2pLibrary,
              std::unique_ptr<devlink::AccessData> ownRelay, devlink::AccessData* processRelay);

  const std::shared_ptr<devlink::P2PLibrary> p2pLibrary_;
  const std::unique_ptr<devlink::AccessData> ownRelay_;
  devlink::AccessData& relay_;
  const std::shared_ptr<media::CodecParts> codecParts_;
  const std::unique_ptr<media::MyRecoder> audioUnit_;
  std::atomic<int> POSITION{LiveSessionPositionIdle};
  std::vector<LiveSession*> sessions_;  // main thread
};

}  // namespace live
