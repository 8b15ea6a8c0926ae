#pragma once

#include <QNetworkInformation>
#include <functional>
#include <map>
#include <memory>

namespace platform {

// What the system says about the network: whether it is reached and over which medium.
// Main thread.
class NetworkInformation {
 public:
  using Reachability = QNetworkInformation::Reachability;
  using TransportMedium = QNetworkInformation::TransportMedium;

  virtual ~NetworkInformation() = default;

  virtual Reachability reachability() const = 0;
  virtual TransportMedium transportMedium() const = 0;

  // `changed` runs after either value changed, until removed with the returned id.
  int addObserver(std::function<void()> changed);
  void removeObserver(int id);

  // The process-wide source: Qt's backend for this system unless replaced (tests).
  static std::shared_ptr<NetworkInformation> shared();
  static void setShared(std::shared_ptr<NetworkInformation> source);

 protected:
  void notifyChanged();

 private:
  int nextId_ = 1;
  std::map<int, std::function<void()>> observers_;
};

// Qt's network information backend (NetworkManager on Linux). Without one, both values stay
// unknown.
class SystemNetworkInformation : public NetworkInformation {
 public:
  SystemNetworkInformation();
  ~SystemNetworkInformation() override;

  Reachability reachability() const override;
  TransportMedium transportMedium() const override;

 private:
  QMetaObject::Connection reachabilityChanged_;
  QMetaObject::Connection mediumChanged_;
};

// Stands in for the system's backend: tests set the values by hand.
class FakeNetworkInformation : public NetworkInformation {
 public:
  Reachability reachability() const override { return reachability_; }
  TransportMedium transportMedium() const override { return medium_; }
  // Tells the observers when anything changed.
  void set(Reachability reachability, TransportMedium medium);

 private:
  Reachability reachability_ = Reachability::Unknown;
  TransportMedium medium_ = TransportMedium::Unknown;
};

}  // namespace platform
