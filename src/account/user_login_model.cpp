/*
 * Keeps the process's session in memory behind one mutex and copies it to and from storage. The
 * user name, the id and the kind of sign-in go to user defaults; the password, the token and the
 * refresh key go to the secret store. Saving and restoring move five values as a group, while the
 * kind travels apart: the caller passes it in on saving, and it is read and reset by static
 * methods that leave the record alone.
 */
#include "account/user_login_model.h"

#include <memory>

#include "platform/dlog.h"
#include "platform/secret_store.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Long enough for the user to answer the keyring's unlock prompt at start.
constexpr std::chrono::seconds kKeyringAnswer{60};

}  // namespace

platform::SecretStore& UserLoginModel::secrets() {
  // The lambda runs once, on the first call. C++ makes other threads that arrive meanwhile wait
  // until it has returned, so nobody gets the store before load() was called.
  static const std::unique_ptr<platform::SecretStore> store = [] {
    auto s = std::make_unique<platform::SecretStore>(
        defaults(), QStringLiteral("porchlight"),
        QStringList{kPasswordKey, kUserTokenKey, kReflashKeyKey, kWeChatAccessTokenKey,
                    kWeChatRefreshTokenKey, kRememberedPasswordKeys});
    s->load();
    return s;
  }();
  return *store;
}

UserLoginModel& UserLoginModel::shareManager() {
  static UserLoginModel model;
  return model;
}

QString UserLoginModel::username() const {
  std::lock_guard lock(mutex_);
  return username_;
}

QString UserLoginModel::password() const {
  std::lock_guard lock(mutex_);
  return password_;
}

QString UserLoginModel::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

QString UserLoginModel::reflash_key() const {
  std::lock_guard lock(mutex_);
  return reflashKey_;
}

int64_t UserLoginModel::user_id() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

uint64_t UserLoginModel::loginType() const {
  std::lock_guard lock(mutex_);
  return loginType_;
}

void UserLoginModel::setUsername(const QString& value) {
  std::lock_guard lock(mutex_);
  username_ = value;
}

void UserLoginModel::setPassword(const QString& value) {
  std::lock_guard lock(mutex_);
  password_ = value;
}

void UserLoginModel::setToken(const QString& value) {
  std::lock_guard lock(mutex_);
  token_ = value;
}

void UserLoginModel::setReflash_key(const QString& value) {
  std::lock_guard lock(mutex_);
  reflashKey_ = value;
}

void UserLoginModel::setUser_id(int64_t value) {
  std::lock_guard lock(mutex_);
  userId_ = value;
}

void UserLoginModel::setLoginType(uint64_t value) {
  std::lock_guard lock(mutex_);
  loginType_ = value;
}

void UserLoginModel::saveToDefaults(LoginKind kind) const {
  {
    // One lock spans all five writes, so they show a single state of the record. The mutex is not
    // recursive: calling a getter such as token() in this block would deadlock. Setters lock one
    // field at a time, so set them all before saving.
    std::lock_guard lock(mutex_);
    defaults().setString(kUsernameKey, username_);
    secrets().setString(kPasswordKey, password_);
    secrets().setString(kUserTokenKey, token_);
    secrets().setString(kReflashKeyKey, reflashKey_);
    defaults().setInteger(kUserIdKey, userId_);
  }
  // The kind comes from the caller and not from the record, so it needs no lock.
  defaults().setInteger(kIsLoginTypeKey, static_cast<int64_t>(kind));
  defaults().synchronize();
}

void UserLoginModel::restoreFromDefaults() {
  // The keyring's thread never waits on main, so main may wait on it.
  if (!secrets().waitUntilLoaded(kKeyringAnswer))
    DLOG("the keyring did not answer: the session is restored without its secrets");
  // Taken only after the wait above, so other threads can still read the session while the
  // keyring's answer is pending, up to 60 seconds. loginType_ is not restored and keeps its value,
  // 0 in a new process.
  std::lock_guard lock(mutex_);
  username_ = defaults().string(kUsernameKey);
  password_ = secrets().string(kPasswordKey);
  token_ = secrets().string(kUserTokenKey);
  reflashKey_ = secrets().string(kReflashKeyKey);
  userId_ = defaults().integer(kUserIdKey);
}

LoginKind UserLoginModel::storedLoginKind() {
  return static_cast<LoginKind>(defaults().integer(kIsLoginTypeKey));
}

void UserLoginModel::markSignedOut() {
  // The record and the stored token stay as they are, so a token is no sign that someone is signed
  // in; the stored kind is.
  defaults().setInteger(kIsLoginTypeKey, static_cast<int64_t>(LoginKind::SignedOut));
  defaults().synchronize();
}

QString UserLoginModel::description() const {
  std::lock_guard lock(mutex_);
  // One pass: a "%1" in a user name is not a place for the next argument.
  return QStringLiteral("\nusername = %1\nuser_id = %2\nloginType = %3\nsigned in = %4\n")
      .arg(username_, QString::number(userId_), QString::number(loginType_),
           token_.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"));
}

}  // namespace account
