/*
 * Carries one relay session's events to a delegate on the main queue and the live view's commands
 * back to the session. connectSever gives the relay a callback that copies each event on the
 * worker and posts it; on the main queue, onMainQueue discards events of an older connect and
 * dealRevData hands the rest to dispatchDeviceEvent, whose outcome updates the connection state.
 * Commands look the session up by its stored id on each call, so a session that is gone gives an
 * error result instead of a dangling pointer.
 */
#include "link/live_room_connect_sever_manager.h"

#include <vector>

#include "link/device_event_dispatch.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace devlink {

namespace {

// Stands in while no delegate is set, so the state still follows the events.
class NoDelegate : public LiveRoomConnectSeverManagerDelegate {
 public:
  void didConnectToSever() override {}
  void didConnectToDevice() override {}
  void hadDisconnectToSeverWithErrorType(int) override {}
  void hadDisconnectToLocalDevice() override {}
  void didRevH264Data(const uint8_t*, int) override {}
  void didRevAACData(const uint8_t*, int) override {}
  void didUnlockedWithType(bool) override {}
  void didRevData(const uint8_t*, int, int) override {}
};

}  // namespace

LiveRoomConnectSeverManager::LiveRoomConnectSeverManager(AccessData& relay) : relay_(relay) {}

int LiveRoomConnectSeverManager::connectSever(const std::string& uid, const std::string& token,
                                              bool /*isVideo*/) {
  // Counting starts at 1 and goes on after close(), so 0 matches no event: after connect 1,
  // close() and a new connect, leftovers of 1 meet generation 2 and are dropped. The number is
  // stored only once init succeeds; a failed init leaves the earlier connect's events deliverable.
  const uint64_t generation = lastGeneration_ + 1;
  const int result =
      relay_.init(uid, token, [weak = weak_from_this(), generation](const LinkEvent& event) {
        // The relay reuses its buffer once this returns: the main queue gets a copy.
        auto payload = std::make_shared<std::vector<uint8_t>>(event.data.begin(), event.data.end());
        // The weak pointer lets a queued event outlive the manager without keeping it alive.
        platform::MainQueue::async(
            [weak, generation, message = event.message, code = event.code, payload] {
              if (auto self = weak.lock()) {
                self->onMainQueue(generation, LinkEvent{message, code, *payload});
              }
            });
      });
  if (result < 0) return result;
  generation_ = lastGeneration_ = generation;
  connectUID_ = uid;
  isConnected_ = false;
  keyFrameSeen_ = false;
  session_ = relay_.start();
  return session_ > 0 ? 0 : -1;
}

int LiveRoomConnectSeverManager::disconnectSever() {
  // generation_ stays as it is, so the session's closing event still passes the check in
  // onMainQueue.
  if (const auto session = relay_.session(session_)) session->stop();
  isConnected_ = false;
  return 0;
}

void LiveRoomConnectSeverManager::startRevVideoAndAudioData() {
  sendDataWithCmd(CommandCodeStartAV, {});
}

void LiveRoomConnectSeverManager::stopRevVideoAndAudioData() {
  sendDataWithCmd(CommandCodeStopAV, {});
}

int LiveRoomConnectSeverManager::sendDataWithCmd(int cmd, std::span<const uint8_t> data) {
  const auto session = relay_.session(session_);
  return session ? session->send(cmd, data) : RelaySession::NotRegistered;
}

void LiveRoomConnectSeverManager::close() { generation_ = 0; }

void LiveRoomConnectSeverManager::onMainQueue(uint64_t generation, const LinkEvent& event) {
  if (generation != generation_) return;
  dealRevData(event);
}

void LiveRoomConnectSeverManager::dealRevData(const LinkEvent& event) {
  if (!(event.message && event.code == CommandCodeGetBatteryReply)) {
    DLOG("dealRevData len:%d type:%d%s", event.len(), event.type(),
         event.message ? " (message)" : "");
  }
  static NoDelegate nobody;
  // The locked pointer keeps the delegate alive until the dispatch returns.
  const auto target = delegate_.lock();
  switch (dispatchDeviceEvent(event, target ? *target : nobody, keyFrameSeen_)) {
    case DispatchOutcome::Registered:
      isConnected_ = true;
      break;
    case DispatchOutcome::Ended:
      isConnected_ = false;
      connectUID_.clear();
      break;
    case DispatchOutcome::Delivered:
      break;
  }
}

}  // namespace devlink
