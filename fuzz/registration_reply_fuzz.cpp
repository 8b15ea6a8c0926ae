// The registration and password replies come from the cloud; reading their word and the tip
// it gives must stay inside the input.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/cloud_reply.h"
#include "account/registration_requests.h"
#include "platform/dlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::setLogSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)account::CloudStatusReply::message(bytes);
  (void)account::RegistrationRequests::refusalText(bytes);
  return 0;
}
