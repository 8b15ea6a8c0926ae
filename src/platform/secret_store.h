#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace platform {

class UserDefaults;

// The app's secrets (passwords, tokens), kept as one item of the desktop's keyring (the Secret
// Service or KWallet). Where the desktop has none (no session bus, no keyring service, access
// refused) they stay in the settings file, which only the user can read, and the log says so.
// Values found in the settings file under the secrets' keys move to the keyring on the first
// start that has one, and leave the file once the keyring holds them.
//
// Reads come from memory; the keyring's calls run on a thread of their own, which never waits
// on main. Until the keyring has answered, reads see the settings file and writes wait in memory.
// The keyring is written only when a value changes: a write may ask the user to unlock it.
class SecretStore {
 public:
  enum class Place { Unknown, Keyring, SettingsFile };

  // `keys`: the settings that hold secrets, "name*" every one whose key begins with "name" (those
  // move to the keyring when first read). The keyring item is named after `defaults`' file,
  // so that every settings folder (the demo's, a test's) has secrets of its own.
  SecretStore(UserDefaults& defaults, QString service, QStringList keys);
  // Waits a while for writes still on their way to the keyring; what has not reached it by then
  // goes to the settings file rather than being lost.
  ~SecretStore();
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Asks the keyring for the secrets; once per store, later calls do nothing.
  void load();
  // Blocks until the keyring has answered, at most `timeout`; true when it has.
  bool waitUntilLoaded(std::chrono::milliseconds timeout) const;
  // Blocks until every value set is where `place()` says, at most `timeout`.
  bool waitUntilStored(std::chrono::milliseconds timeout) const;
  Place place() const;

  QString string(const QString& key) const;
  // In the settings file the caller's next synchronise writes it, as for any other setting.
  void setString(const QString& key, const QString& value);
  void remove(const QString& key);

  struct State;

 private:
  void set(const QString& key, const QJsonValue& value);

  std::shared_ptr<State> state_;
};

}  // namespace platform
