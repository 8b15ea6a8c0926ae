#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace account {

// The sign-in providers' addresses from the config: the base URL followed by `path`.
QString weChatUrl(const QString& path);
QString facebookUrl(const QString& path);

// One replaceable instance of a provider service per process: made by `make` on first use,
// swapped by tests (a provider app that is not installed, another browser).
template <class Service>
class SharedService {
 public:
  static Service& get(const std::function<std::shared_ptr<Service>()>& make) {
    std::lock_guard lock(mutex());
    if (!instance()) instance() = make();
    return *instance();
  }
  static void set(std::shared_ptr<Service> service) {
    std::lock_guard lock(mutex());
    instance() = std::move(service);
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::shared_ptr<Service>& instance() {
    static std::shared_ptr<Service> s;
    return s;
  }
};

}  // namespace account
