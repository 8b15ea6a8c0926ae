/*
 * Asks NetworkManager over D-Bus for the name of the Wi-Fi network in use. currentWifiName() lists
 * the devices, then reads for each its type, its active access point and that access point's SSID,
 * stopping at the first SSID it can read. A failed property read moves the search to the next
 * device. When no device yields a name, the result is an empty string.
 */
#include "platform/network_manager_wifi_name.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QStringDecoder>
#include <optional>

#include "platform/dlog.h"

namespace platform {
namespace {

constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr uint kDeviceTypeWifi = 2;
// The service answers in milliseconds; a hung one must not hold the caller long.
constexpr int kReplyTimeoutMs = 1000;

// One call; nothing when it failed (logged).
std::optional<QVariant> call(const QDBusConnection& bus, const QString& path,
                             const QString& interface, const QString& method,
                             const QVariantList& args = {}) {
  QDBusMessage request =
      QDBusMessage::createMethodCall(NetworkManagerWifiName::kService, path, interface, method);
  request.setArguments(args);
  // Blocks the calling thread, and the timeout holds for each call rather than for the whole
  // lookup: two Wi-Fi devices can take seven calls, one for the list and three for each device.
  const QDBusMessage reply = bus.call(request, QDBus::Block, kReplyTimeoutMs);
  // A reply without arguments counts as failed too, since first() below needs one.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    DLOG("network manager: %s %s: %s", qUtf8Printable(method), qUtf8Printable(path),
         qUtf8Printable(reply.errorMessage()));
    return std::nullopt;
  }
  return reply.arguments().first();
}

std::optional<QVariant> property(const QDBusConnection& bus, const QString& path,
                                 const QString& interface, const QString& name) {
  const std::optional<QVariant> value =
      call(bus, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
  if (!value) return std::nullopt;
  // Get returns its value wrapped in a D-Bus variant, which is taken off here so that callers see
  // the plain value.
  return qvariant_cast<QDBusVariant>(*value).variant();
}

QList<QDBusObjectPath> devicePaths(const QDBusConnection& bus) {
  const std::optional<QVariant> reply =
      call(bus, NetworkManagerWifiName::kPath, kManagerInterface, "GetDevices");
  // A failed call looks like a system without devices, so the caller's loop simply does not run.
  if (!reply) return {};
  return qdbus_cast<QList<QDBusObjectPath>>(*reply);
}

QByteArray bytes(const QVariant& value) {
  // A value may arrive still in its D-Bus encoding, as a QDBusArgument, which has to be unpacked
  // by qdbus_cast; one already decoded is converted directly.
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QByteArray>(value);
  return value.toByteArray();
}

QDBusObjectPath objectPath(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QDBusObjectPath>(value);
  return value.value<QDBusObjectPath>();
}

}  // namespace

NetworkManagerWifiName::NetworkManagerWifiName(QDBusConnection bus) : bus_(std::move(bus)) {}

QString NetworkManagerWifiName::currentWifiName() {
  if (!bus_.isConnected()) return {};
  for (const QDBusObjectPath& device : devicePaths(bus_)) {
    const std::optional<QVariant> type =
        property(bus_, device.path(), kDeviceInterface, "DeviceType");
    if (!type || type->toUInt() != kDeviceTypeWifi) continue;
    const std::optional<QVariant> active =
        property(bus_, device.path(), kWirelessInterface, "ActiveAccessPoint");
    if (!active) continue;
    const QString accessPoint = objectPath(*active).path();
    // D-Bus has no null path, so "/" stands for no access point: this device is not connected, but
    // another may be.
    if (accessPoint.isEmpty() || accessPoint == "/") continue;
    const std::optional<QVariant> ssid = property(bus_, accessPoint, kAccessPointInterface, "Ssid");
    if (!ssid) continue;
    // A name that is not UTF-8 cannot be handed on as text without changing it, and a changed
    // name would be sent to devices and used as a key: none is better.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Being stateless, the decoder counts a character cut off at the end as an error instead of
    // holding it back for more input, so hasError() speaks for the whole name.
    const QString name = utf8(bytes(*ssid));
    if (utf8.hasError()) {
      DLOG("network manager: the Wi-Fi name is not UTF-8");
      // Ends the search: later devices are not tried once an SSID was read but cannot be decoded.
      return {};
    }
    return name;
  }
  return {};
}

}  // namespace platform
