#pragma once

#include <memory>

#include "account/cloud_reply.h"
#include "platform/main_queue.h"
#include "platform/ui/view_controller.h"

namespace profile {

// A completion that keeps `screen` alive until its reply has been handled on the main thread,
// so a reply that comes after the user left is still handled. The screen is let go on main.
template <class Screen>
account::HttpCompletionHandler heldReply(
    std::shared_ptr<Screen> screen,
    std::function<void(Screen&, const account::CloudReply&)> handle) {
  auto holder = std::make_shared<std::shared_ptr<Screen>>(std::move(screen));
  return
      [holder, handle = std::move(handle)](const std::optional<QByteArray>& data,
                                           const std::optional<account::HttpUrlResponse>& response,
                                           const std::optional<account::HttpError>& error) {
        platform::MainQueue::async(
            [holder, handle, reply = account::CloudReply{data, response, error}] {
              std::shared_ptr<Screen> self = std::move(*holder);
              if (!self) return;
              handle(*self, reply);
              ui::releaseLater(std::move(self));
            });
      };
}

}  // namespace profile
