#pragma once

#include <boost/asio/ssl/context.hpp>
#include <string>

#include "accept_loop.h"

namespace devsim {

// A TLS server's network side: its certificate and key, and the accept loop its sessions run on.
struct TlsListener {
  TlsListener(const std::string& certPem, const std::string& keyPem);

  // The TLS context outlives the loop's io_context, whose queued handlers may still hold
  // sessions.
  boost::asio::ssl::context tls;
  AcceptLoop loop;
};

}  // namespace devsim
