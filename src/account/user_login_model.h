#pragma once

#include <QString>
#include <cstdint>
#include <mutex>

namespace platform {
class SecretStore;
}

namespace account {

// What "isLoginType" holds: who is signed in.
enum class LoginKind : int64_t { SignedOut = 0, Account = 1, ThirdParty = 2 };

// The session keys in user defaults.
inline constexpr const char* kUsernameKey = "username";
inline constexpr const char* kPasswordKey = "password";
inline constexpr const char* kUserTokenKey = "userToken";
inline constexpr const char* kReflashKeyKey = "reflash_key";
inline constexpr const char* kUserIdKey = "user_id";
inline constexpr const char* kIsLoginTypeKey = "isLoginType";
// What the WeChat road keeps of its token answer.
inline constexpr const char* kWeChatAccessTokenKey = "access_token";
inline constexpr const char* kWeChatRefreshTokenKey = "refresh_token";
// The sign-in screen's remembered passwords: "userSSID_" and the user name.
inline constexpr const char* kRememberedPasswordKeys = "userSSID_*";

// The session of the process. Written on the main thread at sign-in and at start, read from
// any thread (request blocks read the token), so every field sits behind one lock.
class UserLoginModel {
 public:
  static UserLoginModel& shareManager();
  // Where the password, the tokens, the refresh key and the remembered passwords are kept: the
  // desktop's keyring, or the settings file where there is none. Starts reading the keyring on
  // first use.
  static platform::SecretStore& secrets();

  QString username() const;
  QString password() const;
  QString token() const;
  QString reflash_key() const;
  int64_t user_id() const;
  uint64_t loginType() const;  // 1 after WeChat, 2 after Facebook; never stored

  void setUsername(const QString& value);
  void setPassword(const QString& value);
  void setToken(const QString& value);
  void setReflash_key(const QString& value);
  void setUser_id(int64_t value);
  void setLoginType(uint64_t value);

  // Writes the five value keys from the record, then "isLoginType", then synchronises.
  void saveToDefaults(LoginKind kind) const;
  // The start-up restore: the five value keys into the record, whatever "isLoginType" says.
  // Waits for the keyring's answer if it has not come yet.
  void restoreFromDefaults();
  static LoginKind storedLoginKind();
  // Logout and invalid token: only "isLoginType" goes to 0.
  static void markSignedOut();

  // The text form for log lines. The password and token stay out of it.
  QString description() const;

 private:
  UserLoginModel() = default;

  mutable std::mutex mutex_;
  QString username_;
  QString password_;
  QString token_;
  QString reflashKey_;
  int64_t userId_ = 0;
  uint64_t loginType_ = 0;
};

}  // namespace account
