#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>

#include "link/access_data.h"
#include "link/connect_sever_manager_delegate.h"
#include "link/local_connection_manager.h"
#include "link/udp_command_exchange.h"
#include "platform/weak_delegate.h"

namespace devlink {

// The device link of the settings, lock-key and clip-download screens: opens and closes the
// relay session for one device (or the LAN link), sends its commands and turns what comes back
// into calls of one delegate, on the relay worker thread. Events of a session that a later
// connect replaced never reach the delegate.
class ConnectSeverManager : public LocalConnectionManagerDelegate,
                            public std::enable_shared_from_this<ConnectSeverManager> {
 public:
  static std::shared_ptr<ConnectSeverManager> shareManager();

  ConnectSeverManager(AccessData& relay, LocalConnectionManager& lan);

  // Opens the relay session; 0, or -1 for an over-long uid or token. isVideo has no effect.
  // Sends and disconnects reach only this session: once another screen's connect has
  // replaced it, they do nothing.
  int connectSeverWithDevUid(const std::string& uid, const std::string& token, bool isVideo);
  // Closes the session in whatever phase it is; a second call for the same session does
  // nothing. The session's -4 then clears isconnected and connectUID, and goes to the delegate
  // of the time of the close, not to one set after it.
  int disConnectSeverWithSocketFd(int fd);
  // Relay: 0, RelaySession::NotRegistered or RelaySession::Refused (code above 255, payload
  // over 992 bytes). LAN: the LAN link's result.
  int sendDataWithCmd(int cmd, std::span<const uint8_t> data);
  void startRevVideoAndAudioData();
  void stopRevVideoAndAudioData();
  void sendAudioDataToSever(std::span<const uint8_t> audio, int fd);
  int receiveDataWithCmd(int* cmd, uint8_t* buf, int len);
  void revVideoAndAudioData();
  void prepareConnectSever(const std::function<void()>& block);
  // The LAN branch: connects the LAN link to a device on the local network.
  int connectToDeviceWithDesIP(const std::string& ip);
  // The event mapping, for the relay and the LAN link alike.
  void dealRevData(const LinkEvent& event);

  bool isconnected() const { return isconnected_.load(); }
  std::string connectUID() const;
  void setDelegate(std::weak_ptr<ConnectSeverManagerDelegate> delegate);

  // The UDP command exchange with a device on the local network.
  int createUDPClient() { return udp_.createUDPClient(); }
  int sendData(std::span<const uint8_t> buf, const std::string& ip, int timeOut,
               std::stop_token stop = {}) {
    return udp_.sendData(buf, ip, timeOut, std::move(stop));
  }
  int closeUDPClient() { return udp_.closeUDPClient(); }
  void stopUDPSendData() { udp_.stopUDPSendData(); }

  // LocalConnectionManagerDelegate
  void didConnectToDevice() override;
  void didDisconnectToDevice() override;
  void didRevData(const uint8_t* data, int len, int type) override;

 private:
  void onRelayEvent(uint64_t generation, const LinkEvent& event);
  // Sends on this manager's own session only.
  int sendOnRelay(int cmd, std::span<const uint8_t> data);
  platform::WeakDelegate<ConnectSeverManagerDelegate> delegate() const;
  // The delegate, or the one that heard the session when it was closed.
  platform::WeakDelegate<ConnectSeverManagerDelegate> listener() const;

  AccessData& relay_;
  LocalConnectionManager& lan_;
  UdpCommandExchange udp_;
  mutable std::mutex stateMutex_;  // connectUID_, delegate_ and closedFor_
  std::string connectUID_;
  platform::WeakDelegate<ConnectSeverManagerDelegate> delegate_;
  platform::WeakDelegate<ConnectSeverManagerDelegate> closedFor_;
  std::atomic<bool> isconnected_{false};
  std::atomic<bool> isLocalConnect_{false};
  std::atomic<bool> isCloseOpreation_{false};
  std::atomic<int64_t> session_{-1};  // the relay session of the last connect
  std::mutex lock_;                   // serialises disconnects
  // Held while an event is delivered and while a connect replaces the session, so no event
  // of the replaced session is delivered once the connect has returned.
  std::recursive_mutex eventMutex_;
  uint64_t generation_ = 0;    // under eventMutex_
  bool keyFrameSeen_ = false;  // under eventMutex_
};

}  // namespace devlink
