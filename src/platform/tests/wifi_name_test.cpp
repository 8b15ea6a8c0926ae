/*
 * These tests read the current Wi-Fi name over a private D-Bus, where a fake object plays
 * NetworkManager. The reader asks for the device list, then for each device's type and active
 * access point, and finally for that access point's SSID; the fake answers these calls from a
 * plain list of devices. Every case starts a bus of its own, so no service or device carries over
 * to the next. An empty name stands for every way of having none.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <map>
#include <mutex>

#include "platform/network_manager_wifi_name.h"
#include "private_bus.h"

using platform::NetworkManagerWifiName;
using platform::testing::FakeService;
using platform::testing::PrivateBus;

namespace {

constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
constexpr uint kEthernet = 1;
constexpr uint kWifi = 2;

// NetworkManager as far as the Wi-Fi name goes: its devices and their properties.
class FakeNetworkManager : public QDBusVirtualObject {
 public:
  struct Device {
    uint type;
    QString accessPoint;  // "/" for none
    // Raw bytes, since an SSID need not be valid text in any encoding.
    QByteArray ssid;
  };

  explicit FakeNetworkManager(std::vector<Device> devices) : devices_(std::move(devices)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString path = message.path();
    if (message.member() == "GetDevices" && path == NetworkManagerWifiName::kPath) {
      QList<QDBusObjectPath> paths;
      for (size_t i = 0; i < devices_.size(); ++i) paths << QDBusObjectPath(devicePath(i));
      return connection.send(message.createReply(QVariant::fromValue(paths)));
    }
    if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get" ||
        message.arguments().size() != 2) {
      // False tells Qt that the call was not handled, and Qt then answers the caller with an error
      // itself.
      return false;
    }
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    // A value left invalid means that this device does not answer to the path, interface and name
    // asked for, so the search goes on. ActiveAccessPoint exists on Wi-Fi devices alone: asking a
    // wired one ends in the error reply below.
    for (size_t i = 0; i < devices_.size(); ++i) {
      const Device& d = devices_[i];
      QVariant value;
      if (path == devicePath(i) && interface == kDevice && name == "DeviceType") {
        value = d.type;
      } else if (path == devicePath(i) && interface == kWireless && d.type == kWifi &&
                 name == "ActiveAccessPoint") {
        value = QVariant::fromValue(QDBusObjectPath(d.accessPoint));
      } else if (path == d.accessPoint && interface == kAccessPoint && name == "Ssid") {
        value = d.ssid;
      }
      if (value.isValid()) {
        // Properties.Get returns a D-Bus variant. Without the QDBusVariant wrapper the reply would
        // carry the bare type and have another signature.
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      }
    }
    return connection.send(
        message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty", name));
  }

 private:
  static QString devicePath(size_t i) {
    // Paths count from 1 while the list counts from 0: devices_[0] is Devices/1.
    return QString("/org/freedesktop/NetworkManager/Devices/%1").arg(i + 1);
  }

  std::vector<Device> devices_;
};

const QString kAp1 = "/org/freedesktop/NetworkManager/AccessPoint/7";
const QString kAp2 = "/org/freedesktop/NetworkManager/AccessPoint/9";

TEST(NetworkManagerWifiName, NamesTheActiveAccessPointOfAWifiDevice) {
  using Device = FakeNetworkManager::Device;
  struct Case {
    const char* what;
    std::vector<Device> devices;
    QString name;
  };
  // In the case that is not UTF-8, 0xE9 opens a three-byte sequence that never comes, so the name
  // is dropped rather than shown garbled. The two-device cases prove that the search does not stop
  // at a wired device or at one without a network.
  const Case cases[] = {
      {"one Wi-Fi device", {{kWifi, kAp1, "Bellkora-1A2B"}}, "Bellkora-1A2B"},
      {"a wired device first", {{kEthernet, "/", {}}, {kWifi, kAp1, "Home-5G"}}, "Home-5G"},
      {"no access point", {{kWifi, "/", {}}}, ""},
      {"the first device without one, a second on a network",
       {{kWifi, "/", {}}, {kWifi, kAp2, "Garage"}},
       "Garage"},
      {"UTF-8 beyond ASCII", {{kWifi, kAp1, "Café Ünter"}}, "Café Ünter"},
      {"not UTF-8", {{kWifi, kAp1, QByteArray("Caf\xe9", 4)}}, ""},
      {"wired only", {{kEthernet, "/", {}}}, ""},
      {"no devices", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Declared outside the inner scope so that it outlives the service that hands calls to it.
    FakeNetworkManager manager(c.devices);
    {
      FakeService service(bus, "nm", NetworkManagerWifiName::kService);
      ASSERT_TRUE(service.serve(NetworkManagerWifiName::kPath, &manager, true));
      NetworkManagerWifiName wifi(bus.connect("client"));
      EXPECT_EQ(wifi.currentWifiName(), c.name);
    }
  }
}

TEST(NetworkManagerWifiName, NoServiceOnTheBusGivesNoName) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  // Nobody owns the service name on this bus, so the call fails, and that must read the same as
  // having no network.
  NetworkManagerWifiName wifi(bus.connect("client"));
  EXPECT_EQ(wifi.currentWifiName(), "");
}

}  // namespace
