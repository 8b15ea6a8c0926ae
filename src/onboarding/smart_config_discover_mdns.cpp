/*
 * Browses for DNS-SD services, filters them by name or TXT version and keeps the matches in the
 * user defaults, keyed by instance name. A match that makes the stored list grow is announced with
 * a notification; one already listed only has its record replaced. Both classes are singletons,
 * and the settings one is created first because its constructor empties the list left by the
 * previous process.
 */
#include "onboarding/smart_config_discover_mdns.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"

namespace onboarding {
namespace {

const char* kDevices = "devices";

}  // namespace

SmartConfigGlobalConfig::SmartConfigGlobalConfig() {
  auto& defaults = platform::UserDefaults::standard();
  // Only missing options get a default, so the user's earlier choices survive a restart; the
  // device list below is cleared regardless.
  for (const auto& [key, value] :
       {std::pair{"show_device_name", true}, {"open_device_list", false}, {"show_sc_pass", false}})
    if (!defaults.contains(key)) defaults.setBool(key, value);
  defaults.setDictionary(kDevices, {});
  defaults.synchronize();
}

SmartConfigGlobalConfig& SmartConfigGlobalConfig::getInstance() {
  // Never deleted, so it stays valid during shutdown. Each call rereads the options, which picks
  // up changes written straight to the defaults.
  static SmartConfigGlobalConfig* instance = new SmartConfigGlobalConfig;
  instance->updateValues();
  return *instance;
}

void SmartConfigGlobalConfig::updateValues() {
  auto& defaults = platform::UserDefaults::standard();
  showDeviceName = defaults.boolean("show_device_name");
  openDeviceList = defaults.boolean("open_device_list");
  showScPass = defaults.boolean("show_sc_pass");
  enableOOB = defaults.boolean("enable_oob");
  skipOOB = defaults.boolean("skip_oob");
}

void SmartConfigGlobalConfig::setValue(bool value, const QString& option) {
  platform::UserDefaults::standard().setBool(option, value);
  updateValues();
}

QVariantMap SmartConfigGlobalConfig::getDevices() const {
  return platform::UserDefaults::standard().dictionary(kDevices);
}

// Reads the whole dictionary, changes it and writes it back, so calls must not overlap. An
// existing key has its record replaced.
void SmartConfigGlobalConfig::addDevice(const QVariantMap& record, const QString& key) {
  QVariantMap devices = getDevices();
  devices.insert(key, record);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setDictionary(kDevices, devices);
  defaults.synchronize();
}

// Devices found again after this count as new and are announced again.
void SmartConfigGlobalConfig::emptyDeviceList() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setDictionary(kDevices, {});
  defaults.synchronize();
}

SmartConfigDiscoverMDNS& SmartConfigDiscoverMDNS::getInstance() {
  static SmartConfigDiscoverMDNS* instance = [] {
    SmartConfigGlobalConfig::getInstance();
    return new SmartConfigDiscoverMDNS;
  }();
  return *instance;
}

void SmartConfigDiscoverMDNS::startMDNSDiscovery(const QString& deviceName) {
  // Ends an earlier browse first, so that its results are not judged against the new name.
  stopMDNSDiscovery();
  deviceName_ = deviceName;
  netServiceBrowser_ = ServiceBrowser::make();
  if (!netServiceBrowser_) {
    DLOG("no service browser: nothing is discovered");
    return;
  }
  netServiceBrowser_->startBrowsing(kServiceType, [this](const ResolvedService& service) {
    netServiceDidResolveAddress(service);
  });
}

void SmartConfigDiscoverMDNS::stopMDNSDiscovery() {
  if (netServiceBrowser_) netServiceBrowser_->stop();
  netServiceBrowser_.reset();
}

void SmartConfigDiscoverMDNS::emptyMDNSList() {
  SmartConfigGlobalConfig::getInstance().emptyDeviceList();
}

// The text after the last "@": "x@lamp" gives "lamp", and a name without "@" is returned whole.
QString SmartConfigDiscoverMDNS::namePart(const QString& instanceName) {
  return instanceName.section('@', -1);
}

QString SmartConfigDiscoverMDNS::resolveAddress(
    const std::vector<ResolvedService::Address>& addresses) {
  QString result;
  for (const auto& address : addresses) {
    if (address.family == ResolvedService::Address::Family::Other) continue;
    // The last usable address wins, not the first: with ports 80, 81 and 0 the second one is
    // returned. The result is empty if none has both a text and a port.
    if (!address.text.isEmpty() && address.port != 0) result = address.text;
  }
  return result;
}

bool SmartConfigDiscoverMDNS::matches(const ResolvedService& service, const QString& deviceName) {
  // A given name decides alone and the TXT record is not looked at; without one, "srcvers" must be
  // present and equal to the expected version.
  if (!deviceName.isEmpty()) return namePart(service.instanceName) == deviceName;
  const auto version = service.txt.find("srcvers");
  return version != service.txt.end() && !version->second.isEmpty() &&
         QString::fromUtf8(version->second) == kDeviceVersion;
}

void SmartConfigDiscoverMDNS::netServiceDidResolveAddress(const ResolvedService& service) {
  if (!matches(service, deviceName_)) return;
  const QString address = resolveAddress(service.addresses);
  QVariantMap record{{"name", service.instanceName},
                     {"date", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                     {"recent", !deviceName_.isEmpty()}};
  if (!address.isEmpty()) record.insert("url", address);
  auto& config = SmartConfigGlobalConfig::getInstance();
  const auto before = config.getDevices().size();
  config.addDevice(record, service.instanceName);
  // The size tells a new service from a repeated report: going from 2 to 3 announces it, while
  // staying at 3 means only the record was refreshed.
  if (config.getDevices().size() > before) deviceWasAddedWithDevIP(address);
}

// The address is empty when the service had no usable one, so observers must be ready for that.
void SmartConfigDiscoverMDNS::deviceWasAddedWithDevIP(const QString& address) {
  DLOG("device found at %s", qUtf8Printable(address));
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::deviceFound, nullptr,
      {{platform::notifications::deviceFoundKey, address}});
}

}  // namespace onboarding
