#pragma once

#include <QJsonArray>
#include <functional>
#include <memory>

#include "account/cloud_reply.h"
#include "platform/main_queue.h"
#include "platform/ui/view_controller.h"

namespace sharing {

// A completion that keeps `screen` alive until its reply has been handled on the main thread,
// and lets go of it there.
template <class Screen>
account::HttpCompletionHandler replyHoldingScreen(
    std::shared_ptr<Screen> screen,
    std::function<void(Screen&, const account::CloudReply&)> handle) {
  return [screen = std::move(screen), handle = std::move(handle)](
             const std::optional<QByteArray>& data,
             const std::optional<account::HttpUrlResponse>& response,
             const std::optional<account::HttpError>& error) mutable {
    platform::MainQueue::async([screen = std::move(screen), handle,
                                reply = account::CloudReply{data, response, error}]() mutable {
      if (!screen) return;
      handle(*screen, reply);
      ui::releaseLater(std::move(screen));
    });
  };
}

// A list reply's array: only a "text/html" body that parses as a JSON array.
std::optional<QJsonArray> listArray(const account::CloudReply& reply);

}  // namespace sharing
