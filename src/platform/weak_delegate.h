#pragma once

#include <memory>
#include <utility>

namespace platform {

// A delegate held weakly: the owner may go away at any time, and then calls do nothing.
// Delegate interfaces give every operation an empty default body, so "does it implement this"
// is simply a call.
template <class Interface>
class WeakDelegate {
 public:
  WeakDelegate() = default;
  // Implicit on purpose: a weak pointer is assigned where a delegate is expected.
  WeakDelegate(std::weak_ptr<Interface> d) : delegate_(std::move(d)) {}  // NOLINT

  void set(std::weak_ptr<Interface> d) { delegate_ = std::move(d); }
  void reset() { delegate_.reset(); }
  std::shared_ptr<Interface> lock() const { return delegate_.lock(); }
  explicit operator bool() const { return !delegate_.expired(); }

  // Calls f(delegate) when the delegate is still alive; tells whether it was.
  template <class F>
  bool call(F&& f) const {
    if (auto d = delegate_.lock()) {
      std::forward<F>(f)(*d);
      return true;
    }
    return false;
  }

 private:
  std::weak_ptr<Interface> delegate_;
};

}  // namespace platform
