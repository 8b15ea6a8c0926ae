/*
 * Keeps a list of handlers and calls those that match a posted name and sender, in the order they
 * were added. post() collects the matches under the lock but calls them after releasing it, so a
 * handler may itself add, remove or post without a deadlock.
 */
#include "platform/notification_center.h"

#include <algorithm>
#include <atomic>

namespace platform {

// Shared, so an entry erased during a delivery lives on in that delivery's list; `removed` tells
// it to skip the call.
struct NotificationCenter::Entry {
  const void* observer;
  std::string name;
  const void* object;
  Handler handler;
  std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler,
                                     const void* object) {
  auto entry = std::make_shared<Entry>();
  entry->observer = observer;
  entry->name = name;
  entry->object = object;
  entry->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  // Duplicates are kept: an observer added twice for a name is called twice.
  entries_.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& e) {
    if (e->observer != observer) return false;
    e->removed = true;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& e) {
    if (e->observer != observer || e->name != name) return false;
    e->removed = true;
    return true;
  });
}

void NotificationCenter::post(const std::string& name, const void* object, QVariantMap userInfo) {
  std::vector<std::shared_ptr<Entry>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      // An entry tied to a sender is not reached by a post without one.
      if (e->name == name && (!e->object || e->object == object)) targets.push_back(e);
    }
  }
  const Notification note{name, object, std::move(userInfo)};
  for (const auto& e : targets) {
    // Read just before each call, so a handler that removes a later observer stops its call in
    // this same round.
    if (!e->removed) e->handler(note);
  }
}

}  // namespace platform
