#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/recording_info.h"

namespace devsim {

class World;

// How a device serves its event clips; switches for tests.
struct ClipSwitches {
  bool p2p = true;                  // answer 9 and send on P2P channel 2; else 127 on the relay
  int64_t cutAfter = -1;            // go silent after this many data bytes of a transfer
  bool endAtCut = false;            // relay: at the cut, end the transfer with an empty 127
  bool ignoreRecSize = false;       // always start from byte 0
  uint8_t flag = 0;                 // the blocks' flag; 0: by the clip's kind (0xA1 mp4, 0xA4 mov)
  int lenDelta = 0;                 // added to each P2P message's len
  size_t blockBytes = 1024;         // data bytes per block; above 1392 a P2P message passes 1400
  int64_t fileSizeDelta = 0;        // added to the file_size the blocks claim
  bool silent = false;              // no answer to 126 at all
  bool endWithEmpty = true;         // the relay road ends with an empty 127
  bool dropRelayOnRequest = false;  // the relay session is dropped when 126 arrives
  int blockDelayMs = 0;             // pause between blocks
};

// One clip a device keeps.
struct DeviceClip {
  std::string bytes;
  bool mov = false;
};

// The event clips of the simulated devices and how they send them when asked with 126: from
// the request's recSize on, in blocks behind the 36-byte head, by P2P or by the relay. One
// transfer per device at a time; a new request ends the one before.
class ClipServer {
 public:
  explicit ClipServer(World& world);
  ~ClipServer();
  ClipServer(const ClipServer&) = delete;
  ClipServer& operator=(const ClipServer&) = delete;

  // Answers 126 for this device from now on.
  void install(const std::string& uid);
  // The clip of the recording that begins at `beginTime`; 0: any recording without its own.
  void setClip(const std::string& uid, uint64_t beginTime, DeviceClip clip);
  void setSwitches(const std::string& uid, ClipSwitches switches);
  // A clip for every seeded event that has one (the camera's first as MOV); takes a moment.
  void seedDemoClips();
  ClipSwitches switches(const std::string& uid) const;
  // The requests received, oldest first.
  std::vector<devlink::FH61RecM_RECINFO_t> requests(const std::string& uid) const;
  // Data bytes sent in all transfers.
  uint64_t bytesSent(const std::string& uid) const;
  void stop();
  // The rendezvous servers passed on that the app asks to connect to the device.
  void clientAsked(const std::string& uid);

  // The blocks of `clip` from `offset` on, as the device frames them (head and data each).
  static std::vector<std::vector<uint8_t>> blocks(const DeviceClip& clip, uint64_t offset,
                                                  const ClipSwitches& switches);

 private:
  struct Transfer {
    std::atomic<bool> stop{false};
    uint64_t askedBefore = 0;  // P2P: the blocks wait for the app's next connect
    std::thread thread;
  };
  void serve(const std::string& uid, const devlink::FH61RecM_RECINFO_t& request,
             std::shared_ptr<Transfer> transfer);
  bool sendP2P(const std::string& uid, const std::vector<uint8_t>& block,
               const ClipSwitches& switches, const Transfer& transfer);
  void endTransfer(const std::string& uid);
  void finished(const std::string& uid, const std::shared_ptr<Transfer>& transfer);

  World& world_;
  mutable std::mutex mutex_;
  std::map<std::string, std::map<uint64_t, DeviceClip>> clips_;
  std::map<std::string, ClipSwitches> switches_;
  std::map<std::string, std::vector<devlink::FH61RecM_RECINFO_t>> requests_;
  std::map<std::string, uint64_t> sent_;
  std::map<std::string, uint64_t> asked_;
  std::map<std::string, std::shared_ptr<Transfer>> transfers_;
};

}  // namespace devsim
