#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <string>

namespace platform {

struct Endpoint {
  std::string host;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// The maker's help page (plain HTTP) and the public host whose reach the help page watches,
// under these keys of ConfigValues::extra.
inline constexpr const char* kHelpUrlKey = "help.url";
inline constexpr const char* kDefaultHelpUrl = "http://127.0.0.1:6446/rcode/index.html";
inline constexpr const char* kHelpWatchedHostKey = "help.watchedHost";
inline constexpr const char* kDefaultHelpWatchedHost = "127.0.0.1";

// Where the app finds its servers and devices. The defaults point at the simulated world.
struct ConfigValues {
  std::string cloudBaseUrl = "https://127.0.0.1:6443/v1/api/";
  std::string cloudCaFile;  // the CA the cloud's certificate must chain to
  Endpoint relay{"127.0.0.1", 11200};
  Endpoint rendezvous1{"127.0.0.2", 9729};
  Endpoint rendezvous2{"127.0.0.3", 9729};
  uint16_t udpCommandPort = 5000;
  uint16_t lanPort = 12000;
  uint16_t sdCardPort = 6666;
  uint16_t configReplyPort = 15274;
  uint16_t rtpPort = 1234;
  // The sign-in providers' hosts (authorisation page, token exchange, profile).
  std::string wechatApiUrl = "https://127.0.0.1:6444/";
  std::string facebookApiUrl = "https://127.0.0.1:6444/";
  // The phone platform's push service (a TLS WebSocket).
  std::string pushUrl = "wss://127.0.0.1:6445/";
  std::map<std::string, std::string> trust;  // "host:port" -> CA file, for other HTTPS hosts
  std::map<std::string, std::string> extra;  // further keys, read by the code that needs them

  std::string text(const std::string& key, const std::string& fallback = {}) const;
};

class Config {
 public:
  // A configuration names a few hosts, ports and files.
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;

  // The values in force: loaded from file() on first use unless set() came first.
  static ConfigValues get();
  // Replaces the values for this process (tests point the app at their own ports).
  static void set(ConfigValues values);
  // The config file: PORCHLIGHT_CONFIG, else config.json in the config folder.
  static QString file();
  // The defaults overlaid with a file's keys; a missing file gives the defaults. One that cannot
  // be read (not a regular file, over the limit, damaged) gives the defaults too, and the user
  // hears of it through FileFaults.
  static ConfigValues load(const QString& path);
  static QString defaultCaFile();
};

}  // namespace platform
