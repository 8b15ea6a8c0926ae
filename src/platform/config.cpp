/*
 * Holds one set of configuration values for the process, behind a mutex. The first get() fills it
 * from the JSON file unless set() came before, and later calls copy what is held. load() starts
 * from the defaults and overwrites them key by key, so a key absent from the file keeps its
 * default. Endpoints and ports are checked first, and a bad one also leaves the default in place.
 */
#include "platform/config.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>
#include <optional>

#include "platform/dlog.h"
#include "platform/file_faults.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace platform {
namespace {

// A local static is built on first use, so the lock also works for code that runs during static
// initialisation.
std::mutex& configMutex() {
  static std::mutex m;
  return m;
}

std::optional<ConfigValues>& current() {
  static std::optional<ConfigValues> values;
  return values;
}

bool parseEndpoint(const QString& text, Endpoint& out) {
  const int colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return false;
  out = {text.left(colon).toStdString(), static_cast<uint16_t>(port)};
  return true;
}

// A missing key, a string, a fraction such as 5000.5 (toInt() gives 0 for it) or a number outside
// 1 to 65535 leaves `out` as it was.
void readPort(const QJsonObject& ports, const char* key, uint16_t& out) {
  const QJsonValue v = ports.value(QLatin1String(key));
  if (v.isDouble() && v.toInt() > 0 && v.toInt() <= 65535) out = static_cast<uint16_t>(v.toInt());
}

}  // namespace

// The fallback serves only an absent key; a key present with an empty value returns that empty
// value.
std::string ConfigValues::text(const std::string& key, const std::string& fallback) const {
  const auto it = extra.find(key);
  return it == extra.end() ? fallback : it->second;
}

QString Config::defaultCaFile() {
  return QDir(Paths::config()).filePath(QStringLiteral("devsim-ca.pem"));
}

QString Config::file() {
  const QString env = qEnvironmentVariable("PORCHLIGHT_CONFIG");
  return env.isEmpty() ? QDir(Paths::config()).filePath(QStringLiteral("config.json")) : env;
}

ConfigValues Config::load(const QString& path) {
  ConfigValues values;
  values.cloudCaFile = defaultCaFile().toStdString();
  // These entries take the default CA file before the JSON is read, so a "cloudCaFile" in the file
  // does not change them; only a "trust" entry for the same host and port does.
  values.trust["127.0.0.1:6444"] = values.cloudCaFile;  // the simulated sign-in providers
  values.trust["127.0.0.1:6445"] = values.cloudCaFile;  // the simulated push service
  const OwnFiles::Read file = OwnFiles::read(path, kMaxFileBytes);
  // A missing file is a normal state, so it returns before the report to the user below.
  if (file.fault == OwnFiles::Read::Fault::Missing) return values;
  const QJsonDocument doc = QJsonDocument::fromJson(file.bytes);
  if (file.fault != OwnFiles::Read::Fault::None || !doc.isObject()) {
    const QString reason = file.reason.isEmpty() ? Strings::get("FileDamaged") : file.reason;
    DLOG("config %s not read (%s), using defaults", qPrintable(path), qPrintable(reason));
    FileFaults::report(path, Strings::get("ConfigUnreadable").arg(path, reason));
    return values;
  }
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString key = it.key();
    const QJsonValue v = it.value();
    if (key == QLatin1String("cloudBaseUrl")) {
      values.cloudBaseUrl = v.toString().toStdString();
    } else if (key == QLatin1String("cloudCaFile")) {
      values.cloudCaFile = v.toString().toStdString();
    } else if (key == QLatin1String("wechatApiUrl")) {
      values.wechatApiUrl = v.toString().toStdString();
    } else if (key == QLatin1String("facebookApiUrl")) {
      values.facebookApiUrl = v.toString().toStdString();
    } else if (key == QLatin1String("pushUrl")) {
      values.pushUrl = v.toString().toStdString();
    } else if (key == QLatin1String("relay") || key == QLatin1String("rendezvous1") ||
               key == QLatin1String("rendezvous2")) {
      Endpoint& target = key == QLatin1String("relay")         ? values.relay
                         : key == QLatin1String("rendezvous1") ? values.rendezvous1
                                                               : values.rendezvous2;
      if (!parseEndpoint(v.toString(), target))
        DLOG("config: bad endpoint for %s", qPrintable(key));
    } else if (key == QLatin1String("ports")) {
      const QJsonObject ports = v.toObject();
      readPort(ports, "udpCommand", values.udpCommandPort);
      readPort(ports, "lan", values.lanPort);
      readPort(ports, "sdCard", values.sdCardPort);
      readPort(ports, "configReply", values.configReplyPort);
      readPort(ports, "rtp", values.rtpPort);
    } else if (key == QLatin1String("trust")) {
      const QJsonObject trust = v.toObject();
      for (auto t = trust.begin(); t != trust.end(); ++t)
        values.trust[t.key().toStdString()] = t.value().toString().toStdString();
    } else {
      // Unknown keys are kept as text for ConfigValues::text(), a number being converted: 5
      // becomes "5".
      values.extra[key.toStdString()] =
          v.isString() ? v.toString().toStdString() : QString::number(v.toDouble()).toStdString();
    }
  }
  return values;
}

ConfigValues Config::get() {
  std::lock_guard lock(configMutex());
  // load() runs with the mutex held, and the mutex is not recursive: nothing reached from load(),
  // a FileFaults teller included, may call get() or set().
  if (!current()) current() = load(file());
  return *current();
}

void Config::set(ConfigValues values) {
  std::lock_guard lock(configMutex());
  current() = std::move(values);
}

}  // namespace platform
