#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace onboarding {

// One resolved DNS-SD service: its full instance name, its TXT record and its socket
// addresses in the order the system gave them.
struct ResolvedService {
  struct Address {
    enum class Family { IPv4, IPv6, Other };
    Family family = Family::IPv4;
    QString text;
    uint16_t port = 0;
  };
  QString instanceName;
  std::map<QString, QByteArray> txt;
  std::vector<Address> addresses;
};

// A DNS-SD browser for one service type. Found services are resolved, and each resolution is
// handed to `resolved` on the main thread (a service may be reported more than once).
class ServiceBrowser {
 public:
  using Resolved = std::function<void(const ResolvedService&)>;
  virtual ~ServiceBrowser() = default;
  virtual void startBrowsing(const QString& type, Resolved resolved) = 0;
  virtual void stop() = 0;

  // What the discovery uses: made by the factory set last (tests, the demo), else Avahi.
  static std::unique_ptr<ServiceBrowser> make();
  static void setFactory(std::function<std::unique_ptr<ServiceBrowser>()> factory);
};

}  // namespace onboarding
