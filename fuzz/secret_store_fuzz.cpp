// Where the desktop has no keyring the secrets stay in the settings file, read back from disk
// like any other setting.
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "platform/secret_store.h"
#include "platform/user_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString path = [] {
    // No session bus: the store falls back to the file at once.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    return QDir(dir.path()).filePath("defaults.json");
  }();
  if (!writeInput(path, data, size)) return 0;
  platform::UserDefaults defaults(path);
  platform::SecretStore store(defaults, QStringLiteral("porchlight-fuzz"),
                              {QStringLiteral("password"), QStringLiteral("token*")});
  store.load();
  if (!store.waitUntilLoaded(std::chrono::seconds(1)) ||
      store.place() != platform::SecretStore::Place::SettingsFile)
    __builtin_trap();
  (void)store.string(QStringLiteral("password"));
  (void)store.string(QStringLiteral("token.device"));
  store.setString(QStringLiteral("password"), QStringLiteral("new"));
  store.remove(QStringLiteral("token.device"));
  return 0;
}
