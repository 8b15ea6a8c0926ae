#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>

#include "onboarding/service_browser.h"

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
struct AvahiThreadedPoll;

namespace onboarding {

// DNS-SD through the system's Avahi daemon (its D-Bus client): browsing and resolving run on
// Avahi's own poll thread; every resolution goes to the main thread with the addresses seen
// so far for that service. A resolution is given up after 20 s.
class AvahiBrowser : public ServiceBrowser {
 public:
  static constexpr int kResolveTimeoutMs = 20000;

  AvahiBrowser();
  ~AvahiBrowser() override;

  void startBrowsing(const QString& type, Resolved resolved) override;
  void stop() override;
  // Whether the daemon could be reached.
  bool connected() const;

  // What the poll thread's callbacks share with this object.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace onboarding
