#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <utility>
#include <vector>

#include "cloud_push_tokens.h"
#include "devices/device_list_entries.h"
#include "shell/user_bind_push_info.h"

namespace shell_testing {

// The token uploads the cloud took, in order, as (path kind, body).
inline std::vector<std::pair<std::string, QJsonObject>> pushUploads(
    const devsim::CloudPushTokens& tokens) {
  std::vector<std::pair<std::string, QJsonObject>> out;
  for (const auto& upload : tokens.uploads()) {
    const auto colon = upload.find(':');
    out.emplace_back(
        upload.substr(0, colon),
        QJsonDocument::fromJson(QByteArray::fromStdString(upload.substr(colon + 1))).object());
  }
  return out;
}

// The device list's push binding as the app makes it: both tokens go up.
class PushTokenUpload : public devices::PushBinding {
 public:
  void bindPush() override {
    UserBindPushInfo::bindVoipPush();
    UserBindPushInfo::bindRemotePush();
  }
};

}  // namespace shell_testing
