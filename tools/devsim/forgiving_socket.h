#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <utility>

namespace devsim {

// A TCP socket whose writes report everything written once the peer has reset the connection.
// A client may send its closing frame and reset the connection with our frames still unread;
// over a plain socket the write that fails ends a WebSocket stream before it reads that frame,
// and the reason the client gave is lost. Here the read goes on to what the peer sent before
// the reset, then fails as the connection did.
class ForgivingSocket {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using lowest_layer_type = ForgivingSocket;

  explicit ForgivingSocket(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return *this; }
  void close(boost::system::error_code& ec) { socket_.close(ec); }

  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    socket_.async_read_some(buffers, std::forward<Handler>(handler));
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    socket_.async_write_some(
        buffers,
        [size = boost::asio::buffer_size(buffers), handler = std::forward<Handler>(handler)](
            boost::system::error_code ec, std::size_t written) mutable {
          if (ec == boost::asio::error::connection_reset || ec == boost::asio::error::broken_pipe) {
            ec = {};
            written = size;
          }
          std::move(handler)(ec, written);
        });
  }

 private:
  boost::asio::ip::tcp::socket socket_;
};

// How a WebSocket stream over it shuts the connection when it times out or fails.
inline void beast_close_socket(ForgivingSocket& socket) {
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace devsim
