#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>

namespace devsim {

// Opens `acceptor` for connections on host:port (0 picks a free port) and returns the port.
uint16_t listenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host, uint16_t port);

}  // namespace devsim
