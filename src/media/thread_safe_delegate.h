#pragma once

#include <memory>
#include <mutex>

namespace media {

// A weak delegate that one thread may set while sound and encoder threads call it.
template <class Interface>
class ThreadSafeDelegate {
 public:
  void set(std::weak_ptr<Interface> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  // The delegate while it lives, else null.
  std::shared_ptr<Interface> lock() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<Interface> delegate_;
};

}  // namespace media
