#pragma once

#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
  std::string name;
  const void* object = nullptr;
  QVariantMap userInfo;
};

// Named notifications, delivered synchronously on the posting thread.
// Safe from several threads; an observer may remove itself or others during delivery, and a
// removed observer is not called again once removeObserver has returned (unless its call is
// already running on another thread).
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // `object` null means notifications from any sender.
  void addObserver(const void* observer, const std::string& name, Handler handler,
                   const void* object = nullptr);
  void removeObserver(const void* observer);
  void removeObserver(const void* observer, const std::string& name);
  void post(const std::string& name, const void* object = nullptr, QVariantMap userInfo = {});

 private:
  struct Entry;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
