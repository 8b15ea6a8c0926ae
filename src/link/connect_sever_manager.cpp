/*
 * Links one device's relay session, or the LAN link, to a single delegate. A connect registers a
 * callback tagged with a generation number, and relay events pass that check before they reach
 * dealRevData(), which LAN data enters directly. isLocalConnect_ decides which link the sends and
 * the disconnect use. eventMutex_ orders events against connects, while stateMutex_ covers only
 * short reads and writes of the delegates and the uid.
 */
#include "link/connect_sever_manager.h"

#include "link/device_event_dispatch.h"
#include "platform/dlog.h"

namespace devlink {

std::shared_ptr<ConnectSeverManager> ConnectSeverManager::shareManager() {
  static const auto manager = std::make_shared<ConnectSeverManager>(
      AccessData::getInstance(), LocalConnectionManager::shareManager());
  return manager;
}

ConnectSeverManager::ConnectSeverManager(AccessData& relay, LocalConnectionManager& lan)
    : relay_(relay), lan_(lan), udp_([this](const std::string& uid) {
        // Uses delegate() and not listener(), so a UDP answer goes to the present delegate even
        // after the session was closed.
        delegate().call([&](ConnectSeverManagerDelegate& d) { d.udpConfigSuccessWithDevUID(uid); });
      }) {}

int ConnectSeverManager::connectSeverWithDevUid(const std::string& uid, const std::string& token,
                                                bool /*isVideo*/) {
  std::lock_guard events(eventMutex_);
  // Stored in generation_ only once init has accepted the credentials, so a refused connect leaves
  // the events of the running session valid.
  const uint64_t generation = generation_ + 1;
  const int result =
      relay_.init(uid, token, [weak = weak_from_this(), generation](const LinkEvent& event) {
        if (auto self = weak.lock()) self->onRelayEvent(generation, event);
      });
  if (result < 0) return result;
  generation_ = generation;
  {
    std::lock_guard lock(stateMutex_);
    connectUID_ = uid;
  }
  // Reset before start() while eventMutex_ is held: the new session's first event waits until this
  // method returns, so it finds these flags and session_ already set.
  isconnected_ = false;
  isLocalConnect_ = false;
  isCloseOpreation_ = false;
  keyFrameSeen_ = false;
  session_ = relay_.start();
  return session_ > 0 ? 0 : -1;
}

int ConnectSeverManager::disConnectSeverWithSocketFd(int /*fd*/) {
  if (isCloseOpreation_) return 0;
  std::lock_guard lock(lock_);
  {
    // The end reports on the worker some time later: a screen that takes the link meanwhile
    // for a session of its own must not take that end for its own.
    std::lock_guard state(stateMutex_);
    closedFor_ = delegate_;
  }
  // Set after closedFor_, which listener() uses as soon as this is true, and before the stop, so
  // that the resulting end already goes to the old delegate.
  isCloseOpreation_ = true;
  if (isLocalConnect_) {
    lan_.writeWithCmd(CommandCodeLocalStopAV);
    lan_.disconnectToDevice();
  } else if (const auto session = relay_.session(session_)) {
    session->stop();
  }
  return 0;
}

int ConnectSeverManager::sendDataWithCmd(int cmd, std::span<const uint8_t> data) {
  if (isLocalConnect_) return lan_.writeWithCmd(cmd, data);
  return sendOnRelay(cmd, data);
}

void ConnectSeverManager::startRevVideoAndAudioData() {
  if (isLocalConnect_) {
    lan_.writeWithCmd(CommandCodeLocalStartAV);
  } else {
    sendOnRelay(CommandCodeStartAV, {});
  }
}

void ConnectSeverManager::stopRevVideoAndAudioData() {
  if (isLocalConnect_) {
    lan_.writeWithCmd(CommandCodeLocalStopAV);
  } else {
    sendOnRelay(CommandCodeStopAV, {});
  }
}

void ConnectSeverManager::sendAudioDataToSever(std::span<const uint8_t> audio, int /*fd*/) {
  if (isLocalConnect_) {
    lan_.writeWithCmd(CommandCodeAccAudioData, audio);
  } else if (audio.empty()) {
    DLOG("audio Data Error, %s, %d", __FILE__, __LINE__);
  } else {
    sendOnRelay(CommandCodeAccAudioData, audio);
  }
}

int ConnectSeverManager::sendOnRelay(int cmd, std::span<const uint8_t> data) {
  // Looked up by id on each send: once another start on the same relay has replaced the session,
  // this yields null and nothing is sent.
  const auto session = relay_.session(session_);
  return session ? session->send(cmd, data) : RelaySession::NotRegistered;
}

int ConnectSeverManager::receiveDataWithCmd(int* /*cmd*/, uint8_t* /*buf*/, int /*len*/) {
  return -1;
}

void ConnectSeverManager::revVideoAndAudioData() {}

void ConnectSeverManager::prepareConnectSever(const std::function<void()>& block) {
  if (block) block();
}

int ConnectSeverManager::connectToDeviceWithDesIP(const std::string& ip) {
  {
    std::lock_guard events(eventMutex_);
    // The new connection brings its own video stream, so plain frames are held back until its
    // first key frame.
    keyFrameSeen_ = false;
  }
  isLocalConnect_ = true;
  isCloseOpreation_ = false;
  lan_.setDelegate(weak_from_this());
  return lan_.connectToDeviceWithDesIP(ip);
}

void ConnectSeverManager::onRelayEvent(uint64_t generation, const LinkEvent& event) {
  std::lock_guard events(eventMutex_);
  // Drops late events: after a second connect generation_ is 2, and an event tagged 1 ends here.
  if (generation != generation_) return;
  dealRevData(event);
}

void ConnectSeverManager::dealRevData(const LinkEvent& event) {
  // Relay events already hold this mutex from onRelayEvent() and take it again, which needs a
  // recursive mutex; LAN data takes it here for the first time.
  std::lock_guard events(eventMutex_);
  DLOG("dealRevData len:%d type:%d%s", event.len(), event.type(),
       event.message ? " (message)" : "");
  // Its methods do nothing. With no delegate left, the dispatch still runs, so the connection
  // flags and keyFrameSeen_ stay up to date.
  static ConnectSeverManagerDelegate nobody;
  const auto target = listener().lock();
  switch (dispatchDeviceEvent(event, target ? *target : nobody, keyFrameSeen_)) {
    case DispatchOutcome::Registered:
      isconnected_ = true;
      isCloseOpreation_ = false;
      break;
    case DispatchOutcome::Ended: {
      isconnected_ = false;
      std::lock_guard lock(stateMutex_);
      // Cleared after the dispatch, so the delegate can still read connectUID() while it is being
      // told of the end.
      connectUID_.clear();
      break;
    }
    case DispatchOutcome::Delivered:
      break;
  }
}

std::string ConnectSeverManager::connectUID() const {
  std::lock_guard lock(stateMutex_);
  return connectUID_;
}

void ConnectSeverManager::setDelegate(std::weak_ptr<ConnectSeverManagerDelegate> delegate) {
  std::lock_guard lock(stateMutex_);
  delegate_.set(std::move(delegate));
}

// Returns a copy so that stateMutex_ is free again before the delegate is called; a delegate that
// calls setDelegate() or connectUID() would otherwise deadlock.
platform::WeakDelegate<ConnectSeverManagerDelegate> ConnectSeverManager::delegate() const {
  std::lock_guard lock(stateMutex_);
  return delegate_;
}

platform::WeakDelegate<ConnectSeverManagerDelegate> ConnectSeverManager::listener() const {
  std::lock_guard lock(stateMutex_);
  return isCloseOpreation_ ? closedFor_ : delegate_;
}

void ConnectSeverManager::didConnectToDevice() {
  listener().call([](ConnectSeverManagerDelegate& d) { d.didConnectToDevice(); });
}

void ConnectSeverManager::didDisconnectToDevice() {
  listener().call([](ConnectSeverManagerDelegate& d) { d.hadDisconnectToLocalDevice(); });
}

// Wraps LAN bytes as a link event, so both links share one mapping to delegate calls. The event is
// handled before this returns, while `data` is still valid.
void ConnectSeverManager::didRevData(const uint8_t* data, int len, int type) {
  dealRevData(LinkEvent::received(type, {data, static_cast<std::size_t>(len)}));
}

}  // namespace devlink
