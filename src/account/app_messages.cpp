/*
 * Shows a text through the presenter installed last, or logs it when there is none. One mutex
 * guards the presenter, so it may be replaced on one thread while another shows a message.
 */
#include "account/app_messages.h"

#include <mutex>

#include "platform/dlog.h"

namespace account {
namespace {

std::mutex presenterMutex;
std::function<void(const QString&)>& presenter() {
  static std::function<void(const QString&)> p;
  return p;
}

}  // namespace

void AppMessages::showMsg(const QString& text) {
  std::function<void(const QString&)> show;
  {
    // The presenter is copied under the lock and called after its release: one that itself calls
    // showMsg() or setPresenter() would otherwise lock the mutex twice.
    std::lock_guard lock(presenterMutex);
    show = presenter();
  }
  if (show) {
    show(text);
  } else {
    DLOG("message with no screen to show it: %s", qPrintable(text));
  }
}

void AppMessages::setPresenter(std::function<void(const QString&)> p) {
  std::lock_guard lock(presenterMutex);
  presenter() = std::move(p);
}

}  // namespace account
