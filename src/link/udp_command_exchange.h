#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>

#include "platform/serial_queue.h"

namespace devlink {

// Repeats a request to UDP port 5000 (configurable) of a device on the local network every
// 10 ms until the device answers from that address with its uid, the time-out passes or the
// exchange is stopped. Answers are read on the queue "revUDPData" with timed receives.
class UdpCommandExchange {
 public:
  static constexpr std::size_t kAnswerSize = 40;  // i32 cmd, i32 len, char[32] uid
  // The request is repeated at this pace; a time-out is counted in requests sent.
  static constexpr int kSendIntervalMs = 10;
  enum Result { Answered = 0, BadArguments = -1, TimedOut = -2, Stopped = -3 };

  // `onAnswer` runs on "revUDPData" with the answering device's uid.
  explicit UdpCommandExchange(std::function<void(const std::string& uid)> onAnswer);
  ~UdpCommandExchange();
  UdpCommandExchange(const UdpCommandExchange&) = delete;
  UdpCommandExchange& operator=(const UdpCommandExchange&) = delete;

  // Opens the socket; its descriptor, or -1.
  int createUDPClient();
  // Blocks the caller for the whole exchange. A time-out of 0 means 120 s. Arguments are
  // checked before anything starts: BadArguments for an empty request, a negative time-out, no
  // socket or an address that is not dotted IPv4. A stop of `stop` ends this exchange with
  // Stopped, also one asked for before it started (it then sends nothing).
  int sendData(std::span<const uint8_t> request, const std::string& ip, int timeOutSeconds,
               std::stop_token stop = {});
  // Ends a running exchange with Stopped; one not yet started is not stopped.
  void stopUDPSendData();
  // Stops, waits for the receiver to let go of the socket, and closes it.
  int closeUDPClient();

  // The uid of an answer: 40 bytes at least, NUL-terminated within its 32-byte field.
  static bool parseAnswer(std::span<const uint8_t> answer, std::string& uid);

 private:
  enum class State { Idle, Running, Answered, TimedOut, Stopped };

  void receive(uint32_t target);
  bool finishAs(State outcome);

  std::function<void(const std::string&)> onAnswer_;
  std::mutex socketMutex_;  // held while the descriptor is sent on or closed
  std::atomic<int> socket_{-1};
  std::atomic<State> state_{State::Idle};
  std::atomic<int64_t> udpCount_{0};
  platform::SerialQueue revUDPData_{"revUDPData"};
};

}  // namespace devlink
