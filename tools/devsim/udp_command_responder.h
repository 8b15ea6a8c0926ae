#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <string>
#include <thread>

namespace devsim {

// A device on the local network answering the UDP command exchange with its uid.
class UdpCommandResponder {
 public:
  // How it answers: properly, too short, with a uid field that never ends, or not at all.
  enum class Answer { Uid, Short, Unterminated, Silent };

  explicit UdpCommandResponder(std::string uid);
  ~UdpCommandResponder();
  UdpCommandResponder(const UdpCommandResponder&) = delete;
  UdpCommandResponder& operator=(const UdpCommandResponder&) = delete;

  // Binds and serves; port 0 takes a free one. Returns the port.
  uint16_t start(const std::string& host, uint16_t port);
  void stop();
  uint16_t port() const { return port_; }

  void setAnswer(Answer answer) { answer_ = answer; }
  // Answers late: the first `count` requests go unanswered. The exchange repeats its request
  // at a fixed pace, so a count stands for the time the device keeps it waiting.
  void setUnansweredRequests(int count) { unanswered_ = count; }
  // Requests received so far.
  int requests() const { return requests_.load(); }

 private:
  void receive();

  const std::string uid_;
  boost::asio::io_context io_;
  boost::asio::ip::udp::socket socket_{io_};
  boost::asio::ip::udp::endpoint peer_;
  std::array<uint8_t, 2048> buffer_{};
  std::thread thread_;
  uint16_t port_ = 0;
  std::atomic<Answer> answer_{Answer::Uid};
  std::atomic<int> requests_{0};
  std::atomic<int> unanswered_{0};
};

}  // namespace devsim
