// The registration and password replies come from the cloud; reading their word and the tip
// it gives must stay inside the input.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/cloud_reply.h"
#include "account/registration_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)account::CloudStatusReply::message(bytes);
  (void)account::RegistrationRequests::refusalText(bytes);
  return 0;
}
