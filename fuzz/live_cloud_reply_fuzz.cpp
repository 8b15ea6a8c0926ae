// The live view's token and shared-friend replies come from a peer; reading them must hold for
// any bytes under any media type.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "live/device_access_token_request.h"
#include "live/live_net_view_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const char* type : {"application/json", "text/html", "text/plain"}) {
    account::HttpUrlResponse response;
    response.statusCode = 200;
    response.mimeType = QString::fromLatin1(type);
    const account::CloudReply reply{bytes, response, std::nullopt};
    devices::DeviceModel model;
    live::DeviceAccessTokenReply::read(reply).applyTo(model);
    if (auto friends = live::LiveNetViewModel::friendsFromReply(reply)) {
      for (const auto& f : *friends) (void)f.description();
    }
  }
  return 0;
}
