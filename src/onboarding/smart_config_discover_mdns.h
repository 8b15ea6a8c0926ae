#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "onboarding/service_browser.h"

namespace onboarding {

// The discovery's options and the devices it found, in user defaults. The first use in a run
// empties "devices", so each device is announced once per run.
class SmartConfigGlobalConfig {
 public:
  static SmartConfigGlobalConfig& getInstance();

  void updateValues();
  void setValue(bool value, const QString& option);
  QVariantMap getDevices() const;
  void addDevice(const QVariantMap& record, const QString& key);
  void emptyDeviceList();

  bool showDeviceName = true;
  bool openDeviceList = false;
  bool showScPass = false;
  bool enableOOB = false;
  bool skipOOB = false;

 private:
  SmartConfigGlobalConfig();
};

// Browses "_http._tcp" for the device whose instance name ends in "@<expected name>" (or, with
// no name expected, whose TXT "srcvers" is the devices' version), records it and posts
// "deviceFound" with its address. Main thread.
class SmartConfigDiscoverMDNS {
 public:
  static constexpr const char* kServiceType = "_http._tcp";
  static constexpr const char* kDeviceVersion = "1D90645";

  static SmartConfigDiscoverMDNS& getInstance();

  void startMDNSDiscovery(const QString& deviceName);
  void stopMDNSDiscovery();
  void emptyMDNSList();

  // The rules, on their own: the piece after the last "@", the address kept (the last
  // qualifying one), and whether the service is the device.
  static QString namePart(const QString& instanceName);
  static QString resolveAddress(const std::vector<ResolvedService::Address>& addresses);
  static bool matches(const ResolvedService& service, const QString& deviceName);

  void netServiceDidResolveAddress(const ResolvedService& service);

 private:
  SmartConfigDiscoverMDNS() = default;
  void deviceWasAddedWithDevIP(const QString& address);

  std::unique_ptr<ServiceBrowser> netServiceBrowser_;
  QString deviceName_;
};

}  // namespace onboarding
