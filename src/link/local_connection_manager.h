#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/serial_queue.h"
#include "platform/weak_delegate.h"

namespace devlink {

// Events of the LAN link, on the queue "revRead". Every operation is optional.
class LocalConnectionManagerDelegate {
 public:
  virtual ~LocalConnectionManagerDelegate() = default;
  virtual void didConnectToDevice() {}
  virtual void didDisconnectToDevice() {}
  // One message with a payload; data is valid only during the call.
  virtual void didRevData(const uint8_t* /*data*/, int /*len*/, int /*type*/) {}
};

// A direct TCP link to a device on the local network (the configured LAN port), carrying the
// same device messages as the relay. Socket work runs on "socketQueue", events on "revRead".
class LocalConnectionManager {
 public:
  static constexpr std::size_t kMaxPayload = 100000;
  enum WriteResult { Queued = 0, NotConnected = -1, Refused = -2 };

  static LocalConnectionManager& shareManager();

  LocalConnectionManager();
  ~LocalConnectionManager();
  LocalConnectionManager(const LocalConnectionManager&) = delete;
  LocalConnectionManager& operator=(const LocalConnectionManager&) = delete;

  // Drops any current link without a report and starts connecting to the IPv4 address.
  // 0 when the connect was started, -1 for an address that is not dotted IPv4.
  int connectToDeviceWithDesIP(const std::string& ip);
  void disconnectToDevice();
  // One message; codes are 16 bits on this link and payloads at most kMaxPayload.
  int writeWithCmd(int cmd, std::span<const uint8_t> data = {});
  bool isConnected() const;

  void setDelegate(std::weak_ptr<LocalConnectionManagerDelegate> delegate);

 private:
  class Link;
  // The socket library's event loop, kept out of this header.
  struct Io;

  std::shared_ptr<Link> current() const;
  platform::WeakDelegate<LocalConnectionManagerDelegate> delegate() const;

  const std::unique_ptr<Io> io_;
  mutable std::mutex mutex_;
  std::shared_ptr<Link> link_;
  platform::WeakDelegate<LocalConnectionManagerDelegate> delegate_;
  // Last, so they are joined first: nothing they run outlives the members above.
  platform::SerialQueue revRead_{"revRead"};
  platform::SerialQueue socketQueue_{"socketQueue"};
};

}  // namespace devlink
