#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "account/my_http_manneger.h"
#include "platform/main_queue.h"

namespace account {

// The object {"message": …} the cloud answers PUT, POST and DELETE requests (and failed GETs)
// with: "success" when done, otherwise the server's word for the failure.
struct CloudStatusReply {
  // It comes as "application/json".
  static bool is(const std::optional<HttpUrlResponse>& response);
  // Its "message", or nothing when the body is not an object with a text there.
  static std::optional<QString> message(const std::optional<QByteArray>& data);
};

// The array the cloud answers list GETs with (devices, shares, friends, events). It comes as
// "text/html"; the same GETs answer an error as a CloudStatusReply.
struct CloudListReply {
  static bool is(const std::optional<HttpUrlResponse>& response);
};

// One cloud reply as the request client delivered it.
struct CloudReply {
  std::optional<QByteArray> data;
  std::optional<HttpUrlResponse> response;
  std::optional<HttpError> error;

  bool isJson() const { return CloudStatusReply::is(response); }
};

// A completion that hands the reply to `screen` on the main thread, unless the screen has gone
// by then.
template <class Screen>
HttpCompletionHandler replyOnMain(std::weak_ptr<Screen> screen,
                                  std::function<void(Screen&, const CloudReply&)> handle) {
  return [screen = std::move(screen), handle = std::move(handle)](
             const std::optional<QByteArray>& data, const std::optional<HttpUrlResponse>& response,
             const std::optional<HttpError>& error) {
    platform::MainQueue::async([screen, handle, reply = CloudReply{data, response, error}] {
      if (auto self = screen.lock()) handle(*self, reply);
    });
  };
}

}  // namespace account
