#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

#include "account/my_http_manneger.h"
#include "platform/main_queue.h"

namespace account {

// One cloud reply as the request client delivered it.
struct CloudReply {
  std::optional<QByteArray> data;
  std::optional<HttpUrlResponse> response;
  std::optional<HttpError> error;

  bool isJson() const {
    return response && response->mimeType == QLatin1String("application/json");
  }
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
