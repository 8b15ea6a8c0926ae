/*
 * Answers UDP commands with the device's uid from one background thread. start() binds the socket
 * and queues the first receive, and each handler sends its answer and then queues the next, so
 * buffer_ and peer_ serve one request at a time. The answer's form and the number of ignored
 * requests are atomics, so they can be changed while it runs.
 */
#include "udp_command_responder.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstring>
#include <vector>

#include "wire/little_endian.h"

namespace devsim {

namespace asio = boost::asio;
using udp = asio::ip::udp;

UdpCommandResponder::UdpCommandResponder(std::string uid) : uid_(std::move(uid)) {}

UdpCommandResponder::~UdpCommandResponder() { stop(); }

uint16_t UdpCommandResponder::start(const std::string& host, uint16_t port) {
  const udp::endpoint endpoint(asio::ip::make_address(host), port);
  socket_.open(endpoint.protocol());
  socket_.bind(endpoint);
  port_ = socket_.local_endpoint().port();
  // Queued before the thread starts, because run() returns at once when it has no work.
  receive();
  thread_ = std::thread([this] { io_.run(); });
  return port_;
}

void UdpCommandResponder::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop().
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    boost::system::error_code ignored;
    socket_.close(ignored);
  });
  io_.stop();
  thread_.join();
}

void UdpCommandResponder::receive() {
  socket_.async_receive_from(
      asio::buffer(buffer_), peer_, [this](boost::system::error_code ec, std::size_t n) {
        if (ec == asio::error::operation_aborted) return;
        // Datagrams under eight bytes are not counted. With unanswered_ at 2, requests 1 and 2 get
        // nothing and the third is answered.
        if (!ec && n >= 8 && ++requests_ > unanswered_) {
          // i32 cmd (the request's plus one), i32 len, then the uid in a 32-byte field.
          std::vector<uint8_t> answer(40, 0);
          devlink::putLittleEndian(answer.data(),
                                   devlink::getLittleEndian<int32_t>(buffer_.data()) + 1);
          devlink::putLittleEndian(answer.data() + 4, int32_t{32});
          // At most 31 bytes are copied, so the 32-byte field keeps a terminating zero.
          std::memcpy(answer.data() + 8, uid_.data(), std::min<std::size_t>(uid_.size(), 31));
          switch (answer_.load()) {
            case Answer::Short:
              answer.resize(39);
              break;
            case Answer::Unterminated:
              std::fill(answer.begin() + 8, answer.end(), 'U');
              break;
            case Answer::Silent:
              answer.clear();
              break;
            case Answer::Uid:
              break;
          }
          if (!answer.empty()) {
            boost::system::error_code ignored;
            socket_.send_to(asio::buffer(answer), peer_, 0, ignored);
          }
        }
        receive();
      });
}

}  // namespace devsim
