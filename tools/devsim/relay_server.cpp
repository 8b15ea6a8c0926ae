/*
 * Answers app sessions in place of a device's relay. The first accepted message on a connection
 * binds it to one device; later ones are recorded and then go to the stream handling here or to
 * the simulated device. Stream starts and stops are reported through a hook, and a one-time fault
 * can end the session at chosen steps. One mutex guards the maps and is released before the hook
 * runs or a frame feed is joined. Ownership of a running stream is tracked by connection, so that
 * closing the connection can end it.
 */
#include "relay_server.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "command_connection.h"
#include "link/recording_info.h"
#include "wire/command.h"

namespace devsim {

RelayServer::RelayServer(DeviceDirectory& devices) : devices_(devices) {}

RelayServer::~RelayServer() {
  // Connections must stop before the feeds go, since a handler still running could start another
  // feed. It is done here because the handlers use members that are destroyed after this body.
  stop();
  std::lock_guard lock(mutex_);
  feeds_.clear();
}

CommandHandler RelayServer::handlerFor(CommandConnection&) {
  // The device this connection registered for; none before registration.
  auto registered = std::make_shared<std::shared_ptr<SimulatedDevice>>();
  // The device sits behind a shared pointer so that copies of this handler see the same
  // registration.
  return [this, registered](CommandConnection& c, const devlink::Command& header,
                            std::span<const uint8_t> payload) {
    if (*registered) return handle(c, *registered, header, payload);
    // Malformed JSON gives an empty object, so uid and token become empty strings instead of an
    // error.
    const auto json = QJsonDocument::fromJson(QByteArray(
        reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())));
    const std::string uid = json.object().value("UID").toString().toStdString();
    const std::string token = json.object().value("token").toString().toStdString();
    auto device = devices_.find(uid);
    if (header.cmd != devlink::CommandCodeRegister || !device || device->token() != token ||
        switches(uid).refuseRegistration) {
      // This refusal leaves the connection open and unregistered, so its next message is again
      // read as a registration.
      if (switches(uid).refuseAsBusy) {
        c.send(devlink::CommandCodeDeviceBusy, std::vector<uint8_t>(16, '0'));
        return;
      }
      const uint8_t refused[] = {1};
      c.send(devlink::CommandCodeRegister, refused);
      c.closeAfterWrites();
      return;
    }
    *registered = device;
    {
      std::lock_guard lock(mutex_);
      // A newer session for the uid replaces the older one here, though the older connection stays
      // open and its commands are still handled.
      sessions_[uid] = c.shared_from_this();
      ++registrations_[uid];
    }
    c.send(devlink::CommandCodeRegister);
    strike(c, uid, RelayStep::Registered);
  };
}

void RelayServer::handle(CommandConnection& c, const std::shared_ptr<SimulatedDevice>& device,
                         const devlink::Command& header, std::span<const uint8_t> payload) {
  {
    // Recorded before the dispatch, so a command shows up in received() even when a fault cuts its
    // answer short.
    std::lock_guard lock(mutex_);
    received_[device->uid()].push_back(
        DeviceMessage{header.cmd, std::vector<uint8_t>(payload.begin(), payload.end())});
  }
  switch (header.cmd) {
    case devlink::CommandCodeStartAV:
      startAV(c, device);
      break;
    case devlink::CommandCodeStopAV:
      // The stream is stopped and the hook told before the fault can strike, so a fault at this
      // step does not suppress the stop.
      stopAV(device->uid());
      strike(c, device->uid(), RelayStep::StopAV);
      break;
    case devlink::CommandCodeAccAudioData:
      break;
    case devlink::CommandCodeStartPlayback:
    case devlink::CommandCodeStopPlayback:
      // The device's replies are sent before the hook hears of the request, so they are queued
      // ahead of whatever the hook sets off.
      for (const auto& reply : device->handle(header.cmd, payload))
        c.send(reply.cmd, reply.payload);
      playback(c, device->uid(), header.cmd, payload);
      break;
    default:
      for (const auto& reply : device->handle(header.cmd, payload))
        c.send(reply.cmd, reply.payload);
  }
}

// The order here is the protocol the app sees: busy or a fault in place of the answer, else the
// answer, P2P ready, the arrival with a key frame, and the frames. For example, a fault {StartAV,
// 23} makes the app receive 23 and no 22, and the hook is not called.
void RelayServer::startAV(CommandConnection& c, const std::shared_ptr<SimulatedDevice>& device) {
  const std::string& uid = device->uid();
  const RelaySwitches set = switches(uid);
  if (!set.busyPayload.empty()) {
    c.send(devlink::CommandCodeDeviceBusy,
           {reinterpret_cast<const uint8_t*>(set.busyPayload.data()), set.busyPayload.size()});
    return;
  }
  if (strike(c, uid, RelayStep::StartAV)) return;
  c.send(devlink::CommandCodeStartAVAnswer);
  {
    std::lock_guard lock(mutex_);
    streaming_[uid] = &c;
  }
  notifyStream(uid, {StreamRequest::Live});
  // The hook has already been told of the live stream. A fault here removes the streaming entry,
  // so the later close does not report a stop.
  if (strike(c, uid, RelayStep::Answered)) return;
  if (set.p2pReady) c.send(devlink::CommandCodeP2PReady);
  const auto frames = device->stream();
  // The device's arrival on the relay carries its first key frame.
  if (!frames.empty()) c.send(devlink::CommandCodeDeviceConnected, frames.front().payload);
  for (const auto& frame : frames) c.send(frame.cmd, frame.payload);
  if (set.relayFrames) {
    auto feed = std::make_unique<RelayFrameFeed>(c.weak_from_this(), device);
    std::lock_guard lock(mutex_);
    // Swapping puts the previous feed into the local variable. The lock was declared after it and
    // is released first, so joining the old thread does not hold the mutex.
    feeds_[uid].swap(feed);
  }
  if (set.p2pReady) strike(c, uid, RelayStep::P2PReady);
}

void RelayServer::stopAV(const std::string& uid) {
  std::unique_ptr<RelayFrameFeed> feed;
  {
    std::lock_guard lock(mutex_);
    auto it = feeds_.find(uid);
    // Moved out under the lock but destroyed at the end of the function, because the destructor
    // waits for the feed's thread.
    if (it != feeds_.end()) feed = std::move(it->second);
    streaming_.erase(uid);
  }
  notifyStream(uid, {StreamRequest::Stop});
}

// The device plays the recording of a 118's window on its stream and ends it at 120.
void RelayServer::playback(CommandConnection& c, const std::string& uid, int cmd,
                           std::span<const uint8_t> payload) {
  // Stop is the default: a playback request that is too short, or whose window is empty or
  // reversed (begin 100, end 100), is treated as a stop.
  StreamRequest request{StreamRequest::Stop};
  if (cmd == devlink::CommandCodeStartPlayback &&
      payload.size() >= devlink::FH61RecM_RECINFO_t::kSize) {
    const auto window =
        devlink::FH61RecM_RECINFO_t::decode(payload.first<devlink::FH61RecM_RECINFO_t::kSize>());
    if (window.beginTime < window.endTime) {
      request = {StreamRequest::Playback, window.beginTime, window.endTime};
    }
  }
  // A device without a P2P path plays on the relay: whole frames again from a key frame, without
  // frame times, until the stop.
  std::unique_ptr<RelayFrameFeed> feed;
  if (switches(uid).relayFrames && request.kind == StreamRequest::Playback) {
    if (auto device = devices_.find(uid)) {
      feed = std::make_unique<RelayFrameFeed>(c.weak_from_this(), device);
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (request.kind == StreamRequest::Stop) {
      streaming_.erase(uid);
    } else {
      streaming_[uid] = &c;
    }
    // On a stop the local feed is null, so the swap takes the running feed out; on playback it
    // replaces it. The old feed is joined when the function returns, after the lock is gone.
    if (switches_.count(uid) && switches_[uid].relayFrames) feeds_[uid].swap(feed);
  }
  notifyStream(uid, request);
}

void RelayServer::closed(CommandConnection& connection) {
  std::vector<std::string> ended;
  {
    std::lock_guard lock(mutex_);
    // The uids are collected first because stopAV takes the same non-recursive mutex and erases
    // from this map. The stored pointers serve only as identities and are not dereferenced.
    for (const auto& [uid, session] : streaming_) {
      if (session == &connection) ended.push_back(uid);
    }
  }
  for (const auto& uid : ended) stopAV(uid);
}

bool RelayServer::strike(CommandConnection& c, const std::string& uid, RelayStep step) {
  std::optional<RelayFault> fault;
  {
    std::lock_guard lock(mutex_);
    auto it = switches_.find(uid);
    if (it == switches_.end() || !it->second.fault || it->second.fault->at != step) return false;
    // Swapping the fault out disarms it, so it strikes once until setSwitches arms another.
    fault.swap(it->second.fault);
  }
  // The stream entry must go before the connection ends; otherwise closed() would find it and
  // report a stop the app never asked for.
  endedByRelay(c);
  if (fault->code == 0) {
    // Replies already queued still reach the app before the connection closes.
    c.closeAfterWrites();
  } else {
    c.send(fault->code);
  }
  return true;
}

void RelayServer::endedByRelay(const CommandConnection& c) {
  std::lock_guard lock(mutex_);
  std::erase_if(streaming_, [&](const auto& entry) { return entry.second == &c; });
}

void RelayServer::reached(const std::string& uid, RelayStep step) {
  // With no live session the fault is not consumed and stays armed.
  if (auto session = sessionFor(uid)) strike(*session, uid, step);
}

void RelayServer::notifyStream(const std::string& uid, const StreamRequest& request) {
  StreamHook hook;
  {
    std::lock_guard lock(mutex_);
    // The hook is called on a copy without the mutex, so it may call back into this server.
    hook = streamHook_;
  }
  if (hook) hook(uid, request);
}

void RelayServer::setSwitches(const std::string& uid, RelaySwitches switches) {
  std::lock_guard lock(mutex_);
  // Replaces the whole set for the uid, including any fault still armed.
  switches_[uid] = std::move(switches);
}

RelaySwitches RelayServer::switches(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = switches_.find(uid);
  // A uid without switches gets the defaults, so P2P ready is sent and no fault is armed. The
  // result is a copy, which a caller can use as a snapshot.
  return it == switches_.end() ? RelaySwitches{} : it->second;
}

void RelayServer::setStreamHook(StreamHook hook) {
  std::lock_guard lock(mutex_);
  streamHook_ = std::move(hook);
}

std::string RelayServer::busyPayload(const std::string& username) {
  return QJsonDocument(QJsonObject{{"username", QString::fromStdString(username)}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

std::shared_ptr<CommandConnection> RelayServer::sessionFor(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(uid);
  // The session is held weakly, so this is null once the connection object is gone, even though
  // the entry remains.
  return it == sessions_.end() ? nullptr : it->second.lock();
}

bool RelayServer::sendMessage(const std::string& uid, int cmd, std::vector<uint8_t> payload) {
  auto session = sessionFor(uid);
  if (!session) return false;
  session->send(cmd, payload);
  return true;
}

bool RelayServer::sendRaw(const std::string& uid, std::vector<uint8_t> bytes) {
  auto session = sessionFor(uid);
  if (!session) return false;
  session->sendRaw(std::move(bytes));
  return true;
}

bool RelayServer::endSession(const std::string& uid, int code) {
  auto session = sessionFor(uid);
  if (!session) return false;
  endedByRelay(*session);
  session->send(code);
  return true;
}

bool RelayServer::drop(const std::string& uid) {
  auto session = sessionFor(uid);
  if (!session) return false;
  endedByRelay(*session);
  session->close();
  return true;
}

std::vector<DeviceMessage> RelayServer::received(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = received_.find(uid);
  return it == received_.end() ? std::vector<DeviceMessage>{} : it->second;
}

int RelayServer::registrations(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = registrations_.find(uid);
  return it == registrations_.end() ? 0 : it->second;
}

}  // namespace devsim
