#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/weak_delegate.h"

namespace devlink {

// Every operation is optional; calls come on the global background queue.
class UDPSearchManagerDelegate {
 public:
  virtual ~UDPSearchManagerDelegate() = default;
  // Subnet search: a device answered "searching" (with the address it answered from).
  virtual void udpSearchDidSearchDeviceWithUid(const std::string& /*uid*/) {}
  virtual void udpSearchDidSearchDeviceWithUid(const std::string& /*uid*/,
                                               const std::string& /*desIP*/) {}
  // Subnet search: a device answered "config".
  virtual void udpSearchDidConfigSuccessWithUid(const std::string& /*uid*/) {}
  // Subnet search: one sweep is done.
  virtual void didSearchOneTime() {}
  // The listener received a new device's configuration reply.
  virtual void udpRevConfigSuccessInfoWithUid(const std::string& /*uid*/) {}
};

// What the onboarding screen asks the subnet search to send.
struct SearchParam {
  std::string command;
  std::string code;
  int index = 0;
  std::string status;
  std::string other;
};

// The process-wide listener for a freshly provisioned device's configuration reply (UDP, the
// configured configReplyPort, broadcasts included), and the subnet search.
class UDPSearchManager {
 public:
  static UDPSearchManager& shareManager();

  UDPSearchManager();
  ~UDPSearchManager();
  UDPSearchManager(const UDPSearchManager&) = delete;
  UDPSearchManager& operator=(const UDPSearchManager&) = delete;

  void setDelegate(std::weak_ptr<UDPSearchManagerDelegate> delegate);

  // Closes a running listener first, then binds anew; false (and a log line) when it cannot.
  bool startRevConfigSuccessInfo();
  void stopRevConfigSuccessInfo();
  // The bound port, or 0 while closed.
  uint16_t listeningPort() const;

  // Sweeps every address of each local IPv4 network (or of the given local addresses) with
  // the request built from param, to the configured udpCommandPort, until stopped. False when
  // the request does not fit a device's 103-character buffer.
  bool startSearchDevicesWithParam(const SearchParam& param,
                                   std::vector<std::string> localAddresses = {});
  void stopSearchDevices();

 private:
  class Listener;
  class Search;

  std::shared_ptr<UDPSearchManagerDelegate> delegate() const;

  mutable std::mutex mutex_;
  platform::WeakDelegate<UDPSearchManagerDelegate> delegate_;
  std::shared_ptr<Listener> udpRevSocket_;
  std::unique_ptr<Search> search_;
};

}  // namespace devlink
