#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_server.h"
#include "device_directory.h"
#include "relay_frame_feed.h"
#include "stream_request.h"

namespace devsim {

// Where in a relay session a RelayFault strikes.
enum class RelayStep {
  Registered,  // right after the registration was accepted
  StartAV,     // on the start of the stream (20), instead of its answer
  Answered,    // after 22, instead of 9
  P2PReady,    // right after 9, while the app opens its P2P session
  Streaming,   // once the device's P2P stream flows to the app
  StopAV,      // on the stop of the stream (21)
};

// A session failure, once: code 0 closes the connection without a word (the app reads -4);
// any other code is sent (23, 27) and the relay waits for the app to close.
struct RelayFault {
  RelayStep at = RelayStep::Registered;
  int code = 0;
};

// How the relay and the device behind it treat the sessions for one uid; switches for tests.
struct RelaySwitches {
  bool refuseRegistration = false;  // even with the right token
  // A refusal is 10002 with a 16-byte body and the connection is left to the app to close, as
  // another relay refuses; else 10001 with one byte, closed at once.
  bool refuseAsBusy = false;
  bool p2pReady = true;  // 9 follows 22
  // Set: another user watches, and 20 is answered with 10002 and this payload alone.
  std::string busyPayload = {};
  bool relayFrames = false;  // whole frames on the relay after 20, until 21
  std::optional<RelayFault> fault = {};
};

// The device platform's relay server: an app registers a session for one device uid with that
// device's token, then its commands go to the device and the device's replies and stream come
// back. The fault switches and probes serve the tests; all are safe from any thread.
class RelayServer : public CommandServer {
 public:
  // Told what a session asks of the stream of `uid`.
  using StreamHook = std::function<void(const std::string& uid, const StreamRequest& request)>;

  explicit RelayServer(DeviceDirectory& devices);
  ~RelayServer() override;

  // To the app session registered for `uid` (the latest one); false when there is none.
  bool sendMessage(const std::string& uid, int cmd, std::vector<uint8_t> payload = {});
  bool sendRaw(const std::string& uid, std::vector<uint8_t> bytes);
  // The server ends the session with 23 or 27 and waits for the app to close.
  bool endSession(const std::string& uid, int code);
  // Closes the session's connection without a word.
  bool drop(const std::string& uid);

  void setSwitches(const std::string& uid, RelaySwitches switches);
  RelaySwitches switches(const std::string& uid) const;
  void setStreamHook(StreamHook hook);
  // A step the relay does not see itself (the P2P stream flowing) was reached for `uid`.
  void reached(const std::string& uid, RelayStep step);
  // The payload of 10002 naming the user who watches.
  static std::string busyPayload(const std::string& username);

  // Messages the app sent on sessions for `uid`, oldest first (registration excluded).
  std::vector<DeviceMessage> received(const std::string& uid) const;
  // Registrations accepted for `uid` so far.
  int registrations(const std::string& uid) const;

 protected:
  CommandHandler handlerFor(CommandConnection& connection) override;

 private:
  std::shared_ptr<CommandConnection> sessionFor(const std::string& uid) const;
  void handle(CommandConnection& c, const std::shared_ptr<SimulatedDevice>& device,
              const devlink::Command& header, std::span<const uint8_t> payload);
  void startAV(CommandConnection& c, const std::shared_ptr<SimulatedDevice>& device);
  void stopAV(const std::string& uid);
  void playback(CommandConnection& c, const std::string& uid, int cmd,
                std::span<const uint8_t> payload);
  // A session the app closes while its stream runs ends that stream, as 21 would. One the
  // relay ended (23, 27, a drop) leaves the device's P2P stream to the app.
  void closed(CommandConnection& connection) override;
  void endedByRelay(const CommandConnection& c);
  // Applies the fault set for `step`, once; true when it struck.
  bool strike(CommandConnection& c, const std::string& uid, RelayStep step);
  void notifyStream(const std::string& uid, const StreamRequest& request);

  DeviceDirectory& devices_;
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<CommandConnection>> sessions_;
  std::map<std::string, std::vector<DeviceMessage>> received_;
  std::map<std::string, int> registrations_;
  std::map<std::string, RelaySwitches> switches_;
  std::map<std::string, std::unique_ptr<RelayFrameFeed>> feeds_;
  // The session whose request the stream of each uid follows, until it stops it.
  std::map<std::string, const CommandConnection*> streaming_;
  StreamHook streamHook_;
};

}  // namespace devsim
