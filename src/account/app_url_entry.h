#pragma once

#include <QUrl>

namespace account {

// The scheme of the URLs through which the sign-in providers answer the app.
inline constexpr const char* kAppUrlScheme = "porchlight";

// The app's URL entry, as the application delegate has it: a URL that mentions "facebook" goes
// to the Facebook library, every other one to the WeChat library with WeChatApiManneger as the
// receiver. Main thread.
class AppUrlEntry {
 public:
  static bool openURL(const QUrl& url);
};

}  // namespace account
