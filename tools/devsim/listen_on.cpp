/*
 * Takes a closed acceptor through open, reuse option, bind and listen, in that order because the
 * option counts only before bind; a failing step throws.
 */
#include "listen_on.h"

namespace devsim {

uint16_t listenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host,
                  uint16_t port) {
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(host), port);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(boost::asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen();
  return acceptor.local_endpoint().port();
}

}  // namespace devsim
