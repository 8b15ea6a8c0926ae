#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "account/cloud_reply.h"
#include "devices/device_model.h"

namespace live {

// The text of a token reply that cannot be used.
inline constexpr const char* TOKEN_DATA_ERROR = "MIMETypeError";

// A device access token reply as the completion reports it and, when usable, what it grants.
struct DeviceAccessTokenReply {
  struct Grant {
    QString token;
    bool isSee_videos = false;
    bool isReplay_theater = false;
    bool isVideo_intercom = false;
    bool isAlarm_push = false;
    bool isShare = false;

    bool operator==(const Grant&) const = default;
  };

  bool success = false;
  // Transport error: none; unusable reply: TOKEN_DATA_ERROR; the server's word otherwise (none
  // when it sent no "message"); the token itself on success.
  std::optional<QString> text;
  std::optional<Grant> grant;  // only with the token

  static DeviceAccessTokenReply read(const account::CloudReply& reply);
  // Writes the token, the permission flags and the own-or-shared flag into the record.
  void applyTo(devices::DeviceModel& model) const;

  bool operator==(const DeviceAccessTokenReply&) const = default;
};

using DeviceAccessTokenCompletion =
    std::function<void(bool success, const std::optional<QString>& text)>;

// Asks the cloud for `model`'s access token and the user's permissions on it. The reply comes
// to the main thread, where `alive` decides whether anyone still wants it: false drops it (no
// write, no completion), so a caller drops an attempt it has left behind or replaced by
// answering false for it. Otherwise a usable reply is written into `model`, the record asked
// for, and the completion runs.
void getDeviceAccessToken(const devices::DeviceModelPtr& model, std::function<bool()> alive,
                          DeviceAccessTokenCompletion completion);

class LiveSession;
// The same for a live session's token step: the reply is wanted while the session lives and its
// screen is not going away.
void getDeviceAccessToken(const devices::DeviceModelPtr& model, std::weak_ptr<LiveSession> session,
                          DeviceAccessTokenCompletion completion);

}  // namespace live
