/*
 * Loads a PEM certificate chain and its private key into the TLS context that a server's sessions
 * use.
 */
#include "tls_listener.h"

#include <boost/asio/buffer.hpp>

namespace devsim {

TlsListener::TlsListener(const std::string& certPem, const std::string& keyPem)
    : tls(boost::asio::ssl::context::tls_server) {
  tls.use_certificate_chain(boost::asio::buffer(certPem));
  tls.use_private_key(boost::asio::buffer(keyPem), boost::asio::ssl::context::pem);
}

}  // namespace devsim
