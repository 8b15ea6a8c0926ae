/*
 * Declares a UDP socket that can stand in for the plain one: callers use the same two calls, and
 * the faults act between them and the network.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fault_switch.h"
#include "link/udp_socket.h"

namespace devsim {

// A device's UDP socket seen through its FaultSwitch, in both directions.
class FaultyUdpSocket : public devlink::UdpSocket {
 public:
  explicit FaultyUdpSocket(std::shared_ptr<FaultSwitch> faults);
  ~FaultyUdpSocket() override;

  int sendTo(const devlink::UdpEndpoint& to, const void* data, size_t length) override;
  int receiveFrom(void* buffer, size_t capacity, devlink::UdpEndpoint& from,
                  int timeoutMs) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    // When it may be passed on; both queues are sorted by it, earliest first.
    Clock::time_point due;
    devlink::UdpEndpoint remote;
    std::vector<uint8_t> bytes;
  };
  static void insertByDue(std::deque<Held>& queue, Held held);
  void sendLoop();

  std::shared_ptr<FaultSwitch> faults_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Held> outgoing_;
  std::deque<Held> incoming_;  // only the receive thread touches it
  bool stopping_ = false;
  // Declared last so that the queue, mutex and flag exist before the thread starts to use them.
  std::thread sender_;
};

}  // namespace devsim
